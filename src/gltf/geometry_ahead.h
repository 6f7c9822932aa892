#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "app/run_request.h"
#include "gltf/object_geometry.h"
#include "gltf/scene_objects.h"
#include "platform/threads.h"

namespace polymill {

// The objects' geometry in file order, each made while the one before it is
// written: on a helper thread where the run may have one and the process two
// processors, else in turn. Only the helper touches `objects` while it makes
// one; the object handed out is the caller's alone.
class GeometryAhead {
 public:
  GeometryAhead(const RunOutcome& run, SceneObjects& objects, unsigned threads);
  ~GeometryAhead();
  GeometryAhead(const GeometryAhead&) = delete;
  GeometryAhead& operator=(const GeometryAhead&) = delete;

  // Starts again from the first object.
  void rewind();
  // The next object's geometry; nothing, with failure() saying why, when its
  // records could not be read again or memory ran out.
  std::optional<ObjectGeometry> next();
  const std::string& failure() const { return failure_; }

 private:
  struct Made {
    std::optional<ObjectGeometry> geometry;
    std::string failure;
  };
  static void makeAhead(void* self);
  void make(std::size_t index, Made& made);

  const RunOutcome& run_;
  SceneObjects& objects_;
  bool helped_;
  platform::HelperThread helper_;
  bool pending_ = false;  // the helper is making `ahead_` for object `next_`
  std::size_t next_ = 0;
  Made ahead_;
  std::string failure_;
};

}  // namespace polymill
