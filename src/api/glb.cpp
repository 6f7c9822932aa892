// The C API's GLB of a result.

#include <cstddef>
#include <cstdint>
#include <string>

#include "api/handles.h"
#include "api/last_error.h"
#include "gltf/glb_file.h"
#include "gltf/glb_writer.h"
#include "polymill/polymill.h"

namespace polymill {

namespace {

// -1 is what these entry points give on any refusal or failure, and 0 is what they give on
// success.
constexpr int kFailure = -1;

// The lines polymill-glb prints about what the GLB left out.
std::string notesOf(const GlbReport& report) {
  std::string notes;
  for (const std::string& note : report.textureNotes) {
    notes += note + "\n";
  }
  // Dropped faces are counted rather than listed, so a count of 3 adds the single line "3 faces
  // left out: ..." after any texture notes.
  if (report.facesLeftOut > 0) {
    notes += std::to_string(report.facesLeftOut) +
             " faces left out: they name a vertex their object does not have, or one not at a finite place\n";
  }
  return notes;
}

// Runs `write` on a result that can give a GLB, and keeps its notes.
template <typename Write>
int withGlb(polymill_result* result, Write write) {
  if (result == nullptr) {
    setLastError("no result");
    return kFailure;
  }
  const RunOutcome& run = result->outcome;
  // A GLB needs a run with status 0 whose vertex and face files are both held in memory in the
  // host's byte order. Otherwise the call is refused before anything is written.
  if (run.status != 0 || !run.filesInHostOrder || !run.files[POLYMILL_VERTICES] || !run.files[POLYMILL_FACES]) {
    setLastError("a GLB is made from a completed run whose files are in memory in the host's order");
    return kFailure;
  }
  return withoutThrowing(kFailure, [&] {
    GlbReport report;
    const std::optional<std::string> failure = write(report);
    // The notes are stored whether or not writing succeeded, and they replace notes from any
    // earlier GLB of this result.
    result->glbNotes = notesOf(report);
    if (failure) {
      // The last error is a static text; this one is kept until the thread's next failed GLB.
      thread_local std::string why;
      why = *failure;
      setLastError(why.c_str());
      return kFailure;
    }
    return 0;
  });
}

}  // namespace

}  // namespace polymill

int polymill_result_write_glb(polymill_result* result, unsigned flags, polymill_write_fn write, void* context) {
  if (write == nullptr) {
    polymill::setLastError("no writer given");
    return -1;
  }
  return polymill::withGlb(result, [&](polymill::GlbReport& report) {
    const polymill::GlbSink sink = [&](std::span<const std::uint8_t> bytes) {
      // The sink reports success only when the caller's writer returns 0. Any other return makes
      // that sink call fail inside writeGlb.
      return write(context, bytes.data(), bytes.size()) == 0;
    };
    // Textures go into the GLB unless POLYMILL_GLB_NO_TEXTURES is set in flags. No other flag bit
    // is read here.
    return polymill::writeGlb(result->outcome, (flags & POLYMILL_GLB_NO_TEXTURES) == 0, sink, report);
  });
}

int polymill_result_write_glb_file(polymill_result* result, const char* path, unsigned flags) {
  if (path == nullptr) {
    polymill::setLastError("no file name given");
    return -1;
  }
  return polymill::withGlb(result, [&](polymill::GlbReport& report) {
    return polymill::writeGlbFile(result->outcome, (flags & POLYMILL_GLB_NO_TEXTURES) == 0, path, report);
  });
}

const char* polymill_result_glb_notes(const polymill_result* result, size_t* size) {
  // A missing result still gets a zero-terminated empty text and a size of 0, never NULL.
  static const char kNone[] = "";
  const std::string* notes = result != nullptr ? &result->glbNotes : nullptr;
  if (size != nullptr) {
    *size = notes != nullptr ? notes->size() : 0;
  }
  return notes != nullptr ? notes->c_str() : kNone;
}
