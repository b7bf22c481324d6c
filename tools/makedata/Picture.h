// Palettised pictures painted by code for makedata's textures: a palette that grows as
// inks are asked for, rectangles, discs, convex polygons, soft spots and a blocky 5 x 7
// letter face for numbers and short words. Rows are kept top first. The files are
// written by the BMP writer (Bmp.h).
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

namespace makedata {

using Rgb = std::array<uint8_t, 3>;

struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;  // palette indices, rows top first
  std::vector<Rgb> palette;     // up to 256 entries
  std::unordered_map<uint32_t, uint8_t> inks;  // colour (0xRRGGBB) -> index, as answered so far
};

// A picture filled with the background, which becomes palette entry 0.
Picture Picture_Make(int width, int height, const Rgb& background);
// The palette index of a colour, added when new (the nearest entry once 256 are in use).
uint8_t Picture_Ink(Picture& picture, const Rgb& colour);

void Picture_Fill(Picture& picture, int x0, int y0, int x1, int y1, uint8_t ink);  // [x0, x1) x [y0, y1)
void Picture_Disc(Picture& picture, float cx, float cy, float radius, uint8_t ink);
void Picture_Ring(Picture& picture, float cx, float cy, float inner, float outer, uint8_t ink);
// Distance of (x, y) inside the rounded rectangle [x0, x1) x [y0, y1) with corner radius
// `radius` (negative outside), for soft-edged plates and panels.
float Picture_RoundedInside(float x, float y, float x0, float y0, float x1, float y1, float radius);
// A convex polygon of (x, y) corners in pixel units.
void Picture_Polygon(Picture& picture, const std::vector<std::array<float, 2>>& corners, uint8_t ink);
// Per pixel: ink = shade(x, y) (for gradients and noise); shade answers a colour.
template <typename Shade>
void Picture_Shade(Picture& picture, Shade shade) {
  // Neighbouring pixels mostly share a colour, and a colour keeps its ink once answered:
  // the last pair is kept at hand.
  Rgb last{};
  uint8_t lastInk = 0;
  bool any = false;
  for (int y = 0; y < picture.height; y++)
    for (int x = 0; x < picture.width; x++) {
      const Rgb colour = shade(x, y);
      if (!any || colour != last) {
        any = true;
        last = colour;
        lastInk = Picture_Ink(picture, colour);
      }
      picture.pixels[static_cast<size_t>(y) * picture.width + x] = lastInk;
    }
}

// Text in the 5 x 7 face (digits, capitals, a few signs), each dot scale x scale pixels,
// letters one dot apart. Width in pixels of such a text.
int Picture_TextWidth(const std::string& text, int scale);
void Picture_Text(Picture& picture, int x, int y, const std::string& text, int scale, uint8_t ink);
void Picture_TextCentred(Picture& picture, int cx, int cy, const std::string& text, int scale, uint8_t ink);

// The BMP file of an 8-bit palettised picture (through the BMP writer, Bmp.h), with all
// 256 palette entries written.
std::vector<uint8_t> Picture_Bmp(const Picture& picture);
bool Picture_Write(const std::filesystem::path& out, const std::string& relative, const Picture& picture);

// A repeatable noise value 0..1 for a pixel and a seed.
float Picture_Noise(int x, int y, uint32_t seed);

}  // namespace makedata
