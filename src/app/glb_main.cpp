// polymill-glb [--no-textures] infile.3ds outfile.glb: the scene as one
// binary glTF 2.0 file, which every glTF viewer and engine opens. The scene
// is read as polymill reads it (a file, a FIFO, or `-` for standard input);
// a scene polymill refuses gets its message and status, and no GLB at all.
// What the GLB leaves out (a texture it cannot hold, faces that name no
// vertex) is said on standard error, a line each; the status stays 0.

#include <cstdio>
#include <new>
#include <span>
#include <string_view>

#include "app/command_line.h"
#include "platform/console.h"
#include "platform/interrupts.h"
#include "polymill/polymill.h"

namespace {

constexpr int kFailure = -1;  // as polymill's

constexpr std::string_view kUsage = "usage: polymill-glb [--no-textures] infile.3ds outfile.glb\n";

// The message on a line of its own: polymill's start a line of its trace.
int failWith(std::string_view message) {
  while (!message.empty() && (message.front() == '\n' || message.front() == ' ')) {
    message.remove_prefix(1);
  }
  while (!message.empty() && message.back() == '\n') {
    message.remove_suffix(1);
  }
  std::fwrite(message.data(), 1, message.size(), stderr);
  std::fputc('\n', stderr);
  return kFailure;
}

struct Words {
  unsigned flags = 0;
  const char* scene = nullptr;
  const char* glb = nullptr;
};

bool parse(std::span<const char* const> arguments, Words& words) {
  arguments = arguments.subspan(1);
  if (!arguments.empty() && std::string_view(arguments[0]) == "--no-textures") {
    words.flags |= POLYMILL_GLB_NO_TEXTURES;
    arguments = arguments.subspan(1);
  }
  if (arguments.size() != 2) {
    return false;
  }
  words.scene = arguments[0];
  words.glb = arguments[1];
  return true;
}

int writeGlb(const Words& words) {
  // `-` is standard input, read as the commands read a pipe.
  const char* scene = std::string_view(words.scene) == "-" ? "/dev/stdin" : words.scene;
  const polymill::Request request = polymill::newRequest();
  const polymill::Cancel cancel = polymill::newCancel();
  if (polymill_request_set_cancel(request.get(), cancel.get()) != 0 ||
      polymill_request_set_scene_file(request.get(), scene) != 0 ||
      polymill_request_set_output_glb_file(request.get(), words.glb, words.flags) != 0 ||
      polymill_request_set_face_arrays(request.get(), 0) != 0 ||  // the GLB reads its faces again from the scene
      polymill_request_set_threads(request.get(), 3) != 0) {      // objects made on helpers while one is written
    return failWith(polymill_last_error());
  }
  // An interrupt cancels the run, which then removes the GLB it had begun.
  polymill::platform::cancelOnInterrupt(
      [](void* handle) { polymill_cancel_trigger(static_cast<polymill_cancel*>(handle)); }, cancel.get());
  const polymill::Result result = polymill::runRequest(request);
  polymill::platform::cancelOnInterrupt(nullptr, nullptr);  // the cancel handle goes with this call
  if (const int interrupt = polymill::platform::interruptReceived()) {
    polymill::platform::endAsInterrupted(interrupt);
  }
  std::size_t size = 0;
  if (polymill_result_status(result.get()) != 0) {
    const char* message = polymill_result_message(result.get(), &size);
    return failWith(std::string_view(message, size));
  }
  const char* notes = polymill_result_glb_notes(result.get(), &size);
  std::fwrite(notes, 1, size, stderr);
  return 0;
}

int run(std::span<const char* const> arguments) {
  polymill::platform::reportFailedWritesInsteadOfSignals();
  Words words;
  if (!parse(arguments, words)) {
    return failWith(kUsage);
  }
  try {
    return writeGlb(words);
  } catch (const std::bad_alloc&) {
    return failWith("Not enough memory for the mesh lists\n");
  }
}

}  // namespace

#ifdef _WIN32
int wmain(int argc, wchar_t** argv) { return polymill::runWithArguments(argc, argv, run); }
#else
int main(int argc, char** argv) { return polymill::runWithArguments(argc, argv, run); }
#endif
