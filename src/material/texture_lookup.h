#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "material/material.h"

namespace polymill {

// Where a scene's maps are looked for: the folder the scene lies in, UTF-8;
// none for a scene that has no folder (bytes in memory, a pipe).
struct TextureFolder {
  std::optional<std::string> path;
};

// Which file a map's stored name means, among the files at hand.
struct TextureMatch {
  TextureFound found = TextureFound::missing;
  bool outside = false;  // the name is absolute or climbs with "..": not followed as is
  std::string name;      // the file found, relative to the folder; empty when missing
};

// Looks a stored name up among `names`, the files at hand named relative to
// the scene's folder: the name as stored (a DOS folder's backslashes read as
// slashes), then the same name in other case, then its last part, after the
// last slash, backslash or drive colon, in this case or other. `isFile`
// answers for names in a subfolder, which `names` need not list. A name that
// is absolute or climbs with ".." is looked up by its last part alone, so
// nothing outside the folder is ever named.
TextureMatch matchTexture(std::string_view stored, std::span<const std::string> names,
                          const std::function<bool(const std::string&)>& isFile);

// Looks up every map's file of `materials` in `folder`.
void lookUpTextures(std::vector<Material>& materials, const TextureFolder& folder);

}  // namespace polymill
