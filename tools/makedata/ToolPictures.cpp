// The tool's sample pictures. Each is written beside the samples and at the tool's start
// folder, where the texture search finds it by its bare name: the crate and grid and the
// landscape (also the sources of the TIM files), white, the two box faces, a panelled ball,
// and a shirt's front and back for the torso sample.
#include "ToolPictures.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "Makedata.h"

namespace makedata {
namespace toolpictures {

namespace {

Rgb Shade(const Rgb& colour, float factor) {
  Rgb out;
  for (int c = 0; c < 3; c++) out[c] = static_cast<uint8_t>(std::clamp(colour[c] * factor, 8.0f, 255.0f));
  return out;
}

}  // namespace

Picture Crate() {
  Picture p = Picture_Make(64, 64, {150, 110, 64});
  const Rgb wood = {176, 130, 78};
  Picture_Shade(p, [&](int x, int y) {
    const int plank = y / 13;
    // Grain: streaks along the planks, each plank a little different.
    const float grain = 0.85f + 0.1f * std::sin(x * 0.35f + plank * 1.7f + std::sin(y * 0.9f) * 0.8f) +
                        0.08f * Picture_Noise(x / 3, y, 5 + plank);
    Rgb c = Shade(wood, grain * (plank % 2 ? 0.95f : 1.05f));
    if (y % 13 == 0) c = Shade(wood, 0.45f);  // the gaps between planks
    const bool frame = x < 6 || x >= 58 || y < 6 || y >= 58;
    const bool brace = std::abs((x - 6) - (y - 6)) < 5 && !frame;
    if (frame || brace) c = Shade({196, 150, 92}, 0.9f + 0.1f * Picture_Noise(x, y / 3, 9));
    if (frame && (x == 6 || x == 57 || y == 6 || y == 57)) c = Shade(wood, 0.5f);
    // Nails at the frame's corners.
    for (const int cx : {3, 60})
      for (const int cy : {3, 60})
        if (std::hypot(x - cx, y - cy) < 1.6f) c = {90, 90, 96};
    return c;
  });
  return p;
}

Picture Grid() {
  Picture p = Picture_Make(32, 32, {230, 230, 230});
  const Rgb cells[4] = {{230, 80, 60}, {60, 170, 90}, {60, 110, 220}, {240, 200, 60}};
  const uint8_t line = Picture_Ink(p, {40, 40, 48});
  for (int y = 0; y < 32; y++)
    for (int x = 0; x < 32; x++) {
      const int cell = (x / 8 + y / 8) % 4;
      p.pixels[y * 32 + x] = (x % 8 == 0 || y % 8 == 0) ? line : Picture_Ink(p, cells[cell]);
    }
  return p;
}

bmp::Rgb Photo() {
  bmp::Rgb photo(64, 64);
  for (int y = 0; y < 64; y++)
    for (int x = 0; x < 64; x++) {
      const float fx = x / 63.0f, fy = y / 63.0f;
      float r, g, b;
      const float hill = 0.55f + 0.08f * std::sin(fx * 5.0f) + 0.05f * std::sin(fx * 11.0f + 1.0f);
      if (fy < hill) {
        // Sky: deep blue above, warm near the horizon, the sun low on the right.
        r = 60 + 170 * fy, g = 110 + 100 * fy, b = 220 - 40 * fy;
        const float sun = std::hypot(fx - 0.72f, fy - 0.35f);
        if (sun < 0.09f) r = 255, g = 236, b = 170;
        else if (sun < 0.2f) r += (0.2f - sun) * 300, g += (0.2f - sun) * 200;
      } else if (fy < 0.78f) {
        // Hills: greens darkening towards the lake.
        const float t = (fy - hill) / (0.78f - hill + 0.001f);
        r = 70 - 30 * t, g = 140 - 40 * t, b = 60 - 20 * t;
      } else {
        // The lake mirrors the sky, with ripples.
        const float ripple = 0.9f + 0.1f * std::sin(y * 2.1f + std::sin(x * 0.5f));
        r = (60 + 100 * (1 - fy)) * ripple, g = (110 + 90 * (1 - fy)) * ripple, b = 200 * ripple;
      }
      photo.At(x, y) = {static_cast<uint8_t>(std::clamp(r, 8.0f, 255.0f)), static_cast<uint8_t>(std::clamp(g, 8.0f, 255.0f)),
                        static_cast<uint8_t>(std::clamp(b, 8.0f, 255.0f))};
    }
  return photo;
}

namespace {

Picture Cardboard(bool lid) {
  Picture p = Picture_Make(32, 32, {190, 150, 100});
  Picture_Shade(p, [](int x, int y) {
    return Shade({190, 150, 100}, 0.92f + 0.08f * Picture_Noise(x, y, 11) + (x % 4 == 0 ? -0.04f : 0.0f));
  });
  const uint8_t ink = Picture_Ink(p, {70, 50, 30});
  if (lid) {
    Picture_Fill(p, 12, 0, 20, 32, Picture_Ink(p, {200, 180, 120}));  // tape
  } else {
    Picture_Polygon(p, {{16, 4}, {24, 13}, {8, 13}}, ink);  // "this way up"
    Picture_Fill(p, 13, 13, 19, 27, ink);
  }
  return p;
}

Picture Ball() {
  Picture p = Picture_Make(64, 32, {245, 245, 245});
  const uint8_t panel = Picture_Ink(p, {40, 40, 48});
  for (int row = 0; row < 3; row++)
    for (int k = 0; k < 5; k++) Picture_Disc(p, k * 12.8f + (row % 2) * 6.4f + 3, 4 + row * 12, 3.2f, panel);
  return p;
}

Picture Shirt(bool front) {
  const Rgb red = {200, 30, 40}, white = {250, 250, 250};
  Picture p = Picture_Make(64, 64, red);
  const uint8_t paper = Picture_Ink(p, white);
  if (front) {
    Picture_Polygon(p, {{20, 0}, {44, 0}, {32, 14}}, paper);  // the collar's V
    Picture_Polygon(p, {{23, 0}, {41, 0}, {32, 10}}, Picture_Ink(p, red));
    Picture_Disc(p, 44, 24, 5, Picture_Ink(p, {250, 210, 60}));  // the crest
    Picture_TextCentred(p, 32, 46, "KELU", 2, paper);
  } else {
    Picture_Fill(p, 0, 0, 64, 4, paper);
    Picture_TextCentred(p, 32, 36, "10", 4, paper);
  }
  return p;
}

bool WriteBoth(const std::filesystem::path& out, const std::string& name, const std::vector<uint8_t>& bmp) {
  return WriteFile(out, "reader/" + name, bmp) && WriteFile(out, "reader/samples/" + name, bmp);
}

bool WriteToolPictures(const std::filesystem::path& out) {
  return WriteBoth(out, "crate.bmp", Picture_Bmp(Crate())) && WriteBoth(out, "grid.bmp", Picture_Bmp(Grid())) &&
         WriteBoth(out, "photo.bmp", bmp::Encode24(Photo())) &&
         WriteBoth(out, "white.bmp", Picture_Bmp(Picture_Make(16, 16, {255, 255, 255}))) &&
         WriteBoth(out, "box.bmp", Picture_Bmp(Cardboard(false))) && WriteBoth(out, "lid.bmp", Picture_Bmp(Cardboard(true))) &&
         WriteBoth(out, "ball.bmp", Picture_Bmp(Ball())) &&
         WriteBoth(out, "torso_front.bmp", Picture_Bmp(Shirt(true))) &&
         WriteBoth(out, "torso_back.bmp", Picture_Bmp(Shirt(false)));
}

MAKEDATA_WRITER("tool_pictures", WriteToolPictures);

}  // namespace
}  // namespace toolpictures
}  // namespace makedata
