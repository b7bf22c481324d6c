// Fuzzes the configuration parser and the language database. The first byte chooses:
// 'L' reads the rest as a language database and then translates a fixed script through it,
// anything else is a configuration script, translated through a fixed database, parsed
// and looked up by its own keys. Fatal errors answer Ignore, so the code's guards run; the
// module is shut down and started again for every input.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "Config.h"
#include "Files.h"
#include "FuzzData.h"
#include "Keys.h"
#include "Memory.h"
#include "platform/system/System.h"

namespace {

const char kDatabase[] = "Yes\tn\tMenu\tOui\nSemi\tn\tUnspecified\tun;deux\nEmpty\tn\tUnspecified\t\n";
const char kScript[] = "Title \\[Yes\\]\n\\[#Menu\\]A \\[Semi\\] ; note\nMenu { Item \\[Empty\\] }\nB \\[Other\\]\n";

void SetUpOnce() {
  static bool started = [] {
    fuzzdata::StartDataFolder("fuzzconfig");
    Keys_Initialise();
    return true;
  }();
  (void)started;
}

void WriteData(const char* name, const uint8_t* data, size_t size) { fuzzdata::WriteData(name, data, size); }

void LookUpEverything(Config* root) {
  int items = 0;
  for (Config* item = root; item && items < 200; item = item->next, items++) {
    if (!item->key) continue;
    // The item's own path: its key behind the keys of its enclosing blocks.
    std::string path = item->key;
    unsigned int depth = item->depth;
    for (Config* p = item->previous; p && depth > 0; p = p->previous) {
      if (p->depth == depth - 1 && p->key) {
        path = std::string(p->key) + "::" + path;
        depth--;
      }
    }
    Config_FindItem(root, path.c_str());
    Config_FindArray(root, path.c_str());
    Config_GetNextItem(item);
    float a, b, c;
    int key;
    Config_GetRGBValue(root, path.c_str(), &a, &b, &c);
    Config_GetCoord(root, path.c_str(), &a, &b, &c);
    Config_GetCoord(root, path.c_str(), &a, &b, nullptr);
    Config_GetAngle(root, path.c_str());
    Config_GetBoolValue(root, path.c_str());
    Config_GetKey(root, path.c_str(), &key);
    Mem_Free(Config_GetStringValue(root, path.c_str()));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetUpOnce();
  const bool database = size > 0 && data[0] == 'L';
  if (database) {
    WriteData("lang.db", data + 1, size - 1);
    WriteData("input.cfg", reinterpret_cast<const uint8_t*>(kScript), sizeof kScript - 1);
  } else {
    WriteData("lang.db", reinterpret_cast<const uint8_t*>(kDatabase), sizeof kDatabase - 1);
    WriteData("input.cfg", data, size);
  }
  Config_SetLanguageDatabase("lang.db");
  Config_Initialise();
  if (Config* root = Config_Load("input.cfg")) {
    LookUpEverything(root);
    Config_Free(root);
  }
  Config_Shutdown();
  return 0;
}
