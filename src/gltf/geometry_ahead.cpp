#include "gltf/geometry_ahead.h"

#include <algorithm>
#include <new>

#include "platform/memory.h"

namespace polymill {

namespace {

constexpr const char* kNoMemory = "not enough memory for the GLB";
constexpr const char* kNotReadAgain = "the scene could not be read again: it was cut short or changed";

// Objects made at once at the most: each holds an object's room.
constexpr unsigned kMostHelpers = 4;

unsigned helpersFor(unsigned threads) {
  const unsigned processors = platform::processorsAvailable();
  return processors < 2 ? 0 : std::min({threads - 1, processors, kMostHelpers});
}

// Objects with fewer faces are made on the run's own thread: a thread of
// their own would cost more than their making (a scene of thousands of small
// objects took many times longer so).
constexpr std::uint64_t kLeastHelpedFaces = 1024;

// The most making an object takes, from its counts: its records, the room its
// vertices are split in, and its arrays, with a vertex made for each corner
// at the most.
std::uint64_t roomFor(const Object& object) { return 32 * object.vertices + 8 * object.mapping + 272 * object.faces; }

}  // namespace

GeometryAhead::GeometryAhead(const RunOutcome& run, SceneObjects& objects, unsigned threads)
    : run_(run), objects_(objects) {
  // The object handed out and, with helpers, one for each of them, as many as
  // the run's memory budget has room for: none, and the GLB cannot be made.
  std::uint64_t largest = 0;
  for (const Object& object : run.objects) {
    largest = std::max(largest, roomFor(object));
  }
  for (unsigned slot = 0; slot < helpersFor(threads) + 1 && platform::claim(largest); ++slot) {
    slots_.push_back(std::make_unique<Slot>());
  }
  helped_ = slots_.size() > 1;
}

void GeometryAhead::rewind() {
  for (const std::unique_ptr<Slot>& slot : slots_) {
    slot->helper.join();
    slot->state = Slot::State::idle;
  }
  next_ = 0;
  started_ = 0;
}

void GeometryAhead::make(void* room) {
  Slot& slot = *static_cast<Slot*>(room);
#ifdef __cpp_exceptions
  try {
#endif
    slot.maker.make(slot.records.arrays(), slot.made);
    slot.state = Slot::State::made;
#ifdef __cpp_exceptions
  } catch (const std::bad_alloc&) {
    slot.failure = kNoMemory;  // a thread's exception must not leave it
    slot.state = Slot::State::failed;
  }
#endif
}

void GeometryAhead::start(std::size_t index) {
  Slot& slot = slotOf(index);
  // A cancel is seen at each object, however little of the scene is read again for it.
  if (objects_.cancelled() || !objects_.read(run_.objects[index], slot.records)) {
    slot.failure = objects_.cancelled() ? "Conversion cancelled" : kNotReadAgain;
    slot.state = Slot::State::failed;
    return;
  }
  slot.state = Slot::State::running;  // before the helper starts, which sets it when done
  if (helped_ && run_.objects[index].faces >= kLeastHelpedFaces) {
    if (slot.helper.start(make, &slot)) {
      return;
    }
    helped_ = false;  // no thread to be had: each made in turn from here on
  }
  make(&slot);
}

const ObjectGeometry* GeometryAhead::next() {
  if (slots_.empty()) {
    failure_ = kNoMemory;
    return nullptr;
  }
  if (started_ == next_) {
    start(started_++);
  }
  // The slot of the object handed out last is free again: the objects after
  // this one start as far as there are slots for them.
  while (helped_ && started_ < run_.objects.size() && started_ < next_ + slots_.size()) {
    start(started_++);
  }
  Slot& slot = slotOf(next_++);
  slot.helper.join();
  if (slot.state == Slot::State::failed && slot.failure == kNoMemory && helped_) {
    // A helper's own memory (its stack, its allocator's arena) may be what
    // the system refused: from here on each object is made in turn, here.
    helped_ = false;
    for (const std::unique_ptr<Slot>& other : slots_) {
      other->helper.join();
    }
    make(&slot);
  }
  if (slot.state != Slot::State::made) {
    failure_ = slot.failure;
    return nullptr;
  }
  // Every object read, the scene must still be the one the walk read.
  if (next_ == run_.objects.size() && !objects_.unchanged()) {
    failure_ = kNotReadAgain;
    return nullptr;
  }
  return &slot.made;
}

}  // namespace polymill
