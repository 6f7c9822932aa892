#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace polymill {

// Whether this build converts images that glTF cannot hold (BMP, TGA, GIF)
// to PNG: it does where Debian's stb (libstb-dev) was found when it was built.
bool convertsImages();

// The image as a PNG: a BMP, TGA or GIF (its first frame) decoded and encoded
// again, its pixels unchanged. Nothing where the bytes are none of those, or
// are broken, or are larger than kLargestSide a side, or where this build
// converts nothing.
std::optional<std::vector<std::uint8_t>> pngOf(std::span<const std::uint8_t> image);

inline constexpr int kLargestSide = 16384;

}  // namespace polymill
