#include "platform/folder_listing.h"

#include <filesystem>
#include <system_error>

#include "platform/file_names.h"

namespace polymill::platform {

namespace fs = std::filesystem;

namespace {

// The path's name as UTF-8: Windows holds it in UTF-16, POSIX systems as the bytes given.
std::string utf8Of(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

fs::path pathIn(const std::string& folder, const std::string& name) {
  return pathOf(folder.c_str()) / pathOf(name.c_str()).relative_path();
}

}  // namespace

std::optional<std::string> folderOfScene(const std::string& scene) {
  std::error_code error;
  fs::path path = pathOf(scene.c_str());
  const fs::file_status own = fs::symlink_status(path, error);
  if (error) {
    return std::nullopt;
  }
  if (fs::is_symlink(own)) {
    if (!fs::is_regular_file(fs::status(path, error)) || error) {
      return std::nullopt;  // /dev/stdin and its kind
    }
    path = fs::canonical(path, error);
    if (error) {
      return std::nullopt;
    }
  } else if (!fs::is_regular_file(own) && !fs::is_fifo(own)) {
    return std::nullopt;
  }
  const fs::path folder = path.parent_path();
  return utf8Of(folder.empty() ? fs::path(".") : folder);
}

std::vector<std::string> filesInFolder(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (fs::directory_iterator entry(pathOf(folder.c_str()), error), end; !error && entry != end;
       entry.increment(error)) {
    std::error_code statusError;
    if (entry->is_regular_file(statusError)) {
      names.push_back(utf8Of(entry->path().filename()));
    }
  }
  return names;
}

bool isFileIn(const std::string& folder, const std::string& name) {
  std::error_code error;
  return fs::is_regular_file(pathIn(folder, name), error);
}

std::string joinedName(const std::string& folder, const std::string& name) {
  return utf8Of(pathIn(folder, name).make_preferred());
}

}  // namespace polymill::platform
