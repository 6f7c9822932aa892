#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace polymill {

// The vertices an object with smoothing groups draws: one for each of its
// vertices and each normal met there. A face corner's normal is the sum,
// weighted by area, of the normals of the faces around the corner that share
// a smoothing group with its face, of length 1; a face in no group is flat.
// Where more than a few dozen kinds of faces meet at one vertex (only a
// hostile scene has them) they are summed a group at a time, each face
// counted once for each group it shares, so that no scene makes the work grow
// faster than its faces.
struct SmoothVertices {
  std::vector<std::uint16_t> source;          // per vertex made, the object's vertex it stands at
  std::vector<std::array<float, 3>> normals;  // per vertex made; a corner with no direction gets (0, 0, 1)
  std::vector<std::uint32_t> corners;         // per face corner, three a face, the vertex made that draws it

  // A corner at a vertex, with its face's smoothing groups.
  struct CornerAt {
    std::uint32_t groups;
    std::uint32_t corner;  // three a face
  };
  // Room the work reuses from one object to the next, whose pages the system
  // would otherwise fill anew for each.
  struct Room {
    std::vector<std::array<float, 3>> faceNormals;  // of the faces' areas
    std::vector<std::array<float, 3>> faceUnits;    // of length 1
    std::vector<std::uint32_t> first;               // per vertex, its first corner in `cornersAt`
    std::vector<std::uint32_t> next;
    std::vector<CornerAt> cornersAt;  // the corners by the vertex they stand at
  } room;
};

// places: the object's vertices (finite); faces: a b c a face, each naming a
// vertex of `places`; smoothing: a face's groups. Only the faces `drawn`
// marks are drawn; the corners of the others are left 0. Made in `made`,
// whose room is reused.
void smoothVertices(std::span<const std::array<float, 3>> places, std::span<const std::array<std::uint16_t, 3>> faces,
                    std::span<const std::uint32_t> smoothing, const std::vector<bool>& drawn, SmoothVertices& made);

}  // namespace polymill
