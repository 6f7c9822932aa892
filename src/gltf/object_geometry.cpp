#include "gltf/object_geometry.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <map>

#include "gltf/little_endian_out.h"

namespace polymill {

namespace {

float valueOf(FloatBits bits) { return std::bit_cast<float>(bits.bits); }

using Read = GeometryMaker::Read;

void readObject(const ObjectArrays& object, Read& read) {
  const std::size_t vertices = object.vertices.size();
  read.places.resize(vertices);
  read.finite.resize(vertices);
  for (std::size_t vertex = 0; vertex < vertices; ++vertex) {
    const Vertex& v = object.vertices[vertex];
    const std::array<float, 3> place = {valueOf(v.x), valueOf(v.y), valueOf(v.z)};
    bool finite = true;
    for (std::size_t axis = 0; axis < 3; ++axis) {
      finite = finite && std::isfinite(place[axis]);
      read.places[vertex][axis] = std::isfinite(place[axis]) ? place[axis] : 0.0F;
    }
    read.finite[vertex] = finite;
  }
  const std::size_t faces = object.faces.size();
  read.faces.resize(faces);
  read.drawn.resize(faces);
  for (std::size_t face = 0; face < faces; ++face) {
    const Face& f = object.faces[face];
    read.faces[face] = {f.a, f.b, f.c};
    bool drawn = true;
    for (const std::uint16_t vertex : read.faces[face]) {
      drawn = drawn && vertex < vertices && read.finite[vertex];
    }
    read.drawn[face] = drawn;
  }
}

// The vertices made, each at the object's vertex `source(made)` gives, with
// its normal where there are `normals`, in the geometry's arrays, and their bounds.
template <typename Source>
void fillVertices(const ObjectArrays& object, const Read& read, std::size_t count, Source source,
                  const std::vector<std::array<float, 3>>* normals, ObjectGeometry& geometry) {
  geometry.vertices = count;
  geometry.normals = normals != nullptr;
  geometry.uvs = !object.mapping.empty();
  geometry.min = count > 0 ? read.places[source(0)] : std::array<float, 3>{};
  geometry.max = geometry.min;
  geometry.arrays.resize(4 * count * (3 + (geometry.normals ? 3 : 0) + (geometry.uvs ? 2 : 0)));
  std::uint8_t* position = geometry.arrays.data();
  std::uint8_t* normal = position + 12 * count;
  std::uint8_t* uv = normal + (geometry.normals ? 12 * count : 0);
  for (std::size_t made = 0; made < count; ++made) {
    const std::array<float, 3>& place = read.places[source(made)];
    for (std::size_t axis = 0; axis < 3; ++axis) {
      geometry.min[axis] = std::min(geometry.min[axis], place[axis]);
      geometry.max[axis] = std::max(geometry.max[axis], place[axis]);
    }
    position = storeLittleEndian(place, position);
    if (normals != nullptr) {
      normal = storeLittleEndian((*normals)[made], normal);
    }
    if (geometry.uvs) {
      const MapCoord& coord = object.mapping[source(made)];
      const float s = valueOf(coord.s);
      const float t = valueOf(coord.t);
      const std::array<float, 2> st = {std::isfinite(s) ? s : 0.0F,
                                       1.0F - (std::isfinite(t) ? t : 0.0F)};  // v runs down
      uv = storeLittleEndian(st, uv);
    }
  }
}

// Each primitive's indices after the vertices, 16 or 32 bits each, padded to 4 bytes.
void fillIndices(ObjectGeometry& geometry) {
  if (geometry.primitives.empty()) {
    geometry.arrays.clear();  // nothing to draw: no arrays
    return;
  }
  const bool wide = geometry.wideIndices();
  const auto padded = [](std::size_t bytes) { return (bytes + 3) / 4 * 4; };
  std::size_t size = geometry.arrays.size();
  for (const Primitive& primitive : geometry.primitives) {
    size += padded(primitive.corners.size() * (wide ? 4 : 2));
  }
  std::size_t at = geometry.arrays.size();
  geometry.arrays.resize(size);  // the padding's zeros with them
  for (const Primitive& primitive : geometry.primitives) {
    std::uint8_t* const start = geometry.arrays.data() + at;
    std::uint8_t* out = start;
    for (const std::uint32_t corner : primitive.corners) {
      out = wide ? storeLittleEndian(corner, out) : storeLittleEndian(static_cast<std::uint16_t>(corner), out);
    }
    at += padded(static_cast<std::size_t>(out - start));
  }
}

// The faces drawn, a primitive per material in ascending order of material,
// each corner the vertex `vertexOf(face, corner)` gives.
template <typename VertexOf>
void sortIntoPrimitives(const ObjectArrays& object, const Read& read, ObjectGeometry& geometry, VertexOf vertexOf) {
  const auto materialOf = [&](std::size_t face) { return object.materials.empty() ? -1 : object.materials[face]; };
  std::map<std::int32_t, std::size_t> primitiveOf;  // by material
  for (std::size_t face = 0; face < read.faces.size(); ++face) {
    if (read.drawn[face]) {
      primitiveOf.emplace(materialOf(face), 0);
    } else {
      ++geometry.facesLeftOut;
    }
  }
  geometry.primitives.resize(primitiveOf.size());  // each one's room reused
  std::size_t made = 0;
  for (auto& [material, primitive] : primitiveOf) {
    primitive = made++;
    geometry.primitives[primitive].material = material;
    geometry.primitives[primitive].corners.clear();
  }
  // Faces of one material mostly follow one another: the last one's primitive is looked up once.
  std::int32_t lastMaterial = INT32_MIN;  // no material's
  std::size_t lastPrimitive = 0;
  for (std::size_t face = 0; face < read.faces.size(); ++face) {
    if (!read.drawn[face]) {
      continue;
    }
    if (const std::int32_t material = materialOf(face); material != lastMaterial) {
      lastMaterial = material;
      lastPrimitive = primitiveOf[material];
    }
    std::vector<std::uint32_t>& into = geometry.primitives[lastPrimitive].corners;
    for (std::size_t corner = 0; corner < 3; ++corner) {
      into.push_back(vertexOf(face, corner));
    }
  }
}

}  // namespace

void GeometryMaker::make(const ObjectArrays& given, ObjectGeometry& geometry) {
  ObjectArrays object = given;
  Read& read = read_;
  readObject(object, read);
  if (object.mapping.size() < read.places.size()) {
    object.mapping = {};  // a coordinate for every vertex, or none at all
  }
  geometry.facesLeftOut = 0;
  if (object.smoothing.empty()) {
    // The object's own vertices, so that its faces keep their indices.
    fillVertices(
        object, read, read.places.size(), [](std::size_t made) { return made; }, nullptr, geometry);
    sortIntoPrimitives(object, read, geometry,
                       [&](std::size_t face, std::size_t corner) { return read.faces[face][corner]; });
    fillIndices(geometry);
    return;
  }
  // A vertex for each place and normal met there.
  SmoothVertices& split = split_;
  smoothVertices(read.places, read.faces, object.smoothing, read.drawn, split);
  fillVertices(
      object, read, split.source.size(), [&](std::size_t made) { return split.source[made]; }, &split.normals,
      geometry);
  sortIntoPrimitives(object, read, geometry,
                     [&](std::size_t face, std::size_t corner) { return split.corners[3 * face + corner]; });
  fillIndices(geometry);
}

}  // namespace polymill
