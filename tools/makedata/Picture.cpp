// Palettised pictures painted by code.
#include "Picture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Bmp.h"
#include "Makedata.h"

namespace makedata {

namespace {

// 5 x 7 letters, one row per byte, bit 4 the leftmost dot.
struct Glyph {
  char c;
  uint8_t rows[7];
};

const Glyph kGlyphs[] = {
    {'0', {14, 17, 19, 21, 25, 17, 14}}, {'1', {4, 12, 4, 4, 4, 4, 14}},    {'2', {14, 17, 1, 2, 4, 8, 31}},
    {'3', {30, 1, 1, 14, 1, 1, 30}},     {'4', {2, 6, 10, 18, 31, 2, 2}},   {'5', {31, 16, 30, 1, 1, 17, 14}},
    {'6', {6, 8, 16, 30, 17, 17, 14}},   {'7', {31, 1, 2, 4, 8, 8, 8}},     {'8', {14, 17, 17, 14, 17, 17, 14}},
    {'9', {14, 17, 17, 15, 1, 2, 12}},   {'A', {14, 17, 17, 31, 17, 17, 17}}, {'B', {30, 17, 17, 30, 17, 17, 30}},
    {'C', {14, 17, 16, 16, 16, 17, 14}}, {'D', {30, 17, 17, 17, 17, 17, 30}}, {'E', {31, 16, 16, 30, 16, 16, 31}},
    {'F', {31, 16, 16, 30, 16, 16, 16}}, {'G', {14, 17, 16, 23, 17, 17, 15}}, {'H', {17, 17, 17, 31, 17, 17, 17}},
    {'I', {14, 4, 4, 4, 4, 4, 14}},      {'J', {7, 2, 2, 2, 2, 18, 12}},    {'K', {17, 18, 20, 24, 20, 18, 17}},
    {'L', {16, 16, 16, 16, 16, 16, 31}}, {'M', {17, 27, 21, 21, 17, 17, 17}}, {'N', {17, 17, 25, 21, 19, 17, 17}},
    {'O', {14, 17, 17, 17, 17, 17, 14}}, {'P', {30, 17, 17, 30, 16, 16, 16}}, {'Q', {14, 17, 17, 17, 21, 18, 13}},
    {'R', {30, 17, 17, 30, 20, 18, 17}}, {'S', {15, 16, 16, 14, 1, 1, 30}}, {'T', {31, 4, 4, 4, 4, 4, 4}},
    {'U', {17, 17, 17, 17, 17, 17, 14}}, {'V', {17, 17, 17, 17, 17, 10, 4}}, {'W', {17, 17, 17, 21, 21, 21, 10}},
    {'X', {17, 17, 10, 4, 10, 17, 17}},  {'Y', {17, 17, 10, 4, 4, 4, 4}},   {'Z', {31, 1, 2, 4, 8, 16, 31}},
    {'!', {4, 4, 4, 4, 4, 0, 4}},        {'-', {0, 0, 0, 14, 0, 0, 0}},     {'.', {0, 0, 0, 0, 0, 12, 12}},
    {'&', {12, 18, 20, 8, 21, 18, 13}},  {' ', {0, 0, 0, 0, 0, 0, 0}},
};

// Matching is exact and the table holds capitals only, so a small letter gives null; Picture_Text
// then leaves that cell blank.
const Glyph* FindGlyph(char c) {
  for (const Glyph& glyph : kGlyphs)
    if (glyph.c == c) return &glyph;
  return nullptr;
}

// Clips to the picture, so the shape painters may pass points outside it. The cast comes before
// the multiplication so that the offset is worked out in size_t.
void Put(Picture& picture, int x, int y, uint8_t ink) {
  if (x >= 0 && y >= 0 && x < picture.width && y < picture.height)
    picture.pixels[static_cast<size_t>(y) * picture.width + x] = ink;
}

}  // namespace

// The background becomes palette entry 0 and every pixel starts as index 0, so the picture is
// already filled with it. Sizes must not be negative.
Picture Picture_Make(int width, int height, const Rgb& background) {
  Picture picture;
  picture.width = width;
  picture.height = height;
  picture.palette.push_back(background);
  picture.pixels.assign(static_cast<size_t>(width) * height, 0);
  return picture;
}

// Answers the palette index for a colour, adding the colour if it is new. Once 256 entries are
// taken, further colours get the nearest existing entry, so the order in which inks are requested
// can change the result.
uint8_t Picture_Ink(Picture& picture, const Rgb& colour) {
  // One byte per channel: colour 1, 2, 3 gives the key 0x010203.
  const uint32_t key = static_cast<uint32_t>(colour[0]) << 16 | colour[1] << 8 | colour[2];
  const auto known = picture.inks.find(key);
  if (known != picture.inks.end()) return known->second;
  uint8_t index = 0;
  // A colour can be in the palette without being in the ink map: Picture_Make adds the background
  // to the palette alone.
  const auto same = std::find(picture.palette.begin(), picture.palette.end(), colour);
  if (same != picture.palette.end()) {
    index = static_cast<uint8_t>(same - picture.palette.begin());
  } else if (picture.palette.size() < 256) {
    picture.palette.push_back(colour);
    index = static_cast<uint8_t>(picture.palette.size() - 1);
  } else {
    // Nearest means the smallest sum of squared channel differences. The strict comparison below
    // keeps the lowest index on a tie.
    int bestDistance = 1 << 30;
    for (size_t i = 0; i < picture.palette.size(); i++) {
      int distance = 0;
      for (int c = 0; c < 3; c++) distance += (picture.palette[i][c] - colour[c]) * (picture.palette[i][c] - colour[c]);
      if (distance < bestDistance) {
        bestDistance = distance;
        index = static_cast<uint8_t>(i);
      }
    }
  }
  // Approximated colours are remembered too, so a repeated request skips the search and gets the
  // same index.
  picture.inks[key] = index;
  return index;
}

// The right and bottom edges are excluded: x0 = 2, x1 = 5 paints columns 2, 3 and 4. Parts outside
// the picture are clipped.
void Picture_Fill(Picture& picture, int x0, int y0, int x1, int y1, uint8_t ink) {
  x0 = std::max(0, x0);
  x1 = std::min(picture.width, x1);
  // Without this a rectangle beyond the side would hand std::fill a reversed range: at width 10,
  // columns 12 to 20 clip to 12 and 10.
  if (x0 >= x1) return;
  for (int y = std::max(0, y0); y < std::min(picture.height, y1); y++) {
    uint8_t* row = &picture.pixels[static_cast<size_t>(y) * picture.width];
    std::fill(row + x0, row + x1, ink);
  }
}

namespace {

// The pixel span [*first, *last) of columns (or rows) whose centres may lie within
// [low, high], with a pixel to spare, inside [0, size).
void Span(float low, float high, int size, int* first, int* last) {
  *first = std::max(0, static_cast<int>(std::floor(low)) - 1);
  *last = std::min(size, static_cast<int>(std::ceil(high)) + 2);
}

}  // namespace

// The inner radius is -1 because the ring excludes its inner bound; with 0, a pixel centred
// exactly on the disc's centre would stay unpainted.
void Picture_Disc(Picture& picture, float cx, float cy, float radius, uint8_t ink) {
  Picture_Ring(picture, cx, cy, -1, radius, ink);
}

// The outer radius is included and the inner one is not, so two rings that share a radius do not
// both paint the pixels lying on it.
void Picture_Ring(Picture& picture, float cx, float cy, float inner, float outer, uint8_t ink) {
  // A pixel further than `outer` across or down is further than that away.
  int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  Span(cx - outer, cx + outer, picture.width, &x0, &x1);
  Span(cy - outer, cy + outer, picture.height, &y0, &y1);
  for (int y = y0; y < y1; y++)
    for (int x = x0; x < x1; x++) {
      // Distances run from pixel centres: a disc at (2, 2) with radius 1 paints the four pixels
      // around that point, each about 0.71 away.
      const float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy);
      if (d <= outer && d > inner) Put(picture, x, y, ink);
    }
}

// Answers how far a point lies inside a rounded rectangle: positive inside, 0 on the outline,
// negative outside. For a box from 0 to 10 with radius 3, (5, 1) gives 1, while (1, 1) is measured
// from the corner centre (3, 3) and gives 3 - 2.83 = 0.17. The radius must not exceed half of
// either side, since std::clamp needs its bounds in order.
float Picture_RoundedInside(float x, float y, float x0, float y0, float x1, float y1, float radius) {
  if ((x >= x0 + radius && x <= x1 - radius) || (y >= y0 + radius && y <= y1 - radius))
    return std::min({x - x0, x1 - x, y - y0, y1 - y});
  const float cx = std::clamp(x, x0 + radius, x1 - radius), cy = std::clamp(y, y0 + radius, y1 - radius);
  return radius - std::hypot(x - cx, y - cy);
}

// Corners must go round a convex outline, in either direction. Pixels whose centres fall exactly
// on an edge are painted, as a cross product of 0 counts for neither side.
void Picture_Polygon(Picture& picture, const std::vector<std::array<float, 2>>& corners, uint8_t ink) {
  struct Edge {
    float ax, ay, dx, dy;  // a corner and the way to the next
  };
  std::vector<Edge> edges;
  for (size_t i = 0; i < corners.size(); i++) {
    const auto& a = corners[i];
    const auto& b = corners[(i + 1) % corners.size()];
    edges.push_back({a[0], a[1], b[0] - a[0], b[1] - a[1]});
  }
  // A convex polygon with an area lies within its corners' bounding box: a pixel outside
  // it is outside some edge, and then inside another, since the edges' cross products sum
  // to twice the area. Without an area (fewer than three corners, or all in a line) every
  // pixel is tried.
  int x0 = 0, x1 = picture.width, y0 = 0, y1 = picture.height;
  // Twice the signed area: corners (0, 0), (4, 0), (0, 4) give 16. The sign follows the winding,
  // so only zero or not matters here. An empty corner list gives 0, which keeps corners[0] below
  // from being read.
  double area = 0;
  for (const Edge& edge : edges) area += static_cast<double>(edge.ax) * edge.dy - static_cast<double>(edge.ay) * edge.dx;
  if (area != 0) {
    float left = corners[0][0], right = left, top = corners[0][1], bottom = top;
    for (const auto& corner : corners) {
      left = std::min(left, corner[0]);
      right = std::max(right, corner[0]);
      top = std::min(top, corner[1]);
      bottom = std::max(bottom, corner[1]);
    }
    Span(left, right, picture.width, &x0, &x1);
    Span(top, bottom, picture.height, &y0, &y1);
  }
  std::vector<float> rowTerm(edges.size());
  for (int y = y0; y < y1; y++) {
    const float py = y + 0.5f;
    // This half of the cross product depends only on the row, so it is worked out once and reused
    // for each pixel across.
    for (size_t i = 0; i < edges.size(); i++) rowTerm[i] = edges[i].dx * (py - edges[i].ay);
    for (int x = x0; x < x1; x++) {
      const float px = x + 0.5f;
      // A pixel lies outside once it is on both sides of some edges.
      bool negative = false, positive = false;
      for (size_t i = 0; i < edges.size() && !(negative && positive); i++) {
        // In the triangle (0, 0), (4, 0), (0, 4), pixel (1, 1) gives 6, 4 and 6 and is painted;
        // pixel (3, 3) gives 14 and then -12, so it is outside.
        const float cross = rowTerm[i] - edges[i].dy * (px - edges[i].ax);
        negative = negative || cross < 0;
        positive = positive || cross > 0;
      }
      if (!(negative && positive)) Put(picture, x, y, ink);
    }
  }
}

// Each letter takes 5 dots and a gap of 1, and the last gap is dropped: two letters at scale 2 are
// 24 - 2 = 22 pixels wide.
int Picture_TextWidth(const std::string& text, int scale) {
  return text.empty() ? 0 : static_cast<int>(text.size()) * 6 * scale - scale;
}

// x and y are the top-left corner of the first letter. Each dot is a filled square of `scale`
// pixels, so text that runs over the border is clipped by Picture_Fill.
void Picture_Text(Picture& picture, int x, int y, const std::string& text, int scale, uint8_t ink) {
  for (char c : text) {
    if (const Glyph* glyph = FindGlyph(c))
      for (int row = 0; row < 7; row++)
        for (int column = 0; column < 5; column++)
          if (glyph->rows[row] & (16 >> column))
            Picture_Fill(picture, x + column * scale, y + row * scale, x + (column + 1) * scale, y + (row + 1) * scale, ink);
    // Characters without a glyph advance as well, which keeps the drawn text in step with
    // Picture_TextWidth.
    x += 6 * scale;
  }
}

// Two letters at scale 2 centred on (100, 50) start at x = 100 - 11 = 89 and y = 50 - 7 = 43.
void Picture_TextCentred(Picture& picture, int cx, int cy, const std::string& text, int scale, uint8_t ink) {
  Picture_Text(picture, cx - Picture_TextWidth(text, scale) / 2, cy - 7 * scale / 2, text, scale, ink);
}

// Palette order is kept, so the pixel indices are copied unchanged.
std::vector<uint8_t> Picture_Bmp(const Picture& picture) {
  bmp::Indexed indexed;
  indexed.width = picture.width;
  indexed.height = picture.height;
  indexed.pixels = picture.pixels;
  // Every entry written, the unused ones black, so that each file holds a full palette.
  indexed.palette.assign(256, bmp::Colour{0, 0, 0});
  for (size_t i = 0; i < picture.palette.size() && i < 256; i++)
    indexed.palette[i] = {picture.palette[i][0], picture.palette[i][1], picture.palette[i][2]};
  return bmp::Encode8(indexed);
}

bool Picture_Write(const std::filesystem::path& out, const std::string& relative, const Picture& picture) {
  const std::vector<uint8_t> bytes = Picture_Bmp(picture);
  // An empty encoding counts as failure, and no file is written for it.
  if (bytes.empty()) {
    std::fprintf(stderr, "makedata: %s: the picture's sizes and pixels disagree\n", relative.c_str());
    return false;
  }
  return WriteFile(out, relative, bytes);
}

// A hash of position and seed: equal arguments give equal values, so the painted noise is
// repeatable. Unsigned arithmetic makes overflow and negative coordinates wrap in a defined way.
float Picture_Noise(int x, int y, uint32_t seed) {
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  h ^= h >> 16;
  // The low 16 bits are scaled to 0 to 1, both ends possible.
  return static_cast<float>(h & 0xFFFF) / 65535.0f;
}

}  // namespace makedata
