#include "gltf/smooth_vertices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "mesh/vector3.h"

namespace polymill::test {
namespace {

using Place = std::array<float, 3>;
using Corners = std::array<std::uint16_t, 3>;

struct Object {
  std::vector<Place> places;
  std::vector<Corners> faces;
  std::vector<std::uint32_t> smoothing;
  std::vector<bool> drawn;
};

// The normal a corner's definition gives: the faces at its vertex that share
// a group with its face (its face alone where that is in none), their area
// normals summed, of length 1; and how far a float sum of them may stray
// from it: as far as the terms' lengths together outweigh their sum (a sum
// whose terms cancel keeps fewer of their bits), whatever the order of the
// terms and whether the compiler fuses their multiplies and adds.
struct Expected {
  Place normal;
  float tolerance;
};
Expected expectedNormal(const Object& object, std::size_t face, std::uint16_t vertex) {
  const auto normalOf = [&](std::size_t f) {
    const Corners& c = object.faces[f];
    return areaNormal(object.places[c[0]], object.places[c[1]], object.places[c[2]]);
  };
  const auto length = [](const Place& v) { return std::hypot(v[0], v[1], v[2]); };
  Place sum = object.smoothing[face] == 0 ? normalOf(face) : Place{0, 0, 0};
  float lengths = length(sum);
  for (std::size_t other = 0; other < object.faces.size(); ++other) {
    const Corners& c = object.faces[other];
    const bool atVertex = c[0] == vertex || c[1] == vertex || c[2] == vertex;
    if (object.drawn[other] && atVertex && (object.smoothing[other] & object.smoothing[face]) != 0) {
      addTo(sum, normalOf(other));
      lengths += length(normalOf(other));
    }
  }
  return {unitOf(sum).value_or(Place{0, 0, 1}), 2e-5F * std::max(1.0F, lengths / length(sum))};
}

// Faces at random over `vertices` random places, their groups as `groupOf`
// gives; or, `fan`, all in one plane around vertex 0, which draw with one normal.
Object objectOf(std::size_t vertices, std::size_t faces, const std::function<std::uint32_t(std::size_t)>& groupOf,
                bool fan = false) {
  std::mt19937 random(static_cast<unsigned>(vertices * 31 + faces));
  std::uniform_real_distribution<float> unit(-1.0F, 1.0F);
  Object object;
  for (std::size_t v = 0; v < vertices; ++v) {
    const float angle = 3.0F * static_cast<float>(v) / static_cast<float>(vertices);
    object.places.push_back(fan ? Place{v == 0 ? 0 : std::cos(angle), v == 0 ? 0 : std::sin(angle), 0}
                                : Place{unit(random), unit(random), unit(random)});
  }
  for (std::size_t f = 0; f < faces; ++f) {
    const auto any = [&] { return static_cast<std::uint16_t>(random() % vertices); };
    object.faces.push_back(fan ? Corners{0, static_cast<std::uint16_t>(f + 1), static_cast<std::uint16_t>(f + 2)}
                               : Corners{any(), any(), any()});
    object.smoothing.push_back(groupOf(f));
    object.drawn.push_back(fan || f % 7 != 3);  // some left out, whose corners count nowhere
  }
  return object;
}

TEST(SmoothVertices, EachCornerHasTheNormalOfTheFacesThatShareItsGroups) {
  const auto turn = [](std::size_t f) { return 1U << (f % 32); };
  const auto none = [](std::size_t) { return 0U; };
  const std::pair<std::string, Object> cases[] = {
      {"a group each in turn: most corners apart, some entwined", objectOf(300, 900, turn)},
      {"one group: a normal a vertex", objectOf(300, 900, [](std::size_t) { return 1U; })},
      {"no group: every face flat", objectOf(300, 900, none)},
      {"groups of several bits, some flat",
       objectOf(200, 900, [](std::size_t f) { return f % 5 == 0 ? 0U : (3U << (f % 30)) | (f % 3 == 0 ? 1U : 0U); })},
      {"every face at one of four vertices: more kinds than are compared directly",
       objectOf(4, 400, [](std::size_t f) { return f % 9 == 0 ? 0U : 1U << (f % 32); })},
      {"thousands of flat faces at one vertex", objectOf(3002, 3000, none, true)},
      {"a fan of faces each in its own group", objectOf(42, 40, turn, true)},
  };
  SmoothVertices made;  // reused, as objects of a scene reuse it
  for (const auto& [name, object] : cases) {
    SCOPED_TRACE(name);
    smoothVertices(object.places, object.faces, object.smoothing, object.drawn, made);
    ASSERT_EQ(made.corners.size(), 3 * object.faces.size());
    ASSERT_EQ(made.source.size(), made.normals.size());
    std::map<std::uint16_t, std::set<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>>> normalsAt;
    std::size_t corners = 0;
    for (std::size_t face = 0; face < object.faces.size(); ++face) {
      for (std::size_t corner = 0; corner < 3 && object.drawn[face]; ++corner, ++corners) {
        const std::uint32_t vertex = made.corners[3 * face + corner];
        ASSERT_LT(vertex, made.source.size());
        EXPECT_EQ(made.source[vertex], object.faces[face][corner]);
        const Expected expected = expectedNormal(object, face, object.faces[face][corner]);
        const Place& normal = made.normals[vertex];
        for (std::size_t axis = 0; axis < 3; ++axis) {
          EXPECT_NEAR(normal[axis], expected.normal[axis], expected.tolerance)
              << "face " << face << ", corner " << corner;
        }
        normalsAt[made.source[vertex]].insert({std::bit_cast<std::uint32_t>(normal[0]),
                                               std::bit_cast<std::uint32_t>(normal[1]),
                                               std::bit_cast<std::uint32_t>(normal[2])});
      }
    }
    // A vertex made for each normal met at a vertex, and no more.
    std::size_t distinct = 0;
    for (const auto& [vertex, normals] : normalsAt) {
      distinct += normals.size();
    }
    EXPECT_EQ(made.source.size(), distinct);
    EXPECT_LE(made.source.size(), corners);
  }
}

}  // namespace
}  // namespace polymill::test
