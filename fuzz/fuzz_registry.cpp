// The registry store's ".ini" lines: the input is the file of the engine's key. Every name
// it holds, and the names the engine asks for, are read as text and as numbers; then one
// value is written, which must read back as written while every other value that the
// store could have written itself stays as it was.
#include <strings.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "FuzzData.h"
#include "Registry.h"
#include "platform/system/System.h"

namespace {

const char kKey[] = "SOFTWARE\\Vantor\\Games\\Dunmere";

bool Storable(const std::string& text) {
  return text.find_first_of(std::string("=\r\n\0", 4)) == std::string::npos;
}

// The names of the input's lines, as the store would match them.
std::vector<std::string> NamesIn(const uint8_t* data, size_t size) {
  std::vector<std::string> names = {"StandardParameters", "NoHALMessage", "DataMissing", "SetupError"};
  std::string line;
  for (size_t i = 0; i <= size && names.size() < 64; i++) {
    if (i == size || data[i] == '\n') {
      const size_t equals = line.find('=');
      if (equals != std::string::npos && Storable(line.substr(0, equals))) names.push_back(line.substr(0, equals));
      line.clear();
    } else {
      line += static_cast<char>(data[i]);
    }
  }
  return names;
}

void ReadEveryWay(const std::string& name) {
  char small[8], large[1024];
  uint32_t number = 0;
  Registry_GetValue(kKey, name.c_str(), REGISTRY_STRING, small, sizeof small);
  Registry_GetValue(kKey, name.c_str(), REGISTRY_STRING, large, sizeof large);
  Registry_GetValue(kKey, name.c_str(), REGISTRY_NUMBER, &number, sizeof number);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = [] {
    fuzzdata::StartDataFolder("fuzzregistry");
    const std::string file = platform::RegistryFilePath(kKey);
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    return file;
  }();
  if (size > (1u << 16)) return 0;
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  const std::vector<std::string> names = NamesIn(data, size);
  std::vector<std::string> before(names.size());
  std::vector<bool> held(names.size());
  for (size_t i = 0; i < names.size(); i++) {
    ReadEveryWay(names[i]);
    held[i] = platform::RegistryRead(kKey, names[i], before[i]) && Storable(before[i]);
  }
  const std::string& chosen = names[names.size() - 1];
  const uint32_t number = 12345;
  if (!Registry_SetValue(kKey, chosen.c_str(), REGISTRY_NUMBER, &number, sizeof number)) std::abort();
  uint32_t back = 0;
  if (!Registry_GetValue(kKey, chosen.c_str(), REGISTRY_NUMBER, &back, sizeof back) || back != number) std::abort();
  for (size_t i = 0; i < names.size(); i++) {
    if (!held[i] || strcasecmp(names[i].c_str(), chosen.c_str()) == 0) continue;
    std::string after;
    if (!platform::RegistryRead(kKey, names[i], after) || after != before[i]) std::abort();
  }
  return 0;
}
