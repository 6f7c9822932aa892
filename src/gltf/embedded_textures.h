#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gltf/gltf_material.h"
#include "material/material.h"

namespace polymill {

// The images a GLB embeds, and which material draws which.
struct EmbeddedTextures {
  struct Image {
    std::string path;
    std::string_view mimeType;  // "image/png" or "image/jpeg"
    std::vector<std::uint8_t> bytes;
  };
  struct Texture {
    std::size_t image = 0;
    Wrap wrap = Wrap::repeat;
  };
  std::vector<Image> images;  // each file once, however many materials draw it
  std::vector<Texture> textures;
  std::vector<std::optional<std::size_t>> textureOf;  // by material
  bool transformed = false;                           // some texture takes KHR_texture_transform
};

// The texture maps' files, found as the run found them, read: PNG and JPEG
// as they are, BMP, TGA and GIF made PNGs where they can be. A material whose
// image cannot be embedded is drawn without it, and `notes` says why, a line
// a map. With `wanted` false, none.
EmbeddedTextures embedTextures(const std::vector<Material>& materials, bool wanted, std::vector<std::string>& notes);

}  // namespace polymill
