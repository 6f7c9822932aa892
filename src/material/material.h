#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace polymill {

// A colour as fractions 0 to 1 of red, green and blue.
using Colour = std::array<float, 3>;

// The maps a material may name, in the order the library's API numbers them.
enum class MapKind : std::size_t { texture, opacity, bump, specular, reflection };
inline constexpr std::size_t kMapKinds = 5;

// How a map's file was found in the scene's folder.
enum class TextureFound : int {
  notLookedUp = 0,  // the scene has no folder (bytes in memory, a pipe) and none was given
  missing = 1,
  asStored = 2,   // the name as stored
  otherCase = 3,  // the same name in other case
  lastPart = 4,   // the last part of a DOS or Unix path, in this case or other
};

// One map of a material: the file as the scene names it and how it is laid
// on the faces, and where the file was found.
struct TextureMap {
  std::string file;  // as stored
  float amount = 1;  // fraction 0 to 1 of the map's strength
  std::uint16_t tiling = 0;
  float uScale = 1, vScale = 1, uOffset = 0, vOffset = 0;
  float rotation = 0;  // degrees
  TextureFound found = TextureFound::notLookedUp;
  bool outside = false;  // the stored name is absolute or climbs with "..": not followed as is
  std::string path;      // the file found, UTF-8; empty when none
};

// One entry of the scene's material table. Values the scene leaves out keep
// the defaults that 3DS editors give a new material.
struct Material {
  std::string name;  // bytes as read
  Colour ambient = {0.588235F, 0.588235F, 0.588235F};
  Colour diffuse = {0.588235F, 0.588235F, 0.588235F};
  Colour specular = {0.898039F, 0.898039F, 0.898039F};
  float shininess = 0, shininessStrength = 0, transparency = 0, selfIllumination = 0;
  float wireSize = 1;
  int shading = 3;  // 0 wire, 1 flat, 2 Gouraud, 3 Phong, 4 metal
  bool twoSided = false, wire = false;
  std::array<std::optional<TextureMap>, kMapKinds> maps;
};

// One material an object's faces use: `faces` of them, listed from `first`
// on in the faces-by-material array. `material` is -1 for faces without one.
struct MaterialUse {
  std::int32_t material = -1;
  std::uint64_t first = 0;
  std::uint64_t faces = 0;
  bool matchedLoosely = false;  // some of its faces' group names differ from the material's in case or trailing spaces
};

// What did not resolve cleanly, counted.
struct MaterialWarnings {
  std::uint64_t facesWithoutMaterial = 0;  // in no group, or in a group naming no material
  std::uint64_t facesInSeveralGroups = 0;  // each took the last group that lists it
  std::uint64_t faceIndicesPastEnd = 0;    // group entries naming no face of their list, ignored
  std::uint64_t groupsNamingNoMaterial = 0;
  std::uint64_t namesMatchedLoosely = 0;  // groups whose name matched only in other case or trailing spaces
  std::uint64_t malformedChunks = 0;      // short, overlong or unterminated: their data left out
};

// Which of a scene's per-face arrays a run keeps (see SceneMaterials): all;
// the faces by material alone; or none.
enum class FaceArrays { none, order, all };

// The materials of a scene and how its faces use them: per face its material
// (-1 for none) and smoothing groups (a bit a group, 0 for none), in the face
// file's order; per object, the materials its faces use, in ascending order
// of material (-1 first), each listing its faces in `facesByMaterial`. What
// would say nothing is left empty: the materials of a scene without face
// groups (every face has none), the smoothing of one without smoothing groups
// (every face 0), the faces by material where they are the faces in file order.
struct SceneMaterials {
  std::vector<Material> materials;
  std::vector<std::int32_t> faceMaterial;
  std::vector<std::uint32_t> faceSmoothing;
  std::vector<std::uint32_t> facesByMaterial;  // face numbers in the face file
  std::vector<MaterialUse> uses;               // every object's, in object order
  std::vector<std::size_t> firstUse;           // per object, where its uses start; one more at the end
  MaterialWarnings warnings;
};

}  // namespace polymill
