// polymill-objects infile.3ds: the scene's object index as JSON on standard
// output, for scripts and builds that load the files polymill writes.

#include <cstdio>
#include <span>
#include <string_view>

#include "app/command_line.h"
#include "platform/console.h"
#include "polymill/polymill.h"

namespace {

constexpr int kFailure = 1;

// The message that ended polymill's run, as it printed it, ending its line.
void printMessage(const polymill_result* result) {
  std::size_t size = 0;
  const char* text = polymill_result_message(result, &size);
  const std::string_view message(text, size);
  std::fwrite(message.data(), 1, message.size(), stderr);
  if (message.empty() || message.back() != '\n') {
    std::fputc('\n', stderr);
  }
}

int printIndex(const char* scene) {
  const polymill::Request request = polymill::newRequest();
  // The scene is walked as polymill walks it, never held whole, and no file is written.
  if (polymill_request_set_scene_file(request.get(), scene) != 0) {
    std::fprintf(stderr, "%s\n", polymill_last_error());
    return kFailure;
  }
  const polymill::Result result = polymill::runRequest(request);
  if (polymill_result_status(result.get()) != 0) {
    printMessage(result.get());
    return kFailure;
  }
  std::size_t size = 0;
  const char* json = polymill_result_objects_json(result.get(), &size);
  if (json == nullptr) {
    std::fprintf(stderr, "%s\n", polymill_last_error());
    return kFailure;
  }
  const bool written = std::fwrite(json, 1, size, stdout) == size;
  return written && std::fflush(stdout) == 0 ? 0 : kFailure;
}

int run(std::span<const char* const> arguments) {
  // Standard output that goes away (`| head`) fails the write, and the status says so.
  polymill::platform::reportFailedWritesInsteadOfSignals();
  if (arguments.size() != 2) {
    std::fputs("usage: polymill-objects infile.3ds\n", stderr);
    return kFailure;
  }
  try {
    return printIndex(arguments[1]);
  } catch (const std::bad_alloc&) {
    std::fputs("Not enough memory for the mesh lists\n", stderr);
    return kFailure;
  }
}

}  // namespace

#ifdef _WIN32
int wmain(int argc, wchar_t** argv) { return polymill::runWithArguments(argc, argv, run); }
#else
int main(int argc, char** argv) { return polymill::runWithArguments(argc, argv, run); }
#endif
