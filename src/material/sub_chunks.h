#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <optional>
#include <string>

#include "chunk/chunk.h"
#include "input/input_stream.h"
#include "input/little_endian.h"

namespace polymill {

// Reads the chunks nested in a chunk's payload, each within the bytes of the
// one around it, for the parts of a scene the walk itself steps over. Every
// fault (a header cut short, a length that runs past its parent, a value
// shorter than its kind) costs only the data it holds and is counted; nothing
// here moves the walk, which goes on from the chunk's own end.
class SubChunks {
 public:
  SubChunks(InputStream& input, std::uint64_t& malformed) : input_(input), malformed_(malformed) {}

  // Calls visit(id, payload, end) for each chunk between `begin` and `end`,
  // and stops at the first that does not fit.
  template <typename Visit>
  void each(std::uint64_t begin, std::uint64_t end, Visit visit) {
    end = std::min(end, InputStream::kPositionLimit);
    while (begin < end) {
      if (end - begin < kHeaderSize) {
        fault();
        return;
      }
      input_.seek(begin, kHeaderSize);
      const auto header = input_.record<kHeaderSize>();
      const std::uint16_t id = loadU16(&header[0]);
      const std::uint32_t length = loadU32(&header[2]);
      if (length < kHeaderSize || length > end - begin) {
        fault();
        return;
      }
      visit(id, begin + kHeaderSize, begin + length);
      begin += length;
    }
  }

  // The zero-terminated text at `at`, which must end before `end` and be no
  // longer than kLongestText.
  std::optional<std::string> text(std::uint64_t at, std::uint64_t end);

  std::optional<std::uint16_t> u16(std::uint64_t at, std::uint64_t end) {
    if (!fits(at, end, 2)) {
      return std::nullopt;
    }
    input_.seek(at);
    return loadU16(input_.record<2>().data());
  }

  std::optional<float> f32(std::uint64_t at, std::uint64_t end) {
    if (!fits(at, end, 4)) {
      return std::nullopt;
    }
    input_.seek(at);
    return std::bit_cast<float>(loadU32(input_.record<4>().data()));
  }

  std::optional<std::uint8_t> u8(std::uint64_t at, std::uint64_t end) {
    if (!fits(at, end, 1)) {
      return std::nullopt;
    }
    input_.seek(at);
    return input_.record<1>()[0];
  }

  InputStream& input() { return input_; }
  void fault() { ++malformed_; }

  // Names in a scene are short (a material's at most 16 bytes, a file's 12 in
  // the DOS days); a longer one is taken as a fault rather than held.
  static constexpr std::size_t kLongestText = 4096;

 private:
  bool fits(std::uint64_t at, std::uint64_t end, std::uint64_t size) {
    if (at > end || end - at < size) {
      fault();
      return false;
    }
    return true;
  }

  InputStream& input_;
  std::uint64_t& malformed_;
};

}  // namespace polymill
