#include "gltf/object_geometry.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <map>

#include "material/corner_normals.h"

namespace polymill {

namespace {

using Vector = std::array<float, 3>;

template <typename T>
T valueAt(std::span<const std::uint8_t> bytes, std::size_t index) {
  T value{};
  std::memcpy(&value, &bytes[index * sizeof(T)], sizeof(T));
  return value;
}

float finiteOrZero(float value) { return std::isfinite(value) ? value : 0.0F; }

// Where a face's corners stand, and whether every one of them stands somewhere.
struct FaceCorners {
  std::array<std::uint16_t, 3> vertex{};
  bool drawable = false;
};

FaceCorners cornersOf(const ObjectArrays& object, std::size_t face, const std::vector<bool>& finite) {
  FaceCorners corners;
  corners.drawable = true;
  for (std::size_t corner = 0; corner < 3; ++corner) {
    corners.vertex[corner] = valueAt<std::uint16_t>(object.faces, 3 * face + corner);
    corners.drawable = corners.drawable && corners.vertex[corner] < finite.size() && finite[corners.vertex[corner]];
  }
  return corners;
}

// A normal glTF accepts: of length 1. A corner of a face with no area has no
// direction; it gets the scene's up.
Vector usableNormal(std::span<const float> normals, std::size_t face, std::size_t corner) {
  const Vector normal = {normals[9 * face + 3 * corner], normals[9 * face + 3 * corner + 1],
                         normals[9 * face + 3 * corner + 2]};
  const float length = std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
  if (!(std::fabs(length - 1) < 1e-3F)) {
    return {0, 0, 1};
  }
  return normal;
}

// The vertices a smoothed object draws: one for each place and normal met,
// in the order the faces meet them.
class SplitVertices {
 public:
  SplitVertices(const ObjectArrays& object, ObjectGeometry& geometry)
      : object_(object), geometry_(geometry), firstOf_(object.vertices.size() / 12, kNone) {}

  std::uint32_t vertexFor(std::uint16_t vertex, const Vector& normal) {
    for (std::uint32_t at = firstOf_[vertex]; at != kNone; at = nextOf_[at]) {
      if (std::memcmp(&geometry_.normals[3 * at], normal.data(), sizeof normal) == 0) {
        return at;
      }
    }
    const auto made = static_cast<std::uint32_t>(nextOf_.size());
    nextOf_.push_back(firstOf_[vertex]);
    firstOf_[vertex] = made;
    for (std::size_t axis = 0; axis < 3; ++axis) {
      geometry_.positions.push_back(finiteOrZero(valueAt<float>(object_.vertices, 3 * std::size_t{vertex} + axis)));
    }
    geometry_.normals.insert(geometry_.normals.end(), normal.begin(), normal.end());
    if (!object_.mapping.empty()) {
      appendUv(object_.mapping, vertex, geometry_.uvs);
    }
    return made;
  }

  static void appendUv(std::span<const std::uint8_t> mapping, std::size_t vertex, std::vector<float>& uvs) {
    uvs.push_back(finiteOrZero(valueAt<float>(mapping, 2 * vertex)));
    uvs.push_back(1.0F - finiteOrZero(valueAt<float>(mapping, 2 * vertex + 1)));  // glTF's v runs down
  }

 private:
  static constexpr std::uint32_t kNone = UINT32_MAX;
  const ObjectArrays& object_;
  ObjectGeometry& geometry_;
  std::vector<std::uint32_t> firstOf_;  // by the object's vertex: the latest made from it
  std::vector<std::uint32_t> nextOf_;   // by vertex made: the one made before from the same vertex
};

}  // namespace

ObjectGeometry geometryOf(const ObjectArrays& given) {
  ObjectArrays object = given;
  const std::size_t vertices = object.vertices.size() / 12;
  const std::size_t faces = object.faces.size() / 6;
  if (object.mapping.size() / 8 < vertices) {
    object.mapping = {};  // a coordinate for every vertex, or none at all
  }
  std::vector<bool> finite(vertices);
  for (std::size_t vertex = 0; vertex < vertices; ++vertex) {
    finite[vertex] = std::isfinite(valueAt<float>(object.vertices, 3 * vertex)) &&
                     std::isfinite(valueAt<float>(object.vertices, 3 * vertex + 1)) &&
                     std::isfinite(valueAt<float>(object.vertices, 3 * vertex + 2));
  }

  ObjectGeometry geometry;
  const bool smoothed = !object.smoothing.empty();
  std::vector<float> normals;
  if (smoothed) {
    const Object alone{std::nullopt, true, 0, vertices, 0, faces, 0, 0, std::nullopt};
    normals = cornerNormals(object.vertices, object.faces, object.smoothing, {alone});
  }
  if (!smoothed) {
    // The object's own vertices, so that its faces keep their indices.
    for (std::size_t vertex = 0; vertex < vertices; ++vertex) {
      for (std::size_t axis = 0; axis < 3; ++axis) {
        geometry.positions.push_back(finiteOrZero(valueAt<float>(object.vertices, 3 * vertex + axis)));
      }
      if (!object.mapping.empty()) {
        SplitVertices::appendUv(object.mapping, vertex, geometry.uvs);
      }
    }
  }
  SplitVertices split(object, geometry);
  const auto materialOf = [&](std::size_t face) { return object.materials.empty() ? -1 : object.materials[face]; };
  std::map<std::int32_t, std::size_t> primitiveOf;  // by material
  for (std::size_t face = 0; face < faces; ++face) {
    primitiveOf.emplace(materialOf(face), 0);
  }
  for (auto& [material, primitive] : primitiveOf) {
    primitive = geometry.primitives.size();
    geometry.primitives.push_back({material, {}});
  }
  if (smoothed) {
    geometry.positions.reserve(9 * faces);
    geometry.normals.reserve(9 * faces);
    geometry.uvs.reserve(object.mapping.empty() ? 0 : 6 * faces);
  }
  // Faces of one material mostly follow one another: the last one's primitive is looked up once.
  std::int32_t lastMaterial = INT32_MIN;  // no material's
  std::size_t lastPrimitive = 0;
  for (std::size_t face = 0; face < faces; ++face) {
    const FaceCorners corners = cornersOf(object, face, finite);
    if (!corners.drawable) {
      ++geometry.facesLeftOut;
      continue;
    }
    const std::int32_t material = materialOf(face);
    if (material != lastMaterial) {
      lastMaterial = material;
      lastPrimitive = primitiveOf[material];
    }
    std::vector<std::uint32_t>& into = geometry.primitives[lastPrimitive].corners;
    for (std::size_t corner = 0; corner < 3; ++corner) {
      into.push_back(smoothed ? split.vertexFor(corners.vertex[corner], usableNormal(normals, face, corner))
                              : corners.vertex[corner]);
    }
  }
  std::erase_if(geometry.primitives, [](const Primitive& primitive) { return primitive.corners.empty(); });
  return geometry;
}

}  // namespace polymill
