#pragma once

#include <array>
#include <cmath>
#include <optional>

namespace polymill {

// Three floats: a place, or a direction such as a face's normal.
using Vector3 = std::array<float, 3>;

inline Vector3 operator-(const Vector3& a, const Vector3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }

inline Vector3 cross(const Vector3& a, const Vector3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// The normal of the triangle a b c, its length twice the triangle's area. A
// triangle with two corners at one place has none: 0 exactly, on every
// processor (an x87 unit that kept one of the cross product's two equal
// products wider than the other would leave a residue, whose direction is
// noise).
inline Vector3 areaNormal(const Vector3& a, const Vector3& b, const Vector3& c) {
  if (a == b || b == c || a == c) {
    return {0, 0, 0};
  }
  return cross(b - a, c - a);
}

inline void addTo(Vector3& sum, const Vector3& part) {
  sum[0] += part[0];
  sum[1] += part[1];
  sum[2] += part[2];
}

// Of length 1; nothing where the vector has no direction, or no finite one.
inline std::optional<Vector3> unitOf(const Vector3& v) {
  const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (!(length > 0) || !std::isfinite(length)) {
    return std::nullopt;
  }
  return Vector3{v[0] / length, v[1] / length, v[2] / length};
}

}  // namespace polymill
