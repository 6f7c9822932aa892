#include "gltf/glb_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/direct_file.h"
#include "platform/file_names.h"
#include "platform/positioning.h"

namespace polymill {

namespace {

// A file of our own (`positioned`) is written again where the GLB's headers go.
std::optional<std::string> writeTo(std::FILE* file, bool positioned, const RunOutcome& run, SceneObjects& objects,
                                   const GlbOptions& options, GlbReport& report) {
  GlbSink sink;
  sink.take = [file](std::span<const std::uint8_t> bytes) {
    return std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  };
  if (positioned) {
    sink.patch = [file](std::uint64_t at, std::span<const std::uint8_t> bytes) {
      return std::fflush(file) == 0 && platform::seekFile(file, at) &&
             std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    };
  }
  std::optional<std::string> failure = writeGlb(run, objects, options, sink, report);
  if (!failure && std::fflush(file) != 0) {
    failure = std::string("the GLB could not be written: ") + std::strerror(errno);
  }
  return failure;
}

// A new file written around the system's cache, block by block; its headers
// and JSON, which come last, go through the cache once the blocks are written
// and the file is cut to its length.
std::optional<std::string> writeAround(platform::DirectFile& direct, const std::string& name, const RunOutcome& run,
                                       SceneObjects& objects, const GlbOptions& options, GlbReport& report) {
  std::FILE* head = nullptr;
  bool finished = false;
  GlbSink sink;
  sink.take = [&direct](std::span<const std::uint8_t> bytes) { return direct.append(bytes); };
  sink.patch = [&](std::uint64_t at, std::span<const std::uint8_t> bytes) {
    if (!finished) {
      finished = true;
      head = direct.finish() ? platform::openFile(name.c_str(), platform::FileMode::update) : nullptr;
    }
    return head != nullptr && platform::seekFile(head, at) &&
           std::fwrite(bytes.data(), 1, bytes.size(), head) == bytes.size();
  };
  std::optional<std::string> failure = writeGlb(run, objects, options, sink, report);
  if (head != nullptr && std::fclose(head) != 0 && !failure) {
    failure = std::string("the GLB could not be written: ") + std::strerror(errno);
  }
  return failure;
}

}  // namespace

std::optional<std::string> writeGlbFile(const RunOutcome& run, SceneObjects& objects, const GlbOptions& options,
                                        const char* path, GlbReport& report) {
  const bool aside = platform::isPlainFileOrAbsent(path);
  const std::string written = aside ? std::string(path) + ".partial" : std::string(path);
  std::optional<std::string> failure;
  // A file of its own is written around the cache where the system can.
  if (platform::DirectFile direct; aside && direct.open(written.c_str())) {
    failure = writeAround(direct, written, run, objects, options, report);
  } else {
    std::FILE* file = platform::openFile(written.c_str(), platform::FileMode::write);
    if (file == nullptr) {
      return "the GLB file cannot be created: " + written + ": " + std::strerror(errno);
    }
    failure = writeTo(file, aside, run, objects, options, report);
    if (std::fclose(file) != 0 && !failure) {
      failure = std::string("the GLB could not be written: ") + std::strerror(errno);
    }
  }
  if (aside && !failure && !platform::replaceFile(written.c_str(), path)) {
    failure = "the GLB could not take its name: " + std::string(path) + ": " + std::strerror(errno);
  }
  if (aside && failure) {
    platform::removeFile(written.c_str());
  }
  return failure;
}

}  // namespace polymill
