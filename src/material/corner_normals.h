#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "polymill/polymill.h"

namespace polymill {

// The normals of each face's three corners, as its smoothing groups shade it,
// nine floats a face in the face file's order: a face in no group keeps its
// own plane's normal at every corner (it is drawn flat); a face in groups
// takes, at each corner, the sum of the normals (each of its area's weight) of
// the faces of its object around that corner that share a group with it, so
// that faces that share no group stay apart. Each
// normal has length 1, or is 0 where no direction is to be had (a face of no
// area, a corner past its object's vertices). vertices and faces: the files
// as kept in memory in the host's order (x y z floats a vertex; a b c, 16
// bits, a face, each object's own indices); smoothing: a face's groups.
// The faces at a vertex are merged by their groups first; where more than a
// few dozen kinds meet (only a hostile scene has them) they are summed a group
// at a time, so that no scene makes the work grow faster than its faces.
std::vector<float> cornerNormals(std::span<const std::uint8_t> vertices, std::span<const std::uint8_t> faces,
                                 std::span<const std::uint32_t> smoothing, const std::vector<Object>& objects);

}  // namespace polymill
