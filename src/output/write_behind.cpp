/*
 * Runs a helper thread that works through a ring of eight slots in order. Each slot holds either a
 * full buffer, copied to its ByteWriter, or raw records whose text the helper makes there. The run
 * fills slots and raises handed_, and the helper raises written_ after each slot; their difference
 * bounds what is in flight. A slot with no destination stops the helper, so end() hands one on
 * after everything else.
 */
#include "output/write_behind.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace polymill {

WriteBehind::WriteBehind() {
  // All the room there will be, taken before the run: none is asked for while it goes on.
  for (Slot& slot : slots_) {
    slot.buffer = std::unique_ptr<char[]>(new char[ByteWriter::kCapacity]);
  }
}

WriteBehind::~WriteBehind() { end(); }

bool WriteBehind::start() {
  running_ = helper_.start(run, this);
  return running_;
}

void WriteBehind::run(void* behind) { static_cast<WriteBehind*>(behind)->writeSlots(); }

// The helper's loop: each slot in turn, as soon as it is handed on, until the end.
void WriteBehind::writeSlots() {
  // next counts the slots taken; unsigned wrap-around keeps the differences between the counters
  // right.
  for (std::uint32_t next = 0;; ++next) {
    for (std::uint32_t handed = handed_.value(); handed == next;) {
      handed = handed_.waitPast(handed);
    }
    const Slot& slot = slots_[next % kSlots];
    if (slot.destination == nullptr) {
      return;
    }
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(slot.buffer.get());
    if (slot.text != nullptr) {
      slot.text->make(*slot.destination, slot.first, bytes, slot.size / slot.text->recordBytes);
    } else {
      slot.destination->write(slot.buffer.get(), slot.size);
    }
    written_.raise();
  }
}

// For example, with handed 10 and written 4, six slots are pending, and 6 >= kSlots - 2, so the
// helper counts as busy.
bool WriteBehind::busy() const { return handed_.value() - written_.value() >= kSlots - 2; }

// Waits until the helper has written what the next slot held before.
WriteBehind::Slot& WriteBehind::nextFreeSlot() {
  const std::uint32_t handed = handed_.value();
  // All slots are taken when handed - written reaches kSlots. For example, with handed 12 and
  // written 4, the run waits until written reaches 5, which frees slot 12 % 8 = 4.
  for (std::uint32_t written = written_.value(); handed - written >= kSlots;) {
    written = written_.waitPast(written);
  }
  return slots_[handed % kSlots];
}

void WriteBehind::handOn() { handed_.raise(); }

void WriteBehind::wait() {
  const std::uint32_t handed = handed_.value();
  for (std::uint32_t written = written_.value(); written != handed;) {
    written = written_.waitPast(written);
  }
}

void WriteBehind::end() {
  if (!running_) {
    return;
  }
  Slot& slot = nextFreeSlot();
  slot.destination = nullptr;
  handOn();
  helper_.join();
  running_ = false;
}

WriteBehind::Lane::Lane(WriteBehind& behind, ByteWriter& destination)
    : behind_(behind), destination_(destination), exchange_{handOnBuffer, this} {}

std::unique_ptr<char[]> WriteBehind::Lane::handOnBuffer(void* context, std::unique_ptr<char[]> full, std::size_t size) {
  auto& lane = *static_cast<Lane*>(context);
  Slot& slot = lane.behind_.nextFreeSlot();
  slot.destination = &lane.destination_;
  slot.text = nullptr;
  slot.size = size;
  // The slot takes the full buffer, and its old buffer, already written, goes back to be filled
  // next: no copy and no allocation.
  std::swap(slot.buffer, full);
  lane.behind_.handOn();
  return full;
}

void WriteBehind::Lane::records(const RecordText& text, std::uint32_t first, const std::uint8_t* records,
                                std::size_t count) {
  // Records are split into pieces of at most one slot's buffer, and first advances so that
  // numbering continues across the pieces.
  const std::size_t slotRecords = ByteWriter::kCapacity / text.recordBytes;
  while (count > 0) {
    const std::size_t piece = std::min(count, slotRecords);
    Slot& slot = behind_.nextFreeSlot();
    slot.destination = &destination_;
    slot.text = &text;
    slot.first = first;
    slot.size = piece * text.recordBytes;
    std::memcpy(slot.buffer.get(), records, slot.size);
    behind_.handOn();
    records += slot.size;
    first += static_cast<std::uint32_t>(piece);
    count -= piece;
  }
}

}  // namespace polymill
