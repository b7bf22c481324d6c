// The game's font sheets: the four fonts of the match display and the three of the front
// end, each in the cell size its texts are laid out for.
#include <cstdio>
#include <iterator>
#include <string>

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

// One part per sheet, each with a FreeType library of its own.
bool WriteFont(const std::filesystem::path& out, int part) {
  const GameFont& font = kGameFonts[part];
  fonts::SheetSpec spec;
  spec.face = fonts::DejaVuFace(font.face);
  spec.cellWidth = font.cellWidth;
  spec.cellHeight = font.cellHeight;
  spec.ink = font.ink;
  bmp::Indexed sheet;
  std::string error;
  if (!fonts::RasteriseSheet(spec, &sheet, &error)) {
    std::fprintf(stderr, "makedata: font %s: %s\n", font.path, error.c_str());
    return false;
  }
  return WriteFile(out, font.path, bmp::Encode8(sheet));
}

MAKEDATA_WRITER_PARTS("fonts", WriteFont, static_cast<int>(std::size(kGameFonts)));

}  // namespace
}  // namespace makedata
