// Windows-style paths to native ones: '\' becomes '/', and a last component
// that does not exist with its exact spelling is matched case-insensitively.
#include <dirent.h>
#include <sys/stat.h>

#include <string>

#include "Ascii.h"
#include "zrwin/zrpath.h"

namespace zrwin {

std::string NativePath(const char* windowsPath) {
  if (windowsPath == nullptr) return std::string();
  std::string path(windowsPath);
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  struct stat st;
  if (path.empty() || ::lstat(path.c_str(), &st) == 0) return path;

  const size_t slash = path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") return path;

  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return path;
  std::string best;
  bool found = false;
  while (struct dirent* entry = ::readdir(dir)) {
    if (detail::CompareNoCase(entry->d_name, name.c_str()) != 0) continue;
    // Several spellings may match; take the first in byte order so that the
    // result does not depend on the order of the folder.
    if (!found || best.compare(entry->d_name) > 0) best = entry->d_name;
    found = true;
  }
  ::closedir(dir);
  if (!found) return path;
  return slash == std::string::npos ? best : path.substr(0, slash + 1) + best;
}

}  // namespace zrwin
