// polymill-objects [--materials] [--trace traceFile] infile.3ds [outVertexFile
// outFaceFile [outMappingFile]]: the scene's object index as JSON on standard
// output (with --materials, in one object with the material table), for
// scripts and builds that load the files polymill writes; with the files
// named, it writes them (and the trace, when named) as polymill does, from
// the same walk, so that the index and the files are of one version of a
// scene that changes.

#include <cstdio>
#include <new>
#include <span>
#include <string_view>

#include "app/command_line.h"
#include "platform/console.h"
#include "platform/file_names.h"
#include "polymill/polymill.h"

namespace {

constexpr int kFailure = 1;

constexpr std::string_view kUsage =
    "usage: polymill-objects [--materials] [--trace traceFile] infile.3ds [outVertexFile outFaceFile "
    "[outMappingFile]]\n";

int failWith(std::string_view message) {
  std::fwrite(message.data(), 1, message.size(), stderr);
  return kFailure;
}

// The message that ended polymill's run, as it printed it, ending its line.
int failWithMessage(const polymill_result* result) {
  std::size_t size = 0;
  const char* text = polymill_result_message(result, &size);
  const std::string_view message(text, size);
  failWith(message);
  if (message.empty() || message.back() != '\n') {
    std::fputc('\n', stderr);
  }
  return kFailure;
}

// What the command line asks for.
struct Words {
  bool materials = false;
  const char* trace = nullptr;
  const char* scene = nullptr;
  std::span<const char* const> files;  // none, or vertices, faces [, mapping]
};

bool parse(std::span<const char* const> arguments, Words& words) {
  arguments = arguments.subspan(1);
  if (!arguments.empty() && std::string_view(arguments[0]) == "--materials") {
    words.materials = true;
    arguments = arguments.subspan(1);
  }
  if (arguments.size() >= 2 && std::string_view(arguments[0]) == "--trace") {
    words.trace = arguments[1];
    arguments = arguments.subspan(2);
  }
  if (arguments.empty() || arguments.size() == 2 || arguments.size() > 4) {
    return false;
  }
  words.scene = arguments[0];
  words.files = arguments.subspan(1);
  return true;
}

// The trace's file, closed however the run ends.
class TraceFile {
 public:
  TraceFile() = default;
  TraceFile(const TraceFile&) = delete;
  TraceFile& operator=(const TraceFile&) = delete;
  ~TraceFile() { close(); }

  bool open(const char* name) {
    file_ = polymill::platform::openFile(name, polymill::platform::FileMode::write);
    return file_ != nullptr;
  }
  std::FILE* get() const { return file_; }

  // False when any of the trace did not reach the file.
  bool close() {
    const bool written = file_ == nullptr || std::ferror(file_) == 0;
    const bool closed = file_ == nullptr || std::fclose(file_) == 0;
    file_ = nullptr;
    return written && closed;
  }

 private:
  std::FILE* file_ = nullptr;
};

int printIndex(const Words& words) {
  const polymill::Request request = polymill::newRequest();
  // The scene is walked as polymill walks it, never held whole; no file is written unless named.
  if (polymill_request_set_scene_file(request.get(), words.scene) != 0 ||
      (!words.files.empty() &&
       polymill_request_set_output_files(request.get(), words.files[0], words.files[1],
                                         words.files.size() > 2 ? words.files[2] : nullptr) != 0)) {
    std::fprintf(stderr, "%s\n", polymill_last_error());
    return kFailure;
  }
  TraceFile trace;
  if (words.trace != nullptr) {
    if (!trace.open(words.trace)) {
      return failWith("Error Opening File to write the Trace\n");
    }
    polymill_request_set_trace_stream(request.get(), trace.get());
  }
  polymill_request_set_threads(request.get(), 2);      // as polymill: files and trace written on a second processor
  polymill_request_set_face_arrays(request.get(), 0);  // the JSON needs each object's counts alone
  const polymill::Result result = polymill::runRequest(request);
  if (polymill_result_status(result.get()) != 0) {
    return failWithMessage(result.get());
  }
  if (!trace.close()) {
    return failWith("Error Writing the Trace\n");
  }
  std::size_t size = 0;
  const char* json = words.materials ? polymill_result_materials_json(result.get(), &size)
                                     : polymill_result_objects_json(result.get(), &size);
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
  Words words;
  if (!parse(arguments, words)) {
    return failWith(kUsage);
  }
  try {
    return printIndex(words);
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
