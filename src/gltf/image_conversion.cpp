/*
 * Turns BMP, TGA or GIF bytes into a PNG with stb when POLYMILL_STB is defined, and otherwise
 * reports that nothing converts. pngOf decodes into a buffer that stbi_image_free releases on
 * every return, then encodes those pixels again at the same size and channel count.
 */
#include "gltf/image_conversion.h"

#ifdef POLYMILL_STB
// The formats glTF cannot hold, alone: PNG and JPEG files go into a GLB as
// they are, and the fewer decoders a texture from anywhere can reach the better.
#define STBI_ONLY_BMP
#define STBI_ONLY_TGA
#define STBI_ONLY_GIF
#define STBI_NO_STDIO
#define STBI_NO_SIMD
// Must equal kLargestSide, as the static_assert below checks, so larger images fail to decode.
#define STBI_MAX_DIMENSIONS 16384
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
#define STBIW_NO_STDIO
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
#endif

#include <limits>
#include <memory>

namespace polymill {

#ifdef POLYMILL_STB

static_assert(STBI_MAX_DIMENSIONS == kLargestSide);

bool convertsImages() { return true; }

std::optional<std::vector<std::uint8_t>> pngOf(std::span<const std::uint8_t> image) {
  // stb takes the length as an int, so anything longer is refused.
  if (image.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    return std::nullopt;
  }
  int width = 0;
  int height = 0;
  int channels = 0;
  // Asking for 0 channels keeps the file's own count, which the encoder reuses.
  const std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
      stbi_load_from_memory(image.data(), static_cast<int>(image.size()), &width, &height, &channels, 0),
      stbi_image_free);
  if (!pixels) {
    return std::nullopt;
  }
  std::vector<std::uint8_t> png;
  // The writer may call this several times; each call appends in order.
  const auto append = [](void* context, void* bytes, int size) {
    auto& into = *static_cast<std::vector<std::uint8_t>*>(context);
    const auto* from = static_cast<const std::uint8_t*>(bytes);
    into.insert(into.end(), from, from + size);
  };
  // Rows are packed, so a 100-pixel RGB row is 300 bytes.
  if (stbi_write_png_to_func(append, &png, width, height, channels, pixels.get(), width * channels) == 0) {
    return std::nullopt;
  }
  return png;
}

#else

bool convertsImages() { return false; }

std::optional<std::vector<std::uint8_t>> pngOf(std::span<const std::uint8_t>) { return std::nullopt; }

#endif

}  // namespace polymill
