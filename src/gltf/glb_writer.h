#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/run_request.h"
#include "gltf/scene_objects.h"

namespace polymill {

// Where a GLB goes: given its bytes in order (false: they could not be
// written). A sink that can be written again at an offset (a file, memory)
// has `patch`, and the GLB is then made in one pass; one that cannot is told
// the GLB's size first (`expect`; false: there is no room for it).
struct GlbSink {
  std::function<bool(std::uint64_t)> expect = [](std::uint64_t) { return true; };
  std::function<bool(std::span<const std::uint8_t>)> take;
  std::function<bool(std::uint64_t, std::span<const std::uint8_t>)> patch = {};
};

// What a GLB left out of the scene.
struct GlbReport {
  std::uint64_t facesLeftOut = 0;         // naming a vertex their object does not have, or one not at a finite place
  std::vector<std::string> textureNotes;  // a line a texture left out, and why
};

// How a GLB is made: with the scene's textures or without, and how many
// threads the run may use (with two, each object's geometry is made while the
// one before it is written).
struct GlbOptions {
  bool textures = true;
  unsigned threads = 1;
};

// Writes the scene of a run, its objects and materials in `run` and its
// records read again by `objects`, as one binary glTF 2.0 file: a node per
// object under a root that turns the scene upright, a primitive per material
// an object's faces use, the materials as metallic-roughness ones and, with
// textures, the PNG and JPEG texture files found embedded as they are,
// others made PNGs. No more than one object's geometry is held at a time.
// Gives why it failed, or nothing.
std::optional<std::string> writeGlb(const RunOutcome& run, SceneObjects& objects, const GlbOptions& options,
                                    const GlbSink& sink, GlbReport& report);

}  // namespace polymill
