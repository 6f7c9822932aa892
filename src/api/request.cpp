// A request of the C API: made, described through its setters, and freed.

#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>

#include "api/handles.h"
#include "api/last_error.h"
#include "polymill/polymill.h"

namespace polymill {

namespace {

// Every setter gives kDone or kRefused, and a refusal also notes the thread's last error.
constexpr int kDone = 0;
constexpr int kRefused = -1;

int refuse(const char* reason) {
  setLastError(reason);
  return kRefused;
}

// Applies `change` to the request, or refuses a request that is not there.
template <typename Change>
int changeRequest(polymill_request* request, Change change) {
  // A null request is refused before `change` runs, so nothing is touched.
  if (request == nullptr) {
    return refuse("no request");
  }
  // If `change` throws, for example bad_alloc while copying a name, the call gives kRefused.
  // Fields the change had already assigned stay assigned, which is why setters build their strings
  // before changing anything.
  return withoutThrowing(kRefused, [&] {
    change(request->run);
    return kDone;
  });
}

// A scene set anew lets go of one handed over before.
void forgetScene(RunRequest& run) {
  // This clears all three ways a scene can be given, so the scene kind set next is the only one
  // the request holds. Resetting handedScene lets go of a buffer given earlier with
  // polymill_request_give_scene.
  run.handedScene.reset();
  run.sceneBytes = {};
  run.scenePath.clear();
}

}  // namespace

}  // namespace polymill

using polymill::RunRequest;

polymill_request* polymill_request_new(void) {
  // This gives nullptr when memory cannot be had, with the last error noted.
  return polymill::withoutThrowing<polymill_request*>(nullptr, [] { return new polymill_request(); });
}

void polymill_request_free(polymill_request* request) { delete request; }

int polymill_request_set_scene_file(polymill_request* request, const char* path) {
  if (path == nullptr) {
    return polymill::refuse("no scene file named");
  }
  return polymill::changeRequest(request, [&](RunRequest& run) {
    std::string name(path);  // made first, so that a refusal leaves the request as it was
    polymill::forgetScene(run);
    run.scenePath = std::move(name);
    run.scene = RunRequest::Scene::file;
  });
}

int polymill_request_set_scene_bytes(polymill_request* request, const uint8_t* bytes, size_t size) {
  // A null pointer with size 0 is accepted as an empty scene.
  if (bytes == nullptr && size > 0) {
    return polymill::refuse("no scene bytes given");
  }
  return polymill::changeRequest(request, [&](RunRequest& run) {
    polymill::forgetScene(run);
    // Only a view is kept, so the caller's bytes must stay alive and unchanged until the run that
    // reads them is done.
    run.sceneBytes = std::span<const std::uint8_t>(bytes, size);
    run.scene = RunRequest::Scene::bytes;
  });
}

uint8_t* polymill_buffer_new(size_t size) {
  // Size 0 still allocates one byte, so a successful call never gives NULL and the buffer can be
  // passed to polymill_request_give_scene, which refuses NULL.
  uint8_t* buffer = new (std::nothrow) uint8_t[size > 0 ? size : 1];
  if (buffer == nullptr) {
    polymill::setLastError("not enough memory");
  }
  return buffer;
}

void polymill_buffer_free(uint8_t* buffer) { delete[] buffer; }

int polymill_request_give_scene(polymill_request* request, uint8_t* buffer, size_t size) {
  if (buffer == nullptr) {
    // A null buffer is refused even for size 0. A refusal, including one for a null request,
    // leaves the buffer with the caller.
    return polymill::refuse("no buffer given");
  }
  return polymill::changeRequest(request, [&](RunRequest& run) {
    polymill::forgetScene(run);
    // The request takes the buffer over here, and sceneBytes then views the buffer it now holds.
    run.handedScene.reset(buffer);
    run.sceneBytes = std::span<const std::uint8_t>(buffer, size);
    run.scene = RunRequest::Scene::handed;
  });
}

int polymill_request_set_output_files(polymill_request* request, const char* vertices, const char* faces,
                                      const char* mapping) {
  if (vertices == nullptr || faces == nullptr) {
    return polymill::refuse("no vertex or face file named");
  }
  return polymill::changeRequest(request, [&](RunRequest& run) {
    // A missing mapping name becomes an empty string and turns the mapping file off. Files written
    // to disk are always big-endian.
    std::array<std::string, 3> names = {vertices, faces, mapping != nullptr ? mapping : ""};
    run.fileNames = std::move(names);
    run.outputs = RunRequest::Outputs::files;
    run.mapping = mapping != nullptr;
    run.order = polymill::ByteOrder::big;
  });
}

int polymill_request_set_output_memory(polymill_request* request, int byteOrder, int mapping) {
  // Only the two named byte-order constants are accepted; any other value is refused without
  // touching the request.
  if (byteOrder != POLYMILL_BIG_ENDIAN && byteOrder != POLYMILL_HOST_ORDER) {
    return polymill::refuse("no such byte order");
  }
  return polymill::changeRequest(request, [&](RunRequest& run) {
    run.outputs = RunRequest::Outputs::memory;
    // Any nonzero `mapping` asks for the mapping file.
    run.mapping = mapping != 0;
    run.order = byteOrder == POLYMILL_HOST_ORDER ? polymill::ByteOrder::host : polymill::ByteOrder::big;
  });
}

int polymill_request_set_output_none(polymill_request* request, int mapping) {
  return polymill::changeRequest(request, [&](RunRequest& run) {
    run.outputs = RunRequest::Outputs::none;
    run.mapping = mapping != 0;
  });
}

int polymill_request_set_output_glb_file(polymill_request* request, const char* path, unsigned flags) {
  // Unlike the scene file name, an empty GLB file name is refused as well as a null one.
  if (path == nullptr || *path == '\0') {
    return polymill::refuse("no GLB file named");
  }
  return polymill::changeRequest(request, [&](RunRequest& run) {
    std::string name(path);  // made first, so that a refusal leaves the request as it was
    run.glbFile = std::move(name);
    // Setting one GLB destination clears the others: a file clears the writer, a writer clears the
    // file name, and memory clears both.
    run.glbWriter = {};
    run.glbTextures = (flags & POLYMILL_GLB_NO_TEXTURES) == 0;
    run.outputs = RunRequest::Outputs::glb;
  });
}

int polymill_request_set_output_glb_writer(polymill_request* request, polymill_write_fn write, void* context,
                                           unsigned flags) {
  if (write == nullptr) {
    return polymill::refuse("no GLB writer given");
  }
  return polymill::changeRequest(request, [&](RunRequest& run) {
    run.glbFile.clear();
    run.glbWriter = {write, context};
    run.glbTextures = (flags & POLYMILL_GLB_NO_TEXTURES) == 0;
    run.outputs = RunRequest::Outputs::glb;
  });
}

int polymill_request_set_output_glb_memory(polymill_request* request, unsigned flags) {
  return polymill::changeRequest(request, [&](RunRequest& run) {
    run.glbFile.clear();
    run.glbWriter = {};
    run.glbTextures = (flags & POLYMILL_GLB_NO_TEXTURES) == 0;
    run.outputs = RunRequest::Outputs::glb;
  });
}

int polymill_request_set_threads(polymill_request* request, unsigned threads) {
  // Zero threads is refused, and any positive count is stored as it is.
  if (threads == 0) {
    return polymill::refuse("a run needs at least one thread");
  }
  return polymill::changeRequest(request, [&](RunRequest& run) { run.threads = threads; });
}

polymill_cancel* polymill_cancel_new(void) {
  return polymill::withoutThrowing<polymill_cancel*>(nullptr, [] { return new polymill_cancel(); });
}

void polymill_cancel_free(polymill_cancel* cancel) { delete cancel; }

// A lock-free store: what a signal handler may do.
void polymill_cancel_trigger(polymill_cancel* cancel) {
  if (cancel != nullptr) {
    // Relaxed order suffices because the shown code only ever sets this flag from false to true
    // and publishes nothing else with it.
    cancel->triggered.store(true, std::memory_order_relaxed);
  }
}

int polymill_request_set_cancel(polymill_request* request, polymill_cancel* cancel) {
  return polymill::changeRequest(
      request, [&](RunRequest& run) { run.cancel = cancel != nullptr ? &cancel->triggered : nullptr; });
}

int polymill_request_set_texture_folder(polymill_request* request, const char* folder) {
  return polymill::changeRequest(request, [&](RunRequest& run) {
    // Passing NULL clears any folder set before.
    run.textureFolder = folder != nullptr ? std::optional<std::string>(folder) : std::nullopt;
  });
}

int polymill_request_set_face_arrays(polymill_request* request, int keep) {
  return polymill::changeRequest(request, [&](RunRequest& run) {
    // 0 keeps no face arrays, POLYMILL_FACES_BY_MATERIAL keeps the material order, and any other
    // value keeps all of them.
    run.faceArrays = keep == 0                            ? polymill::FaceArrays::none
                     : keep == POLYMILL_FACES_BY_MATERIAL ? polymill::FaceArrays::order
                                                          : polymill::FaceArrays::all;
  });
}

int polymill_request_set_trace_none(polymill_request* request) {
  return polymill::changeRequest(request, [&](RunRequest& run) { run.trace = RunRequest::Trace::none; });
}

int polymill_request_set_trace_kept(polymill_request* request, uint64_t limit) {
  return polymill::changeRequest(request, [&](RunRequest& run) {
    run.trace = RunRequest::Trace::kept;
    // Kept and head traces store their limit in the same field, and only the mode tells them
    // apart.
    run.traceLimit = limit;
  });
}

int polymill_request_set_trace_head(polymill_request* request, uint64_t limit) {
  return polymill::changeRequest(request, [&](RunRequest& run) {
    run.trace = RunRequest::Trace::head;
    run.traceLimit = limit;
  });
}

int polymill_request_set_trace_stream(polymill_request* request, FILE* stream) {
  if (stream == nullptr) {
    return polymill::refuse("no stream given");
  }
  return polymill::changeRequest(request, [&](RunRequest& run) {
    run.trace = RunRequest::Trace::stream;
    // Only the pointer is stored, so the stream must stay open until the run that writes to it is
    // done.
    run.traceStream = stream;
  });
}

int polymill_request_set_trace_writer(polymill_request* request, polymill_write_fn write, void* context) {
  if (write == nullptr) {
    return polymill::refuse("no writer given");
  }
  return polymill::changeRequest(request, [&](RunRequest& run) {
    run.trace = RunRequest::Trace::writer;
    run.traceWriter = {write, context};
  });
}
