#pragma once

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

#include "app/run_request.h"
#include "gltf/object_geometry.h"
#include "gltf/scene_objects.h"
#include "platform/threads.h"

namespace polymill {

// The objects' geometry and arrays in file order. Where the run may use more
// threads than its own and the process has more than one processor, helper
// threads make the objects after the one being written, one an object, as
// many at once as there are processors and the run's memory budget has room
// for; else each is made in turn. Each
// object's records are read again on the caller's thread, which alone touches
// `objects`; what a helper makes is the caller's once handed out.
class GeometryAhead {
 public:
  GeometryAhead(const RunOutcome& run, SceneObjects& objects, unsigned threads);
  GeometryAhead(const GeometryAhead&) = delete;
  GeometryAhead& operator=(const GeometryAhead&) = delete;

  // Starts again from the first object.
  void rewind();
  // The next object's, valid until the next call; null, with failure()
  // saying why, when its records could not be read again or memory ran out.
  const ObjectGeometry* next();
  std::string_view failure() const { return failure_; }

 private:
  // One object's room, reused from one object to the next: its records, and
  // what is made of them.
  struct Slot {
    enum class State { idle, running, made, failed };
    ObjectRecords records;
    GeometryMaker maker;
    ObjectGeometry made;
    State state = State::idle;
    const char* failure = "";       // set where the object is made, which must not allocate for it
    platform::HelperThread helper;  // last, so that it is joined before the rest goes
  };

  static void make(void* slot);
  // Reads object `index` into its slot and has it made, on a helper where one may start.
  void start(std::size_t index);
  Slot& slotOf(std::size_t index) { return *slots_[index % slots_.size()]; }

  const RunOutcome& run_;
  SceneObjects& objects_;
  bool helped_ = false;
  std::vector<std::unique_ptr<Slot>> slots_;  // the object handed out, and those made ahead of it
  std::size_t next_ = 0;                      // the object next() hands out
  std::size_t started_ = 0;                   // the objects before this are read and made, or being made
  const char* failure_ = "";
};

}  // namespace polymill
