/*
 * Reads a scene's objects again after the walk, one at a time. `of` builds readers for the vertex,
 * face and mapping lists and rearms the scene stream. `read` then fills an object's records from
 * those readers and the face lists.
 */
#include "gltf/scene_objects.h"

#include <utility>

namespace polymill {

SceneObjects::SceneObjects(InputStream& scene, RecordReader<Vertex> vertices, RecordReader<Face> faces,
                           RecordReader<MapCoord> mapping, FaceLists& faceLists)
    : scene_(&scene),
      vertexReader_(std::move(vertices)),
      faceReader_(std::move(faces)),
      mappingReader_(std::move(mapping)),
      faceLists_(&faceLists) {}

std::optional<SceneObjects> SceneObjects::of(MeshLists& lists, FaceLists& faceLists) {
  std::optional<RecordReader<Vertex>> vertices = lists.vertices.reader();
  std::optional<RecordReader<Face>> faces = lists.faces.reader();
  std::optional<RecordReader<MapCoord>> mapping = lists.mapping.reader();
  if (!vertices || !faces || !mapping) {
    return std::nullopt;
  }
  // Clears the failure left by reads that ran past the input's end, so reads again succeed from
  // any position; a refused or cancelled stream stays failed.
  lists.records.scene().readOver();  // the walk read it to its end
  return SceneObjects(lists.records.scene(), std::move(*vertices), std::move(*faces), std::move(*mapping), faceLists);
}

bool SceneObjects::read(const Object& object, ObjectRecords& into) {
  const auto count = [](std::uint64_t records) { return static_cast<std::size_t>(records); };
  // Reads in order: vertices, faces, mapping, then materials and smoothing. `&&` stops at the
  // first failure, so the later reads are not made.
  return vertexReader_.read(object.firstVertex, count(object.vertices), into.vertices) &&
         faceReader_.read(object.firstFace, count(object.faces), into.faces) &&
         mappingReader_.read(object.firstMapping, count(object.mapping), into.mapping) &&
         faceLists_->read(*scene_, object.firstFace, object.faces, into.materials, into.smoothing);
}

}  // namespace polymill
