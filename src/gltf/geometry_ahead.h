#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "app/run_request.h"
#include "gltf/object_geometry.h"
#include "gltf/scene_objects.h"
#include "platform/threads.h"

namespace polymill {

// An object's geometry, and its arrays as a GLB's binary chunk holds them
// (GlbLayout::arraysOf).
struct MadeObject {
  ObjectGeometry geometry;
  std::vector<std::uint8_t> arrays;
};

// The objects' geometry and arrays in file order, each made while the one before it is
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
  // The next object's, valid until the next call; null, with failure()
  // saying why, when its records could not be read again or memory ran out.
  const MadeObject* next();
  std::string_view failure() const { return failure_; }

 private:
  static void makeAhead(void* self);
  // Makes object `index` in ahead_; false, with failure_, when it cannot.
  bool make(std::size_t index);

  const RunOutcome& run_;
  SceneObjects& objects_;
  bool helped_;
  platform::HelperThread helper_;
  bool pending_ = false;  // the helper is making `ahead_` for object `next_`
  bool aheadMade_ = false;
  std::size_t next_ = 0;
  // Two objects' room, taking turns: the one handed out, the one made ahead.
  MadeObject current_;
  MadeObject ahead_;
  GeometryMaker maker_;
  const char* failure_ = "";  // set on the helper, which must not allocate for it
};

}  // namespace polymill
