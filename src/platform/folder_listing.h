#pragma once

// The files in a folder, for finding those a scene names (its textures).
// Names are UTF-8, as everywhere inside the program.

#include <optional>
#include <string>
#include <vector>

namespace polymill::platform {

// The folder a scene file lies in, where its textures are looked for: that of
// the file a link leads to; none for what is not a file or a FIFO of its own
// (standard input, a device).
std::optional<std::string> folderOfScene(const std::string& scene);

// The names of the regular files (or links to them) directly in `folder`; none
// when it cannot be read.
std::vector<std::string> filesInFolder(const std::string& folder);

// True when `name`, relative to `folder` and with "/" between its parts, is a regular file.
bool isFileIn(const std::string& folder, const std::string& name);

// The name of `name` inside `folder`, as the system writes it.
std::string joinedName(const std::string& folder, const std::string& name);

}  // namespace polymill::platform
