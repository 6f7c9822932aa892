/*
 * Resolves each map's stored file name against the scene's folder. The name is first normalized to
 * slashes and flagged when it is absolute or climbs with "..". matchTexture() then tries the name
 * as stored, then in other case, then its last part, using the folder listing or, when that is
 * empty, isFile(). lookUpTextures() lists the folder once and applies the match to every map.
 */
#include "material/texture_lookup.h"

#include <algorithm>

#include "platform/folder_listing.h"

namespace polymill {

namespace {

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lowerAscii(x) == lowerAscii(y); });
}

// A name is absolute when it starts with a slash or has a drive colon as its second character.
bool isAbsolute(std::string_view name) { return name.starts_with('/') || (name.size() >= 2 && name[1] == ':'); }

bool climbs(std::string_view name) {
  std::size_t start = 0;
  // Running up to and including the size checks the final segment, even an empty one after a
  // trailing slash. Only a whole segment equal to ".." counts, not "a..b".
  while (start <= name.size()) {
    const std::size_t end = std::min(name.find('/', start), name.size());
    if (name.substr(start, end - start) == "..") {
      return true;
    }
    start = end + 1;
  }
  return false;
}

// The file of `names` that is `wanted` exactly, or failing that in other case.
const std::string* find(std::span<const std::string> names, std::string_view wanted, bool ignoringCase) {
  const auto found = std::find_if(names.begin(), names.end(), [&](const std::string& name) {
    return ignoringCase ? equalIgnoringCase(name, wanted) : name == wanted;
  });
  return found != names.end() ? &*found : nullptr;
}

}  // namespace

TextureMatch matchTexture(std::string_view stored, std::span<const std::string> names,
                          const std::function<bool(const std::string&)>& isFile) {
  std::string name(stored);
  // Backslashes become slashes before any check, so "..\tex.gif" is caught as climbing.
  std::replace(name.begin(), name.end(), '\\', '/');
  TextureMatch match;
  match.outside = isAbsolute(name) || climbs(name);
  if (name.empty()) {
    return match;
  }
  // A folder that lists nothing (a WebAssembly module's host lists none) is
  // asked for each name as it stands: other case is then not found.
  const auto present = [&](std::string_view wanted) {
    return names.empty() ? isFile(std::string(wanted)) : find(names, wanted, false) != nullptr;
  };
  if (!match.outside) {
    const bool inSubfolder = name.find('/') != std::string::npos;
    // A name in a subfolder is asked of isFile(), since the listing covers only the folder itself.
    if (inSubfolder ? isFile(name) : present(name)) {
      return {TextureFound::asStored, false, name};
    }
    if (const std::string* other = inSubfolder ? nullptr : find(names, name, true)) {
      return {TextureFound::otherCase, false, *other};
    }
  }
  // With no slash or colon, npos + 1 wraps to 0 and the whole name is kept. For example,
  // "C:TEX.GIF" gives "TEX.GIF".
  const std::string_view last = std::string_view(name).substr(name.find_last_of("/:") + 1);
  if (names.empty() && !last.empty() && present(last)) {
    return {TextureFound::lastPart, match.outside, std::string(last)};
  }
  // The exact case is tried before any other case.
  for (const bool ignoringCase : {false, true}) {
    if (const std::string* found = last.empty() ? nullptr : find(names, last, ignoringCase)) {
      match.found = TextureFound::lastPart;
      match.name = *found;
      return match;
    }
  }
  return match;
}

void lookUpTextures(std::vector<Material>& materials, const TextureFolder& folder) {
  const std::vector<std::string> names =
      folder.path ? platform::filesInFolder(*folder.path) : std::vector<std::string>{};
  const auto isFile = [&](const std::string& name) { return folder.path && platform::isFileIn(*folder.path, name); };
  for (Material& material : materials) {
    for (std::optional<TextureMap>& map : material.maps) {
      if (!map || map->file.empty()) {
        continue;
      }
      const TextureMatch match = matchTexture(map->file, names, isFile);
      map->outside = match.outside;
      // Without a folder, nothing is found or joined.
      if (!folder.path) {
        continue;  // where the name would lead is still told
      }
      map->found = match.found;
      if (match.found != TextureFound::missing) {
        map->path = platform::joinedName(*folder.path, match.name);
      }
    }
  }
}

}  // namespace polymill
