/*
 * Builds the object index and material table as JSON text, appending to a JsonWriter's text. Each
 * writer calls next before each value (with a key inside objects, without one for array elements),
 * opens a container, fills it and closes it, so containers nest in call order. Names and paths go
 * through wellFormedUtf8 before appendString. An object's material uses are not stored on the
 * object: they are sliced from the shared scene.uses by its position in the vector, so objects and
 * firstUse must be in the same order.
 */
#include "app/objects_json.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <span>
#include <utility>

#include "output/json_writer.h"

namespace polymill {

namespace {

// Object `object`'s uses are scene.uses[firstUse[object]] up to firstUse[object + 1], so firstUse
// has one more entry than there are objects. For example, firstUse {0, 2, 5} gives object 1 the
// uses 2, 3 and 4. When firstUse is too short, as with the empty default SceneMaterials, the
// object gets an empty array.
void writeUses(JsonWriter& json, std::size_t object, const SceneMaterials& scene) {
  json.next("materials");
  json.open('[');
  if (object + 1 < scene.firstUse.size()) {
    for (std::size_t i = scene.firstUse[object]; i < scene.firstUse[object + 1]; ++i) {
      const MaterialUse& use = scene.uses[i];
      json.next();
      json.open('{');
      writeNumber(json, "material", use.material);
      json.next("name");
      // A negative material marks faces without one; it gets a null name and the material table is
      // not indexed.
      if (use.material >= 0) {
        appendString(json.text, wellFormedUtf8(scene.materials[static_cast<std::size_t>(use.material)].name));
      } else {
        json.text += "null";
      }
      writeNumber(json, "first", static_cast<double>(use.first));
      writeNumber(json, "faces", static_cast<double>(use.faces));
      writeBool(json, "matchedLoosely", use.matchedLoosely);
      json.close('}');
    }
  }
  json.close(']');
}

// `number` is the object's position in the vector and selects its slice of uses; the keys come out
// in the order written here.
void writeObject(JsonWriter& json, const Object& object, std::size_t number, const SceneMaterials& scene) {
  json.next();
  json.open('{');
  json.next("name");
  if (object.name) {
    appendString(json.text, wellFormedUtf8(*object.name));
  } else {
    json.text += "null";
  }
  writeBool(json, "mesh", object.mesh);
  // The 64-bit counts pass through double, which holds them exactly only up to 2^53.
  const std::pair<std::string_view, std::uint64_t> counts[] = {
      {"firstVertex", object.firstVertex},   {"vertices", object.vertices},
      {"firstFace", object.firstFace},       {"faces", object.faces},
      {"firstMapping", object.firstMapping}, {"mapping", object.mapping}};
  for (const auto& [key, count] : counts) {
    writeNumber(json, key, static_cast<double>(count));
  }
  // Missing bounds give null rather than an empty object.
  json.next("bounds");
  if (object.bounds) {
    json.open('{');
    writeFloats(json, "min", object.bounds->min);
    writeFloats(json, "max", object.bounds->max);
    json.close('}');
  } else {
    json.text += "null";
  }
  writeUses(json, number, scene);
  // writeFloats names its own key, so only the null case calls next itself.
  if (object.axes) {
    writeFloats(json, "axes", *object.axes);
  } else {
    json.next("axes");
    json.text += "null";
  }
  json.close('}');
}

void writeObjects(JsonWriter& json, const std::vector<Object>& objects, const SceneMaterials& scene) {
  json.open('[');
  for (std::size_t i = 0; i < objects.size(); ++i) {
    writeObject(json, objects[i], i, scene);
  }
  json.close(']');
}

// Indexed by map kind, so this order must match the slots of Material::maps.
constexpr std::string_view kMapNames[kMapKinds] = {"texture", "opacity", "bump", "specular", "reflection"};

// notLookedUp breaks out to the shared return, so any value outside the listed cases also prints
// as "not looked up".
std::string_view foundName(TextureFound found) {
  switch (found) {
    case TextureFound::missing:
      return "missing";
    case TextureFound::asStored:
      return "as stored";
    case TextureFound::otherCase:
      return "other case";
    case TextureFound::lastPart:
      return "last part";
    case TextureFound::notLookedUp:
      break;
  }
  return "not looked up";
}

void writeMap(JsonWriter& json, std::string_view kind, const TextureMap& map) {
  json.next(kind);
  json.open('{');
  writeText(json, "file", map.file);
  writeNumber(json, "amount", map.amount);
  writeNumber(json, "tiling", map.tiling);
  const std::pair<std::string_view, float> placement[] = {{"uScale", map.uScale},
                                                          {"vScale", map.vScale},
                                                          {"uOffset", map.uOffset},
                                                          {"vOffset", map.vOffset},
                                                          {"rotation", map.rotation}};
  for (const auto& [key, value] : placement) {
    writeNumber(json, key, value);
  }
  writeText(json, "found", foundName(map.found));
  writeBool(json, "outside", map.outside);
  json.next("path");
  // An empty path is written as null rather than as an empty string.
  if (map.path.empty()) {
    json.text += "null";
  } else {
    appendString(json.text, wellFormedUtf8(map.path));
  }
  json.close('}');
}

void writeMaterial(JsonWriter& json, const Material& material) {
  json.next();
  json.open('{');
  writeText(json, "name", material.name);
  writeFloats(json, "ambient", material.ambient);
  writeFloats(json, "diffuse", material.diffuse);
  writeFloats(json, "specular", material.specular);
  const std::pair<std::string_view, float> amounts[] = {{"shininess", material.shininess},
                                                        {"shininessStrength", material.shininessStrength},
                                                        {"transparency", material.transparency},
                                                        {"selfIllumination", material.selfIllumination},
                                                        {"wireSize", material.wireSize}};
  for (const auto& [key, value] : amounts) {
    writeNumber(json, key, value);
  }
  writeNumber(json, "shading", material.shading);
  writeBool(json, "twoSided", material.twoSided);
  writeBool(json, "wire", material.wire);
  json.next("maps");
  json.open('{');
  // A kind with no map is left out of "maps" entirely rather than written as null.
  for (std::size_t kind = 0; kind < kMapKinds; ++kind) {
    if (material.maps[kind]) {
      writeMap(json, kMapNames[kind], *material.maps[kind]);
    }
  }
  json.close('}');
  json.close('}');
}

void writeWarnings(JsonWriter& json, const MaterialWarnings& warnings) {
  json.next("warnings");
  json.open('{');
  const std::pair<std::string_view, std::uint64_t> counts[] = {
      {"facesWithoutMaterial", warnings.facesWithoutMaterial},
      {"facesInSeveralGroups", warnings.facesInSeveralGroups},
      {"faceIndicesPastEnd", warnings.faceIndicesPastEnd},
      {"groupsNamingNoMaterial", warnings.groupsNamingNoMaterial},
      {"namesMatchedLoosely", warnings.namesMatchedLoosely},
      {"malformedChunks", warnings.malformedChunks}};
  for (const auto& [key, count] : counts) {
    writeNumber(json, key, static_cast<double>(count));
  }
  json.close('}');
}

}  // namespace

// Gives the bare array with a trailing newline; with the default materials, every object's
// "materials" array is empty.
std::string objectsJson(const std::vector<Object>& objects, const SceneMaterials& materials) {
  JsonWriter json;
  writeObjects(json, objects, materials);
  json.text += '\n';
  return json.text;
}

// Writes the objects first, then the material table in its stored order, which the uses' material
// numbers index, then the warning counts.
std::string materialsJson(const std::vector<Object>& objects, const SceneMaterials& materials) {
  JsonWriter json;
  json.open('{');
  json.next("objects");
  writeObjects(json, objects, materials);
  json.next("materials");
  json.open('[');
  for (const Material& material : materials.materials) {
    writeMaterial(json, material);
  }
  json.close(']');
  writeWarnings(json, materials.warnings);
  json.close('}');
  json.text += '\n';
  return json.text;
}

}  // namespace polymill
