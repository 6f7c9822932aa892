#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/run_request.h"

namespace polymill {

// Where a GLB goes: told its size first (false: there is no room for it),
// then given its bytes in order (false: they could not be written).
struct GlbSink {
  std::function<bool(std::uint64_t)> expect = [](std::uint64_t) { return true; };
  std::function<bool(std::span<const std::uint8_t>)> take;
};

// What a GLB left out of the scene.
struct GlbReport {
  std::uint64_t facesLeftOut = 0;         // naming a vertex their object does not have, or one not at a finite place
  std::vector<std::string> textureNotes;  // a line a texture left out, and why
};

// Writes the scene of a run whose files are in memory in the host's order
// as one binary glTF 2.0 file: a node per object under a root that turns the
// scene upright, a primitive per material an object's faces use, the
// materials as metallic-roughness ones and, with `textures`, the PNG and
// JPEG texture files found embedded as they are. An object's geometry is made
// twice, once to size the file and once to write it, so that no more than
// one object's is held at a time. Gives why it failed, or nothing.
std::optional<std::string> writeGlb(const RunOutcome& run, bool textures, const GlbSink& sink, GlbReport& report);

}  // namespace polymill
