#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "material/material.h"

namespace polymill {

// glTF's texture wrap modes.
enum class Wrap : std::uint16_t { repeat = 10497, clampToEdge = 33071, mirroredRepeat = 33648 };

// How a texture map lies on the faces, in glTF's terms.
struct GltfTextureUse {
  Wrap wrap = Wrap::repeat;
  // KHR_texture_transform, where it is not the identity.
  bool transformed = false;
  std::array<float, 2> offset = {0, 0};
  std::array<float, 2> scale = {1, 1};
  float rotation = 0;  // radians, counterclockwise in glTF's UV space
};

// A 3DS material as glTF's metallic-roughness material.
struct GltfMaterial {
  std::string name;
  std::array<float, 4> baseColor = {1, 1, 1, 1};  // linear, alpha last
  float metallic = 0;
  float roughness = 1;
  std::array<float, 3> emissive = {0, 0, 0};
  bool blend = false;
  bool doubleSided = false;
  std::optional<GltfTextureUse> texture;  // where its texture map is drawn
};

// The material's glTF form; `textured`: whether its texture map's image is
// in the file.
GltfMaterial gltfMaterialOf(const Material& material, bool textured);

// What faces without a material are drawn with: 3DS's default grey.
GltfMaterial defaultGltfMaterial();

// The name of defaultGltfMaterial().
inline constexpr const char* kDefaultMaterialName = "polymill default";

}  // namespace polymill
