/*
 * Turns the mesh lists into headerless binary files of fixed-size records, in the host's or
 * big-endian byte order, chosen once per run by instantiating writeAll for each order.
 * writeOutputs needs the vertex file already open on the shared OutputFile. writeAll writes that
 * file, then reopens the same stream on the face file and, only when given, the mapping file, and
 * stops at the first failure. Each file is filled by draining its list in spans and storing runs
 * of records into room reserved in the stream's buffer. fileSizesOf gives the same byte counts
 * that claimFilesInMemory asks the budget for.
 */
#include "output/mesh_writer.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>

#include "output/big_endian.h"
#include "platform/memory.h"

namespace polymill {

namespace {

// Bytes a record in each file.
constexpr std::size_t kVertexRecord = 12;
// Three 2-byte indices a, b and c; a face's flags take no room.
constexpr std::size_t kFaceRecord = 6;
constexpr std::size_t kMappingRecord = 8;

using Failure = std::optional<std::string_view>;

// Prints the message and returns it as the failure, so the console and the caller get the same
// text.
Failure report(ByteWriter& console, std::string_view message) {
  console.text(message);
  return message;
}

Failure openFile(OutputFile& output, const OutputTarget& target, std::string_view cannotOpen, ByteWriter& console) {
  return output.open(target) ? std::nullopt : report(console, cannotOpen);
}

// Stores a run of records straight into the output buffer, as many as it
// holds. A call of its own for each run, as the walk's readers are for each
// list, so that a tiered WebAssembly engine optimizes it at the next one.
template <std::size_t Size, auto store, typename Item>
[[gnu::noinline]] std::span<const Item> storeRun(OutputFile& output, std::span<const Item> items) {
  // The run is capped at kCapacity / Size whole records, rounded down, so one reservation always
  // fits it; the caller's loop takes the rest.
  const std::size_t run = std::min(items.size(), ByteWriter::kCapacity / Size);
  char* out = output.reserve(run * Size);
  for (const Item& item : items.first(run)) {
    out = store(out, item);
  }
  // The pointer past the last stored byte tells the writer how much of the reserved room was used.
  output.commit(out);
  return items.subspan(run);
}

// Writes every record and closes the file, so that a full disk shows here.
template <std::size_t Size, auto store, typename List>
Failure writeFile(OutputFile& output, List& records, std::string_view cannotWrite, ByteWriter& console) {
  // The count is widened to 64 bits before multiplying, so the product cannot wrap where size_t is
  // 32 bits.
  output.expect(std::uint64_t{records.size()} * Size);
  // allRead is false when the list could not give all its records.
  const bool allRead = records.drainSpans([&](auto items) {
    while (!items.empty()) {
      items = storeRun<Size, store>(output, items);
    }
  });
  // close() is called even when reading fell short, so the stream is left closed and its own write
  // failure is checked too. Either failure gives the same message.
  return output.close() && allRead ? std::nullopt : report(console, cannotWrite);
}

template <ByteOrder order>
char* storeVertex(char* out, const Vertex& vertex) {
  // The float's bit pattern is stored, so each value is written exactly.
  out = store32<order>(out, vertex.x.bits);
  out = store32<order>(out, vertex.y.bits);
  return store32<order>(out, vertex.z.bits);
}

template <ByteOrder order>
char* storeFace(char* out, const Face& face) {
  out = store16<order>(out, face.a);
  out = store16<order>(out, face.b);
  return store16<order>(out, face.c);
}

template <ByteOrder order>
char* storeMapCoord(char* out, const MapCoord& coord) {
  out = store32<order>(out, coord.s.bits);
  return store32<order>(out, coord.t.bits);
}

template <ByteOrder order>
Failure writeAll(MeshLists& lists, OutputFile& output, const OutputTargets& targets, ByteWriter& console) {
  if (Failure failure =
          writeFile<kVertexRecord, storeVertex<order>>(output, lists.vertices, "Error Writing Vertices\n", console)) {
    return failure;
  }
  if (Failure failure = openFile(output, targets.faces, "Error Opening File to write Faces\n", console)) {
    return failure;
  }
  if (Failure failure =
          writeFile<kFaceRecord, storeFace<order>>(output, lists.faces, "Error Writing Faces\n", console)) {
    return failure;
  }
  // With no mapping target, the run succeeds once the face file is written.
  if (!targets.mapping.given()) {
    return std::nullopt;
  }
  if (Failure failure =
          openFile(output, targets.mapping, "Error Opening File to write Mapping Coordinates\n", console)) {
    return failure;
  }
  return writeFile<kMappingRecord, storeMapCoord<order>>(output, lists.mapping, "Error Writing Mapping Coordinates\n",
                                                         console);
}

}  // namespace

FileSizes fileSizesOf(const MeshLists& lists) {
  return {std::uint64_t{lists.vertices.size()} * kVertexRecord, std::uint64_t{lists.faces.size()} * kFaceRecord,
          std::uint64_t{lists.mapping.size()} * kMappingRecord};
}

// Only targets kept in memory count. For example, 100 vertices in memory (1200 bytes) with a named
// face file claim 1200 bytes. When the total is 0, nothing is claimed and the result is true.
bool claimFilesInMemory(const MeshLists& lists, const OutputTargets& targets) {
  const FileSizes sizes = fileSizesOf(lists);
  const std::pair<const OutputTarget&, std::uint64_t> files[] = {
      {targets.vertices, sizes.vertices},
      {targets.faces, sizes.faces},
      {targets.mapping, sizes.mapping},
  };
  std::uint64_t inMemory = 0;
  for (const auto& [target, bytes] : files) {
    inMemory += target.bytes != nullptr ? bytes : 0;
  }
  return inMemory == 0 || platform::claim(inMemory);
}

Failure writeOutputs(MeshLists& lists, OutputFile& output, const OutputTargets& targets, ByteWriter& console) {
  // The caller opened the vertex file at the start of the run, so a failure there is reported here
  // with the message openFile would give.
  if (!output.isOpen()) {
    return report(console, "Error Opening File to write Vertices\n");
  }
  // The byte order is settled once here, so storing each record needs no branch on it.
  return targets.order == ByteOrder::host ? writeAll<ByteOrder::host>(lists, output, targets, console)
                                          : writeAll<ByteOrder::big>(lists, output, targets, console);
}

}  // namespace polymill
