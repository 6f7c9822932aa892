#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "material/material_index.h"
#include "mesh/block_list.h"
#include "mesh/mesh_types.h"
#include "polymill/polymill.h"

namespace polymill {

// The scene's objects as the walk meets them, and where their records lie in
// the lists. An entry opens at each object chunk; a list or mesh chunk met
// before any object opens one without a name. Each entry counts the records
// appended to each list while it was the latest, and bounds its vertices.
// Entries and names grow within the run's memory budget, as the lists do;
// what does not fit is left out, and the budget says so.
class ObjectIndex {
 public:
  // An object chunk: a named entry, whose name's bytes follow one by one.
  void openObject();
  void nameByte(std::uint8_t byte);

  void meshFound();
  // A vertex was read, for the bounds; a count of them is added after.
  // Widens the current object's bounds by `count` vertex records, as the
  // scene holds them.
  void verticesRead(const std::uint8_t* records, std::size_t count);
  // `count` records were just appended to the end of each list.
  void verticesAdded(std::size_t count);
  void facesAdded(std::size_t count);
  void mappingAdded(std::size_t count);

  // The object's local axes (0x4160): x, y and z axes, then the origin.
  void axesRead(const std::array<float, 12>& axes) {
    current().axes = axes;
    current().hasAxes = true;
  }

  // The materials, and how the faces of the objects use them.
  MaterialIndex& materials() { return materials_; }

  // Claims from the run's budget the room that take() and the materials'
  // take() hand out; false, the budget exhausted, when it does not hold it.
  bool claimHandOut() const;

  // The index in file order, each entry's first records counted from the
  // entries before it; leaves this one empty.
  std::vector<Object> take();

 private:
  static constexpr float kInfinity = std::numeric_limits<float>::infinity();

  struct Entry {
    std::uint64_t nameStart = 0;  // in names_
    std::uint64_t nameLength = 0;
    bool named = false;
    bool mesh = false;
    std::uint64_t vertices = 0;
    std::uint64_t faces = 0;
    std::uint64_t mapping = 0;
    std::array<float, 3> min = {kInfinity, kInfinity, kInfinity};  // meaningful once vertices > 0
    std::array<float, 3> max = {-kInfinity, -kInfinity, -kInfinity};
    std::array<float, 12> axes{};
    bool hasAxes = false;
  };

  // The entry that lists and meshes count towards, opened without a name when none is.
  Entry& current();
  void open(bool named);

  BlockList<Entry> closed_;  // entries before the current one
  BlockList<char> names_;
  std::uint64_t namesSize_ = 0;
  Entry current_;
  bool opened_ = false;
  MaterialIndex materials_;
};

}  // namespace polymill
