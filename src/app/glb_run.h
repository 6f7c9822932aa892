#pragma once

#include "app/run_request.h"
#include "gltf/glb_writer.h"

namespace polymill {

// A run whose output is a GLB: `run` runs the request with its files in
// memory in the host's order, from which the GLB is written as the request
// asks; the outcome then holds no files. A GLB that cannot be written fails
// the run, with its reason as the message. The request is left as it came.
template <typename Run>
RunOutcome runGlb(RunRequest& request, Run run);

// The parts of runGlb that are not the run itself.
struct GlbRun {
  explicit GlbRun(RunRequest& request);
  ~GlbRun();
  GlbRun(const GlbRun&) = delete;
  GlbRun& operator=(const GlbRun&) = delete;

  // The run's refusal before it starts (an output that names the scene), or nothing.
  bool refused(RunOutcome& outcome) const;
  void write(RunOutcome& outcome) const;

 private:
  GlbSink sinkFor(RunOutcome& outcome) const;

  RunRequest& request_;
  RunRequest::Outputs outputs_;
  ByteOrder order_;
  bool mapping_;
  bool faceArrays_;
};

template <typename Run>
RunOutcome runGlb(RunRequest& request, Run run) {
  const GlbRun glb(request);
  RunOutcome outcome;
  if (glb.refused(outcome)) {
    return outcome;
  }
  outcome = run();
  glb.write(outcome);
  return outcome;
}

}  // namespace polymill
