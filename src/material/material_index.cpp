/*
 * Collects a scene's materials and, for each face list, the face group that last lists each face
 * and each face's smoothing groups, and then turns these into per-object material uses. During the
 * walk, materialFound() and faceListRead() fill the material table and the group names. Each face
 * list is read into scratch arrays sized for the largest list, then appended to block lists or,
 * with no face arrays kept, reduced to per-group face counts. take() drains these, resolves group
 * names through MaterialNames, and builds the uses either face by face or from the counts.
 * Materials, group names and the scratch arrays are claimed from the platform budget before they
 * grow, and a refused claim makes the reader return false.
 */
#include "material/material_index.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>

#include "material/face_list_chunks.h"
#include "material/material_chunks.h"
#include "material/material_names.h"
#include "material/sub_chunks.h"
#include "platform/memory.h"

namespace polymill {

namespace {

// What a container holding `count` items of `bytes` each takes, room for
// growth included, for the budget's count.
constexpr std::uint64_t footprintOf(std::uint64_t count, std::uint64_t bytes) { return 2 * count * bytes; }

// An object's faces counted by material as they are met, then handed out as
// the object's uses, each material's faces following those of the materials
// before it.
class UseTally {
 public:
  // Slot 0 holds faces with no material (-1), so both vectors have one more slot than the table
  // has materials.
  explicit UseTally(std::size_t materials) : counts_(materials + 1, 0), loose_(materials + 1, 0) {}

  void add(std::int32_t material, std::uint64_t faces, bool loose) {
    const auto slot = static_cast<std::size_t>(material + 1);  // faces without a material count at 0
    // A slot enters used_ the first time its count is zero, so handOut() touches only the
    // materials this object used.
    if (counts_[slot] == 0) {
      used_.push_back(slot);
    }
    counts_[slot] += faces;
    loose_[slot] |= loose ? 1 : 0;
  }

  // Appends the uses, the first from `firstFace` on, and starts over.
  void handOut(std::uint64_t firstFace, std::vector<MaterialUse>& uses) {
    // Sorting by slot puts faces without a material first, then materials in table order. For
    // example, with firstFace 10, slot 0 holding 2 faces and slot 2 holding 5, the uses are {-1,
    // 10, 2} and {1, 12, 5}.
    std::sort(used_.begin(), used_.end());
    for (const std::size_t slot : used_) {
      uses.push_back({static_cast<std::int32_t>(slot) - 1, firstFace, counts_[slot], loose_[slot] != 0});
      firstFace += counts_[slot];
      // Zeroing each used slot lets the same tally serve the next object without clearing the
      // whole table.
      counts_[slot] = 0;
      loose_[slot] = 0;
    }
    used_.clear();
  }

 private:
  std::vector<std::uint64_t> counts_;  // by material + 1
  std::vector<std::uint8_t> loose_;
  std::vector<std::size_t> used_;
};

}  // namespace

bool MaterialIndex::materialFound(InputStream& input, const Chunk& chunk) {
  SubChunks chunks(input, warnings_.malformedChunks);
  Material material = readMaterial(chunks, chunk);
  std::uint64_t textBytes = material.name.size();
  for (const auto& map : material.maps) {
    textBytes += map ? map->file.size() : 0;
  }
  // The material's own footprint is counted double, as any container's is, plus the bytes of its
  // name and its map file names. When the claim is refused, the material is dropped.
  if (!platform::claim(footprintOf(1, sizeof(Material)) + textBytes)) {
    return false;
  }
  materials_.push_back(std::move(material));
  return true;
}

bool MaterialIndex::faceListRead(InputStream& input, const Chunk& list, std::size_t faces) {
  // The scratch arrays are claimed and sized once, on the first list, for the largest list; later
  // lists reuse them.
  if (listGroups_.empty()) {
    if (!platform::claim((kMostFaces + 1) * (sizeof(std::int32_t) + 2 * sizeof(std::uint32_t)))) {
      return false;
    }
    listGroups_.resize(kMostFaces + 1, -1);
    listSmoothing_.resize(kMostFaces + 1);
    listSeveral_.resize(kMostFaces + 1);
  }
  faces = std::min(faces, kMostFaces);
  // Nothing is cleared a face: a group from an earlier list counts as none
  // (groups are numbered on), and a face's second group is stamped with the list's number.
  listFirstGroup_ = static_cast<std::int32_t>(groupNames_.size());
  // A new number makes every stamp that earlier lists left in listSeveral_ differ from this one,
  // so that array never needs clearing.
  ++listNumber_;
  // Slot 0 counts the faces in no group; each group this list reads appends its own slot.
  countOfGroup_.assign(1, 0);
  if (faceArrays_ == FaceArrays::all) {
    std::fill_n(listSmoothing_.begin(), faces, 0U);
  }

  // The nested chunks run from just past the face records to the list chunk's end.
  const std::uint64_t begin = faceListChunksAt(list, faces);
  const std::uint64_t end = std::uint64_t{list.start} + list.length;
  // The place is recorded before reading, with the list's first face and first group, so that
  // faceLists() can map the list's groups again later.
  if (keepPlaces_ && !places_.push_back({facesSeen_, begin, end, static_cast<std::uint32_t>(faces), listFirstGroup_})) {
    return false;
  }
  SubChunks chunks(input, warnings_.malformedChunks);
  bool fits = true;
  bool listGrouped = false;
  bool listSmoothed = false;
  chunks.each(begin, end, [&](std::uint16_t id, std::uint64_t at, std::uint64_t end) {
    if (id == FACE_GROUP) {
      // Once a group does not fit, the short-circuit stops reading the later groups of this list,
      // though the list still counts as grouped.
      fits = fits && readGroup(input, at, end, faces);
      listGrouped = true;
    } else if (id == SMOOTHING_GROUPS) {
      readSmoothing(input, at, end, faces);
      listSmoothed = true;
    }
  });
  if (faceArrays_ != FaceArrays::none) {
    for (std::size_t face = 0; face < faces; ++face) {
      // Groups numbered below this list's first group were left by earlier lists and mean no group
      // here.
      listGroups_[face] = listGroups_[face] >= listFirstGroup_ ? listGroups_[face] : -1;
    }
  }
  anyGrouped_ = anyGrouped_ || listGrouped;
  anySmoothed_ = anySmoothed_ || listSmoothed;
  // With no face arrays, only the counts are kept. Otherwise groups are kept, and smoothing is
  // kept only in the all mode and only if keeping the groups succeeded.
  const bool kept = faceArrays_ == FaceArrays::none
                        ? countList(faces)
                        : keep(faceGroups_, grouped_, listGrouped, listGroups_, faces, -1) &&
                              (faceArrays_ != FaceArrays::all ||
                               keep(faceSmoothing_, smoothed_, listSmoothed, listSmoothing_, faces, 0U));
  // The face count moves on even when something did not fit, so later lists keep their place.
  facesSeen_ += faces;
  return fits && kept;
}

// The groups counted their faces as they read them; what they left has none.
bool MaterialIndex::countList(std::size_t faces) {
  std::uint64_t grouped = 0;
  for (std::size_t slot = 1; slot < countOfGroup_.size(); ++slot) {
    grouped += countOfGroup_[slot];
  }
  // Each face is counted in at most one group, since readGroup() moves a face's count when it
  // changes group, so the remainder cannot go below zero. For example, 10 faces with groups taking
  // 4 and 3 leave 3 with none.
  countOfGroup_[0] = static_cast<std::uint32_t>(faces - grouped);
  for (std::size_t slot = 0; slot < countOfGroup_.size(); ++slot) {
    // Slot s maps to group listFirstGroup_ + s - 1. For example, with a first group of 5, slot 2
    // is group 6.
    const std::int32_t group = slot == 0 ? -1 : listFirstGroup_ + static_cast<std::int32_t>(slot) - 1;
    // Only groups that took faces are recorded, each keyed by the list's first face.
    if (countOfGroup_[slot] > 0 && !listCounts_.push_back({facesSeen_, group, countOfGroup_[slot]})) {
      return false;
    }
  }
  return true;
}

template <typename T>
bool MaterialIndex::keep(BlockList<T>& kept, bool& keeping, bool listHas, const std::vector<T>& list, std::size_t faces,
                         T none) {
  if (!keeping && !listHas) {
    return true;  // nothing but `none` yet: nothing kept
  }
  if (!keeping) {
    keeping = true;
    // The first list with values back-fills every face seen so far with `none`. For example, after
    // a 100-face list without groups, a grouped list appends 100 copies of -1 before its own
    // values, so indices stay face numbers.
    if (!kept.append(facesSeen_, [none] { return none; })) {
      return false;
    }
  }
  std::size_t next = 0;
  return kept.append(faces, [&] { return list[next++]; });
}

bool MaterialIndex::readGroup(InputStream& input, std::uint64_t at, std::uint64_t end, std::size_t faces) {
  SubChunks chunks(input, warnings_.malformedChunks);
  std::optional<FaceGroup> read = readFaceGroup(chunks, at, end);
  // A group that could not be read is skipped without failing the list; its fault is already
  // counted.
  if (!read) {
    return true;
  }
  if (!platform::claim(footprintOf(1, sizeof(std::string) + sizeof(std::uint32_t)) + read->name.size())) {
    return false;
  }
  // Groups are numbered across the whole scene, so a group's number indexes groupNames_ directly.
  const auto group = static_cast<std::int32_t>(groupNames_.size());
  groupNames_.push_back(std::move(read->name));
  countOfGroup_.push_back(0);

  // Each entry moves its face, and the face's count, to this group; a face
  // already in another group of the list is counted once. What each entry
  // reads is held in locals, which the stores into the lists cannot alias.
  const std::int32_t first = listFirstGroup_;
  const std::uint32_t number = listNumber_;
  std::int32_t* const groupOf = listGroups_.data();
  std::uint32_t* const severalIn = listSeveral_.data();
  std::uint32_t* const counts = countOfGroup_.data();  // by group - first + 1
  std::uint32_t added = 0;  // this group's own count, kept out of memory: other groups' are rarely touched
  std::uint64_t pastEnd = 0;
  std::uint64_t several = 0;
  const auto assign = [&](std::uint16_t face) {
    // Entries naming a face beyond the list are counted as warnings, not stored.
    if (face >= faces) {
      ++pastEnd;
      return;
    }
    const std::int32_t before = groupOf[face];
    // A face listed twice by the same group is counted once.
    if (before == group) {
      return;
    }
    if (before >= first) {
      --counts[before - first + 1];
      // The stamp makes each face count once per list, however many groups take it. For example, a
      // face listed by A, B and C adds 1 at B, and C finds the stamp already set.
      several += severalIn[face] != number ? 1 : 0;
      severalIn[face] = number;
    }
    ++added;
    groupOf[face] = group;
  };
  eachGroupEntry(input, *read, assign);
  // The new group's slot was pushed before the entries were read, so it exists here.
  counts[group - first + 1] += added;
  warnings_.faceIndicesPastEnd += pastEnd;
  warnings_.facesInSeveralGroups += several;
  return true;
}

void MaterialIndex::readSmoothing(InputStream& input, std::uint64_t at, std::uint64_t end, std::size_t faces) {
  SubChunks chunks(input, warnings_.malformedChunks);
  // The coverage is worked out even when smoothing is not kept, so a malformed chunk is still
  // counted.
  const std::size_t covered = smoothingCovered(chunks, at, end, faces);
  if (faceArrays_ == FaceArrays::all) {  // otherwise checked, but kept nowhere
    eachSmoothing(input, at, covered, [&](std::size_t face, std::uint32_t groups) { listSmoothing_[face] = groups; });
  }
}

bool MaterialIndex::claimHandOut(std::uint64_t objects) const {
  // Per face its material and place in the faces by material, where there
  // are groups, and its smoothing groups, where there are those; per group
  // its material; an object's uses, one more than its groups at most; the
  // places of the face lists, where they are kept.
  const std::uint64_t perFace = (grouped_ ? 2 * sizeof(std::uint32_t) : 0) + (smoothed_ ? sizeof(std::uint32_t) : 0);
  // For example, with groups and smoothing kept, each face takes 12 bytes, so 1000 faces claim
  // 12000 bytes before the group and object terms.
  return platform::claim(facesSeen_ * perFace + groupNames_.size() * (sizeof(std::int32_t) + sizeof(MaterialUse)) +
                         objects * (sizeof(MaterialUse) + sizeof(std::size_t)) +
                         places_.size() * sizeof(FaceListPlace));
}

std::vector<std::int32_t> MaterialIndex::materialOfGroups(std::vector<bool>& loose) {
  // The views point into materials_, which must not change while byName is in use.
  std::vector<std::string_view> names;
  names.reserve(materials_.size());
  for (const Material& material : materials_) {
    names.emplace_back(material.name);
  }
  const MaterialNames byName(names);
  std::vector<std::int32_t> materialOf(groupNames_.size(), -1);
  loose.assign(groupNames_.size(), false);
  for (std::size_t group = 0; group < groupNames_.size(); ++group) {
    const MaterialNames::Found found = byName.find(groupNames_[group]);
    materialOf[group] = found.material;
    loose[group] = found.loosely;
    // Groups matching no material keep -1, and their faces later count as having no material.
    warnings_.groupsNamingNoMaterial += found.material < 0 ? 1 : 0;
    warnings_.namesMatchedLoosely += found.loosely ? 1 : 0;
  }
  return materialOf;
}

void MaterialIndex::useByObject(const std::vector<Object>& objects, const std::vector<std::int32_t>& materialOf,
                                const std::vector<bool>& looseGroups, std::vector<std::int32_t>& groups,
                                SceneMaterials& scene) const {
  UseTally tally(materials_.size());
  bool inFileOrder = true;  // every object's faces already lie by material
  scene.firstUse.reserve(objects.size() + 1);
  for (const Object& object : objects) {
    scene.firstUse.push_back(scene.uses.size());
    // Without any face group, each object with faces gets a single use of no material, and no
    // faces need reordering.
    if (groups.empty()) {
      if (object.faces > 0) {
        scene.uses.push_back({-1, object.firstFace, object.faces, false});
      }
      continue;
    }
    // The object's range is clamped to the faces actually recorded.
    const std::size_t first = std::min<std::uint64_t>(object.firstFace, groups.size());
    const std::size_t last = std::min<std::uint64_t>(object.firstFace + object.faces, groups.size());
    std::int32_t previous = -1;
    for (std::size_t face = first; face < last; ++face) {
      const std::int32_t group = groups[face];
      const std::int32_t material = group < 0 ? -1 : materialOf[static_cast<std::size_t>(group)];
      tally.add(material, 1, group >= 0 && looseGroups[static_cast<std::size_t>(group)]);
      // Faces whose materials never decrease within an object already lie in the order that
      // handOut() gives the uses, since -1 sorts first.
      inFileOrder = inFileOrder && material >= previous;
      previous = material;
      // The per-face group is overwritten in place by its material, so groups ends up holding
      // materials.
      groups[face] = material;
    }
    tally.handOut(first, scene.uses);
  }
  scene.firstUse.push_back(scene.uses.size());
  if (!inFileOrder) {
    listByMaterial(objects, groups, scene);
  }
}

void MaterialIndex::listByMaterial(const std::vector<Object>& objects, const std::vector<std::int32_t>& materials,
                                   SceneMaterials& scene) const {
  scene.facesByMaterial.resize(materials.size());
  std::vector<std::uint64_t> next(materials_.size() + 1, 0);  // by material + 1
  for (std::size_t object = 0; object < objects.size(); ++object) {
    for (std::size_t use = scene.firstUse[object]; use < scene.firstUse[object + 1]; ++use) {
      // Each material this object uses starts at its use's first slot; slots for materials the
      // object does not use go unread.
      next[static_cast<std::size_t>(scene.uses[use].material + 1)] = scene.uses[use].first;
    }
    const std::size_t first = std::min<std::uint64_t>(objects[object].firstFace, materials.size());
    const std::size_t last =
        std::min<std::uint64_t>(objects[object].firstFace + objects[object].faces, materials.size());
    for (std::size_t face = first; face < last; ++face) {
      // This is a counting sort within the object. For example, faces 0 to 3 with materials
      // [2,0,2,0] and uses starting at 0 (material 0) and 2 (material 2) give [1,3,0,2].
      scene.facesByMaterial[next[static_cast<std::size_t>(materials[face] + 1)]++] = static_cast<std::uint32_t>(face);
    }
  }
}

void MaterialIndex::useCounted(const std::vector<Object>& objects, const std::vector<std::int32_t>& materialOf,
                               const std::vector<bool>& looseGroups, SceneMaterials& scene) {
  UseTally tally(materials_.size());
  std::vector<ListCount> lists;
  lists.reserve(listCounts_.size());
  listCounts_.drain([&](const ListCount& list) { lists.push_back(list); });
  std::size_t next = 0;
  scene.firstUse.reserve(objects.size() + 1);
  for (const Object& object : objects) {
    scene.firstUse.push_back(scene.uses.size());
    // A face list lies within the object that was the latest when it was read.
    for (; next < lists.size() && lists[next].firstFace < object.firstFace + object.faces; ++next) {
      const std::int32_t group = lists[next].group;
      const std::int32_t material = group < 0 ? -1 : materialOf[static_cast<std::size_t>(group)];
      tally.add(material, lists[next].faces, group >= 0 && looseGroups[static_cast<std::size_t>(group)]);
      // These faces are added onto the warnings that take() has already copied.
      scene.warnings.facesWithoutMaterial += material < 0 ? lists[next].faces : 0;
    }
    tally.handOut(object.firstFace, scene.uses);
  }
  scene.firstUse.push_back(scene.uses.size());
}

SceneMaterials MaterialIndex::take(const std::vector<Object>& objects, const TextureFolder& folder) {
  SceneMaterials scene;
  std::vector<std::int32_t> groups;
  if (grouped_) {
    groups.reserve(faceGroups_.size());
    faceGroups_.drainSpans(
        [&](std::span<const std::int32_t> items) { groups.insert(groups.end(), items.begin(), items.end()); });
  }
  if (smoothed_) {
    scene.faceSmoothing.reserve(faceSmoothing_.size());
    faceSmoothing_.drainSpans([&](std::span<const std::uint32_t> items) {
      scene.faceSmoothing.insert(scene.faceSmoothing.end(), items.begin(), items.end());
    });
  }
  std::vector<bool> looseGroups;
  std::vector<std::int32_t> materialOf = materialOfGroups(looseGroups);
  // The warnings are copied after materialOfGroups() so that its name counts are included.
  scene.warnings = warnings_;
  if (faceArrays_ != FaceArrays::none) {
    useByObject(objects, materialOf, looseGroups, groups, scene);
    scene.warnings.facesWithoutMaterial =
        grouped_ ? static_cast<std::uint64_t>(std::count(groups.begin(), groups.end(), -1)) : facesSeen_;
    if (faceArrays_ == FaceArrays::all) {
      scene.faceMaterial = std::move(groups);
    }
  } else {
    useCounted(objects, materialOf, looseGroups, scene);
  }
  if (keepPlaces_) {
    std::vector<FaceListPlace> places;
    places.reserve(places_.size());
    places_.drain([&](const FaceListPlace& place) { places.push_back(place); });
    // The face lists get the group-to-material table so that reading them again yields materials.
    faceLists_ = FaceLists(std::move(places), std::move(materialOf), anyGrouped_, anySmoothed_);
  }
  // Textures are looked up before the table is moved out.
  lookUpTextures(materials_, folder);
  scene.materials = std::move(materials_);
  // The moved-from members are reset so that the index is left empty.
  materials_ = {};
  groupNames_ = {};
  return scene;
}

}  // namespace polymill
