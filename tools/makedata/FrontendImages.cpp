// The front end's pictures: the screen backgrounds (frontend\bg), the buttons, boxes,
// slider strip, icons, panels and mouse pointer (frontend\misc). All are colour-keyed images
// (pure black is transparent, every ink stays clear of black), 8-bit but for the main
// menu's 24-bit background, except the glow behind the tick, an additive texture.
#include <algorithm>
#include <cmath>
#include <string>

#include "Bmp.h"
#include "Makedata.h"
#include "Picture.h"

namespace makedata {
namespace {

constexpr Rgb kBlack = {0, 0, 0};

// std::lround (halves away from zero) for the small values of this file, without a call:
// below 2^24 the fraction x - trunc(x) is exact.
int Round(float x) {
  const int whole = static_cast<int>(x);
  const float fraction = x - static_cast<float>(whole);
  return whole + (fraction >= 0.5f) - (fraction <= -0.5f);
}

Rgb Mix(const Rgb& a, const Rgb& b, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  Rgb out;
  for (int c = 0; c < 3; c++) out[c] = static_cast<uint8_t>(Round(a[c] + (b[c] - a[c]) * t));
  return out;
}

struct Style {
  Rgb top, bottom, rim;
};

// A rounded plate with a vertical gradient and a rim, on the transparent background.
Picture Plate(int width, int height, const Style& style, float radius = 8) {
  Picture p = Picture_Make(width, height, kBlack);
  std::vector<Rgb> gradient(static_cast<size_t>(height));
  for (int y = 0; y < height; y++) gradient[y] = Mix(style.top, style.bottom, static_cast<float>(y) / height);
  Picture_Shade(p, [&](int x, int y) {
    const float d =
        Picture_RoundedInside(x + 0.5f, y + 0.5f, 0, 0, static_cast<float>(width), static_cast<float>(height), radius);
    if (d <= 0) return kBlack;
    if (d < 2) return style.rim;
    return gradient[y];
  });
  return p;
}

const Style kButton = {{48, 74, 150}, {22, 36, 86}, {150, 170, 225}};
const Style kButtonLit = {{84, 130, 230}, {40, 70, 170}, {250, 212, 80}};
const Style kButtonDim = {{64, 64, 74}, {40, 40, 48}, {96, 96, 108}};
const Style kPanel = {{34, 44, 80}, {18, 24, 48}, {170, 182, 226}};

using Points = std::vector<std::array<float, 2>>;

// A 32 x 32 icon: a round plate with a white (or gold) sign drawn by `sign`.
template <typename Sign>
Picture Icon(bool lit, Sign sign) {
  Picture p = Plate(32, 32, lit ? kButtonLit : kButton, 9);
  sign(p, Picture_Ink(p, lit ? Rgb{255, 236, 150} : Rgb{245, 245, 250}));
  return p;
}

void Triangle(Picture& p, float x0, float x1, uint8_t ink) {  // pointing from x0 to x1
  Picture_Polygon(p, {{x0, 9}, {x1, 16}, {x0, 23}}, ink);
}

Picture Pointer() {
  Picture p = Picture_Make(32, 32, kBlack);
  // The arrow is two convex pieces, its tip at the top-left pixel. The outline: the arrow's convex pieces drawn larger in a dark ink, then the white body.
  const Points head = {{1, 1}, {1, 24}, {19, 17}};
  const Points tail = {{7, 18}, {12, 29}, {16, 27}, {11, 17}};
  const uint8_t dark = Picture_Ink(p, {36, 36, 44}), white = Picture_Ink(p, {250, 250, 250});
  for (const Points* piece : {&head, &tail}) {
    Points grown;
    float cx = 0, cy = 0;
    for (const auto& c : *piece) cx += c[0] / piece->size(), cy += c[1] / piece->size();
    for (const auto& c : *piece) {
      const float dx = c[0] - cx, dy = c[1] - cy, d = std::hypot(dx, dy);
      grown.push_back({c[0] + 1.4f * dx / d, c[1] + 1.4f * dy / d});
    }
    Picture_Polygon(p, grown, dark);
  }
  Picture_Polygon(p, head, white);
  Picture_Polygon(p, tail, white);
  return p;
}

Picture CheckBox(bool ticked) {
  Picture p = Plate(24, 24, {{30, 40, 76}, {20, 26, 54}, {200, 210, 240}}, 4);
  if (ticked) {
    const uint8_t green = Picture_Ink(p, {110, 230, 110});
    Picture_Polygon(p, {{4, 12}, {7, 9}, {11, 14}, {9, 18}}, green);
    Picture_Polygon(p, {{9, 18}, {11, 14}, {18, 5}, {21, 8}}, green);
  }
  return p;
}

// The slider strip: left end, middle, right end, knob, each 16 x 16. The first three cells
// are one capsule-shaped track, so that middles repeated between the ends join up.
Picture SliderStrip() {
  Picture p = Picture_Make(64, 16, kBlack);
  const Rgb rim = {150, 170, 225}, track = {30, 44, 90}, groove = {90, 110, 170};
  Picture_Shade(p, [&](int x, int y) {
    if (x >= 48) return kBlack;
    const float d = Picture_RoundedInside(x + 0.5f, y + 0.5f, 2, 2, 46, 14, 6);
    if (d <= 0) return kBlack;
    if (d < 1.5f) return rim;
    return std::abs(y - 7.5f) < 1 && x >= 8 && x < 40 ? groove : track;
  });
  Picture_Disc(p, 56, 8, 7, Picture_Ink(p, {120, 96, 24}));
  Picture_Disc(p, 56, 8, 5.5f, Picture_Ink(p, {250, 212, 80}));
  return p;
}

// The additive glow behind the tick: black adds nothing, the middle a warm light.
Picture Glow() {
  Picture p = Picture_Make(64, 64, kBlack);
  Picture_Shade(p, [](int x, int y) {
    const float d = std::hypot(x + 0.5f - 32, y + 0.5f - 32) / 30;
    const float t = std::max(0.0f, 1 - d);
    return Mix(kBlack, {255, 220, 120}, t * t);
  });
  return p;
}

constexpr int kScreenWidth = 640, kScreenHeight = 480;
constexpr Rgb kSkyTop = {10, 14, 36}, kSkyLow = {30, 50, 96};

// How far a floodlight lights the sky, in pixels; beyond it the sky is left as it is.
constexpr float kFloodReach = 120;

// The sky's colour at (x, y) over its row's gradient: each floodlight mixes in its light,
// which ends at kFloodReach. Outside the square round a light its distance is at least
// the reach and the mix leaves the colour unchanged, so the distance is not computed there.
Rgb Sky(int x, int y, const Rgb& gradient) {
  Rgb c = gradient;
  const float dy = (y - 60.0f) * 1.4f;
  for (const float fx : {90.0f, 550.0f}) {
    const float dx = x - fx;
    if (std::fabs(dx) >= kFloodReach || std::fabs(dy) >= kFloodReach) continue;
    const float d = std::hypot(dx, dy);
    c = Mix(c, {200, 210, 255}, std::max(0.0f, 1 - d / kFloodReach) * 0.6f);
  }
  return c;
}

// The main menu's background, in 24 bits: a night sky with two floodlights over the mown
// pitch with its halfway line and centre circle, with a little grain. What depends on the
// row alone (the sky's gradient, the two grass shades, the halfway line) is worked out once
// per row.
bmp::Rgb MainBackdrop() {
  bmp::Rgb picture(kScreenWidth, kScreenHeight);
  const Rgb grassA = {28, 92, 40}, grassB = {34, 106, 48}, line = {235, 240, 235};
  for (int y = 0; y < kScreenHeight; y++) {
    const bool grass = y >= 250;
    const Rgb gradient = Mix(kSkyTop, kSkyLow, y / 250.0f);
    // Stripes narrowing towards the horizon, darker towards the front edge.
    const float depth = (y - 250.0f) / 230.0f;
    const Rgb shadeA = Mix(grassA, {14, 46, 20}, depth * 0.5f), shadeB = Mix(grassB, {14, 46, 20}, depth * 0.5f);
    const bool halfway = std::fabs(y - 330.0f) < 1.5f;
    // The centre circle's ring lies within 2 % of its radii: rows further off cannot meet it.
    const float ringY = (y - 330.0f) / 52;
    const bool ringRow = std::fabs(ringY) < 1.05f;
    for (int x = 0; x < kScreenWidth; x++) {
      Rgb c;
      if (grass) {
        const float across = (x - 320.0f) / (0.35f + depth);
        const bool stripe = static_cast<int>(std::floor(across / 90)) % 2 == 0;
        c = stripe ? shadeA : shadeB;
        const bool onRing = ringRow && std::fabs(std::hypot((x - 320.0f) / 210, ringY) - 1) < 0.02f;
        if (halfway || onRing) c = Mix(c, line, 0.8f);
      } else {
        c = Sky(x, y, gradient);
      }
      const float grain = Picture_Noise(x, y, 1) * 6 - 3;
      bmp::Colour& out = picture.At(x, y);
      out.red = static_cast<uint8_t>(std::clamp(c[0] + grain, 10.0f, 255.0f));
      out.green = static_cast<uint8_t>(std::clamp(c[1] + grain, 10.0f, 255.0f));
      out.blue = static_cast<uint8_t>(std::clamp(c[2] + grain, 10.0f, 255.0f));
    }
  }
  return picture;
}

struct Rect {
  int x0, y0, x1, y1;
};

// A menu backdrop in 8 bits: the sky's gradient, ordered-dithered over 64 steps, with
// framed areas drawn a little lighter. Palette: 0 black (unused), 1-64 the gradient,
// 65-128 the gradient in the frames, 129 the frames' rims.
Picture GradientBackdrop(const std::vector<Rect>& frames) {
  constexpr int kSteps = 64;
  static const float kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
  Picture p = Picture_Make(kScreenWidth, kScreenHeight, kBlack);
  for (int i = 0; i < kSteps; i++) p.palette.push_back(Mix(kSkyTop, kSkyLow, i / (kSteps - 1.0f)));
  for (int i = 0; i < kSteps; i++) p.palette.push_back(Mix(p.palette[1 + i], {60, 80, 140}, 0.25f));
  p.palette.push_back({120, 140, 200});
  for (int y = 0; y < kScreenHeight; y++) {
    // The dither repeats every four columns: a row has four steps.
    int steps[4];
    for (int i = 0; i < 4; i++) {
      const float t = static_cast<float>(y) / kScreenHeight * (kSteps - 1) + kBayer[y % 4][i] / 16 - 0.5f;
      steps[i] = std::clamp(Round(t), 0, kSteps - 1);
    }
    uint8_t* row = &p.pixels[static_cast<size_t>(y) * kScreenWidth];
    for (int x = 0; x < kScreenWidth; x++) row[x] = static_cast<uint8_t>(1 + steps[x % 4]);
    // Later frames are drawn over earlier ones.
    for (const Rect& r : frames) {
      if (y < r.y0 || y >= r.y1) continue;
      const bool rimRow = y < r.y0 + 2 || y >= r.y1 - 2;
      for (int x = std::max(r.x0, 0); x < std::min(r.x1, kScreenWidth); x++) {
        const bool rim = rimRow || x < r.x0 + 2 || x >= r.x1 - 2;
        row[x] = static_cast<uint8_t>(rim ? 1 + 2 * kSteps : 1 + kSteps + steps[x % 4]);
      }
    }
  }
  return p;
}

// The team selection: frames for the flags, the description, the country's name and the
// picks, and a halo where the globe turns.
Picture TeamSelectBackdrop() {
  Picture p = GradientBackdrop({{20, 84, 290, 296}, {20, 294, 290, 390}, {420, 108, 636, 140}, {200, 380, 440, 470}});
  Picture_Ring(p, 530, 240, 96, 100, Picture_Ink(p, {40, 60, 110}));
  return p;
}

// The buttons, boxes, strip, icons, panels and pointer.
bool WriteSmallPictures(const std::filesystem::path& out) {
  const std::string misc = "Data/frontend/misc/";
  const auto icon = [&](const std::string& name, auto sign) {
    return Picture_Write(out, misc + name + ".bmp", Icon(false, sign)) &&
           Picture_Write(out, misc + name + "_h.bmp", Icon(true, sign));
  };
  const auto bar = [](Picture& p, float x, uint8_t ink) { Picture_Fill(p, static_cast<int>(x), 9, static_cast<int>(x) + 3, 23, ink); };
  return Picture_Write(out, misc + "pointer.bmp", Pointer()) &&
         Picture_Write(out, misc + "btn_n.bmp", Plate(224, 32, kButton)) &&
         Picture_Write(out, misc + "btn_h.bmp", Plate(224, 32, kButtonLit)) &&
         Picture_Write(out, misc + "btn_d.bmp", Plate(224, 32, kButtonDim)) &&
         Picture_Write(out, misc + "sbtn_n.bmp", Plate(128, 32, kButton)) &&
         Picture_Write(out, misc + "sbtn_h.bmp", Plate(128, 32, kButtonLit)) &&
         Picture_Write(out, misc + "tick_on.bmp", CheckBox(true)) &&
         Picture_Write(out, misc + "tick_off.bmp", CheckBox(false)) &&
         Picture_Write(out, misc + "slider.bmp", SliderStrip()) && Picture_Write(out, misc + "glow.bmp", Glow()) &&
         Picture_Write(out, misc + "panel.bmp", Plate(400, 200, kPanel, 16)) &&
         Picture_Write(out, misc + "replay_panel.bmp", Plate(600, 72, kPanel, 14)) &&
         icon("tick", [](Picture& p, uint8_t ink) {
           Picture_Polygon(p, {{7, 16}, {10, 13}, {14, 18}, {12, 22}}, ink);
           Picture_Polygon(p, {{12, 22}, {14, 18}, {23, 8}, {26, 11}}, ink);
         }) &&
         icon("reset", [](Picture& p, uint8_t ink) {
           // An open ring with its arrow head.
           for (int y = 0; y < 32; y++)
             for (int x = 0; x < 32; x++) {
               const float d = std::hypot(x + 0.5f - 16, y + 0.5f - 16);
               if (d > 6 && d <= 9 && !(x >= 16 && y < 16)) p.pixels[y * 32 + x] = ink;
             }
           Picture_Polygon(p, {{14, 3}, {22, 8}, {14, 13}}, ink);
         }) &&
         icon("first", [&](Picture& p, uint8_t ink) { bar(p, 8, ink), Triangle(p, 24, 12, ink); }) &&
         icon("rewind", [](Picture& p, uint8_t ink) { Triangle(p, 16, 6, ink), Triangle(p, 26, 16, ink); }) &&
         icon("play", [](Picture& p, uint8_t ink) { Triangle(p, 11, 23, ink); }) &&
         icon("fast", [](Picture& p, uint8_t ink) { Triangle(p, 6, 16, ink), Triangle(p, 16, 26, ink); }) &&
         icon("last", [&](Picture& p, uint8_t ink) { Triangle(p, 8, 20, ink), bar(p, 21, ink); }) &&
         icon("close", [](Picture& p, uint8_t ink) {
           Picture_Polygon(p, {{8, 10}, {10, 8}, {24, 22}, {22, 24}}, ink);
           Picture_Polygon(p, {{22, 8}, {24, 10}, {10, 24}, {8, 22}}, ink);
         }) &&
         Picture_Write(out, misc + "pause.bmp", Icon(false, [&](Picture& p, uint8_t ink) { bar(p, 10, ink), bar(p, 19, ink); })) &&
         Picture_Write(out, misc + "pause_on.bmp", Icon(true, [&](Picture& p, uint8_t ink) { bar(p, 10, ink), bar(p, 19, ink); }));
}

// The three screen backgrounds, the largest pictures, are parts of their own.
bool WriteFrontendPart(const std::filesystem::path& out, int part) {
  const std::string bg = "Data/frontend/bg/";
  switch (part) {
    case 0: return WriteFile(out, bg + "main.bmp", bmp::Encode24(MainBackdrop()));
    case 1: return Picture_Write(out, bg + "menu.bmp", GradientBackdrop({{150, 30, 490, 450}}));
    case 2: return Picture_Write(out, bg + "teamselect.bmp", TeamSelectBackdrop());
    default: return WriteSmallPictures(out);
  }
}

MAKEDATA_WRITER_PARTS("frontend_pictures", WriteFrontendPart, 4);

}  // namespace
}  // namespace makedata
