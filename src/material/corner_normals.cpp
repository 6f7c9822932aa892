#include "material/corner_normals.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "mesh/vector3.h"

namespace polymill {

namespace {

using Vector = Vector3;

// Of length 1, or 0 where the vector has no direction (or no finite one).
Vector unit(const Vector& v) { return unitOf(v).value_or(Vector{0, 0, 0}); }

// The files in memory in the host's order, their values read from their bytes.
struct HostFiles {
  std::span<const std::uint8_t> vertices;
  std::span<const std::uint8_t> faces;

  std::size_t faceCount() const { return faces.size() / 6; }
  std::uint16_t corner(std::size_t face, int corner) const {
    std::uint16_t index = 0;
    std::memcpy(&index, &faces[6 * face + 2 * static_cast<std::size_t>(corner)], sizeof index);
    return index;
  }
  std::array<std::uint16_t, 3> corners(std::size_t face) const {
    return {corner(face, 0), corner(face, 1), corner(face, 2)};
  }
  bool holds(std::uint64_t vertex) const { return vertex < vertices.size() / 12; }
  Vector position(std::uint64_t vertex) const {
    Vector value;
    std::memcpy(value.data(), &vertices[static_cast<std::size_t>(12 * vertex)], sizeof value);
    return value;
  }
};

// One object's corners: its vertices from `firstVertex`.
class ObjectCorners {
 public:
  ObjectCorners(const HostFiles& files, std::uint64_t firstVertex, std::uint64_t vertices)
      : files_(files), first_(firstVertex), vertices_(vertices) {}

  // The face's normal, its length twice its area; 0 where a corner lies past the object's vertices.
  Vector faceNormal(const std::array<std::uint16_t, 3>& corners) const {
    for (const std::uint16_t corner : corners) {
      if (corner >= vertices_ || !files_.holds(first_ + corner)) {
        return {0, 0, 0};
      }
    }
    return areaNormal(files_.position(first_ + corners[0]), files_.position(first_ + corners[1]),
                      files_.position(first_ + corners[2]));
  }

 private:
  const HostFiles& files_;
  std::uint64_t first_;
  std::uint64_t vertices_;
};

// What meets at each vertex of an object: the faces in groups around it,
// merged by their groups (faces of the same groups summed into one), so that
// a corner's normal is the sum of those entries that share a group with its
// face. A vertex where more than kMostEntries kinds of faces meet (no real
// model has them; a hostile one may) is summed a group at a time instead,
// each face counted once for each group it shares: the work stays linear.
class VertexFaces {
 public:
  static constexpr std::size_t kMostEntries = 64;

  struct Entry {
    std::uint32_t groups;
    Vector sum;
  };

  explicit VertexFaces(std::size_t vertices) : first_(vertices + 1, 0) {}

  // Entries are counted, then placed, then merged: the calls come in that order.
  void count(std::uint16_t vertex) { ++first_[vertex + 1]; }
  void startPlacing() {
    for (std::size_t v = 1; v < first_.size(); ++v) first_[v] += first_[v - 1];
    entries_.resize(first_.back());
    next_.assign(first_.begin(), first_.end() - 1);
  }
  void place(std::uint16_t vertex, std::uint32_t groups, const Vector& normal) {
    entries_[next_[vertex]++] = {groups, normal};
  }
  void merge() {
    used_.assign(first_.size() - 1, 0);
    for (std::size_t v = 0; v + 1 < first_.size(); ++v) {
      const auto begin = entries_.begin() + static_cast<std::ptrdiff_t>(first_[v]);
      const auto end = entries_.begin() + static_cast<std::ptrdiff_t>(first_[v + 1]);
      std::sort(begin, end, [](const Entry& a, const Entry& b) { return a.groups < b.groups; });
      auto out = begin;
      for (auto at = begin; at != end; ++at) {
        if (out != begin && (out - 1)->groups == at->groups) {
          for (int axis = 0; axis < 3; ++axis) (out - 1)->sum[axis] += at->sum[axis];
        } else {
          *out++ = *at;
        }
      }
      used_[v] = static_cast<std::size_t>(out - begin);
      if (used_[v] > kMostEntries) {
        std::array<Vector, 32>& sums = byGroup_[v];
        for (auto at = begin; at != out; ++at) {
          for (std::uint32_t bits = at->groups; bits != 0; bits &= bits - 1) {
            Vector& sum = sums[static_cast<std::size_t>(std::countr_zero(bits))];
            for (int axis = 0; axis < 3; ++axis) sum[axis] += at->sum[axis];
          }
        }
      }
    }
  }

  // The sum of the faces at `vertex` that share a group with `groups`.
  Vector sharing(std::uint16_t vertex, std::uint32_t groups) const {
    Vector sum{0, 0, 0};
    const auto add = [&](const Vector& part) {
      for (int axis = 0; axis < 3; ++axis) sum[axis] += part[axis];
    };
    if (const auto byGroup = byGroup_.find(vertex); byGroup != byGroup_.end()) {
      for (std::uint32_t bits = groups; bits != 0; bits &= bits - 1) {
        add(byGroup->second[static_cast<std::size_t>(std::countr_zero(bits))]);
      }
      return sum;
    }
    const Entry* begin = &entries_[first_[vertex]];
    for (const Entry* entry = begin; entry != begin + used_[vertex]; ++entry) {
      if ((entry->groups & groups) != 0) add(entry->sum);
    }
    return sum;
  }

 private:
  std::vector<std::size_t> first_;
  std::vector<std::size_t> next_;
  std::vector<std::size_t> used_;
  std::vector<Entry> entries_;
  std::unordered_map<std::size_t, std::array<Vector, 32>> byGroup_;  // per crowded vertex, a sum a group
};

void addObject(const Object& object, const HostFiles& files, std::span<const std::uint32_t> smoothing,
               std::vector<float>& normals) {
  const ObjectCorners corners(files, object.firstVertex, object.vertices);
  const std::size_t vertices = static_cast<std::size_t>(std::min<std::uint64_t>(object.vertices, 0x10000));
  const std::size_t first = static_cast<std::size_t>(object.firstFace);
  const std::size_t last = std::min<std::size_t>(first + static_cast<std::size_t>(object.faces), smoothing.size());
  // Each corner of a face in groups, at a vertex of the object.
  const auto eachCorner = [&](std::size_t face, auto visit) {
    if (smoothing[face] == 0) return;
    for (int corner = 0; corner < 3; ++corner) {
      const std::uint16_t vertex = files.corner(face, corner);
      if (vertex < vertices) visit(corner, vertex);
    }
  };
  VertexFaces around(vertices);
  for (std::size_t face = first; face < last; ++face) {
    eachCorner(face, [&](int, std::uint16_t vertex) { around.count(vertex); });
  }
  around.startPlacing();
  for (std::size_t face = first; face < last; ++face) {
    const Vector normal = corners.faceNormal(files.corners(face));
    eachCorner(face, [&](int, std::uint16_t vertex) { around.place(vertex, smoothing[face], normal); });
  }
  around.merge();
  for (std::size_t face = first; face < last; ++face) {
    const Vector own = unit(corners.faceNormal(files.corners(face)));
    for (int corner = 0; corner < 3; ++corner) {
      std::copy(own.begin(), own.end(), normals.begin() + static_cast<std::ptrdiff_t>(9 * face + 3 * corner));
    }
    eachCorner(face, [&](int corner, std::uint16_t vertex) {
      const Vector smooth = unit(around.sharing(vertex, smoothing[face]));
      std::copy(smooth.begin(), smooth.end(), normals.begin() + static_cast<std::ptrdiff_t>(9 * face + 3 * corner));
    });
  }
}

}  // namespace

std::vector<float> cornerNormals(std::span<const std::uint8_t> vertices, std::span<const std::uint8_t> faces,
                                 std::span<const std::uint32_t> smoothing, const std::vector<Object>& objects) {
  const HostFiles files{vertices, faces};
  const std::size_t faceCount = std::min(files.faceCount(), smoothing.size());
  std::vector<float> normals(9 * faceCount, 0.0F);
  for (const Object& object : objects) {
    if (object.firstFace < faceCount) {
      addObject(object, files, smoothing.first(faceCount), normals);
    }
  }
  return normals;
}

}  // namespace polymill
