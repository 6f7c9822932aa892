/*
 * Fills the material and smoothing groups of a span of faces by rereading the face lists at their
 * stored places. read walks places_ from where the last call stopped and passes each list lying
 * wholly in the span to readList, which stamps each face group's material on the faces it lists
 * and copies a smoothing chunk face by face.
 */
#include "material/face_lists.h"

#include <algorithm>
#include <utility>

#include "material/face_list_chunks.h"
#include "material/sub_chunks.h"

namespace polymill {

FaceLists::FaceLists(std::vector<FaceListPlace> places, std::vector<std::int32_t> materialOfGroup, bool grouped,
                     bool smoothed)
    : places_(std::move(places)),
      materialOfGroup_(std::move(materialOfGroup)),
      grouped_(grouped),
      smoothed_(smoothed) {}

bool FaceLists::read(InputStream& input, std::uint64_t first, std::uint64_t count, std::vector<std::int32_t>& materials,
                     std::vector<std::uint32_t>& smoothing) {
  materials.assign(grouped_ ? count : 0, -1);
  smoothing.assign(smoothed_ ? count : 0, 0);
  if (!grouped_ && !smoothed_) {
    return true;
  }
  // For example, if the last list read covered faces 100 to 199, a call from face 150 restarts
  // from the first list.
  if (next_ > 0 && (next_ > places_.size() || places_[next_ - 1].firstFace + places_[next_ - 1].faces > first)) {
    next_ = 0;  // asked for faces before the last ones: from the start
  }
  // Stops at the first list starting past the span, so places_ must be in ascending firstFace
  // order; next_ then rests there for the next call.
  for (; next_ < places_.size() && places_[next_].firstFace < first + count; ++next_) {
    const FaceListPlace& list = places_[next_];
    if (list.firstFace < first || list.firstFace + list.faces > first + count) {
      continue;  // a list is within one object
    }
    const auto at = static_cast<std::size_t>(list.firstFace - first);
    readList(input, list, grouped_ ? std::span(materials).subspan(at, list.faces) : std::span<std::int32_t>(),
             smoothed_ ? std::span(smoothing).subspan(at, list.faces) : std::span<std::uint32_t>());
  }
  return !input.readRefused();
}

void FaceLists::readList(InputStream& input, const FaceListPlace& list, std::span<std::int32_t> materials,
                         std::span<std::uint32_t> smoothing) {
  std::uint64_t malformed = 0;  // counted when the walk met them
  SubChunks chunks(input, malformed);
  std::int32_t group = list.firstGroup;
  chunks.each(list.chunksAt, list.end, [&](std::uint16_t id, std::uint64_t at, std::uint64_t end) {
    if (id == FACE_GROUP) {
      const std::optional<FaceGroup> read = readFaceGroup(chunks, at, end);
      if (!read) {
        return;
      }
      // Only groups that readFaceGroup accepts take a number, so this count matches the walk's
      // numbering from firstGroup.
      const auto number = static_cast<std::size_t>(group++);
      const std::int32_t material = number < materialOfGroup_.size() ? materialOfGroup_[number] : -1;
      if (!materials.empty()) {
        eachGroupEntry(input, *read, [&](std::uint16_t face) {
          // Entries past the list's faces are ignored; a later group overwrites an earlier one on
          // the same face.
          if (face < list.faces) {
            materials[face] = material;
          }
        });
      }
    } else if (id == SMOOTHING_GROUPS && !smoothing.empty()) {
      eachSmoothing(input, at, smoothingCovered(chunks, at, end, list.faces),
                    [&](std::size_t face, std::uint32_t groups) { smoothing[face] = groups; });
    }
  });
}

}  // namespace polymill
