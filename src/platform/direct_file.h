#pragma once

// A large new file written around the system's page cache, where the system
// offers that (Linux's O_DIRECT): the bytes go from the program's buffer to
// the device, so that a file of a gigabyte costs no gigabyte of fresh cache
// pages (which a virtual machine pays for dearly, each page handed back by
// its host) and leaves the cached pages of other files where they are.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace polymill::platform {

class DirectFile {
 public:
  DirectFile();
  // Closes the file as it stands: a caller that did not finish it removes it.
  ~DirectFile();
  DirectFile(const DirectFile&) = delete;
  DirectFile& operator=(const DirectFile&) = delete;

  // Creates or empties the file `name` (UTF-8); false, with nothing made,
  // where the system or the file system writes no file around the cache:
  // the caller writes it as any other.
  bool open(const char* name);

  // Appends the bytes; false, with errno set, when the file cannot take them.
  // They are gathered into blocks that the device takes whole.
  bool append(std::span<const std::uint8_t> bytes);

  // Writes what is gathered and cuts the file to the bytes appended, then
  // closes it; false, with errno set, on a failure.
  bool finish();

 private:
  struct Handle;
  std::unique_ptr<Handle> handle_;
};

}  // namespace polymill::platform
