#pragma once

#include <cstdint>
#include <optional>

#include "output/byte_writer.h"
#include "output/write_behind.h"

namespace polymill {

// Where a run's text goes: the trace's writer and, where a helper thread
// writes the trace, a lane to it in front, which the run writes to instead.
class TraceConsole {
 public:
  // With `behind`, the trace is written by its helper thread.
  TraceConsole(const ByteWriter::Target& target, bool terminal, WriteBehind* behind) : trace_(target, terminal) {
    if (behind != nullptr) {
      lane_.emplace(*behind, trace_);
      front_.emplace(lane_->target(), terminal);
    }
  }
  ~TraceConsole() { finish(); }
  TraceConsole(const TraceConsole&) = delete;
  TraceConsole& operator=(const TraceConsole&) = delete;

  // Where the run writes its text.
  ByteWriter& console() { return front_ ? *front_ : trace_; }
  // The lane the walk hands its mapping records to, or null.
  WriteBehind::Lane* lane() { return lane_ ? &*lane_ : nullptr; }

  // Writes all that was handed on, and flushes it; false once any was lost.
  bool finish() {
    if (front_) {
      front_->flush();
      lane_->behind().wait();
    }
    return trace_.flush();
  }
  // How many bytes the trace had, written or not (see ByteWriter).
  std::uint64_t total() const { return trace_.total(); }
  // The system's error number of a write to a stream that failed, or 0.
  int error() const { return trace_.error(); }

 private:
  ByteWriter trace_;
  std::optional<WriteBehind::Lane> lane_;
  std::optional<ByteWriter> front_;
};

}  // namespace polymill
