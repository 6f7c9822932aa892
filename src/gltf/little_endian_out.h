#pragma once

#include <bit>
#include <cstdint>
#include <span>
#include <vector>

#include "gltf/glb_writer.h"

namespace polymill {

// A GLB's bytes, each value stored little-endian from its bits whatever the
// host's order, gathered into large blocks for the sink, which must outlive it.
class LittleEndianOut {
 public:
  explicit LittleEndianOut(const GlbSink& sink) : sink_(sink) { bytes_.reserve(kBlock); }

  // Floats (as their bits), 16- or 32-bit words, a run at a time.
  template <typename T>
  void values(std::span<const T> run) {
    static_assert(sizeof(T) == 2 || sizeof(T) == 4);
    const std::size_t at = bytes_.size();
    bytes_.resize(at + sizeof(T) * run.size());
    std::uint8_t* out = bytes_.data() + at;
    for (const T value : run) {
      const auto bits = std::bit_cast<std::conditional_t<sizeof(T) == 2, std::uint16_t, std::uint32_t>>(value);
      for (std::size_t byte = 0; byte < sizeof(T); ++byte) {
        *out++ = static_cast<std::uint8_t>(bits >> (8 * byte));
      }
    }
    if (bytes_.size() >= kBlock) {
      flush();
    }
  }

  void raw(std::span<const std::uint8_t> bytes) {
    flush();
    ok_ = ok_ && sink_.take(bytes);
    written_ += bytes.size();
  }

  void padTo4(std::uint8_t with) {
    while ((written_ + bytes_.size()) % 4 != 0) {
      bytes_.push_back(with);
    }
  }

  std::uint64_t written() const { return written_ + bytes_.size(); }

  // False when any of the bytes did not reach the sink.
  bool finish() {
    flush();
    return ok_;
  }

 private:
  static constexpr std::size_t kBlock = std::size_t{1} << 20;

  void flush() {
    if (!bytes_.empty()) {
      ok_ = ok_ && sink_.take(bytes_);
      written_ += bytes_.size();
      bytes_.clear();
    }
  }

  const GlbSink& sink_;
  std::vector<std::uint8_t> bytes_;
  std::uint64_t written_ = 0;
  bool ok_ = true;
};

}  // namespace polymill
