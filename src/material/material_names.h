#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

namespace polymill {

// The material table by name, for the names face groups give: an exact match
// first, then one that differs only in case (ASCII) or trailing spaces, as a
// scene edited by hand or by tools that pad names has them. Of several
// materials of one name, the first defined counts.
class MaterialNames {
 public:
  explicit MaterialNames(std::span<const std::string_view> names);

  struct Found {
    std::int32_t material = -1;  // -1 when none matches
    bool loosely = false;
  };
  Found find(std::string_view name) const;

 private:
  static std::string looseKey(std::string_view name);

  std::unordered_map<std::string_view, std::int32_t> exact_;
  std::unordered_map<std::string, std::int32_t> loose_;
};

}  // namespace polymill
