#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "output/byte_writer.h"
#include "platform/threads.h"

namespace polymill {

// Text made from records, `count` of them as the scene holds them, the first
// numbered `first`, written to `out`.
struct RecordText {
  void (*make)(ByteWriter& out, std::uint32_t first, const std::uint8_t* records, std::size_t count);
  std::size_t recordBytes;
};

// A helper thread that writes what a run hands it, in the order handed, while
// the run goes on: the trace while the walk reads the scene, the files while
// the run reads their records again. A run hands on whole buffers, which
// change hands without a copy, and records whose text the helper makes. What
// is in flight is bounded: a run that hands on faster than the helper writes
// waits for a free slot, so that a few slots are all it holds.
class WriteBehind {
 public:
  WriteBehind();
  // Writes all that was handed on, then ends the helper.
  ~WriteBehind();
  WriteBehind(const WriteBehind&) = delete;
  WriteBehind& operator=(const WriteBehind&) = delete;

  // Starts the helper; false where the system gives no thread, and nothing
  // may be handed on.
  bool start();

  // Waits until everything handed on is written, so that the writers it went
  // to are their owners' again until more is handed on.
  void wait();

  // True while the helper has nearly every slot still to write: what a run
  // could do itself, it had better not hand on.
  bool busy() const;

  // The way to one writer, which only the helper touches from the first
  // bytes handed on until wait(): a ByteWriter whose target is the lane hands
  // its buffers on as they fill, and records go the same way.
  class Lane {
   public:
    Lane(WriteBehind& behind, ByteWriter& destination);
    Lane(const Lane&) = delete;
    Lane& operator=(const Lane&) = delete;

    const BufferExchange* target() const { return &exchange_; }
    WriteBehind& behind() const { return behind_; }
    // Hands on `count` records, whose text `text` makes on the helper.
    void records(const RecordText& text, std::uint32_t first, const std::uint8_t* records, std::size_t count);

   private:
    static std::unique_ptr<char[]> handOnBuffer(void* lane, std::unique_ptr<char[]> full, std::size_t size);

    WriteBehind& behind_;
    ByteWriter& destination_;
    const BufferExchange exchange_;
  };

 private:
  struct Slot {
    ByteWriter* destination = nullptr;  // none: the helper's end
    const RecordText* text = nullptr;   // none: the bytes are written as they are
    std::uint32_t first = 0;
    std::unique_ptr<char[]> buffer;  // ByteWriter::kCapacity bytes
    std::size_t size = 0;
  };
  static constexpr std::uint32_t kSlots = 8;

  static void run(void* behind);
  void writeSlots();
  Slot& nextFreeSlot();
  void handOn();
  void end();

  std::array<Slot, kSlots> slots_;
  // Slots are filled by the run and written by the helper in turn, each
  // counter moved by its own thread alone.
  platform::TurnCount handed_;
  platform::TurnCount written_;
  bool running_ = false;
  platform::HelperThread helper_;
};

}  // namespace polymill
