// The game's font sheets: the four fonts of the match display and the three of the front
// end, each in the cell size its texts are laid out for.
#include <cstdio>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "Bmp.h"
#include "FontSheet.h"
#include "Makedata.h"

namespace makedata {
namespace {

struct GameFont {
  const char* path;
  const char* face;
  int cellWidth, cellHeight;
  bmp::Colour ink;
};

const GameFont kGameFonts[] = {
    // Debug lines are 10 pixels apart; the quit question uses it too.
    {"Data/Fonts/ToolTipFont.bmp", "DejaVuSans.ttf", 8, 10, {255, 255, 255}},
    {"Data/Fonts/TimeTeamFont.bmp", "DejaVuSans-Bold.ttf", 12, 16, {255, 255, 255}},
    {"Data/Fonts/playerFont.bmp", "DejaVuSansCondensed-Bold.ttf", 10, 13, {255, 236, 120}},
    {"Data/Fonts/GamescoreFont.bmp", "DejaVuSans-Bold.ttf", 20, 26, {255, 255, 255}},
    {"Data/frontend/fonts/menu_font.bmp", "DejaVuSans-Bold.ttf", 16, 20, {240, 240, 240}},
    {"Data/frontend/fonts/title_font.bmp", "DejaVuSans-Bold.ttf", 24, 30, {255, 214, 64}},
    {"Data/frontend/fonts/small_font.bmp", "DejaVuSans.ttf", 10, 13, {200, 210, 220}},
};

struct Rasterised {
  bmp::Indexed sheet;
  std::string error;
  bool ok = false;
};

Rasterised Rasterise(const GameFont& font) {
  fonts::SheetSpec spec;
  spec.face = fonts::DejaVuFace(font.face);
  spec.cellWidth = font.cellWidth;
  spec.cellHeight = font.cellHeight;
  spec.ink = font.ink;
  Rasterised result;
  result.ok = fonts::RasteriseSheet(spec, &result.sheet, &result.error);
  return result;
}

// The sheets are rasterised side by side (each with a FreeType library of its own), then
// written in order, up to the first that failed.
bool WriteFonts(const std::filesystem::path& out) {
  std::vector<std::future<Rasterised>> sheets;
  for (const GameFont& font : kGameFonts) sheets.push_back(std::async(std::launch::async, Rasterise, std::cref(font)));
  for (size_t i = 0; i < sheets.size(); i++) {
    const Rasterised result = sheets[i].get();
    if (!result.ok) {
      std::fprintf(stderr, "makedata: font %s: %s\n", kGameFonts[i].path, result.error.c_str());
      return false;
    }
    if (!WriteFile(out, kGameFonts[i].path, bmp::Encode8(result.sheet))) return false;
  }
  return true;
}

MAKEDATA_WRITER("fonts", WriteFonts);

}  // namespace
}  // namespace makedata
