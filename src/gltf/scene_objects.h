#pragma once

#include <optional>
#include <vector>

#include "gltf/object_geometry.h"
#include "material/face_lists.h"
#include "mesh/mesh_types.h"
#include "polymill/polymill.h"

namespace polymill {

// One object's records and its faces' materials and smoothing groups, read again.
struct ObjectRecords {
  std::vector<Vertex> vertices;
  std::vector<Face> faces;
  std::vector<MapCoord> mapping;
  std::vector<std::int32_t> materials;
  std::vector<std::uint32_t> smoothing;

  ObjectArrays arrays() const { return {vertices, faces, mapping, materials, smoothing}; }
};

// The scene's objects read again from it after the walk, one at a time: their
// records where the lists found them, and each face's material and smoothing
// groups where the face lists lie. Nothing of the scene is held but one
// object's part: a scene of any size is written in the memory of its largest object.
class SceneObjects {
 public:
  // Takes the lists' places and the face lists; nothing when the places do
  // not fit in the run's memory budget.
  static std::optional<SceneObjects> of(MeshLists& lists, FaceLists& faceLists);

  // The object's records, in `into`, whose room is reused; false when the
  // scene could not be read again whole.
  [[nodiscard]] bool read(const Object& object, ObjectRecords& into);

  // Whether the scene is still the one the walk read (a file not written to
  // since), asked once everything is read.
  bool unchanged() const { return scene_->unchanged(); }

  // Whether the run was cancelled, which fails the reads from then on.
  bool cancelled() const { return scene_->cancelled(); }

 private:
  SceneObjects(InputStream& scene, RecordReader<Vertex> vertices, RecordReader<Face> faces,
               RecordReader<MapCoord> mapping, FaceLists& faceLists);

  InputStream* scene_;
  RecordReader<Vertex> vertexReader_;
  RecordReader<Face> faceReader_;
  RecordReader<MapCoord> mappingReader_;
  FaceLists* faceLists_;
};

}  // namespace polymill
