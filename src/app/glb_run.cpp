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

}  // namespace

GlbRun::GlbRun(RunRequest& request)
    : request_(request),
      outputs_(request.outputs),
      order_(request.order),
      mapping_(request.mapping),
      faceArrays_(request.faceArrays) {
  request.outputs = RunRequest::Outputs::memory;
  request.order = ByteOrder::host;
  request.mapping = true;
  request.faceArrays = true;
}

GlbRun::~GlbRun() {
  request_.outputs = outputs_;
  request_.order = order_;
  request_.mapping = mapping_;
  request_.faceArrays = faceArrays_;
}

bool GlbRun::refused(RunOutcome& outcome) const {
  const bool overwrites = request_.scene == RunRequest::Scene::file && !request_.glbFile.empty() &&
                          platform::sameFile(request_.scenePath.c_str(), request_.glbFile.c_str());
  if (overwrites) {
    outcome.status = -1;
    outcome.message = kOutputIsInput;
  }
  return overwrites;
}

// Where the GLB goes when no file is named: the request's writer, or the outcome's memory.
GlbSink GlbRun::sinkFor(RunOutcome& outcome) const {
  const WriteCallback& writer = request_.glbWriter;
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

void GlbRun::write(RunOutcome& outcome) const {
  if (outcome.status == 0) {
    GlbReport report;
    const std::optional<std::string> failure =
        request_.glbFile.empty() ? writeGlb(outcome, request_.glbTextures, sinkFor(outcome), report)
                                 : writeGlbFile(outcome, request_.glbTextures, request_.glbFile.c_str(), report);
    outcome.glbNotes = notesOf(report);
    if (failure) {
      outcome.glb.clear();
      outcome.status = -1;
      outcome.glbFailure = *failure + "\n";  // the message, which the outcome holds, unlike the constant ones
    }
  }
  // The files served the GLB alone.
  outcome.files = {};
  outcome.made = {};
  outcome.filesInHostOrder = false;
}

}  // namespace polymill
