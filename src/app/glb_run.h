#pragma once

#include <optional>
#include <string_view>

#include "app/run_request.h"
#include "gltf/scene_objects.h"

namespace polymill {

// A run whose output is a GLB (RunRequest::Outputs::glb) writes no files: once
// the walk has indexed the scene, the GLB is written from the scene read
// again, an object at a time.

// True, with the outcome's message, when the run must not start: its GLB
// would be written over its scene.
bool glbRefused(const RunRequest& request, RunOutcome& outcome);

// Writes the GLB the request asks for (a file, the request's writer, or the
// outcome's memory) of the objects and materials the outcome holds, their
// records read again through `objects`, and notes what it left out. Gives the
// message of a GLB that could not be written, kept in outcome.glbFailure, or nothing.
std::optional<std::string_view> writeRequestedGlb(const RunRequest& request, SceneObjects& objects,
                                                  RunOutcome& outcome);

}  // namespace polymill
