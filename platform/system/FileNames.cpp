#include "platform/system/FileNames.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

namespace platform {

namespace {

bool Exists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

// The entry of folder whose name equals component ignoring case, or component itself.
std::string MatchInFolder(const std::string& folder, const std::string& component) {
  DIR* listing = opendir(folder.empty() ? "." : folder.c_str());
  if (!listing) return component;
  std::string found = component;
  for (const dirent* entry = readdir(listing); entry; entry = readdir(listing))
    if (strcasecmp(entry->d_name, component.c_str()) == 0) {
      found = entry->d_name;
      break;
    }
  closedir(listing);
  return found;
}

}  // namespace

std::string ResolveFileName(const std::string& name, bool matchLast) {
  std::string path = name;
  for (char& c : path)
    if (c == '\\') c = '/';
  if (Exists(path)) return path;
  // Components left to right, each looked for in the folder the ones before it name.
  size_t start = !path.empty() && path[0] == '/' ? 1 : 0;
  while (start < path.size()) {
    const size_t slash = path.find('/', start);
    const bool last = slash == std::string::npos;
    const size_t end = last ? path.size() : slash;
    const std::string component = path.substr(start, end - start);
    const std::string folder = start == 0 ? "" : (start == 1 ? "/" : path.substr(0, start - 1));
    if ((!last || matchLast) && !component.empty() && !Exists(path.substr(0, end)))
      path.replace(start, end - start, MatchInFolder(folder, component));
    if (last) break;
    start = slash + 1;
  }
  return path;
}

}  // namespace platform
