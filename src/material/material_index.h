#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "chunk/chunk.h"
#include "input/input_stream.h"
#include "material/face_lists.h"
#include "material/material.h"
#include "material/texture_lookup.h"
#include "mesh/block_list.h"
#include "polymill/polymill.h"

namespace polymill {

// The scene's materials and how its faces use them, gathered as the walk
// meets them: the material table, and per face the face group (0x4130) that
// lists it last and its smoothing groups (0x4150). Group names are resolved
// once the walk is over, so that a material defined after its mesh counts.
// Everything grows within the run's memory budget; each reader returns false
// when it does not fit.
class MaterialIndex {
 public:
  // Which per-face arrays are kept: all (the default); the faces by material
  // alone, for a caller that draws each material's faces together and needs
  // no face's own material nor smoothing groups; or none, and only each
  // object's count of faces in each material, which a caller of the table
  // and the counts alone (polymill-objects) spares itself. Smoothing groups
  // not kept are checked but not read.
  void keepFaceArrays(FaceArrays kept) { faceArrays_ = kept; }

  // Whether where each face list lies is kept, so that faceLists() can read
  // each face's material and smoothing groups again from the scene.
  void keepFaceListPlaces(bool keep) { keepPlaces_ = keep; }

  bool materialFound(InputStream& input, const Chunk& material);
  // The chunks that follow a face list's `faces` records inside it.
  bool faceListRead(InputStream& input, const Chunk& list, std::size_t faces);

  // Counts a malformed chunk met elsewhere (an object's local axes).
  void malformedChunk() { ++warnings_.malformedChunks; }

  // Claims from the run's budget the room take() hands out for `objects` objects.
  bool claimHandOut(std::uint64_t objects) const;

  // The materials resolved, per face and per object of `objects`, with each
  // map's file looked up in `folder`; leaves this index empty.
  SceneMaterials take(const std::vector<Object>& objects, const TextureFolder& folder);

  // After take(), with keepFaceListPlaces: the face lists, to be read again.
  FaceLists& faceLists() { return faceLists_; }

 private:
  bool readGroup(InputStream& input, std::uint64_t at, std::uint64_t end, std::size_t faces);
  void readSmoothing(InputStream& input, std::uint64_t at, std::uint64_t end, std::size_t faces);
  std::vector<std::int32_t> materialOfGroups(std::vector<bool>& loose);
  // Turns each face's group into its material and lists, per object, the
  // materials its faces use and its faces by material.
  void useByObject(const std::vector<Object>& objects, const std::vector<std::int32_t>& materialOf,
                   const std::vector<bool>& looseGroups, std::vector<std::int32_t>& groups,
                   SceneMaterials& scene) const;
  // Fills the faces by material, where some object's do not already lie so.
  void listByMaterial(const std::vector<Object>& objects, const std::vector<std::int32_t>& materials,
                      SceneMaterials& scene) const;

  std::vector<Material> materials_;
  std::vector<std::string> groupNames_;
  // Appends a face list's values to `kept`, once some list has other values
  // than `none`: until then nothing is kept but the count of faces seen.
  template <typename T>
  bool keep(BlockList<T>& kept, bool& keeping, bool listHas, const std::vector<T>& list, std::size_t faces, T none);

  // Per face, kept from the first face list that has any on: the group
  // listing it last, or -1; its smoothing groups.
  BlockList<std::int32_t> faceGroups_;
  BlockList<std::uint32_t> faceSmoothing_;
  bool grouped_ = false;
  bool smoothed_ = false;
  std::uint64_t facesSeen_ = 0;
  // The face list being read: per face its group, smoothing, and whether a
  // second group listed it; room for the most faces a list can hold.
  std::vector<std::int32_t> listGroups_;
  std::vector<std::uint32_t> listSmoothing_;
  std::vector<std::uint32_t> listSeveral_;  // the number of the list that found the face in a second group
  std::int32_t listFirstGroup_ = 0;         // the first group of the list being read
  std::uint32_t listNumber_ = 0;

  // Without the per-face arrays: per face list, how many of its faces each
  // group (or none, -1) took, the list known by its first face.
  struct ListCount {
    std::uint64_t firstFace;
    std::int32_t group;
    std::uint32_t faces;
  };
  bool countList(std::size_t faces);
  void useCounted(const std::vector<Object>& objects, const std::vector<std::int32_t>& materialOf,
                  const std::vector<bool>& looseGroups, SceneMaterials& scene);
  FaceArrays faceArrays_ = FaceArrays::all;
  bool keepPlaces_ = false;
  BlockList<FaceListPlace> places_;
  FaceLists faceLists_;
  bool anyGrouped_ = false;  // whether any face list has a face group, whatever is kept
  bool anySmoothed_ = false;
  BlockList<ListCount> listCounts_;
  std::vector<std::uint32_t> countOfGroup_;  // the list's faces by group - listFirstGroup_ + 1; 0: none
  MaterialWarnings warnings_;
};

}  // namespace polymill
