#include "app/glb_run.h"

#include <algorithm>

#include "app/driver.h"
#include "gltf/glb_file.h"
#include "gltf/glb_writer.h"
#include "platform/file_names.h"
#include "platform/memory.h"

namespace polymill {

namespace {

// The lines that say what the GLB left out.
std::string notesOf(const GlbReport& report) {
  std::string notes;
  for (const std::string& note : report.textureNotes) {
    notes += note + "\n";
  }
  if (report.facesLeftOut > 0) {
    notes += std::to_string(report.facesLeftOut) +
             " faces left out: they name a vertex their object does not have, or one not at a finite place\n";
  }
  return notes;
}

// Where the GLB goes when no file is named: the request's writer, or the outcome's memory.
GlbSink sinkFor(const RunRequest& request, RunOutcome& outcome) {
  const WriteCallback& writer = request.glbWriter;
  GlbSink sink;
  if (writer.write != nullptr) {
    sink.take = [&writer](std::span<const std::uint8_t> bytes) {
      return writer.write(writer.context, bytes.data(), bytes.size()) == 0;
    };
    return sink;
  }
  // Its room grows by doubling, each time only where the process has that much to give.
  sink.take = [&outcome](std::span<const std::uint8_t> bytes) {
    std::vector<std::uint8_t>& glb = outcome.glb;
    if (glb.size() + bytes.size() > glb.capacity()) {
      const std::size_t room = std::max(2 * glb.capacity(), glb.size() + bytes.size());
      if (room > platform::memoryAvailable()) {
        return false;
      }
      glb.reserve(room);
    }
    glb.insert(glb.end(), bytes.begin(), bytes.end());
    return true;
  };
  sink.patch = [&outcome](std::uint64_t at, std::span<const std::uint8_t> bytes) {
    std::copy(bytes.begin(), bytes.end(), outcome.glb.begin() + static_cast<std::ptrdiff_t>(at));
    return true;
  };
  return sink;
}

}  // namespace

bool glbRefused(const RunRequest& request, RunOutcome& outcome) {
  const bool overwrites = request.scene == RunRequest::Scene::file && !request.glbFile.empty() &&
                          platform::sameFile(request.scenePath.c_str(), request.glbFile.c_str());
  if (overwrites) {
    outcome.status = -1;
    outcome.message = kOutputIsInput;
  }
  return overwrites;
}

std::optional<std::string_view> writeRequestedGlb(const RunRequest& request, SceneObjects& objects,
                                                  RunOutcome& outcome) {
  GlbReport report;
  const GlbOptions options{request.glbTextures, request.threads};
  const std::optional<std::string> failure =
      request.glbFile.empty() ? writeGlb(outcome, objects, options, sinkFor(request, outcome), report)
                              : writeGlbFile(outcome, objects, options, request.glbFile.c_str(), report);
  outcome.glbNotes = notesOf(report);
  if (!failure) {
    return std::nullopt;
  }
  outcome.glb.clear();
  outcome.glbFailure = *failure + "\n";  // the message, which the outcome holds, unlike the constant ones
  return outcome.glbFailure;
}

}  // namespace polymill
