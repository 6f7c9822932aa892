#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "gltf/smooth_vertices.h"
#include "mesh/mesh_types.h"

namespace polymill {

// One object's records as the scene holds them, with its faces' materials
// and smoothing groups; any of mapping, materials and smoothing may be empty
// (none in the scene).
struct ObjectArrays {
  std::span<const Vertex> vertices;
  std::span<const Face> faces;  // the object's own indices
  std::span<const MapCoord> mapping;
  std::span<const std::int32_t> materials;   // a face's material, -1 for none
  std::span<const std::uint32_t> smoothing;  // a face's groups
};

// The faces of one material, as corners into the object's vertices.
struct Primitive {
  std::int32_t material = -1;
  std::vector<std::uint32_t> corners;  // three a face
};

// An index of 16 bits may name no vertex past this: 65535 marks a restart.
inline constexpr std::size_t kMostShortIndexVertices = 65535;

// An object as glTF draws it: its vertices, each with one normal where the
// scene has smoothing groups (a vertex split where the faces around it share
// no group), and its faces by material, in ascending order of material.
struct ObjectGeometry {
  std::size_t vertices = 0;
  bool normals = false;  // where the scene has smoothing groups
  bool uvs = false;      // where the object has mapping for every vertex
  std::vector<Primitive> primitives;
  std::array<float, 3> min{}, max{};  // the positions' bounds, where there are any
  std::uint64_t facesLeftOut = 0;     // naming a vertex past the object's, or one not at a finite place
  // Its arrays as a GLB's binary chunk holds them, each value little-endian:
  // x y z a vertex (a value that is not finite is 0), then where it has them
  // the normals' x y z (of length 1) and the mapping's u v (v turned for
  // glTF), then each primitive's indices, padded to 4 bytes. Nothing when no
  // face is drawn.
  std::vector<std::uint8_t> arrays;

  // Whether its indices take 32 bits each, not 16.
  bool wideIndices() const { return vertices > kMostShortIndexVertices; }
};

// Makes objects' geometry one after another, reusing its room from one to
// the next: the objects of a large scene then cost no fresh memory each,
// whose pages the system would fill anew.
class GeometryMaker {
 public:
  // The object's geometry, in `into`, whose room is reused too.
  void make(const ObjectArrays& object, ObjectGeometry& into);

  // The object's arrays read once: its places (a value that is not finite is
  // 0, as glTF holds it, and the vertex is marked), its faces, and which faces
  // can be drawn: those whose corners all name a vertex at a finite place.
  struct Read {
    std::vector<std::array<float, 3>> places;
    std::vector<bool> finite;
    std::vector<std::array<std::uint16_t, 3>> faces;
    std::vector<bool> drawn;
  };

 private:
  Read read_;
  SmoothVertices split_;
};

}  // namespace polymill
