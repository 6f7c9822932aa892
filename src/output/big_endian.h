#pragma once

#include <bit>
#include <cstdint>

namespace polymill {

// Stores a value most significant byte first and returns the end of what it stored.
constexpr char* storeBigEndian16(char* out, std::uint16_t value) {
  out[0] = static_cast<char>(value >> 8);
  out[1] = static_cast<char>(value);
  return out + 2;
}

constexpr char* storeBigEndian32(char* out, std::uint32_t value) {
  out[0] = static_cast<char>(value >> 24);
  out[1] = static_cast<char>(value >> 16);
  out[2] = static_cast<char>(value >> 8);
  out[3] = static_cast<char>(value);
  return out + 4;
}

// Stores a value least significant byte first.
constexpr char* storeLittleEndian16(char* out, std::uint16_t value) {
  out[0] = static_cast<char>(value);
  out[1] = static_cast<char>(value >> 8);
  return out + 2;
}

constexpr char* storeLittleEndian32(char* out, std::uint32_t value) {
  out[0] = static_cast<char>(value);
  out[1] = static_cast<char>(value >> 8);
  out[2] = static_cast<char>(value >> 16);
  out[3] = static_cast<char>(value >> 24);
  return out + 4;
}

// The order in which an output's values are stored: the files' own, or the
// host's, for a caller that reads them as arrays in place.
enum class ByteOrder { big, host };

template <ByteOrder order>
constexpr char* store16(char* out, std::uint16_t value) {
  if constexpr (order == ByteOrder::host && std::endian::native == std::endian::little) {
    return storeLittleEndian16(out, value);
  } else {
    return storeBigEndian16(out, value);
  }
}

template <ByteOrder order>
constexpr char* store32(char* out, std::uint32_t value) {
  if constexpr (order == ByteOrder::host && std::endian::native == std::endian::little) {
    return storeLittleEndian32(out, value);
  } else {
    return storeBigEndian32(out, value);
  }
}

}  // namespace polymill
