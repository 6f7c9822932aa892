/*
 * Reads the image file behind each material's texture map so that a GLB can embed it.
 * embedTextures walks the materials in order and reads each distinct path only once, through
 * readWhole. It checks the leading bytes with mimeTypeOf; an image that is neither PNG nor JPEG
 * goes to pngOf, and kindOf names it when that fails. Each material that gets an image receives
 * its own Texture entry pointing at the shared Image. A failure becomes a note rather than an
 * error, and that material is drawn untextured.
 */
#include "gltf/embedded_textures.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <memory>
#include <span>

#include "gltf/image_conversion.h"
#include "platform/file_names.h"

namespace polymill {

namespace {

// An empty view means neither signature matched, which imageOf takes as the cue to convert; bytes
// shorter than a signature never match.
std::string_view mimeTypeOf(std::span<const std::uint8_t> bytes) {
  constexpr std::array<std::uint8_t, 8> kPng = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (bytes.size() >= kPng.size() && std::equal(kPng.begin(), kPng.end(), bytes.begin())) {
    return "image/png";
  }
  if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) {
    return "image/jpeg";
  }
  return {};
}

// What kind of image a file that cannot be embedded is, for the note about it.
std::string_view kindOf(std::span<const std::uint8_t> bytes) {
  const auto startsWith = [&](std::string_view magic) {
    return bytes.size() >= magic.size() &&
           std::equal(magic.begin(), magic.end(), bytes.begin(),
                      [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
  };
  if (startsWith("BM")) return "a BMP image";
  if (startsWith("GIF8")) return "a GIF image";
  if (startsWith("II*") || startsWith("MM")) return "a TIFF image";
  if (startsWith("DDS ")) return "a DDS image";
  return "not a PNG, JPEG, BMP, TGA or GIF image";
}

// Null only when the file cannot be opened or a read fails; an empty file gives an empty vector.
// The unique_ptr closes the file on every return.
std::optional<std::vector<std::uint8_t>> readWhole(const std::string& path) {
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(platform::openFile(path.c_str(), platform::FileMode::read),
                                                             std::fclose);
  if (!file) {
    return std::nullopt;
  }
  // Read into the vector itself, a block at a time: a block on the stack would not fit a module's.
  constexpr std::size_t kBlock = std::size_t{1} << 16;
  std::vector<std::uint8_t> bytes;
  // got starts at a full block so the loop runs at least once. Each pass grows the vector by a
  // block, reads into its tail, cuts it back to what arrived, and stops at the first short read. A
  // 100000-byte file reads 65536 then 34464 bytes and ends exactly 100000 long.
  for (std::size_t got = kBlock; got == kBlock;) {
    const std::size_t had = bytes.size();
    bytes.resize(had + kBlock);
    got = std::fread(bytes.data() + had, 1, kBlock, file.get());
    bytes.resize(had + got);
  }
  if (std::ferror(file.get()) != 0) {
    return std::nullopt;
  }
  return bytes;
}

// The image of a map's file as a GLB holds it, or why there is none.
std::optional<EmbeddedTextures::Image> imageOf(const TextureMap& map, std::string& why) {
  // An empty path means the run did not find the file; found tells whether it looked at all.
  if (map.path.empty()) {
    why = map.found == TextureFound::notLookedUp ? "not looked for: the scene was read from no folder"
                                                 : "not found in the scene's folder";
    return std::nullopt;
  }
  std::optional<std::vector<std::uint8_t>> bytes = readWhole(map.path);
  if (!bytes) {
    why = "cannot be read";
    return std::nullopt;
  }
  std::string_view mimeType = mimeTypeOf(*bytes);
  if (mimeType.empty()) {
    // glTF holds PNG and JPEG alone: anything else is made a PNG, where it can be.
    std::optional<std::vector<std::uint8_t>> png = pngOf(*bytes);
    if (!png) {
      why = std::string(kindOf(*bytes)) +
            (convertsImages() ? ", which cannot be made a PNG" : ", which this build cannot make a PNG");
      return std::nullopt;
    }
    bytes = std::move(png);
    mimeType = "image/png";
  }
  return EmbeddedTextures::Image{map.path, mimeType, std::move(*bytes)};
}

}  // namespace

EmbeddedTextures embedTextures(const std::vector<Material>& materials, bool wanted, std::vector<std::string>& notes) {
  EmbeddedTextures embedded;
  // Sized to the materials even when nothing is wanted, so textureOf[m] holds for every material
  // index.
  embedded.textureOf.assign(materials.size(), std::nullopt);
  if (!wanted) {
    return embedded;
  }
  std::map<std::string, std::size_t> imageAt;  // by path
  for (std::size_t m = 0; m < materials.size(); ++m) {
    const std::optional<TextureMap>& map = materials[m].maps[static_cast<std::size_t>(MapKind::texture)];
    if (!map || map->file.empty()) {
      continue;
    }
    // A path that failed is not recorded, so a later material naming it is read again and adds its
    // own note.
    auto known = imageAt.find(map->path);
    if (known == imageAt.end()) {
      std::string why;
      std::optional<EmbeddedTextures::Image> image = imageOf(*map, why);
      if (!image) {
        notes.push_back("texture \"" + map->file + "\" of material \"" + materials[m].name + "\": " + why +
                        "; left out");
        continue;
      }
      known = imageAt.emplace(map->path, embedded.images.size()).first;
      embedded.images.push_back(std::move(*image));
    }
    const GltfTextureUse use = *gltfMaterialOf(materials[m], true).texture;
    embedded.transformed = embedded.transformed || use.transformed;
    // Every material gets a texture of its own, with its own wrap, even when the image is shared:
    // two materials drawing one file give one image and two textures, both naming image 0.
    embedded.textureOf[m] = embedded.textures.size();
    embedded.textures.push_back({known->second, use.wrap});
  }
  return embedded;
}

}  // namespace polymill
