#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace polymill {

// Stores a float (as its bits), a 16-, 32- or 64-bit word at `out`,
// little-endian whatever the host's order; gives the byte after it.
template <typename T>
std::uint8_t* storeLittleEndian(T value, std::uint8_t* out) {
  static_assert(sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8);
  using Word = std::conditional_t<sizeof(T) == 2, std::uint16_t,
                                  std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>>;
  const auto bits = std::bit_cast<Word>(value);
  for (std::size_t byte = 0; byte < sizeof(T); ++byte) {
    *out++ = static_cast<std::uint8_t>(bits >> (8 * byte));
  }
  return out;
}

// The same for a few floats, two at a time as one 64-bit word: the bytes of
// two floats stored one after the other are otherwise merged (by GCC) into
// one store assembled a byte at a time, several times slower.
template <std::size_t N>
std::uint8_t* storeLittleEndian(const std::array<float, N>& values, std::uint8_t* out) {
  for (std::size_t i = 0; i + 1 < N; i += 2) {
    const std::uint64_t low = std::bit_cast<std::uint32_t>(values[i]);
    const std::uint64_t high = std::bit_cast<std::uint32_t>(values[i + 1]);
    out = storeLittleEndian(low | high << 32, out);
  }
  if constexpr (N % 2 == 1) {
    out = storeLittleEndian(values[N - 1], out);
  }
  return out;
}

}  // namespace polymill
