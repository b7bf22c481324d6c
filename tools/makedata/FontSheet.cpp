// Font sheets: a size is chosen so that every character's ink fits below the marker row and
// the letters and digits fit across a cell; wider characters are narrowed to the cell.
#include "FontSheet.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>

namespace makedata::fonts {

namespace {

// Windows-1252 0x80..0x9F; 0 where the code page has no character.
const uint16_t kHighCodes[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178,
};

constexpr int kInkLevels = 4;

struct Library {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  ~Library() {
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
  }
};

bool LoadGlyph(FT_Face face, uint32_t codePoint, double squeeze) {
  FT_Matrix matrix = {static_cast<FT_Fixed>(std::lround(squeeze * 65536.0)), 0, 0, 0x10000};
  FT_Set_Transform(face, &matrix, nullptr);
  return FT_Load_Char(face, codePoint, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) == 0;
}

int Advance(FT_Face face) { return static_cast<int>((face->glyph->advance.x + 32) >> 6); }

// The characters that usually reach furthest above (accented capitals) and below the
// baseline, measured first so that a size that is too large is given up after a few loads.
// The extent is the same in whatever order the characters are measured.
constexpr int kFarReaching[] = {0xC5, 0xC7, 0xDD, 0xC9, '|', 'j', 'g', 'y', 'Q', '(', '[', '{'};

bool FarReaching(int code) { return std::find(std::begin(kFarReaching), std::end(kFarReaching), code) != std::end(kFarReaching); }

// Takes a character's reach into *above and *below; false when the character has no ink.
bool Reach(FT_Face face, int code, int* above, int* below) {
  const uint32_t point = CodePoint(code);
  if (point == 0 || FT_Load_Char(face, point, FT_LOAD_TARGET_LIGHT) != 0) return false;
  const FT_GlyphSlot glyph = face->glyph;
  if (glyph->bitmap.rows == 0) return false;
  *above = std::max(*above, glyph->bitmap_top);
  *below = std::max(*below, static_cast<int>(glyph->bitmap.rows) - glyph->bitmap_top);
  return true;
}

// How far the characters reach above and below the baseline at the face's current size.
// Stops once they reach over `limit` rows together: such a size is never taken. Loading
// without rendering presets the bitmap's placement and size all the same.
void Extent(FT_Face face, int limit, int* above, int* below) {
  *above = *below = 0;
  FT_Matrix identity = {0x10000, 0, 0, 0x10000};
  FT_Set_Transform(face, &identity, nullptr);
  for (const int code : kFarReaching)
    if (Reach(face, code, above, below) && *above + *below > limit) return;
  for (int code = kFirstCode; code <= kLastCode; code++)
    if (!FarReaching(code) && Reach(face, code, above, below) && *above + *below > limit) return;
}

// Whether some letter or digit advances further than `limit`; the widest are tried first.
// The advance needs no rendering.
bool WiderThan(FT_Face face, int limit) {
  FT_Matrix identity = {0x10000, 0, 0, 0x10000};
  FT_Set_Transform(face, &identity, nullptr);
  for (const char c : std::string("WMmwOQGDHNUABCEFIJKLPRSTVXYZabcdefghijklnopqrstuvxyz0123456789"))
    if (FT_Load_Char(face, static_cast<unsigned char>(c), FT_LOAD_TARGET_LIGHT) == 0 && Advance(face) > limit) return true;
  return false;
}

uint8_t InkIndex(uint8_t coverage) {
  // Faint edges become the darker shades; below a fifth the pixel stays background.
  if (coverage < 48) return kBackground;
  return static_cast<uint8_t>(1 + (coverage - 48) * kInkLevels / 208);
}

std::vector<bmp::Colour> Palette(const bmp::Colour& ink) {
  // Unused entries are a middle grey: no entry but the background may be black.
  std::vector<bmp::Colour> palette(256, bmp::Colour{128, 128, 128});
  palette[kBackground] = {0, 0, 0};
  for (int level = 1; level <= kInkLevels; level++) {
    auto shade = [&](uint8_t channel) {
      return static_cast<uint8_t>(std::max(8, channel * (kInkLevels + 2 * level) / (3 * kInkLevels)));
    };
    palette[level] = {shade(ink.red), shade(ink.green), shade(ink.blue)};
  }
  palette[kMarker] = {255, 0, 255};
  return palette;
}

}  // namespace

std::string DejaVuFace(const char* fileName) { return std::string("/usr/share/fonts/truetype/dejavu/") + fileName; }

uint32_t CodePoint(int code) {
  if (code < kFirstCode || code > kLastCode) return 0;
  if (code == 0x7F) return 0;  // delete: no character
  if (code >= 0x80 && code <= 0x9F) return kHighCodes[code - 0x80];
  return static_cast<uint32_t>(code);
}

bool RasteriseSheet(const SheetSpec& spec, bmp::Indexed* out, std::string* error) {
  const int inkRows = spec.cellHeight - 1;
  if (spec.cellWidth < 2 || inkRows < 4) {
    *error = "cells too small";
    return false;
  }
  Library ft;
  if (FT_Init_FreeType(&ft.library) != 0 || FT_New_Face(ft.library, spec.face.c_str(), 0, &ft.face) != 0) {
    *error = "cannot open " + spec.face;
    return false;
  }
  // The largest pixel size whose characters fit below the marker row and whose letters
  // fit across a cell.
  int size = inkRows + inkRows / 2, above = 0, below = 0;
  for (; size >= 4; size--) {
    FT_Set_Pixel_Sizes(ft.face, 0, static_cast<FT_UInt>(size));
    if (WiderThan(ft.face, spec.cellWidth)) continue;
    Extent(ft.face, inkRows, &above, &below);
    if (above + below <= inkRows) break;
  }
  if (size < 4) {
    *error = "no size fits the cells";
    return false;
  }
  const int baseline = 1 + above;

  *out = bmp::Indexed(spec.cellWidth * kColumns, spec.cellHeight * kRows, kBackground);
  out->palette = Palette(spec.ink);
  for (int code = kFirstCode; code <= kLastCode; code++) {
    const int cellX = (code - kFirstCode) % kColumns * spec.cellWidth;
    const int cellY = (code - kFirstCode) / kColumns * spec.cellHeight;
    const uint32_t point = CodePoint(code);
    int width = 1;
    if (point != 0 && LoadGlyph(ft.face, point, 1.0)) {
      width = Advance(ft.face);
      if (width > spec.cellWidth) {
        // Too wide for the cell: narrowed to fit.
        LoadGlyph(ft.face, point, static_cast<double>(spec.cellWidth) / width);
        width = std::min(Advance(ft.face), spec.cellWidth);
      }
      const FT_Bitmap& bitmap = ft.face->glyph->bitmap;
      const int left = std::max(0, static_cast<int>(ft.face->glyph->bitmap_left));
      const int top = baseline - ft.face->glyph->bitmap_top;
      for (unsigned row = 0; row < bitmap.rows; row++) {
        const int y = top + static_cast<int>(row);
        if (y < 1 || y >= spec.cellHeight) continue;
        for (unsigned column = 0; column < bitmap.width; column++) {
          const int x = left + static_cast<int>(column);
          if (x >= spec.cellWidth) break;
          const uint8_t index = InkIndex(bitmap.buffer[static_cast<ptrdiff_t>(row) * bitmap.pitch + column]);
          if (index != kBackground) out->At(cellX + x, cellY + y) = index;
        }
      }
    }
    width = std::clamp(width, 1, spec.cellWidth);
    for (int x = width; x < spec.cellWidth; x++) out->At(cellX + x, cellY) = kMarker;
  }
  return true;
}

}  // namespace makedata::fonts
