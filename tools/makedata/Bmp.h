// BMP writers for makedata: Windows BMP files with a 14-byte file header and a 40-byte info
// header, uncompressed, rows stored bottom-up and padded to 4 bytes; 8-bit palettised (the
// palette follows the header at offset 54) or 24-bit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace makedata::bmp {

struct Colour {
  uint8_t red, green, blue;
  bool operator==(const Colour&) const = default;
};

// An 8-bit picture: palette indices row by row from the top, and its palette.
struct Indexed {
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;
  std::vector<Colour> palette;  // 1 to 256 entries

  Indexed() = default;
  Indexed(int w, int h, uint8_t fill = 0) : width(w), height(h), pixels(static_cast<size_t>(w) * h, fill) {}
  uint8_t& At(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
  uint8_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// A 24-bit picture: colours row by row from the top.
struct Rgb {
  int width = 0, height = 0;
  std::vector<Colour> pixels;

  Rgb() = default;
  Rgb(int w, int h, Colour fill = {}) : width(w), height(h), pixels(static_cast<size_t>(w) * h, fill) {}
  Colour& At(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
  const Colour& At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// The file bytes. The palette is written with as many entries as it has (the colours-used
// field says how many); an empty result means the picture was not consistent.
std::vector<uint8_t> Encode8(const Indexed& picture);
std::vector<uint8_t> Encode24(const Rgb& picture);

// The same picture in 24 bits: each index replaced by its palette colour.
Rgb ToRgb(const Indexed& picture);

}  // namespace makedata::bmp
