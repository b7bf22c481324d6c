// The registry's stand-in: one small text file per key path, lines "name=value".
#include "System.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <strings.h>
#include <vector>

#include "FileReplace.h"

namespace platform {

namespace {

// Relative settings are passed over, so the store does not move with the working directory. An
// empty answer makes RegistryFilePath refuse.
std::string ConfigFolder() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config != nullptr && config[0] == '/') return config;
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return std::string(home) + "/.config";
  return "";
}

// The key path as folders: '\' separates components; doubled or outer separators are dropped.
bool KeyPathToRelative(const std::string& keyPath, std::string& relative) {
  relative.clear();
  size_t start = 0;
  // The <= lets the part after the last separator be handled too, even when it is empty. "\A\\B"
  // splits into "", "A", "", "B" and gives "A/B".
  while (start <= keyPath.size()) {
    size_t end = keyPath.find('\\', start);
    if (end == std::string::npos) end = keyPath.size();
    const std::string component = keyPath.substr(start, end - start);
    // Dot components, and a '/' inside a component below, could lead the path out of the config
    // folder.
    if (component == "." || component == "..") return false;
    if (!component.empty()) {
      if (component.find('/') != std::string::npos || component.find('\0') != std::string::npos) return false;
      if (!relative.empty()) relative += '/';
      relative += component;
    }
    start = end + 1;
  }
  return !relative.empty();
}

// An '=' would move the point where the line is split, and a line break would start a second
// entry.
bool ValidName(const std::string& name) {
  return name.find_first_of("=\r\n", 0) == std::string::npos && name.find('\0') == std::string::npos;
}

bool ValidValue(const std::string& value) {
  return value.find_first_of("\r\n", 0) == std::string::npos && value.find('\0') == std::string::npos;
}

// The '=' must stand exactly at the name's length before the letters are compared: "Size" does not
// match "SizeX=1", where it stands at 5, not 4.
bool SameName(const std::string& line, const std::string& name) {
  const size_t equals = line.find('=');
  if (equals == std::string::npos || equals != name.size()) return false;
  return strncasecmp(line.c_str(), name.c_str(), equals) == 0;
}

// A file that cannot be opened gives no lines, so a first write starts from an empty list.
// Carriage returns are dropped here and are not written back.
std::vector<std::string> ReadLines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

}  // namespace

std::string RegistryFilePath(const std::string& keyPath) {
  std::string relative;
  const std::string folder = ConfigFolder();
  if (folder.empty() || !KeyPathToRelative(keyPath, relative)) return "";
  return folder + "/" + relative + ".ini";
}

bool RegistryRead(const std::string& keyPath, const std::string& name, std::string& value) {
  if (!ValidName(name)) return false;
  const std::string path = RegistryFilePath(keyPath);
  if (path.empty()) return false;
  for (const std::string& line : ReadLines(path)) {
    if (SameName(line, name)) {
      // Skips the name and its '=': for "Size=10" the value starts at 5. The first match wins, and
      // value stays untouched when none is found.
      value = line.substr(name.size() + 1);
      return true;
    }
  }
  return false;
}

bool RegistryWrite(const std::string& keyPath, const std::string& name, const std::string& value) {
  if (!ValidName(name) || !ValidValue(value)) return false;
  const std::string path = RegistryFilePath(keyPath);
  if (path.empty()) return false;

  std::vector<std::string> lines = ReadLines(path);
  bool replaced = false;
  std::vector<std::string> kept;
  // Other lines are kept in their order, even those without '='. The first match takes the new
  // value and later duplicates are dropped, which agrees with RegistryRead taking the first.
  for (std::string& line : lines) {
    if (SameName(line, name)) {
      if (replaced) continue;
      line = name + "=" + value;
      replaced = true;
    }
    kept.push_back(line);
  }
  if (!replaced) kept.push_back(name + "=" + value);

  std::error_code error;
  // The error is not examined: if the folder is still missing, ReplaceFileWith fails and its
  // answer reports it.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
  std::string text;
  for (const std::string& line : kept) text += line + '\n';
  return ReplaceFileWith(path, text.data(), text.size());
}

}  // namespace platform
