#include "app/driver.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "app/glb_run.h"
#include "app/help_address.h"
#include "chunk/chunk.h"
#include "chunk/chunk_kinds.h"
#include "chunk/mesh_walk.h"
#include "chunk/trace_console.h"
#include "gltf/scene_objects.h"
#include "input/input_stream.h"
#include "mesh/mesh_types.h"
#include "mesh/object_index.h"
#include "output/byte_writer.h"
#include "output/mesh_writer.h"
#include "output/output_file.h"
#include "output/write_behind.h"
#include "platform/console.h"
#include "platform/file_names.h"
#include "platform/folder_listing.h"
#include "platform/memory.h"
#include "platform/threads.h"

namespace polymill {

namespace {

constexpr std::size_t kRequiredArguments = 3;
constexpr std::size_t kArgumentsWithMapping = 4;
// What a run takes besides what grows with its input: the program itself, its
// buffers, and the system's own bookkeeping of the memory it maps.
constexpr std::uint64_t kFixedNeeds = std::uint64_t{16} << 20;

void printUsage(ByteWriter& console) {
  console.text(
      "Something is up with your Syntax.\n\n"
      "polymill infile.3ds outVertexFile outFaceFile outMappingFile\n\n"
      "Try that.\n\nGoto ");
  console.text(helpAddress());
  console.text(" for more help if you\ncan't find what you need in the readme.txt\n");
}

// True when an output names the input itself, through any link: the outputs
// are emptied before the input is read, which would destroy it.
bool outputOverwritesInput(const char* input, const OutputTargets& outputs) {
  for (const char* output : {outputs.vertices.name, outputs.faces.name, outputs.mapping.name}) {
    if (output != nullptr && platform::sameFile(input, output)) {
      return true;
    }
  }
  return false;
}

// True when two outputs lead to one regular file: each output file is emptied
// when its turn comes, which would destroy what the one before had written.
// A device such as /dev/null may take several outputs.
bool outputsCollide(const OutputTargets& outputs) {
  const std::array<const char*, 3> names = {outputs.vertices.name, outputs.faces.name, outputs.mapping.name};
  for (std::size_t i = 0; i < names.size(); ++i) {
    for (std::size_t j = i + 1; j < names.size(); ++j) {
      if (names[i] != nullptr && names[j] != nullptr && platform::sameFile(names[i], names[j]) &&
          platform::isRegularOrAbsent(names[i])) {
        return true;
      }
    }
  }
  return false;
}

constexpr std::string_view kReadError = "Error reading File\n";
constexpr std::string_view kOutOfMemory = "\nNot enough memory for the mesh lists\n";
constexpr std::string_view kComplete = "\n Complete ";

constexpr std::string_view kCancelled = "\nConversion cancelled\n";

constexpr std::string_view kGlbNotWritten = "the GLB could not be written\n";

constexpr std::string_view kNotValid = "\nFile is not a valid 3ds file. Well one that I'll use";

// The run from the open input up to the files: the root checked, the scene
// walked (into `index` too, unless it is null) and what a conversion in
// memory hands out claimed. Gives the message printed when the run ends
// there: a walk that outgrows the budget ends right after the trace it printed.
std::optional<std::string_view> walkScene(InputStream& input, MeshLists& lists, const OutputTargets& outputs,
                                          const platform::MemoryBudget& budget, TraceConsole& trace,
                                          ObjectIndex* index) {
  ByteWriter& console = trace.console();
  const auto end = [&](std::string_view message) {
    console.text(message);
    return message;
  };
  const ChunkChain chain(openRoot(input));
  if (input.cancelled()) {
    return end(kCancelled);
  }
  if (chain.root() == nullptr || input.readRefused()) {
    return end(budget.exhausted() ? kOutOfMemory : kReadError);
  }
  if (chain.root()->id != MAIN) {
    return end(kNotValid);
  }
  walkChunks(*chain.root(), input, lists, console, index, trace.lane());
  if (input.cancelled()) {
    return end(kCancelled);
  }
  // A scene the system would not let the walk read to its end is not converted whole.
  if (input.readRefused()) {
    return end(kReadError);
  }
  // What a conversion in memory hands out is claimed before any of it is written.
  if (budget.exhausted() || (index != nullptr && !index->claimHandOut()) || !claimFilesInMemory(lists, outputs)) {
    return end(kOutOfMemory);
  }
  return std::nullopt;
}

// What a run writes in place of its files once the walk is over, from the
// lists that know where the scene's records lie (a GLB); gives the message
// of a failure, or nothing.
using InPlaceOfFiles = std::function<std::optional<std::string_view>(MeshLists&)>;

// The run from the open input on: the vertex file is opened (created or
// emptied) before anything is read, when files are written at all, the scene
// walked, its files' sizes noted in `sizes` and the files written, by the
// helper thread of `behind` where it is given, or what is written in their
// place. Gives the message that ended a run that failed.
std::optional<std::string_view> runConversion(InputStream& input, const OutputTargets& outputs, bool writeFiles,
                                              const platform::MemoryBudget& budget, TraceConsole& trace,
                                              WriteBehind* behind, ObjectIndex* index, FileSizes& sizes,
                                              const InPlaceOfFiles& inPlaceOfFiles) {
  ByteWriter& console = trace.console();
  MeshLists lists(input);
  OutputFile output(behind);
  if (writeFiles) {
    output.open(outputs.vertices);  // a failure shows when the vertices are written
  }
  if (const std::optional<std::string_view> message = walkScene(input, lists, outputs, budget, trace, index)) {
    return message;
  }
  sizes = fileSizesOf(lists);
  if (inPlaceOfFiles) {
    if (const std::optional<std::string_view> message = inPlaceOfFiles(lists)) {
      return message;
    }
  }
  if (writeFiles) {
    if (const std::optional<std::string_view> message = writeOutputs(lists, output, outputs, console)) {
      // A file cut short because the run was cancelled says so after the file's own message.
      if (!input.cancelled()) {
        return message;
      }
      console.text(kCancelled);
      return kCancelled;
    }
  }
  console.text(kComplete);
  return std::nullopt;
}

int statusOf(const std::optional<std::string_view>& failure) { return failure ? -1 : 0; }

constexpr std::string_view kOutputsCollide = "Output files are the same file\n";

// Opens the request's scene, and gives the message of a run that must not go
// on: named outputs that would destroy the scene or one another. A scene that
// cannot be read shows when its root is read; one that is not there cannot be
// overwritten.
std::optional<std::string_view> openScene(InputStream& input, RunRequest& request, const OutputTargets& outputs,
                                          ByteWriter& console) {
  const bool namedOutputs = request.outputs == RunRequest::Outputs::files;
  switch (request.scene) {
    case RunRequest::Scene::file:
      if (input.openFile(request.scenePath.c_str()) && namedOutputs &&
          outputOverwritesInput(request.scenePath.c_str(), outputs)) {
        console.text(kOutputIsInput);
        return kOutputIsInput;
      }
      break;
    case RunRequest::Scene::bytes:
      input.openBytes(request.sceneBytes);
      break;
    case RunRequest::Scene::handed:
      input.openOwnedBytes(std::move(request.handedScene), request.sceneBytes.size());
      request.scene = RunRequest::Scene::none;  // it went with this run
      break;
    case RunRequest::Scene::none:
      break;
  }
  if (namedOutputs && outputsCollide(outputs)) {
    console.text(kOutputsCollide);
    return kOutputsCollide;
  }
  return std::nullopt;
}

// Where the request's files go: named, into the outcome's memory, or nowhere.
OutputTargets targetsOf(const RunRequest& request, RunOutcome& outcome) {
  switch (request.outputs) {
    case RunRequest::Outputs::files:
      return {request.fileNames[0].c_str(), request.fileNames[1].c_str(),
              request.mapping ? request.fileNames[2].c_str() : nullptr};
    case RunRequest::Outputs::memory:
      return {OutputTarget(outcome.files[0]), OutputTarget(outcome.files[1]),
              request.mapping ? OutputTarget(outcome.files[2]) : OutputTarget(), request.order};
    case RunRequest::Outputs::none:
    case RunRequest::Outputs::glb:  // written from the scene in their place
      break;
  }
  return {};
}

// Where the trace goes. A trace that is not made is a head of no bytes whose
// length is not counted, so that the text past it is not even made.
ByteWriter::Target traceTargetOf(const RunRequest& request, TextHead& head) {
  switch (request.trace) {
    case RunRequest::Trace::kept:
    case RunRequest::Trace::head:
      head.limit = static_cast<std::size_t>(std::min<std::uint64_t>(request.traceLimit, SIZE_MAX));
      head.counted = request.trace == RunRequest::Trace::kept;
      return &head;
    case RunRequest::Trace::stream:
      return request.traceStream;
    case RunRequest::Trace::writer:
      return &request.traceWriter;
    case RunRequest::Trace::none:
      break;
  }
  head.counted = false;
  return &head;
}

// The message after a trace kept in memory that memory could not hold: in
// the room the trace already has, at the cost of its last bytes if need be,
// so that it needs no more.
void appendShortage(TextHead& trace) {
  std::string& kept = trace.kept;
  if (kept.capacity() >= kOutOfMemory.size() && kept.capacity() - kept.size() < kOutOfMemory.size()) {
    kept.resize(kept.capacity() - kOutOfMemory.size());
  }
  kept.append(kOutOfMemory);
  trace.size = kept.size();
}

#ifdef __cpp_exceptions
// The message of memory the system refused outside the budget, straight to the trace's target.
void reportShortage(const ByteWriter::Target& target) {
  std::visit(
      [](auto* console) {
        using Console = decltype(console);
        if constexpr (std::is_same_v<Console, std::FILE*>) {
          if (console != nullptr) {
            std::fputs(kOutOfMemory.data(), console);
          }
        } else if constexpr (std::is_same_v<Console, const WriteCallback*>) {
          console->write(console->context, reinterpret_cast<const std::uint8_t*>(kOutOfMemory.data()),
                         kOutOfMemory.size());
        } else if constexpr (std::is_same_v<Console, TextHead*>) {
          console->kept.append(kOutOfMemory.substr(0, console->limit - std::min(console->limit, console->kept.size())));
          console->size += kOutOfMemory.size();
        }
      },
      target);
}
#endif

// What grows with the input stays within the budget; where the language has
// exceptions, memory that the system refuses for anything else (a buffer, a
// name) ends the run with the same message instead of ending the process.
template <typename Step>
int catchingShortage(const ByteWriter::Target& target, Step step) {
#ifdef __cpp_exceptions
  try {
    return step();
  } catch (const std::bad_alloc&) {
    // The console writer has flushed on the way out, so the message follows the trace.
    try {
      reportShortage(target);
    } catch (const std::bad_alloc&) {
      // Not even the message fits: the status alone tells.
    }
    return -1;
  }
#else
  (void)target;
  return step();
#endif
}

// What a helper thread writes for a run: nothing, unless the request and the
// processors the process may use allow two threads; then a trace that goes
// to a stream or a writer, and named files. Bytes kept in memory are not
// worth a thread's while, and they grow within the run's budget, which is its
// own thread's.
struct Help {
  bool trace = false;
  bool files = false;
  bool any() const { return trace || files; }
};

Help helpFor(const RunRequest& request) {
  if (request.threads < 2 || platform::processorsAvailable() < 2) {
    return {};
  }
  return {request.trace == RunRequest::Trace::stream || request.trace == RunRequest::Trace::writer,
          request.outputs == RunRequest::Outputs::files};
}

// Runs `step` with the trace's console, the helper thread that writes the
// files (or null) and the run's memory budget, taken from what the process
// can really use, so that a scene whose counts declare more than that ends
// with a message, like every other failure, and never leaves the process to
// the system's out-of-memory killer.
template <typename Step>
int guarded(const ByteWriter::Target& target, Help help, Step step) {
  return catchingShortage(target, [&] {
    const std::uint64_t available = platform::memoryAvailable();  // reading it takes memory too
    const platform::MemoryBudget budget(available > kFixedNeeds ? available - kFixedNeeds : 0);
    std::optional<WriteBehind> behind;
    if (help.any() && !behind.emplace().start()) {
      behind.reset();  // no thread to be had: the run writes all itself
    }
    std::FILE* const* stream = std::get_if<std::FILE*>(&target);
    TraceConsole trace(target, stream != nullptr && *stream != nullptr && platform::isTerminal(*stream),
                       behind && help.trace ? &*behind : nullptr);
    return step(trace, behind && help.files ? &*behind : nullptr, budget);
  });
}

// Which files the run made and what each holds: in memory, as they stand;
// named or none, those of a run that completed, as the walk counted them.
// A run in memory or none that failed made the vertex file alone, empty.
void noteFiles(const RunRequest& request, const FileSizes& sizes, RunOutcome& outcome) {
  if (request.outputs == RunRequest::Outputs::glb) {
    return;  // the GLB in their place
  }
  if (request.outputs == RunRequest::Outputs::memory) {
    for (std::size_t file = 0; file < outcome.files.size(); ++file) {
      outcome.made[file] = outcome.files[file].has_value();
      outcome.sizes[file] = outcome.made[file] ? outcome.files[file]->size() : 0;
    }
    return;
  }
  if (outcome.status != 0) {
    outcome.made = {request.outputs == RunRequest::Outputs::none, false, false};
    outcome.sizes = {};
    return;
  }
  outcome.made = {true, true, request.mapping};
  outcome.sizes = {sizes.vertices, sizes.faces, request.mapping ? sizes.mapping : 0};
}

// A run whose files are whole but whose trace was not written whole has
// failed, unless its reader went away (`| head`): that ends the trace, not the
// run. Standard output cannot take the reason, which goes to standard error.
int statusOfTrace(int error) {
  if (error == 0 || platform::readerWentAway(error)) {
    return 0;
  }
  std::fprintf(stderr, "polymill: the trace could not be written: %s\n", std::strerror(error));
  return -1;
}

// Where the scene's textures are: where the request says, or beside the scene file.
TextureFolder textureFolderOf(const RunRequest& request) {
  if (request.textureFolder) {
    return {request.textureFolder};
  }
  if (request.scene == RunRequest::Scene::file) {
    return {platform::folderOfScene(request.scenePath)};
  }
  return {};
}

// A GLB in place of the files: the index taken, then the scene read again.
InPlaceOfFiles glbInPlaceOfFiles(const RunRequest& request, ObjectIndex& index, RunOutcome& outcome) {
  return [&](MeshLists& lists) -> std::optional<std::string_view> {
    outcome.objects = index.take();
    outcome.materials = index.materials().take(outcome.objects, textureFolderOf(request));
    std::optional<SceneObjects> objects = SceneObjects::of(lists, index.materials().faceLists());
    if (!objects) {
      return kOutOfMemory;
    }
    return writeRequestedGlb(request, *objects, outcome);
  };
}

// The run of the request, with the object index or without it.
RunOutcome runOnce(RunRequest& request, bool withIndex) {
  RunOutcome outcome;
  const bool glb = request.outputs == RunRequest::Outputs::glb;
  TextHead head;
  const ByteWriter::Target target = traceTargetOf(request, head);
  const bool traceKept = request.trace == RunRequest::Trace::kept || request.trace == RunRequest::Trace::head;
  std::optional<std::string_view> failure;
  FileSizes sizes{};
  bool traceHeld = true;
  outcome.status = guarded(
      target, helpFor(request), [&](TraceConsole& trace, WriteBehind* behind, const platform::MemoryBudget& budget) {
        ObjectIndex index;
        // A GLB reads each face's material and smoothing again from the scene.
        index.materials().keepFaceArrays(glb ? FaceArrays::none : request.faceArrays);
        index.materials().keepFaceListPlaces(glb);
        const OutputTargets outputs = targetsOf(request, outcome);
        InputStream input;
        input.watch(request.cancel);
        failure = openScene(input, request, outputs, trace.console());
        if (!failure) {
          const bool files = request.outputs != RunRequest::Outputs::none && !glb;
          failure = runConversion(input, outputs, files, budget, trace, behind, withIndex ? &index : nullptr, sizes,
                                  glb ? glbInPlaceOfFiles(request, index, outcome) : nullptr);
        }
        // Only a trace kept in memory fails the run: a stream that fails ends the trace, as a
        // reader that goes away.
        traceHeld = trace.finish() || !traceKept;
        outcome.traceSize = trace.total();
        outcome.traceError = trace.error();
        if (!failure && traceHeld && withIndex && !glb) {
          outcome.objects = index.take();
          outcome.materials = index.materials().take(outcome.objects, textureFolderOf(request));
        }
        return statusOf(failure);
      });
  if (!traceHeld) {
    appendShortage(head);
    outcome.status = -1;
    outcome.files = {std::vector<std::uint8_t>{}, std::nullopt, std::nullopt};  // the vertex file emptied, no other
    failure = kOutOfMemory;
  }
  outcome.message = failure.value_or("");
  if (outcome.status != 0 && outcome.message.empty()) {
    outcome.message = kOutOfMemory;  // memory the system refused for anything else
  }
  if (!outcome.glbFailure.empty()) {
    outcome.message = kGlbNotWritten;  // the outcome's own message, which the outcome holds, says why
  }
  if (request.trace == RunRequest::Trace::none) {
    outcome.traceSize = 0;
  } else if (traceKept) {
    outcome.traceSize = head.counted ? head.size : head.kept.size();
    outcome.trace = std::move(head.kept);
  }
  noteFiles(request, sizes, outcome);
  outcome.filesInHostOrder = request.outputs == RunRequest::Outputs::memory && request.order == ByteOrder::host;
  return outcome;
}

}  // namespace

RunOutcome runRequest(RunRequest& request) {
  RunOutcome refused;
  if (request.outputs == RunRequest::Outputs::glb && glbRefused(request, refused)) {
    return refused;
  }
  return runOnce(request, true);
}

int runCommand(std::span<const char* const> arguments, std::FILE* consoleStream) {
  if (arguments.size() < kRequiredArguments) {
    ByteWriter console(consoleStream, consoleStream != nullptr && platform::isTerminal(consoleStream));
    printUsage(console);
    return -1;
  }
  RunRequest request;
  request.scene = RunRequest::Scene::file;
  request.scenePath = arguments[0];
  request.outputs = RunRequest::Outputs::files;
  request.mapping = arguments.size() >= kArgumentsWithMapping;
  request.fileNames = {arguments[1], arguments[2], request.mapping ? arguments[3] : ""};
  // A trace that goes to the null device is not made: the message that ends a failed run still goes there.
  const bool discarded = consoleStream != nullptr && platform::isNullDevice(consoleStream);
  request.trace = discarded ? RunRequest::Trace::none : RunRequest::Trace::stream;
  request.traceStream = consoleStream;
  request.threads = 2;  // the trace and the files written on a second processor, where there is one
  // The command has no use for the index, whose bounds would cost it a little on every vertex.
  const RunOutcome outcome = runOnce(request, false);
  if (discarded && outcome.status != 0) {
    std::fwrite(outcome.message.data(), 1, outcome.message.size(), consoleStream);
  }
  const int traceStatus = statusOfTrace(outcome.traceError);
  if (outcome.status != 0 && traceStatus != 0) {
    // The message that ended the run went where the trace could not go: standard error takes it too.
    std::string_view message = outcome.message;
    while (!message.empty() && (message.front() == '\n' || message.front() == ' ')) {
      message.remove_prefix(1);
    }
    while (!message.empty() && message.back() == '\n') {
      message.remove_suffix(1);
    }
    std::fprintf(stderr, "polymill: %.*s\n", static_cast<int>(message.size()), message.data());
  }
  return outcome.status != 0 ? outcome.status : traceStatus;
}

}  // namespace polymill
