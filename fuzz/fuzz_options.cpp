// Option text and the string helpers it passes through: the command line and the registry's
// standard parameters are outside text, and so are the lines the tokenisers cut.
#include <cstdint>
#include <cstring>
#include <vector>

#include "Main.h"
#include "MainModule.h"
#include "Maths.h"
#include "Utils.h"

namespace {

void IgnoreName(const char*) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<char> text(data, data + size);
  text.push_back('\0');

  // Options: the language files are only named here, so the configuration module is left out.
  MainServices* services = Main_GetServices();
  services->setLanguageDatabase = IgnoreName;
  services->setCharacterTable = IgnoreName;
  services->setCharacterConvertFile = IgnoreName;
  Main_ResetState();
  int noSound = 0;
  Main_ParseOptions(text.data(), &noSound);
  Main_GetLangSuffix();
  Main_GetStartLevel();

  std::vector<char> work = text;
  char* parts[32];
  Util_Tokenise(work.data(), parts, 32, "::");
  work = text;
  Util_WSTokenise(work.data(), parts, 32);
  work = text;
  char* position = work.data();
  char* const end = work.data() + size;
  while (Util_GetLine(&position, end) != nullptr) {
  }
  Util_HashString(text.data(), 1, 1);
  Util_StrIStr(text.data(), "-window");
  Util_IsNumber(text.data());
  Util_GetBoolFromString(text.data());
  Point2I point;
  Point2I_FromString(&point, text.data());
  return 0;
}
