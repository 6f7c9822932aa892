// Runs of the C API, and what their results tell.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>
#include <span>

#include "api/handles.h"
#include "api/last_error.h"
#include "app/driver.h"
#include "app/objects_json.h"
#include "material/corner_normals.h"
#include "material/texture_lookup.h"
#include "polymill/polymill.h"

namespace polymill {

namespace {

// -1 is the failure value of the int-returning entry points here.
constexpr int kFailure = -1;

#ifdef __wasm__
// The page and the npm package read these structs at these offsets (web/src/polymill.js).
static_assert(offsetof(polymill_object, flags) == 80 && offsetof(polymill_object, axes) == 84);
static_assert(offsetof(polymill_material, ambient) == 8 && offsetof(polymill_material, shininess) == 44 &&
              offsetof(polymill_material, shading) == 64 && offsetof(polymill_material, maps) == 72);
static_assert(offsetof(polymill_map, amount) == 8 && offsetof(polymill_map, u_scale) == 16 &&
              offsetof(polymill_map, found) == 36 && offsetof(polymill_map, path) == 44);
static_assert(offsetof(polymill_material_use, first) == 8 && offsetof(polymill_material_use, faces) == 16);
#endif

// The name pointer refers into the outcome's object, so the view is valid only while the result
// lives.
polymill_object objectView(const Object& object) {
  // The braces zero min, max and axes, start name at NULL with size 0, and start flags at 0. Each
  // optional part below sets its flag only when it is present.
  polymill_object view{object.firstVertex,
                       object.vertices,
                       object.firstFace,
                       object.faces,
                       object.firstMapping,
                       object.mapping,
                       {},
                       {},
                       nullptr,
                       0,
                       0,
                       {}};
  if (object.name) {
    view.name = object.name->c_str();
    view.name_size = object.name->size();
  }
  if (object.mesh) {
    view.flags |= POLYMILL_OBJECT_MESH;
  }
  if (object.bounds) {
    view.flags |= POLYMILL_OBJECT_BOUNDED;
    // Bounds have three axes, copied one by one into the fixed C arrays.
    for (std::size_t axis = 0; axis < 3; ++axis) {
      view.min[axis] = object.bounds->min[axis];
      view.max[axis] = object.bounds->max[axis];
    }
  }
  if (object.axes) {
    view.flags |= POLYMILL_OBJECT_AXES;
    std::copy(object.axes->begin(), object.axes->end(), view.axes);
  }
  return view;
}

polymill_map mapView(const TextureMap& map) {
  // The file and path pointers refer into the map held by the outcome. An empty path becomes NULL
  // rather than an empty text, and `outside` becomes 1 or 0.
  return {map.file.c_str(),    map.file.size(),
          map.amount,          map.tiling,
          map.uScale,          map.vScale,
          map.uOffset,         map.vOffset,
          map.rotation,        static_cast<int>(map.found),
          map.outside ? 1 : 0, map.path.empty() ? nullptr : map.path.c_str()};
}

// The material's view, its maps' views appended to `maps`, whose room is reserved.
polymill_material materialView(const Material& material, std::vector<polymill_map>& maps) {
  polymill_material view{};
  view.name = material.name.c_str();
  view.name_size = material.name.size();
  std::copy(material.ambient.begin(), material.ambient.end(), view.ambient);
  std::copy(material.diffuse.begin(), material.diffuse.end(), view.diffuse);
  std::copy(material.specular.begin(), material.specular.end(), view.specular);
  view.shininess = material.shininess;
  view.shininess_strength = material.shininessStrength;
  view.transparency = material.transparency;
  view.self_illumination = material.selfIllumination;
  view.wire_size = material.wireSize;
  view.shading = material.shading;
  view.flags = (material.twoSided ? std::uint32_t{POLYMILL_MATERIAL_TWO_SIDED} : 0U) |
               (material.wire ? std::uint32_t{POLYMILL_MATERIAL_WIRE} : 0U);
  // An absent map kind leaves its slot NULL from the value-initialized view. A present one points
  // at the view just appended to `maps`.
  for (std::size_t kind = 0; kind < kMapKinds; ++kind) {
    if (material.maps[kind]) {
      view.maps[kind] = &maps.emplace_back(mapView(*material.maps[kind]));
    }
  }
  return view;
}

void viewMaterials(polymill_result& result) {
  const SceneMaterials& scene = result.outcome.materials;
  // Each material appends at most kMapKinds maps, so this reservation means emplace_back never
  // reallocates. The map pointers stored in the material views therefore stay valid; for example,
  // 4 materials reserve 4 × kMapKinds slots.
  result.maps.reserve(scene.materials.size() * kMapKinds);  // so that the views' pointers hold
  result.materials.reserve(scene.materials.size());
  for (const Material& material : scene.materials) {
    result.materials.push_back(materialView(material, result.maps));
  }
  result.uses.reserve(scene.uses.size());
  for (const MaterialUse& use : scene.uses) {
    // A use matched by a loose name gets POLYMILL_USE_MATCHED_LOOSELY, and any other use gets
    // flags 0.
    result.uses.push_back({use.material, use.matchedLoosely ? POLYMILL_USE_MATCHED_LOOSELY : 0U, use.first, use.faces});
  }
  const MaterialWarnings& counted = scene.warnings;
  result.warnings = {counted.facesWithoutMaterial,   counted.facesInSeveralGroups, counted.faceIndicesPastEnd,
                     counted.groupsNamingNoMaterial, counted.namesMatchedLoosely,  counted.malformedChunks};
}

// A per-face array as the C API gives it: NULL when it is empty.
template <typename T>
const T* arrayOf(const std::vector<T>& values, size_t* count) {
  // The count is written even for an empty array, so the caller gets 0 alongside NULL.
  if (count != nullptr) {
    *count = values.size();
  }
  return values.empty() ? nullptr : values.data();
}

// Makes a JSON text of the result on first use; NULL when memory cannot be had.
template <typename Make>
const char* jsonOnce(polymill_result* result, std::string polymill_result::*text, bool polymill_result::*made,
                     size_t* size, Make make) {
  if (result == nullptr) {
    setLastError("no result");
    return nullptr;
  }
  std::string& json = result->*text;
  // The text is made only on the first successful call, and later calls give the same buffer. If
  // `make` throws, the made flag stays false and the next call tries again.
  const bool ready = withoutThrowing(false, [&] {
    if (!(result->*made)) {
      json = make(result->outcome);
      result->*made = true;
    }
    return true;
  });
  if (!ready) {
    return nullptr;
  }
  if (size != nullptr) {
    *size = json.size();
  }
  return json.c_str();
}

// These empty vectors let the per-face getters take the same path for a null result, giving NULL
// and a count of 0.
const std::vector<std::int32_t> kNoMaterials;
const std::vector<std::uint32_t> kNoFaces;
const std::vector<std::uint8_t> kNoBytes;

// Valid file codes are the closed range from POLYMILL_VERTICES to POLYMILL_MAPPING, which index
// made, sizes and files.
bool isFile(int file) { return file >= POLYMILL_VERTICES && file <= POLYMILL_MAPPING; }

// Where a file's bytes lie; an empty file in memory lies somewhere too.
// An empty file's bytes are somewhere too, aligned as every file's are, so
// that a caller may take any file, in the host's order, as an array of its values.
const std::uint8_t* dataOf(const std::vector<std::uint8_t>& file) {
  alignas(std::max_align_t) static const std::uint8_t kNothing = 0;
  return file.empty() ? &kNothing : file.data();
}

}  // namespace

}  // namespace polymill

const char* polymill_version(void) { return POLYMILL_VERSION; }

polymill_result* polymill_run(polymill_request* request) {
  if (request == nullptr) {
    polymill::setLastError("no request");
    return nullptr;
  }
  return polymill::withoutThrowing<polymill_result*>(nullptr, [&] {
    // The unique_ptr frees the result if anything throws while the views are built. Release hands
    // it to the caller, who frees it with polymill_result_free.
    auto result = std::make_unique<polymill_result>();
    result->outcome = polymill::runRequest(request->run);
    // The object views are built only after runRequest has filled the outcome, since their name
    // pointers refer into it.
    result->objects.reserve(result->outcome.objects.size());
    for (const polymill::Object& object : result->outcome.objects) {
      result->objects.push_back(polymill::objectView(object));
    }
    polymill::viewMaterials(*result);
    return result.release();
  });
}

int polymill_run_command(const char* const* arguments, size_t count, FILE* console) {
  // A null argument list is accepted only when count is 0.
  if (arguments == nullptr && count > 0) {
    polymill::setLastError("no arguments given");
    return polymill::kFailure;
  }
  return polymill::withoutThrowing(polymill::kFailure, [&] {
    return polymill::runCommand(std::span<const char* const>(arguments, count), console);
  });
}

void polymill_result_free(polymill_result* result) { delete result; }

int polymill_result_status(const polymill_result* result) {
  // A null result reports -1, the same as a failure.
  return result != nullptr ? result->outcome.status : polymill::kFailure;
}

const char* polymill_result_message(const polymill_result* result, size_t* size) {
  // The messages are the program's own constant texts, each zero-terminated,
  // but for why a GLB could not be written, which the outcome holds.
  if (result != nullptr && !result->outcome.glbFailure.empty()) {
    if (size != nullptr) {
      *size = result->outcome.glbFailure.size();
    }
    return result->outcome.glbFailure.c_str();
  }
  const std::string_view message = result != nullptr ? result->outcome.message : std::string_view();
  if (size != nullptr) {
    *size = message.size();
  }
  // An empty message gives a literal empty text rather than data(), which is null for a default
  // string_view.
  return message.empty() ? "" : message.data();
}

int polymill_result_file_made(const polymill_result* result, int file) {
  // A null result, an out-of-range file code and a file that was not made all give 0.
  return result != nullptr && polymill::isFile(file) && result->outcome.made[static_cast<std::size_t>(file)] ? 1 : 0;
}

uint64_t polymill_result_file_size(const polymill_result* result, int file) {
  return result != nullptr && polymill::isFile(file) ? result->outcome.sizes[static_cast<std::size_t>(file)] : 0;
}

const uint8_t* polymill_result_file_data(const polymill_result* result, int file) {
  if (result == nullptr || !polymill::isFile(file)) {
    return nullptr;
  }
  const auto& bytes = result->outcome.files[static_cast<std::size_t>(file)];
  // This gives NULL when the file is not held in memory. A held but empty file still gets a
  // non-null pointer from dataOf.
  return bytes ? polymill::dataOf(*bytes) : nullptr;
}

const char* polymill_result_trace(const polymill_result* result, size_t* kept) {
  if (kept != nullptr) {
    *kept = result != nullptr ? result->outcome.trace.size() : 0;
  }
  // This gives only the text the run kept. polymill_result_trace_size reports traceSize
  // separately.
  return result != nullptr ? result->outcome.trace.c_str() : "";
}

uint64_t polymill_result_trace_size(const polymill_result* result) {
  return result != nullptr ? result->outcome.traceSize : 0;
}

int polymill_result_trace_error(const polymill_result* result) {
  return result != nullptr ? result->outcome.traceError : 0;
}

size_t polymill_result_object_count(const polymill_result* result) {
  return result != nullptr ? result->objects.size() : 0;
}

const polymill_object* polymill_result_object(const polymill_result* result, size_t index) {
  // An index past the end gives NULL, and the pointer stays valid until the result is freed.
  return result != nullptr && index < result->objects.size() ? &result->objects[index] : nullptr;
}

const char* polymill_result_objects_json(polymill_result* result, size_t* size) {
  // Each JSON text has its own member and made flag, so the objects text and the materials text
  // are built independently.
  return polymill::jsonOnce(
      result, &polymill_result::json, &polymill_result::jsonMade, size,
      [](const polymill::RunOutcome& run) { return polymill::objectsJson(run.objects, run.materials); });
}

const char* polymill_result_materials_json(polymill_result* result, size_t* size) {
  return polymill::jsonOnce(
      result, &polymill_result::materialsJson, &polymill_result::materialsJsonMade, size,
      [](const polymill::RunOutcome& run) { return polymill::materialsJson(run.objects, run.materials); });
}

size_t polymill_result_material_count(const polymill_result* result) {
  return result != nullptr ? result->materials.size() : 0;
}

const polymill_material* polymill_result_material(const polymill_result* result, size_t index) {
  return result != nullptr && index < result->materials.size() ? &result->materials[index] : nullptr;
}

const int32_t* polymill_result_face_materials(const polymill_result* result, size_t* count) {
  return polymill::arrayOf(result != nullptr ? result->outcome.materials.faceMaterial : polymill::kNoMaterials, count);
}

const uint32_t* polymill_result_face_smoothing(const polymill_result* result, size_t* count) {
  return polymill::arrayOf(result != nullptr ? result->outcome.materials.faceSmoothing : polymill::kNoFaces, count);
}

const uint32_t* polymill_result_faces_by_material(const polymill_result* result, size_t* count) {
  return polymill::arrayOf(result != nullptr ? result->outcome.materials.facesByMaterial : polymill::kNoFaces, count);
}

size_t polymill_result_object_material_count(const polymill_result* result, size_t object) {
  if (result == nullptr || object >= result->objects.size()) {
    return 0;
  }
  const std::vector<std::size_t>& firstUse = result->outcome.materials.firstUse;
  // firstUse holds each object's first use followed by an end, so an object's count is the gap to
  // the next entry. For example, firstUse {0, 2, 5} gives object 1 three uses, and a firstUse too
  // short for the object gives 0.
  return object + 1 < firstUse.size() ? firstUse[object + 1] - firstUse[object] : 0;
}

const polymill_material_use* polymill_result_object_material(const polymill_result* result, size_t object,
                                                             size_t index) {
  // A null result and an out-of-range object both give a count of 0, so the lookup below runs only
  // with valid indexes.
  if (index >= polymill_result_object_material_count(result, object)) {
    return nullptr;
  }
  return &result->uses[result->outcome.materials.firstUse[object] + index];
}

const polymill_material_warnings* polymill_result_material_warnings(const polymill_result* result) {
  // A null result gets all-zero counts rather than NULL.
  static const polymill_material_warnings kNone{};
  return result != nullptr ? &result->warnings : &kNone;
}

const float* polymill_result_corner_normals(polymill_result* result, size_t* count) {
  // The count starts at 0, so every NULL return below also reports zero floats.
  if (count != nullptr) {
    *count = 0;
  }
  if (result == nullptr) {
    polymill::setLastError("no result");
    return nullptr;
  }
  const polymill::RunOutcome& run = result->outcome;
  const auto& vertices = run.files[POLYMILL_VERTICES];
  const auto& faces = run.files[POLYMILL_FACES];
  // Normals need the vertex and face files in memory in host order, plus per-face smoothing.
  // Without them the call gives NULL with no error noted.
  if (!run.filesInHostOrder || !vertices || !faces || run.materials.faceSmoothing.empty()) {
    return nullptr;
  }
  const bool made = polymill::withoutThrowing(false, [&] {
    if (!result->cornerNormalsMade) {
      // The normals are built once and cached. If cornerNormals throws, the flag stays false and a
      // later call retries.
      result->cornerNormals = polymill::cornerNormals(*vertices, *faces, run.materials.faceSmoothing, run.objects);
      result->cornerNormalsMade = true;
    }
    return true;
  });
  if (!made) {
    return nullptr;
  }
  if (count != nullptr) {
    *count = result->cornerNormals.size();
  }
  return result->cornerNormals.data();
}

const char* polymill_result_glb_notes(const polymill_result* result, size_t* size) {
  const std::string* notes = result != nullptr ? &result->outcome.glbNotes : nullptr;
  if (size != nullptr) {
    *size = notes != nullptr ? notes->size() : 0;
  }
  return notes != nullptr ? notes->c_str() : "";
}

const uint8_t* polymill_result_glb(const polymill_result* result, size_t* size) {
  // An empty GLB buffer gives NULL with a size of 0.
  return polymill::arrayOf(result != nullptr ? result->outcome.glb : polymill::kNoBytes, size);
}

int64_t polymill_texture_match(const char* stored, const char* const* names, size_t count, int* found) {
  // found starts as missing so that it holds a defined value on every failure path.
  if (found != nullptr) {
    *found = POLYMILL_TEXTURE_MISSING;
  }
  if (stored == nullptr || (names == nullptr && count > 0)) {
    polymill::setLastError("no name given");
    return -1;
  }
  return polymill::withoutThrowing<int64_t>(-1, [&]() -> int64_t {
    // The names are copied into strings for matchTexture, and isFile answers with a linear search
    // of that list.
    const std::vector<std::string> files(names, names + count);
    const auto isFile = [&](const std::string& name) {
      return std::find(files.begin(), files.end(), name) != files.end();
    };
    const polymill::TextureMatch match = polymill::matchTexture(stored, files, isFile);
    if (match.found == polymill::TextureFound::missing) {
      // No match gives -1, with found left as missing and no error noted.
      return -1;
    }
    if (found != nullptr) {
      *found = static_cast<int>(match.found);
    }
    // The result is the matched name's position in `names`; if a name appears twice, the first
    // index is returned.
    return std::find(files.begin(), files.end(), match.name) - files.begin();
  });
}
