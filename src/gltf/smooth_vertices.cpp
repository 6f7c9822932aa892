#include "gltf/smooth_vertices.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "mesh/vector3.h"

namespace polymill {

namespace {

using Vector = Vector3;

// Of length 1: a sum with no direction (faces of no area) has the scene's up.
Vector unitOrUp(const Vector& v) { return unitOf(v).value_or(Vector{0, 0, 1}); }

// The kinds of faces that meet at one vertex: those of one set of groups
// summed together, and each flat face alone (its groups 0).
struct Kind {
  std::uint32_t groups;
  Vector sum;
  Vector normal;
  std::uint32_t made;  // the vertex made for its normal
};

constexpr std::size_t kMostKinds = 64;

// The normals of the kinds met at a vertex: for each, the sum of those that
// share a group with it; a flat face's own.
void normalsOf(std::vector<Kind>& kinds) {
  if (kinds.size() <= kMostKinds) {
    for (Kind& kind : kinds) {
      Vector sum = kind.groups == 0 ? kind.sum : Vector{0, 0, 0};
      for (const Kind& other : kinds) {
        if ((other.groups & kind.groups) != 0) {
          addTo(sum, other.sum);
        }
      }
      kind.normal = unitOrUp(sum);
    }
    return;
  }
  std::array<Vector, 32> byGroup{};
  for (const Kind& kind : kinds) {
    for (std::uint32_t bits = kind.groups; bits != 0; bits &= bits - 1) {
      addTo(byGroup[static_cast<std::size_t>(std::countr_zero(bits))], kind.sum);
    }
  }
  for (Kind& kind : kinds) {
    Vector sum = kind.groups == 0 ? kind.sum : Vector{0, 0, 0};
    for (std::uint32_t bits = kind.groups; bits != 0; bits &= bits - 1) {
      addTo(sum, byGroup[static_cast<std::size_t>(std::countr_zero(bits))]);
    }
    kind.normal = unitOrUp(sum);
  }
}

// Up to this many corners at a vertex are sorted by insertion.
constexpr std::size_t kFewCorners = 16;

using CornerAt = SmoothVertices::CornerAt;

// Room the vertices' work reuses, so that a vertex costs no allocation.
struct Scratch {
  std::vector<Kind> kinds;
  std::vector<std::uint32_t> kindOf;  // per corner at the vertex
  std::vector<std::uint32_t> order;
  std::vector<std::uint32_t> firstOf;  // per kind, the first kind of its normal
};

using NormalBits = std::array<std::uint32_t, 3>;

NormalBits bitsOf(const Vector& n) {
  return {std::bit_cast<std::uint32_t>(n[0]), std::bit_cast<std::uint32_t>(n[1]), std::bit_cast<std::uint32_t>(n[2])};
}

// Up to this many kinds, each is compared with those before it; past it,
// they are sorted by their normals first.
constexpr std::size_t kFewKinds = 16;

// A vertex made for each normal among the kinds, in the kinds' order: kinds
// whose normals are the same bits draw as one.
void madeFor(std::uint16_t vertex, Scratch& scratch, SmoothVertices& made) {
  std::vector<Kind>& kinds = scratch.kinds;
  if (kinds.size() <= kFewKinds) {
    for (std::size_t k = 0; k < kinds.size(); ++k) {
      const NormalBits normal = bitsOf(kinds[k].normal);
      std::size_t same = 0;
      while (same < k && bitsOf(kinds[same].normal) != normal) {
        ++same;
      }
      if (same < k) {
        kinds[k].made = kinds[same].made;
        continue;
      }
      kinds[k].made = static_cast<std::uint32_t>(made.source.size());
      made.source.push_back(vertex);
      made.normals.push_back(kinds[k].normal);
    }
    return;
  }
  const auto bits = [&](std::uint32_t k) { return bitsOf(kinds[k].normal); };
  std::vector<std::uint32_t>& order = scratch.order;
  order.resize(kinds.size());
  for (std::uint32_t k = 0; k < order.size(); ++k) {
    order[k] = k;
  }
  std::sort(order.begin(), order.end(),
            [&](std::uint32_t x, std::uint32_t y) { return bits(x) != bits(y) ? bits(x) < bits(y) : x < y; });
  std::vector<std::uint32_t>& firstOf = scratch.firstOf;
  firstOf.resize(kinds.size());
  for (std::size_t at = 0; at < order.size(); ++at) {
    firstOf[order[at]] = at > 0 && bits(order[at]) == bits(order[at - 1]) ? firstOf[order[at - 1]] : order[at];
  }
  for (std::size_t k = 0; k < kinds.size(); ++k) {
    if (firstOf[k] != k) {
      kinds[k].made = kinds[firstOf[k]].made;  // an earlier kind, made already
      continue;
    }
    kinds[k].made = static_cast<std::uint32_t>(made.source.size());
    made.source.push_back(vertex);
    made.normals.push_back(kinds[k].normal);
  }
}

// How the corners at one vertex are shaded, which decides how much work
// their normals take.
enum class Meeting {
  apart,    // no two share a group: each has its own face's normal
  oneSet,   // all in one set of groups: one normal for them all
  entwined  // anything else
};

Meeting meetingOf(std::span<const CornerAt> here) {
  const std::uint32_t firstGroups = here.empty() ? 0 : here[0].groups;
  std::uint32_t seen = 0;
  std::uint32_t shared = 0;
  bool oneSet = firstGroups != 0;
  for (const CornerAt& corner : here) {
    shared |= seen & corner.groups;
    seen |= corner.groups;
    oneSet = oneSet && corner.groups == firstGroups;
  }
  // Past a few, faces apart (flat ones) are compared by the sort of the general way.
  if (shared == 0 && here.size() <= kFewKinds) {
    return Meeting::apart;
  }
  return oneSet ? Meeting::oneSet : Meeting::entwined;
}

// Each corner its face's own normal, in face order; corners whose normals
// are the same bits draw as one.
void eachApart(std::uint16_t vertex, std::span<const CornerAt> here, const std::vector<Vector>& faceUnits,
               SmoothVertices& made) {
  const std::size_t firstMade = made.source.size();
  for (const CornerAt& corner : here) {
    const Vector& normal = faceUnits[corner.corner / 3];
    const NormalBits bits = bitsOf(normal);
    std::size_t same = firstMade;
    while (same < made.source.size() && bitsOf(made.normals[same]) != bits) {
      ++same;
    }
    if (same == made.source.size()) {
      made.source.push_back(vertex);
      made.normals.push_back(normal);
    }
    made.corners[corner.corner] = static_cast<std::uint32_t>(same);
  }
}

// One vertex made for all the corners, with the sum of their faces' normals.
void allAsOne(std::uint16_t vertex, std::span<const CornerAt> here, const std::vector<Vector>& faceNormals,
              SmoothVertices& made) {
  Vector sum{0, 0, 0};
  for (const CornerAt& corner : here) {
    addTo(sum, faceNormals[corner.corner / 3]);
  }
  const auto one = static_cast<std::uint32_t>(made.source.size());
  made.source.push_back(vertex);
  made.normals.push_back(unitOrUp(sum));
  for (const CornerAt& corner : here) {
    made.corners[corner.corner] = one;
  }
}

// The general way: the corners sorted by their faces' groups, in face order
// where those are the same; those of one set of groups are one kind, each
// flat one a kind of its own. Sorted so that a vertex where thousands of
// faces meet costs no more than their number's logarithm each; a few, in place.
void byKinds(std::uint16_t vertex, std::span<CornerAt> here, const std::vector<Vector>& faceNormals, Scratch& scratch,
             SmoothVertices& made) {
  const auto byGroups = [](const CornerAt& x, const CornerAt& y) { return x.groups < y.groups; };
  if (here.size() <= kFewCorners) {
    for (std::size_t i = 1; i < here.size(); ++i) {
      const CornerAt moving = here[i];
      std::size_t to = i;
      for (; to > 0 && byGroups(moving, here[to - 1]); --to) {
        here[to] = here[to - 1];
      }
      here[to] = moving;
    }
  } else {
    std::stable_sort(here.begin(), here.end(), byGroups);
  }
  // Each kind's sum is made in registers, then stored once.
  std::vector<Kind>& kinds = scratch.kinds;
  std::vector<std::uint32_t>& kindOf = scratch.kindOf;
  kinds.resize(here.size());  // room for the most there can be
  kindOf.resize(here.size());
  std::uint32_t count = 0;
  for (std::size_t i = 0; i < here.size();) {
    const std::uint32_t groups = here[i].groups;
    Vector sum{0, 0, 0};
    do {
      addTo(sum, faceNormals[here[i].corner / 3]);
      kindOf[i++] = count;
    } while (i < here.size() && groups != 0 && here[i].groups == groups);
    kinds[count++] = {groups, sum, {0, 0, 0}, 0};
  }
  kinds.resize(count);
  normalsOf(kinds);
  madeFor(vertex, scratch, made);
  for (std::size_t i = 0; i < here.size(); ++i) {
    made.corners[here[i].corner] = kinds[kindOf[i]].made;
  }
}

}  // namespace

void smoothVertices(std::span<const std::array<float, 3>> places, std::span<const std::array<std::uint16_t, 3>> faces,
                    std::span<const std::uint32_t> smoothing, const std::vector<bool>& drawn, SmoothVertices& made) {
  made.source.clear();
  made.normals.clear();
  made.corners.assign(3 * faces.size(), 0);
  SmoothVertices::Room& room = made.room;
  std::vector<Vector>& faceNormals = room.faceNormals;
  std::vector<Vector>& faceUnits = room.faceUnits;
  faceNormals.resize(faces.size());
  faceUnits.resize(faces.size());
  // The corners of the drawn faces, by the vertex they stand at (a counting sort).
  std::vector<std::uint32_t>& first = room.first;
  first.assign(places.size() + 1, 0);
  for (std::size_t face = 0; face < faces.size(); ++face) {
    if (drawn[face]) {
      const auto& [a, b, c] = faces[face];
      faceNormals[face] = areaNormal(places[a], places[b], places[c]);
      faceUnits[face] = unitOrUp(faceNormals[face]);
      ++first[a + 1U];
      ++first[b + 1U];
      ++first[c + 1U];
    }
  }
  for (std::size_t vertex = 1; vertex < first.size(); ++vertex) {
    first[vertex] += first[vertex - 1];
  }
  // Each with its face's groups, so that sorting a vertex's corners reads nothing else.
  std::vector<CornerAt>& cornersAt = room.cornersAt;
  cornersAt.resize(first.back());
  std::vector<std::uint32_t>& next = room.next;
  next.assign(first.begin(), first.end() - 1);
  for (std::size_t face = 0; face < faces.size(); ++face) {
    if (drawn[face]) {
      for (std::size_t corner = 0; corner < 3; ++corner) {
        cornersAt[next[faces[face][corner]]++] = {smoothing[face], static_cast<std::uint32_t>(3 * face + corner)};
      }
    }
  }

  made.source.reserve(cornersAt.size());
  made.normals.reserve(cornersAt.size());
  Scratch scratch;
  for (std::size_t at = 0; at < places.size(); ++at) {
    const std::span<CornerAt> here(cornersAt.data() + first[at], first[at + 1] - first[at]);
    const auto vertex = static_cast<std::uint16_t>(at);
    switch (meetingOf(here)) {
      case Meeting::apart:
        eachApart(vertex, here, faceUnits, made);
        break;
      case Meeting::oneSet:
        allAsOne(vertex, here, faceNormals, made);
        break;
      case Meeting::entwined:
        byKinds(vertex, here, faceNormals, scratch, made);
        break;
    }
  }
}

}  // namespace polymill
