#include "gltf/gltf_material.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace polymill {

namespace {

// 3DS shows its colours as they stand on the screen: sRGB. glTF's factors are linear.
float linearOf(float srgb) {
  const float c = std::clamp(srgb, 0.0F, 1.0F);
  return c <= 0.04045F ? c / 12.92F : std::pow((c + 0.055F) / 1.055F, 2.4F);
}

std::array<float, 3> linearColour(const Colour& colour) {
  return {linearOf(colour[0]), linearOf(colour[1]), linearOf(colour[2])};
}

// The tiling flags as 3DS stores them: 0x2 mirror, 0x10 no tiling.
Wrap wrapOf(std::uint16_t tiling) {
  if ((tiling & 0x10) != 0) {
    return Wrap::clampToEdge;
  }
  return (tiling & 0x2) != 0 ? Wrap::mirroredRepeat : Wrap::repeat;
}

// 3DS lays a map as u' = u * scale + offset, v likewise, turned by the
// rotation. glTF's v runs the other way (v = 1 - v3ds), so its offset in v
// moves by what the scale takes away, and the turn goes the other way.
GltfTextureUse textureUseOf(const TextureMap& map) {
  GltfTextureUse use;
  use.wrap = wrapOf(map.tiling);
  use.scale = {map.uScale, map.vScale};
  use.offset = {map.uOffset, 1.0F - map.vScale - map.vOffset};
  use.rotation = -map.rotation * std::numbers::pi_v<float> / 180.0F;
  const bool finite = std::isfinite(use.scale[0]) && std::isfinite(use.scale[1]) && std::isfinite(use.offset[0]) &&
                      std::isfinite(use.offset[1]) && std::isfinite(use.rotation);
  if (!finite) {
    return {use.wrap};
  }
  use.transformed =
      use.scale != std::array<float, 2>{1, 1} || use.offset != std::array<float, 2>{0, 0} || use.rotation != 0;
  return use;
}

}  // namespace

GltfMaterial gltfMaterialOf(const Material& material, bool textured) {
  GltfMaterial gltf;
  gltf.name = material.name;
  const std::array<float, 3> diffuse = linearColour(material.diffuse);
  const std::optional<TextureMap>& texture = material.maps[static_cast<std::size_t>(MapKind::texture)];
  // 3DS draws a texture over what its amount leaves of the diffuse colour;
  // glTF multiplies the texture by the factor: at 100 % the texture alone.
  const float amount = textured ? std::clamp(texture->amount, 0.0F, 1.0F) : 0.0F;
  for (std::size_t channel = 0; channel < 3; ++channel) {
    gltf.baseColor[channel] = amount + (1 - amount) * diffuse[channel];
  }
  gltf.baseColor[3] = 1 - std::clamp(material.transparency, 0.0F, 1.0F);
  gltf.blend = gltf.baseColor[3] < 1;
  gltf.doubleSided = material.twoSided;
  gltf.roughness = 1 - std::clamp(material.shininess, 0.0F, 1.0F);
  const float glow = std::clamp(material.selfIllumination, 0.0F, 1.0F);
  for (std::size_t channel = 0; channel < 3; ++channel) {
    gltf.emissive[channel] = glow * diffuse[channel];
  }
  if (textured) {
    gltf.texture = textureUseOf(*texture);
  }
  return gltf;
}

GltfMaterial defaultGltfMaterial() {
  GltfMaterial gltf = gltfMaterialOf(Material{}, false);
  gltf.name = kDefaultMaterialName;
  return gltf;
}

}  // namespace polymill
