// The heads-up display's pictures: the banner and score panels and the radar (8-bit
// textures drawn so that bright pixels darken the view: grey panels on black) and the
// radar's player and ball dots (colour-keyed discs on black).
#include <algorithm>
#include <cmath>

#include "Makedata.h"
#include "Picture.h"

namespace makedata {
namespace {

constexpr Rgb kBlack = {0, 0, 0};

Rgb Grey(int level) {
  const uint8_t v = static_cast<uint8_t>(std::clamp(level, 0, 255));
  return {v, v, v};
}

// A panel of grey (darkening the view beneath it) with a darker rim and a soft edge.
Picture Panel(int width, int height, float x0, float y0, float x1, float y1) {
  Picture p = Picture_Make(width, height, kBlack);
  Picture_Shade(p, [&](int x, int y) {
    const float d = Picture_RoundedInside(x + 0.5f, y + 0.5f, x0, y0, x1, y1, 10);
    if (d <= 0) return kBlack;
    if (d < 1.5f) return Grey(static_cast<int>(120 * d / 1.5f));
    if (d < 3.5f) return Grey(200);
    // A faint gradient: slightly darker towards the bottom.
    return Grey(150 + static_cast<int>(20.0f * y / height));
  });
  return p;
}

// The radar: the pitch with its markings at the scale the panel draws it (the texture is
// stretched by 2.0 across and 2.8 along; a world unit is 1/4 pixel across, 1/5.6 along).
Picture Radar() {
  Picture p = Picture_Make(64, 64, kBlack);
  const uint8_t grass = Picture_Ink(p, Grey(150)), line = Picture_Ink(p, Grey(60)), rim = Picture_Ink(p, Grey(190));
  const float cx = 32, cy = 32;
  const float halfWidth = 118.3f / 4, halfLength = 172.3f / 5.6f;
  Picture_Fill(p, 0, 0, 64, 64, rim);
  Picture_Fill(p, 1, 0, 63, 64, grass);
  const int left = static_cast<int>(cx - halfWidth), right = static_cast<int>(cx + halfWidth);
  const int top = static_cast<int>(cy - halfLength), bottom = static_cast<int>(cy + halfLength);
  const auto box = [&](int x0, int y0, int x1, int y1) {
    Picture_Fill(p, x0, y0, x1 + 1, y0 + 1, line);
    Picture_Fill(p, x0, y1, x1 + 1, y1 + 1, line);
    Picture_Fill(p, x0, y0, x0 + 1, y1 + 1, line);
    Picture_Fill(p, x1, y0, x1 + 1, y1 + 1, line);
  };
  box(left, top, right, bottom);
  Picture_Fill(p, left, 32, right + 1, 33, line);  // halfway line
  for (int y = 0; y < 64; y++)
    for (int x = 0; x < 64; x++) {
      // The centre circle: 9.15 m is about 15.9 world units across and 14.5 along.
      const float d = std::hypot((x + 0.5f - cx) / (15.9f / 4), (y + 0.5f - cy - 0.5f) / (14.5f / 5.6f));
      if (std::fabs(d - 1) < 0.22f) p.pixels[y * 64 + x] = line;
    }
  const int penaltyHalf = static_cast<int>(78.5f / 4), penaltyDepth = static_cast<int>((172.3f - 110.0f) / 5.6f);
  const int goalHalf = static_cast<int>(38.4f / 4), goalDepth = static_cast<int>((172.3f - 149.0f) / 5.6f);
  box(32 - penaltyHalf, top, 32 + penaltyHalf, top + penaltyDepth);
  box(32 - penaltyHalf, bottom - penaltyDepth, 32 + penaltyHalf, bottom);
  box(32 - goalHalf, top, 32 + goalHalf, top + goalDepth);
  box(32 - goalHalf, bottom - goalDepth, 32 + goalHalf, bottom);
  return p;
}

// A dot of the radar: a 5 x 5 disc with a lighter middle.
Picture Dot(const Rgb& colour, const Rgb& middle) {
  Picture p = Picture_Make(5, 5, kBlack);
  Picture_Disc(p, 2.5f, 2.5f, 2.6f, Picture_Ink(p, colour));
  Picture_Fill(p, 2, 2, 3, 3, Picture_Ink(p, middle));
  return p;
}

bool WriteHud(const std::filesystem::path& out) {
  // The banners run off the screen's corners; their rounded ends face its middle.
  return Picture_Write(out, "Data/Interface/Player1Sub.bmp", Panel(256, 64, -20, 14, 236, 70)) &&
         Picture_Write(out, "Data/Interface/Player2Sub.bmp", Panel(256, 64, 20, 14, 276, 70)) &&
         Picture_Write(out, "Data/Interface/TimeScore_Sub.bmp", Panel(128, 64, 4, 2, 124, 62)) &&
         Picture_Write(out, "Data/Interface/radar.bmp", Radar()) &&
         Picture_Write(out, "Data/Interface/RedDot.bmp", Dot({225, 40, 40}, {255, 150, 150})) &&
         Picture_Write(out, "Data/Interface/BlueDot.bmp", Dot({50, 100, 245}, {160, 200, 255})) &&
         Picture_Write(out, "Data/Interface/WhiteDot.bmp", Dot({235, 235, 235}, {255, 255, 255}));
}

MAKEDATA_WRITER("hud", WriteHud);

}  // namespace
}  // namespace makedata
