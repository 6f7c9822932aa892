#include "platform/folder_listing.h"

#ifdef _WIN32
#include <filesystem>
#include <system_error>

#include "platform/file_names.h"
#else
#ifndef __wasi__
#include <dirent.h>
#endif
#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <memory>
#endif

namespace polymill::platform {

#ifdef _WIN32
// Windows holds names in UTF-16: the file system library turns them to and from UTF-8.
namespace fs = std::filesystem;

namespace {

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
  const fs::path path = pathOf(scene.c_str());
  if (!fs::is_regular_file(path, error)) {
    return std::nullopt;  // CONIN$, a pipe, a device
  }
  const fs::path folder = fs::absolute(path, error).parent_path();
  return error ? std::nullopt : std::optional<std::string>(utf8Of(folder));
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

#else
// POSIX systems and WASI hold names as the bytes given, and list folders alike.
namespace {

bool isRegular(const std::string& name) {
  struct stat status {};
  return ::stat(name.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

#ifndef __wasi__
struct FolderCloser {
  void operator()(DIR* folder) const { ::closedir(folder); }
};
#endif

std::string parentOf(const std::string& name) {
  const std::size_t slash = name.find_last_of('/');
  if (slash == std::string::npos) {
    return ".";
  }
  return slash == 0 ? "/" : name.substr(0, slash);
}

}  // namespace

std::optional<std::string> folderOfScene(const std::string& scene) {
  struct stat own {};
  if (::lstat(scene.c_str(), &own) != 0) {
    return std::nullopt;
  }
  if (S_ISFIFO(own.st_mode) || S_ISREG(own.st_mode)) {
    return parentOf(scene);
  }
#ifdef __wasi__
  return std::nullopt;  // WASI follows no link out of the folders it was given
#else
  if (!S_ISLNK(own.st_mode) || !isRegular(scene)) {
    return std::nullopt;  // /dev/stdin and its kind
  }
  const std::unique_ptr<char, decltype(&std::free)> target(::realpath(scene.c_str(), nullptr), &std::free);
  return target != nullptr ? std::optional<std::string>(parentOf(target.get())) : std::nullopt;
#endif
}

std::vector<std::string> filesInFolder(const std::string& folder) {
  std::vector<std::string> names;
#ifdef __wasi__
  // The hosts the module runs in (the page, node) open files only, never a
  // folder, and a module that lists folders would ask every host for
  // fd_readdir: there only the names as stored are found.
  (void)folder;
  return names;
#else
  const std::unique_ptr<DIR, FolderCloser> listing(::opendir(folder.c_str()));
  if (listing == nullptr) {
    return names;
  }
  while (const dirent* entry = ::readdir(listing.get())) {
    const std::string name = entry->d_name;
    if (isRegular(joinedName(folder, name))) {
      names.push_back(name);
    }
  }
  return names;
#endif
}

bool isFileIn(const std::string& folder, const std::string& name) { return isRegular(joinedName(folder, name)); }

std::string joinedName(const std::string& folder, const std::string& name) {
  return folder.ends_with('/') ? folder + name : folder + "/" + name;
}
#endif

}  // namespace polymill::platform
