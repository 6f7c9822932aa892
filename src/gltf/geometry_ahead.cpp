#include "gltf/geometry_ahead.h"

#include <new>
#include <utility>

namespace polymill {

GeometryAhead::GeometryAhead(const RunOutcome& run, SceneObjects& objects, unsigned threads)
    : run_(run), objects_(objects), helped_(threads > 1 && platform::processorsAvailable() > 1) {}

GeometryAhead::~GeometryAhead() { helper_.join(); }

void GeometryAhead::rewind() {
  helper_.join();
  pending_ = false;
  next_ = 0;
}

void GeometryAhead::make(std::size_t index, Made& made) {
  made = {};
#ifdef __cpp_exceptions
  try {
#endif
    ObjectArrays arrays;
    if (objects_.read(run_.objects[index], arrays)) {
      made.geometry = geometryOf(arrays);
    } else {
      made.failure = "the scene could not be read again: it was cut short or changed";
    }
#ifdef __cpp_exceptions
  } catch (const std::bad_alloc&) {
    made.geometry.reset();  // a thread's exception must not leave it
    made.failure = "not enough memory for the GLB";
  }
#endif
}

void GeometryAhead::makeAhead(void* self) {
  auto& ahead = *static_cast<GeometryAhead*>(self);
  ahead.make(ahead.next_, ahead.ahead_);
}

std::optional<ObjectGeometry> GeometryAhead::next() {
  Made made;
  if (pending_) {
    helper_.join();
    pending_ = false;
    made = std::move(ahead_);
  } else {
    make(next_, made);
  }
  ++next_;
  if (!made.geometry) {
    failure_ = made.failure;
    return std::nullopt;
  }
  // The helper makes the next object while this one is written.
  pending_ = helped_ && next_ < run_.objects.size() && helper_.start(makeAhead, this);
  return std::move(made.geometry);
}

}  // namespace polymill
