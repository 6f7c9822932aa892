/*
 * Switches the run's single output stream between files on disk and byte vectors in memory. Disk
 * writes can go through a WriteBehind lane. open() closes the previous target first; close() waits
 * for the helper before flushing writer_, so bytes keep the order in which they were written.
 */
#include "output/output_file.h"

#include "platform/file_names.h"

namespace polymill {

OutputFile::OutputFile(WriteBehind* behind) {
  if (behind != nullptr) {
    // front_ fills buffers that the lane hands to the helper, which writes them to writer_.
    lane_.emplace(*behind, writer_);
    front_.emplace(lane_->target());
  }
}

bool OutputFile::open(const OutputTarget& target) {
  close();
  if (target.bytes != nullptr) {
    memory_ = &target.bytes->emplace();
    writer_.retarget(memory_);
    active_ = &writer_;  // copies into memory gain nothing from another thread
    open_ = true;
    return true;
  }
  file_ = platform::openFile(target.name, platform::FileMode::write);
  if (file_ == nullptr) {
    return false;
  }
  // Our own buffer already gathers the bytes into large blocks.
  std::setvbuf(file_, nullptr, _IONBF, 0);
  writer_.retarget(file_);
  active_ = front_ ? &*front_ : &writer_;
  open_ = true;
  return true;
}

void OutputFile::expect(std::uint64_t size) {
  if (memory_ != nullptr) {
    memory_->reserve(static_cast<std::size_t>(size));
  }
}

bool OutputFile::close() {
  if (!open_) {
    return true;
  }
  // writer_ is the helper's until wait() returns, so it is flushed only after that.
  if (active_ != &writer_) {
    active_->flush();
    lane_->behind().wait();
  }
  const bool written = writer_.flush();
  writer_.retarget(static_cast<std::FILE*>(nullptr));
  const bool closed = file_ == nullptr || std::fclose(file_) == 0;
  file_ = nullptr;
  memory_ = nullptr;
  open_ = false;
  return written && closed;
}

}  // namespace polymill
