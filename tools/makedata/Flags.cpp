// The teams' pictures: Teams\<Country>\flag.bmp (24 x 16), stripes and crosses of the
// national flags, and Teams\<Country>\badge.bmp (32 x 32), an invented shield in the
// national colours. Both are colour-keyed: palette entry 0 is pure black (transparent) and
// every ink stays clear of black.
#include <cmath>
#include <string>

#include "Countries.h"
#include "Makedata.h"
#include "Picture.h"

namespace makedata {
namespace {

// Paints two small palette pictures for each country index and writes them into that country's
// folder. Flag starts from a canvas filled with the country's first colour and lets the country
// code choose which bands, crosses or discs go on top. Badge takes no notice of the code:
// arithmetic on the index picks its outline, division and emblem, so the order of the country
// table decides how each badge looks. Both paint from back to front, so later shapes cover earlier
// ones and the order of the calls matters.
constexpr Rgb kBlack = {0, 0, 0};
constexpr int kFlagWidth = 24, kFlagHeight = 16;

Rgb Colour(const Country& country, int index) { return country.colours[index]; }

// Neighbouring bands share one integer-divided edge, so they leave no gap and the last ends
// exactly at the border. Three bands over 16 rows meet at 5 and 10, which makes the last one six
// rows high instead of five.
void Bands(Picture& p, const std::vector<Rgb>& colours, bool vertical) {
  const int n = static_cast<int>(colours.size());
  for (int i = 0; i < n; i++) {
    const uint8_t ink = Picture_Ink(p, colours[i]);
    if (vertical)
      Picture_Fill(p, kFlagWidth * i / n, 0, kFlagWidth * (i + 1) / n, kFlagHeight, ink);
    else
      Picture_Fill(p, 0, kFlagHeight * i / n, kFlagWidth, kFlagHeight * (i + 1) / n, ink);
  }
}

// A cross whose upright stands at x0..x1 and whose bar lies at y0..y1.
void Cross(Picture& p, int x0, int x1, int y0, int y1, const Rgb& colour) {
  const uint8_t ink = Picture_Ink(p, colour);
  Picture_Fill(p, x0, 0, x1, kFlagHeight, ink);
  Picture_Fill(p, 0, y0, kFlagWidth, y1, ink);
}

Picture Flag(int k) {
  const Country& c = Countries()[k];
  const Rgb white = {250, 250, 250};
  Picture p = Picture_Make(kFlagWidth, kFlagHeight, kBlack);
  // The cross flags rely on this fill as their ground, and a code without a branch below keeps it
  // as a plain flag.
  Picture_Fill(p, 0, 0, kFlagWidth, kFlagHeight, Picture_Ink(p, Colour(c, 0)));
  const std::string code = c.code;
  if (code == "CRO") {
    Bands(p, {Colour(c, 0), white, Colour(c, 2)}, false);
    const uint8_t red = Picture_Ink(p, Colour(c, 0)), paper = Picture_Ink(p, white);
    // Squares of 2 x 2 pixels, three across and four down; the top-left one at (9, 4) gives an
    // even sum and is red.
    for (int y = 4; y < 12; y++)
      for (int x = 9; x < 15; x++) Picture_Fill(p, x, y, x + 1, y + 1, ((x - 9) / 2 + (y - 4) / 2) % 2 ? paper : red);
  } else if (code == "DEN") {
    Cross(p, 7, 10, 6, 9, white);
  } else if (code == "ENG") {
    Cross(p, 10, 14, 6, 10, Colour(c, 1));
  } else if (code == "FRA" || code == "IRL" || code == "ITA" || code == "ROU") {
    Bands(p, {Colour(c, 0), Colour(c, 1), Colour(c, 2)}, true);
  } else if (code == "GER" || code == "NED" || code == "RUS") {
    Bands(p, {Colour(c, 0), Colour(c, 1), Colour(c, 2)}, false);
  } else if (code == "NOR") {
    Cross(p, 6, 10, 6, 10, white);
    // Drawn second and one pixel narrower on each side, which leaves the white cross showing as a
    // border.
    Cross(p, 7, 9, 7, 9, Colour(c, 2));
  } else if (code == "POL") {
    Bands(p, {Colour(c, 0), Colour(c, 1)}, false);
  } else if (code == "POR") {
    Picture_Fill(p, 10, 0, kFlagWidth, kFlagHeight, Picture_Ink(p, Colour(c, 1)));
    Picture_Disc(p, 10, 8, 3.6f, Picture_Ink(p, Colour(c, 2)));
    Picture_Fill(p, 9, 7, 11, 10, Picture_Ink(p, white));
  } else if (code == "ESP") {
    // Naming the second colour twice makes the middle band eight rows high between two of four.
    Bands(p, {Colour(c, 0), Colour(c, 1), Colour(c, 1), Colour(c, 0)}, false);
  } else if (code == "SWE") {
    Cross(p, 7, 10, 6, 10, Colour(c, 1));
  } else if (code == "SUI") {
    const uint8_t ink = Picture_Ink(p, white);
    Picture_Fill(p, 10, 3, 14, 13, ink);
    Picture_Fill(p, 7, 6, 17, 10, ink);
  }
  return p;
}

// Badges: a shield outline, its field divided in the national colours, an emblem on top.
enum class Shape { Heater, Round, Arched };
enum class Division { Halves, Band, Sash, Chevron };
enum class Emblem { Star, Ball, Dots, Ring };

// The inset moves the sides, top and bottom inwards but leaves the height of the shoulders alone.
// For the arched shape the angle runs from the right side through the bottom to the left: with
// inset 0 from (28, 16) over (16, 30) to (4, 16).
std::vector<std::array<float, 2>> ShieldCorners(Shape shape, float inset) {
  const float l = 4 + inset, r = 28 - inset, t = 2 + inset, b = 30 - inset;
  if (shape == Shape::Heater) return {{l, t}, {r, t}, {r, 15}, {16, b}, {l, 15}};
  std::vector<std::array<float, 2>> corners = {{l, t}, {r, t}};
  // The arched shield: straight sides to mid-height, then half an ellipse to the bottom.
  for (int i = 0; i <= 12; i++) {
    const float a = 3.14159265f * i / 12;
    corners.push_back({16 + (r - 16) * std::cos(a), 16 + (b - 16) * std::sin(a)});
  }
  return corners;
}

bool InField(Division division, int x, int y) {
  switch (division) {
    case Division::Halves: return x >= 16;
    case Division::Band: return y >= 12 && y < 19;
    // A diagonal falling to the right, nine pixels wide in each row.
    case Division::Sash: return std::abs((x - 4) - (y - 2)) <= 4;
    // The point is at the top: column 16 is covered from row 14 to 20, column 26 from row 20 to
    // 26.
    case Division::Chevron: return y >= 14 + std::abs(x - 16) * 0.6f && y < 21 + std::abs(x - 16) * 0.6f;
  }
  return false;
}

Picture Badge(int k) {
  const Country& c = Countries()[k];
  // The casts depend on the number and order of the enumerators. Index 5 gives Arched, Band and
  // Dots. Shape and division repeat after 12 countries, but the k / 4 term shifts the emblem:
  // index 0 has a star, index 12 a ring.
  const Shape shape = static_cast<Shape>(k % 3);
  const Division division = static_cast<Division>((k / 3) % 4);
  const Emblem emblem = static_cast<Emblem>((k + k / 4) % 4);
  Picture p = Picture_Make(32, 32, kBlack);
  const uint8_t outline = Picture_Ink(p, {44, 44, 56});
  const uint8_t field = Picture_Ink(p, Colour(c, 0));
  const Rgb second = Colour(c, 1);
  const uint8_t part = Picture_Ink(p, second);
  if (shape == Shape::Round) {
    Picture_Disc(p, 16, 16, 14.5f, outline);
    Picture_Disc(p, 16, 16, 12.5f, field);
  } else {
    // The smaller shield covers the larger one except for a rim in the outline ink.
    Picture_Polygon(p, ShieldCorners(shape, 0), outline);
    Picture_Polygon(p, ShieldCorners(shape, 2), field);
  }
  // Only pixels still holding the field's index change, which keeps the division inside the rim;
  // it must therefore run before the emblem is drawn.
  for (int y = 0; y < 32; y++)
    for (int x = 0; x < 32; x++)
      if (p.pixels[y * 32 + x] == field && InField(division, x, y)) p.pixels[y * 32 + x] = part;
  // The emblem in the third colour, or in white when that would not show.
  Rgb mark = Colour(c, 2);
  if (mark == Colour(c, 0) || mark == second) mark = {250, 250, 250};
  // Reached with white already taken by the field or the division, this falls back to gold.
  if (mark == Colour(c, 0) || mark == second) mark = {250, 210, 60};
  const uint8_t ink = Picture_Ink(p, mark);
  const float cx = 16, cy = 13;
  switch (emblem) {
    case Emblem::Star:
      for (int i = 0; i < 5; i++) {
        // Five points, each a thin triangle from the centre.
        const float a = -1.5707963f + 6.2831853f * i / 5;
        const float side = 1.2f;
        Picture_Polygon(p,
                        {{cx + 6 * std::cos(a), cy + 6 * std::sin(a)},
                         {cx + side * std::cos(a + 1.5707963f), cy + side * std::sin(a + 1.5707963f)},
                         {cx + side * std::cos(a - 1.5707963f), cy + side * std::sin(a - 1.5707963f)}},
                        ink);
      }
      // Covers the centre, where the bases of the five points meet.
      Picture_Disc(p, cx, cy, 2.2f, ink);
      break;
    // The ball keeps its own near-white and the outline ink, whatever mark was chosen.
    case Emblem::Ball:
      Picture_Disc(p, cx, cy, 5.5f, Picture_Ink(p, {245, 245, 245}));
      Picture_Disc(p, cx, cy, 1.8f, outline);
      for (int i = 0; i < 5; i++) {
        const float a = -1.5707963f + 6.2831853f * i / 5;
        Picture_Disc(p, cx + 4.6f * std::cos(a), cy + 4.6f * std::sin(a), 1.1f, outline);
      }
      break;
    case Emblem::Dots:
      for (int i = -1; i <= 1; i++) Picture_Disc(p, cx + 6.0f * i, cy, 2.0f, ink);
      break;
    case Emblem::Ring:
      Picture_Ring(p, cx, cy, 2.5f, 5.0f, ink);
      break;
  }
  return p;
}

bool WriteTeamPictures(const std::filesystem::path& out) {
  bool ok = true;
  for (int k = 0; k < kCountryCount; k++) {
    const std::string folder = std::string("Data/Teams/") + Countries()[k].folder + "/";
    // The writes stand before ok, so a failure in one country doesn't stop the later ones, though
    // a failed flag skips the same country's badge.
    ok = Picture_Write(out, folder + "flag.bmp", Flag(k)) && Picture_Write(out, folder + "badge.bmp", Badge(k)) && ok;
  }
  return ok;
}

MAKEDATA_WRITER("team_pictures", WriteTeamPictures);

}  // namespace
}  // namespace makedata
