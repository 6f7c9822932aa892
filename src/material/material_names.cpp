/*
 * Builds two lookups over the material table, one by exact name and one by a key with trailing
 * spaces trimmed and ASCII upper case lowered, and tries them in that order.
 */
#include "material/material_names.h"

namespace polymill {

MaterialNames::MaterialNames(std::span<const std::string_view> names) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    const auto material = static_cast<std::int32_t>(i);
    // try_emplace leaves an existing entry in place, so the first material of a name wins.
    exact_.try_emplace(names[i], material);
    loose_.try_emplace(looseKey(names[i]), material);
  }
}

std::string MaterialNames::looseKey(std::string_view name) {
  while (!name.empty() && name.back() == ' ') {
    name.remove_suffix(1);
  }
  std::string key(name);
  for (char& c : key) {
    c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return key;
}

MaterialNames::Found MaterialNames::find(std::string_view name) const {
  if (const auto exact = exact_.find(name); exact != exact_.end()) {
    return {exact->second, false};
  }
  if (const auto loose = loose_.find(looseKey(name)); loose != loose_.end()) {
    return {loose->second, true};
  }
  return {};
}

}  // namespace polymill
