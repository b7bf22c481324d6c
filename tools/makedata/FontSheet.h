// Font sheets for makedata: bitmap fonts in the engine's layout, rasterised from a TrueType
// face with FreeType. A sheet is an 8-bit picture of 10 x 19 equal cells holding the
// characters 32 to 221 (Windows-1252) in reading order. Palette entry 0 is the background
// (the colour key), entries 1 to 4 the ink from faint to full, entry 255 the width marker:
// on the top row of each cell the marker fills the cell from the character's width to its
// right end. The ink starts on the second row.
#pragma once

#include <string>

#include "Bmp.h"

namespace makedata::fonts {

enum { kColumns = 10, kRows = 19, kFirstCode = 32, kLastCode = 221 };
enum : uint8_t { kBackground = 0, kMarker = 255 };

struct SheetSpec {
  std::string face;  // TrueType file
  int cellWidth = 0, cellHeight = 0;
  bmp::Colour ink = {255, 255, 255};
};

// The folder of the DejaVu faces.
std::string DejaVuFace(const char* fileName);

// Renders the sheet; false with the reason when the face cannot be used or the cells are too
// small to hold a character.
bool RasteriseSheet(const SheetSpec& spec, bmp::Indexed* out, std::string* error);

// The character of a cell as a Unicode code point (0 for the codes Windows-1252 leaves out).
uint32_t CodePoint(int code);

}  // namespace makedata::fonts
