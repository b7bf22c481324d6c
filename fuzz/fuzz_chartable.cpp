// Character tables: the input is the ".cct" table read at the configuration module's start,
// and a fixed database and script are then translated through it. A table that loads
// never maps a character to byte 0, which would cut every translated text there.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Config.h"
#include "FuzzData.h"
#include "Keys.h"

namespace {

// Translations holding every byte from 1 to 255, so that each table entry is used.
std::string Database() {
  std::string translation;
  for (int c = 1; c < 256; c++)
    if (c != '\t' && c != '\n') translation += static_cast<char>(c);
  return "Every\tn\tUnspecified\t" + translation + "\nYes\tn\tMenu\tOui \xE9\xE8\n";
}

const char kScript[] = "Title \\[Every\\]\n\\[#Menu\\]A \\[Yes\\]\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool started = [] {
    fuzzdata::StartDataFolder("fuzzchartable");
    Keys_Initialise();
    fuzzdata::WriteData("lang.db", Database());
    fuzzdata::WriteData("input.cfg", kScript);
    return true;
  }();
  (void)started;
  fuzzdata::WriteData("table.cct", data, size);
  Config_SetCharacterTable("table.cct");
  Config_SetLanguageDatabase("lang.db");
  Config_Initialise();
  for (int c = 1; c < 256; c++)
    if (Config_ConvertCharacter(static_cast<unsigned char>(c)) == 0) std::abort();
  if (Config* root = Config_Load("input.cfg")) Config_Free(root);
  Config_Shutdown();
  return 0;
}
