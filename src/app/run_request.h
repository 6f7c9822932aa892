#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "material/material.h"
#include "output/big_endian.h"
#include "output/byte_writer.h"
#include "polymill/polymill.h"

namespace polymill {

// What one run is asked to do: where its scene comes from, where its files
// go, and what becomes of its trace. Every caller of the library describes
// its run so, and the driver runs them all by one sequence.
struct RunRequest {
  enum class Scene { none, file, bytes, handed };
  enum class Outputs { none, files, memory, glb };
  enum class Trace { none, kept, head, stream, writer };

  Scene scene = Scene::none;
  std::string scenePath;
  std::span<const std::uint8_t> sceneBytes;
  std::unique_ptr<std::uint8_t[]> handedScene;  // Scene::handed, whose size is sceneBytes'

  Outputs outputs = Outputs::none;
  bool mapping = true;  // whether the mapping file is made
  std::array<std::string, 3> fileNames;
  ByteOrder order = ByteOrder::big;

  Trace trace = Trace::none;
  std::uint64_t traceLimit = 0;
  std::FILE* traceStream = nullptr;
  WriteCallback traceWriter{};

  // How many threads the run may use: with two, a helper thread writes the
  // trace (making mapping lines too) and the named files.
  unsigned threads = 1;

  // Set from anywhere, it stops the run at its next block of the scene.
  const std::atomic<bool>* cancel = nullptr;

  // Where the scene's textures are looked for, if not in the scene file's folder.
  std::optional<std::string> textureFolder;
  // Whether the index keeps each face's material and smoothing groups, the
  // faces by material alone, or the counts alone.
  FaceArrays faceArrays = FaceArrays::all;

  // Outputs::glb: the scene as one GLB, to the named file or, with no name,
  // through the writer or, with none, into the outcome's memory.
  std::string glbFile;
  WriteCallback glbWriter{};
  bool glbTextures = true;
};

// What a run gives: its status, the message that ended it when it failed (as
// printed), each file's size and whether it was made, the files in memory,
// the trace kept, the whole trace's length, and the object index.
struct RunOutcome {
  int status = -1;
  std::string_view message;
  std::array<bool, 3> made{};
  std::array<std::uint64_t, 3> sizes{};
  std::array<std::optional<std::vector<std::uint8_t>>, 3> files;
  bool filesInHostOrder = false;  // the files in memory hold the host's order
  std::string trace;
  std::uint64_t traceSize = 0;
  int traceError = 0;  // the system's error number of a trace stream's failed write

  std::vector<Object> objects;
  SceneMaterials materials;  // with the objects

  std::vector<std::uint8_t> glb;  // a GLB asked for in memory
  std::string glbNotes;           // what a GLB left out, a line each
  std::string glbFailure;         // why a GLB was not written: the run's message, in place of `message`
};

}  // namespace polymill
