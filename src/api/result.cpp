// Runs of the C API, and what their results tell.

#include <cstddef>
#include <cstdint>
#include <new>
#include <span>

#include "api/handles.h"
#include "api/last_error.h"
#include "app/driver.h"
#include "app/objects_json.h"
#include "polymill/polymill.h"

namespace polymill {

namespace {

constexpr int kFailure = -1;

polymill_object objectView(const Object& object) {
  polymill_object view{object.firstVertex,
                       object.vertices,
                       object.firstFace,
                       object.faces,
                       object.firstMapping,
                       object.mapping,
                       {},
                       {},
                       nullptr,
                       0,
                       0};
  if (object.name) {
    view.name = object.name->c_str();
    view.name_size = object.name->size();
  }
  if (object.mesh) {
    view.flags |= POLYMILL_OBJECT_MESH;
  }
  if (object.bounds) {
    view.flags |= POLYMILL_OBJECT_BOUNDED;
    for (std::size_t axis = 0; axis < 3; ++axis) {
      view.min[axis] = object.bounds->min[axis];
      view.max[axis] = object.bounds->max[axis];
    }
  }
  return view;
}

bool isFile(int file) { return file >= POLYMILL_VERTICES && file <= POLYMILL_MAPPING; }

// Where a file's bytes lie; an empty file in memory lies somewhere too.
// An empty file's bytes are somewhere too, aligned as every file's are, so
// that a caller may take any file, in the host's order, as an array of its values.
const std::uint8_t* dataOf(const std::vector<std::uint8_t>& file) {
  alignas(std::max_align_t) static const std::uint8_t kNothing = 0;
  return file.empty() ? &kNothing : file.data();
}

}  // namespace

}  // namespace polymill

const char* polymill_version(void) { return POLYMILL_VERSION; }

polymill_result* polymill_run(polymill_request* request) {
  if (request == nullptr) {
    polymill::setLastError("no request");
    return nullptr;
  }
  return polymill::withoutThrowing<polymill_result*>(nullptr, [&] {
    auto result = std::make_unique<polymill_result>();
    result->outcome = polymill::runRequest(request->run);
    result->objects.reserve(result->outcome.objects.size());
    for (const polymill::Object& object : result->outcome.objects) {
      result->objects.push_back(polymill::objectView(object));
    }
    return result.release();
  });
}

int polymill_run_command(const char* const* arguments, size_t count, FILE* console) {
  if (arguments == nullptr && count > 0) {
    polymill::setLastError("no arguments given");
    return polymill::kFailure;
  }
  return polymill::withoutThrowing(polymill::kFailure, [&] {
    return polymill::runCommand(std::span<const char* const>(arguments, count), console);
  });
}

void polymill_result_free(polymill_result* result) { delete result; }

int polymill_result_status(const polymill_result* result) {
  return result != nullptr ? result->outcome.status : polymill::kFailure;
}

const char* polymill_result_message(const polymill_result* result, size_t* size) {
  // The messages are the program's own constant texts, each zero-terminated.
  const std::string_view message = result != nullptr ? result->outcome.message : std::string_view();
  if (size != nullptr) {
    *size = message.size();
  }
  return message.empty() ? "" : message.data();
}

int polymill_result_file_made(const polymill_result* result, int file) {
  return result != nullptr && polymill::isFile(file) && result->outcome.made[static_cast<std::size_t>(file)] ? 1 : 0;
}

uint64_t polymill_result_file_size(const polymill_result* result, int file) {
  return result != nullptr && polymill::isFile(file) ? result->outcome.sizes[static_cast<std::size_t>(file)] : 0;
}

const uint8_t* polymill_result_file_data(const polymill_result* result, int file) {
  if (result == nullptr || !polymill::isFile(file)) {
    return nullptr;
  }
  const auto& bytes = result->outcome.files[static_cast<std::size_t>(file)];
  return bytes ? polymill::dataOf(*bytes) : nullptr;
}

const char* polymill_result_trace(const polymill_result* result, size_t* kept) {
  if (kept != nullptr) {
    *kept = result != nullptr ? result->outcome.trace.size() : 0;
  }
  return result != nullptr ? result->outcome.trace.c_str() : "";
}

uint64_t polymill_result_trace_size(const polymill_result* result) {
  return result != nullptr ? result->outcome.traceSize : 0;
}

int polymill_result_trace_error(const polymill_result* result) {
  return result != nullptr ? result->outcome.traceError : 0;
}

size_t polymill_result_object_count(const polymill_result* result) {
  return result != nullptr ? result->objects.size() : 0;
}

const polymill_object* polymill_result_object(const polymill_result* result, size_t index) {
  return result != nullptr && index < result->objects.size() ? &result->objects[index] : nullptr;
}

const char* polymill_result_objects_json(polymill_result* result, size_t* size) {
  if (result == nullptr) {
    polymill::setLastError("no result");
    return nullptr;
  }
  const bool made = polymill::withoutThrowing(false, [&] {
    if (!result->jsonMade) {
      result->json = polymill::objectsJson(result->outcome.objects);
      result->jsonMade = true;
    }
    return true;
  });
  if (!made) {
    return nullptr;
  }
  if (size != nullptr) {
    *size = result->json.size();
  }
  return result->json.c_str();
}
