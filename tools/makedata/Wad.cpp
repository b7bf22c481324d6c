// The plain archive of the game's data ("makedata --wad"): OUT/vexo0.wad holds every file
// of OUT/Data, stored plain, so that the game can also run from the archive alone.
// Layout (little-endian): "WWAD", the count, the lookup names (paths relative to the data
// folder with backslashes), the source names, one 16-byte header per entry, the data.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Makedata.h"

namespace makedata {

namespace {

constexpr uint32_t kStoredPlain = 1;

std::string Backslashed(std::string path) {
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

std::vector<uint8_t> ReadWhole(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

bool WriteDataWad(const std::filesystem::path& out) {
  const std::filesystem::path data = out / "Data";
  std::vector<std::string> names;
  std::error_code error;
  for (std::filesystem::recursive_directory_iterator it(data, error), end; !error && it != end; it.increment(error))
    if (it->is_regular_file()) names.push_back(it->path().lexically_relative(data).generic_string());
  if (error || names.empty()) {
    std::fprintf(stderr, "makedata: no data to pack in %s\n", data.c_str());
    return false;
  }
  std::sort(names.begin(), names.end());

  std::vector<uint8_t> wad = {'W', 'W', 'A', 'D'};
  PutU32LE(wad, static_cast<uint32_t>(names.size()));
  for (const std::string& name : names) {
    const std::string lookup = Backslashed(name);
    wad.insert(wad.end(), lookup.begin(), lookup.end());
    wad.push_back(0);
  }
  for (const std::string& name : names) {
    const std::string source = Backslashed("Data/" + name);
    wad.insert(wad.end(), source.begin(), source.end());
    wad.push_back(0);
  }
  std::vector<std::vector<uint8_t>> contents;
  for (const std::string& name : names) contents.push_back(ReadWhole(data / name));
  uint32_t offset = static_cast<uint32_t>(wad.size() + 16 * names.size());
  for (const std::vector<uint8_t>& content : contents) {
    PutU32LE(wad, kStoredPlain);
    PutU32LE(wad, static_cast<uint32_t>(content.size()));
    PutU32LE(wad, static_cast<uint32_t>(content.size()));
    PutU32LE(wad, offset);
    offset += static_cast<uint32_t>(content.size());
  }
  for (const std::vector<uint8_t>& content : contents) wad.insert(wad.end(), content.begin(), content.end());
  return WriteFile(out, "vexo0.wad", wad);
}

}  // namespace makedata
