#include "app/glb_run.h"

#include "app/driver.h"
#include "gltf/glb_file.h"
#include "gltf/glb_writer.h"
#include "platform/file_names.h"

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

void GlbRun::write(RunOutcome& outcome) const {
  if (outcome.status == 0) {
    GlbReport report;
    const std::optional<std::string> failure =
        request_.glbFile.empty() ? writeGlb(
                                       outcome, request_.glbTextures,
                                       [&](std::span<const std::uint8_t> bytes) {
                                         const WriteCallback& writer = request_.glbWriter;
                                         return writer.write(writer.context, bytes.data(), bytes.size()) == 0;
                                       },
                                       report)
                                 : writeGlbFile(outcome, request_.glbTextures, request_.glbFile.c_str(), report);
    outcome.glbNotes = notesOf(report);
    if (failure) {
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
