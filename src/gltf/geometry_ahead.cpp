#include "gltf/geometry_ahead.h"

#include <new>
#include <utility>

#include "gltf/glb_layout.h"

namespace polymill {

GeometryAhead::GeometryAhead(const RunOutcome& run, SceneObjects& objects, unsigned threads)
    : run_(run), objects_(objects), helped_(threads > 1 && platform::processorsAvailable() > 1) {}

GeometryAhead::~GeometryAhead() { helper_.join(); }

void GeometryAhead::rewind() {
  helper_.join();
  pending_ = false;
  next_ = 0;
}

bool GeometryAhead::make(std::size_t index) {
#ifdef __cpp_exceptions
  try {
#endif
    ObjectArrays arrays;
    if (!objects_.read(run_.objects[index], arrays)) {
      failure_ = "the scene could not be read again: it was cut short or changed";
      return false;
    }
    maker_.make(arrays, ahead_.geometry);
    GlbLayout::arraysOf(ahead_.geometry, ahead_.arrays);
    return true;
#ifdef __cpp_exceptions
  } catch (const std::bad_alloc&) {
    failure_ = "not enough memory for the GLB";  // a thread's exception must not leave it
    return false;
  }
#endif
}

void GeometryAhead::makeAhead(void* self) {
  auto& ahead = *static_cast<GeometryAhead*>(self);
  ahead.aheadMade_ = ahead.make(ahead.next_);
}

const MadeObject* GeometryAhead::next() {
  if (pending_) {
    helper_.join();
    pending_ = false;
  } else {
    aheadMade_ = make(next_);
  }
  if (!aheadMade_) {
    return nullptr;
  }
  std::swap(current_, ahead_);
  ++next_;
  // The helper makes the next object while this one is written.
  pending_ = helped_ && next_ < run_.objects.size() && helper_.start(makeAhead, this);
  return &current_;
}

}  // namespace polymill
