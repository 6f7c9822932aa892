#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/run_request.h"
#include "gltf/embedded_textures.h"
#include "gltf/object_geometry.h"
#include "output/json_writer.h"

namespace polymill {

// What a GLB's JSON says, and where each of its arrays lies in the binary
// chunk: placed an object at a time, in file order, as the arrays are
// written, then the images.
class GlbLayout {
 public:
  GlbLayout(const RunOutcome& run, EmbeddedTextures textures);

  // Places the object's arrays (none where it has nothing to draw), as they
  // lie in geometry.arrays.
  void place(std::size_t index, const ObjectGeometry& geometry);
  // Places the images, after every object.
  void placeImages();

  const EmbeddedTextures& textures() const { return textures_; }
  std::uint64_t binSize() const { return binSize_; }
  std::string json() const;

  // Room the JSON cannot outgrow, from what is known before any object is
  // placed: the objects, their names, the materials their faces use, the
  // materials and the images. Each part is given the most it can take.
  std::uint64_t jsonBound() const;

 private:
  enum ComponentType : int { UNSIGNED_SHORT = 5123, UNSIGNED_INT = 5125, FLOAT = 5126 };
  enum Target : int { NO_TARGET = 0, ARRAY_BUFFER = 34962, ELEMENT_ARRAY_BUFFER = 34963 };

  struct BufferView {
    std::uint64_t offset = 0, length = 0;
    Target target = NO_TARGET;
  };
  struct Accessor {
    std::size_t view = 0;
    ComponentType type = FLOAT;
    std::uint64_t count = 0;
    std::string_view shape;                   // "SCALAR", "VEC2", "VEC3"
    std::optional<std::array<float, 3>> min;  // a position's bounds
    std::optional<std::array<float, 3>> max;
  };
  struct MeshPrimitive {
    std::size_t position = 0, indices = 0, material = 0;
    std::optional<std::size_t> normal, uv;
  };
  struct Node {
    std::size_t index = 0;            // in the index and the flat files
    std::optional<std::size_t> mesh;  // none for an object with nothing to draw
  };

  std::size_t view(std::uint64_t bytes, Target target);
  std::size_t floatArray(std::size_t count, std::size_t per, std::string_view shape);
  std::size_t positions(const ObjectGeometry& geometry);
  std::size_t materialOf(std::int32_t material);

  void writeMaterials(JsonWriter& json) const;
  void writeNodes(JsonWriter& json) const;
  void writeMeshes(JsonWriter& json) const;
  void writeArrays(JsonWriter& json) const;

  const RunOutcome& run_;
  EmbeddedTextures textures_;
  std::vector<std::size_t> imageViews_;
  std::vector<BufferView> views_;
  std::vector<Accessor> accessors_;
  std::vector<std::vector<MeshPrimitive>> meshes_;
  std::vector<Node> nodes_;
  std::optional<std::size_t> defaultMaterial_;
  std::uint64_t binSize_ = 0;
};

}  // namespace polymill
