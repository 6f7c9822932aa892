#pragma once

#include <bit>
#include <cstdint>
#include <span>
#include <type_traits>

namespace polymill {

// Stores floats (as their bits), 16- or 32-bit words at `out`, each
// little-endian whatever the host's order; gives the byte after them.
template <typename T>
std::uint8_t* storeLittleEndian(std::span<const T> run, std::uint8_t* out) {
  static_assert(sizeof(T) == 2 || sizeof(T) == 4);
  for (const T value : run) {
    const auto bits = std::bit_cast<std::conditional_t<sizeof(T) == 2, std::uint16_t, std::uint32_t>>(value);
    for (std::size_t byte = 0; byte < sizeof(T); ++byte) {
      *out++ = static_cast<std::uint8_t>(bits >> (8 * byte));
    }
  }
  return out;
}

}  // namespace polymill
