#include "gltf/object_geometry.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <map>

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
// its normal where there are `normals`.
template <typename Source>
void fillVertices(const ObjectArrays& object, const Read& read, std::size_t count, Source source,
                  const std::vector<std::array<float, 3>>* normals, ObjectGeometry& geometry) {
  geometry.positions.resize(3 * count);
  geometry.normals.resize(normals != nullptr ? 3 * count : 0);
  geometry.uvs.resize(object.mapping.empty() ? 0 : 2 * count);
  for (std::size_t made = 0; made < count; ++made) {
    const std::size_t vertex = source(made);
    std::copy_n(read.places[vertex].begin(), 3, &geometry.positions[3 * made]);
    if (normals != nullptr) {
      std::copy_n((*normals)[made].begin(), 3, &geometry.normals[3 * made]);
    }
    if (!object.mapping.empty()) {
      const float s = valueOf(object.mapping[vertex].s);
      const float t = valueOf(object.mapping[vertex].t);
      geometry.uvs[2 * made] = std::isfinite(s) ? s : 0.0F;
      geometry.uvs[2 * made + 1] = 1.0F - (std::isfinite(t) ? t : 0.0F);  // glTF's v runs down
    }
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

// The positions' smallest and largest x, y and z, which glTF asks of them.
void bound(ObjectGeometry& geometry) {
  const std::vector<float>& values = geometry.positions;
  if (values.empty()) {
    return;
  }
  geometry.min = {values[0], values[1], values[2]};
  geometry.max = geometry.min;
  for (std::size_t i = 0; i < values.size(); ++i) {
    geometry.min[i % 3] = std::min(geometry.min[i % 3], values[i]);
    geometry.max[i % 3] = std::max(geometry.max[i % 3], values[i]);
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
  geometry.min = {};
  geometry.max = {};
  geometry.facesLeftOut = 0;
  if (object.smoothing.empty()) {
    // The object's own vertices, so that its faces keep their indices.
    fillVertices(
        object, read, read.places.size(), [](std::size_t made) { return made; }, nullptr, geometry);
    sortIntoPrimitives(object, read, geometry,
                       [&](std::size_t face, std::size_t corner) { return read.faces[face][corner]; });
    bound(geometry);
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
  bound(geometry);
}

}  // namespace polymill
