#pragma once

#include <optional>
#include <span>
#include <string>

#include "gltf/glb_writer.h"

namespace polymill {

// Writes the run's GLB (see writeGlb) to the file `path` names. A regular
// file is written under a name of its own beside it and takes `path`'s name
// only once it is whole, so that no reader ever finds half a GLB there and a
// failed write leaves what was there before; a link, a pipe or a device
// (/dev/stdout) is written straight, through it. Gives why it failed, or nothing.
std::optional<std::string> writeGlbFile(const RunOutcome& run, SceneObjects& objects, const GlbOptions& options,
                                        const char* path, GlbReport& report);

}  // namespace polymill
