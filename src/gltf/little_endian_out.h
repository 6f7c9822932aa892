#pragma once

#include <bit>
#include <cstdint>
#include <span>
#include <type_traits>

namespace polymill {

// Stores a float (as its bits), a 16- or 32-bit word at `out`, little-endian
// whatever the host's order; gives the byte after it.
template <typename T>
std::uint8_t* storeLittleEndian(T value, std::uint8_t* out) {
  static_assert(sizeof(T) == 2 || sizeof(T) == 4);
  const auto bits = std::bit_cast<std::conditional_t<sizeof(T) == 2, std::uint16_t, std::uint32_t>>(value);
  for (std::size_t byte = 0; byte < sizeof(T); ++byte) {
    *out++ = static_cast<std::uint8_t>(bits >> (8 * byte));
  }
  return out;
}

// The same, for each of a run.
template <typename T>
std::uint8_t* storeLittleEndian(std::span<const T> run, std::uint8_t* out) {
  for (const T value : run) {
    out = storeLittleEndian(value, out);
  }
  return out;
}

}  // namespace polymill
