#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "chunk/chunk.h"
#include "input/input_stream.h"
#include "input/little_endian.h"
#include "material/sub_chunks.h"

namespace polymill {

// The chunks inside a face list (0x4120), after its count and its records,
// read by the index as the walk meets them and again by whatever writes each
// face's material and smoothing from the scene.
enum FaceListChunk : std::uint16_t { FACE_GROUP = 0x4130, SMOOTHING_GROUPS = 0x4150 };

// A face list holds at most this many faces: its count is 16 bits.
constexpr std::size_t kMostFaces = 0xFFFF;

// Where the chunks of a face list of `faces` faces start.
constexpr std::uint64_t faceListChunksAt(const Chunk& list, std::size_t faces) {
  return std::uint64_t{list.start} + kHeaderSize + 2 + 8 * std::uint64_t{faces};
}

// A face group's material name and where its entries lie.
struct FaceGroup {
  std::string name;
  std::uint64_t entriesAt = 0;
  std::size_t entries = 0;
};

// The group at `at`, or nothing where it cannot be trusted: no name, no
// count, or a count past its chunk (counted as malformed). Only the groups it
// gives are numbered.
inline std::optional<FaceGroup> readFaceGroup(SubChunks& chunks, std::uint64_t at, std::uint64_t end) {
  std::optional<std::string> name = chunks.text(at, end);
  if (!name) {
    return std::nullopt;
  }
  const std::uint64_t countAt = at + name->size() + 1;
  const std::optional<std::uint16_t> count = chunks.u16(countAt, end);
  if (!count) {
    return std::nullopt;
  }
  if (2 * std::uint64_t{*count} > end - (countAt + 2)) {
    chunks.fault();  // a count past its chunk: the entries cannot be trusted
    return std::nullopt;
  }
  return FaceGroup{std::move(*name), countAt + 2, *count};
}

// Calls assign(face) for each of the group's entries, in order. The entries
// at hand are decoded where they lie; one that straddles the input's blocks, alone.
template <typename Assign>
void eachGroupEntry(InputStream& input, const FaceGroup& group, Assign assign) {
  input.seek(group.entriesAt, 2 * group.entries);
  for (std::size_t left = group.entries; left > 0;) {
    const std::span<const std::uint8_t> bytes = input.atHand();
    const std::size_t whole = std::min(left, bytes.size() / 2);
    for (std::size_t i = 0; i < whole; ++i) {
      assign(loadU16(&bytes[2 * i]));
    }
    input.skip(2 * whole);
    left -= whole;
    if (whole == 0) {
      assign(loadU16(input.record<2>().data()));
      --left;
    }
  }
}

// The faces of a list of `faces` whose groups a smoothing chunk from `at` to
// `end` gives: one of another size than the list's is malformed, and the faces
// it does not cover keep their groups.
inline std::size_t smoothingCovered(SubChunks& chunks, std::uint64_t at, std::uint64_t end, std::size_t faces) {
  const std::uint64_t bytes = end - at;
  if (bytes != 4 * std::uint64_t{faces}) {
    chunks.fault();
  }
  return static_cast<std::size_t>(std::min<std::uint64_t>(faces, bytes / 4));
}

// Calls store(face, groups) for the first `covered` faces of the smoothing chunk at `at`.
template <typename Store>
void eachSmoothing(InputStream& input, std::uint64_t at, std::size_t covered, Store store) {
  input.seek(at, 4 * covered);
  for (std::size_t face = 0; face < covered; ++face) {
    store(face, loadU32(input.record<4>().data()));
  }
}

}  // namespace polymill
