#pragma once

#include <cstdint>
#include <vector>

#include "input/input_stream.h"

namespace polymill {

// Where a face list's chunks lie, to read its faces' groups again.
struct FaceListPlace {
  std::uint64_t firstFace;  // its first face's number in the face file
  std::uint64_t chunksAt;   // its chunks, after its records
  std::uint64_t end;
  std::uint32_t faces;
  std::int32_t firstGroup;  // the number its first face group took
};

// The scene's face lists, read again a part at a time for each face's
// material and smoothing groups, as the index would have kept them: a face
// takes the material of the last of its list's groups that lists it, none
// (-1) without one, and the smoothing groups of its list's chunk, 0 without.
class FaceLists {
 public:
  FaceLists() = default;
  FaceLists(std::vector<FaceListPlace> places, std::vector<std::int32_t> materialOfGroup, bool grouped, bool smoothed);

  // The materials and smoothing groups of the faces from `first` on, `count`
  // of them; each left empty where no face of the scene has any. Reads on
  // from the last call's lists. False when the scene could not be read again;
  // whether it was written to since is the caller's to ask, once all is read.
  [[nodiscard]] bool read(InputStream& input, std::uint64_t first, std::uint64_t count,
                          std::vector<std::int32_t>& materials, std::vector<std::uint32_t>& smoothing);

 private:
  void readList(InputStream& input, const FaceListPlace& list, std::span<std::int32_t> materials,
                std::span<std::uint32_t> smoothing);

  std::vector<FaceListPlace> places_;
  std::vector<std::int32_t> materialOfGroup_;
  bool grouped_ = false;
  bool smoothed_ = false;
  std::size_t next_ = 0;  // the first list the next read may need
};

}  // namespace polymill
