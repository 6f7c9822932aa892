#include "platform/direct_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#if defined(__linux__)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace polymill::platform {

#if defined(__linux__)

namespace {

// What devices take whole at the most (a page; 512 bytes on older disks),
// and how much is gathered before it goes.
constexpr std::size_t kAlignment = 4096;
constexpr std::size_t kBlock = std::size_t{4} << 20;

struct AlignedDelete {
  void operator()(std::uint8_t* bytes) const { ::operator delete[](bytes, std::align_val_t{kAlignment}); }
};

}  // namespace

struct DirectFile::Handle {
  int fd = -1;
  std::unique_ptr<std::uint8_t[], AlignedDelete> buffer{new (std::align_val_t{kAlignment}) std::uint8_t[kBlock]};
  std::size_t gathered = 0;
  std::uint64_t written = 0;  // a multiple of kAlignment, but for the last block

  ~Handle() {
    if (fd >= 0) {
      ::close(fd);
    }
  }

  // Writes the first `size` gathered bytes (a multiple of kAlignment) at the
  // end of what is written. A file system that takes no such writes after
  // all (EINVAL) gets them through the cache.
  bool put(std::size_t size) {
    for (std::size_t done = 0; done < size;) {
      const ssize_t wrote = ::pwrite(fd, buffer.get() + done, size - done, static_cast<off_t>(written + done));
      if (wrote < 0 && errno == EINVAL && (::fcntl(fd, F_GETFL) & O_DIRECT) != 0) {
        if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_DIRECT) != 0) {
          return false;
        }
        continue;
      }
      if (wrote < 0 && errno == EINTR) {
        continue;
      }
      if (wrote <= 0) {
        errno = wrote == 0 ? ENOSPC : errno;
        return false;
      }
      done += static_cast<std::size_t>(wrote);
    }
    written += size;
    return true;
  }
};

DirectFile::DirectFile() = default;
DirectFile::~DirectFile() = default;

bool DirectFile::open(const char* name) {
  const int fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_DIRECT, 0666);
  if (fd < 0) {
    return false;
  }
  auto handle = std::make_unique<Handle>();
  handle->fd = fd;
  handle_ = std::move(handle);
  return true;
}

bool DirectFile::append(std::span<const std::uint8_t> bytes) {
  Handle& file = *handle_;
  while (!bytes.empty()) {
    const std::size_t take = std::min(bytes.size(), kBlock - file.gathered);
    std::memcpy(file.buffer.get() + file.gathered, bytes.data(), take);
    file.gathered += take;
    bytes = bytes.subspan(take);
    if (file.gathered == kBlock) {
      if (!file.put(kBlock)) {
        return false;
      }
      file.gathered = 0;
    }
  }
  return true;
}

bool DirectFile::finish() {
  Handle& file = *handle_;
  // The last block goes whole, padded; the file is then cut to its length.
  const std::size_t last = file.gathered;
  const std::size_t padded = (last + kAlignment - 1) / kAlignment * kAlignment;
  std::memset(file.buffer.get() + last, 0, padded - last);
  const bool written = file.put(padded) && ::ftruncate(file.fd, static_cast<off_t>(file.written - padded + last)) == 0;
  const int closed = ::close(file.fd);
  file.fd = -1;
  return written && closed == 0;
}

#else

// Windows (FILE_FLAG_NO_BUFFERING), macOS (F_NOCACHE) and WebAssembly write
// their files through the cache here.
struct DirectFile::Handle {};

DirectFile::DirectFile() = default;
DirectFile::~DirectFile() = default;

bool DirectFile::open(const char*) { return false; }
bool DirectFile::append(std::span<const std::uint8_t>) { return false; }
bool DirectFile::finish() { return false; }

#endif

}  // namespace polymill::platform
