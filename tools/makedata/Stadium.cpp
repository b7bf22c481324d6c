// Stadiums\Stadium1: the configuration (each part's object and its outline on the ground)
// and its 35 parts: eight striped grass tiles, the pitch markings, four surround strips,
// two goals with nets, four corner flags, four advertising boards, eight stands with
// roofs and four floodlight towers.
//
// Parts are built in ground coordinates (x across the pitch, y along it, h upwards, the
// simulation's marks in world units); a stadium object shows its (X, Y, Z) at world
// (Z, -X, -Y), so a ground point (x, y, h) is written as the object point (-y, h, x), and
// an outline point as (x, -y).
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "LightWave.h"
#include "Makedata.h"
#include "Picture.h"
#include "Shapes.h"

namespace makedata {
namespace {

using shapes::Uv;
using shapes::Vec3;

constexpr float kPi = 3.14159265358979f;

// The simulation's marks.
constexpr float kTouchLeft = -118.73f, kTouchRight = 117.80f;
// The marks are not mirror images: the near line lies 172.44 from zero and the far one 172.25, and
// the touchlines differ by almost a unit. Use the named line for each side rather than negating
// its opposite.
constexpr float kGoalNear = -172.44f, kGoalFar = 172.25f;
constexpr float kPostLeft = -16.79f, kPostRight = 17.14f, kCrossbar = 12.77f;
// The fronts of both boxes are distances from y = 0, turned into a y by the end's sign, so 110
// becomes -110 at the near goal and 110 at the far one. The half widths are measured either side
// of x = 0.
constexpr float kPenaltyHalfWidth = 78.5f, kPenaltyFront = 110.0f;
constexpr float kGoalAreaHalfWidth = 38.4f, kGoalAreaFront = 149.0f;
constexpr float kSpot = 129.5f, kHalfway = -0.09f;
// The circle has a different radius on each axis, so it is drawn as an ellipse. The penalty arcs
// reuse both radii.
constexpr float kCircleX = 31.8f, kCircleY = 29.1f;
// The walls stand beyond the grass tiles (124 by 176) but inside the stands' front edge (140 by
// 188), so the boards rise from the surround.
constexpr float kWallX = 131.4f, kWallY = 180.4f;
// This must stay between the goal line and kWallY: at 177.4 the net ends 3 units in front of the
// boards behind the goal.
constexpr float kNetBack = 177.4f;
// The grass tiles, the surround and the stands.
constexpr float kTileX = 124, kTileY = 176, kInnerX = 140, kInnerY = 188, kStandDepth = 40;

// For example, ground (10, 20, 3) becomes the object point (-20, 3, 10). Both corners and inside
// points go through here, so that the facing of a quad is decided in one space.
Vec3 G(float x, float y, float h) { return {-y, h, x}; }

// One stadium object with what the configuration needs to know about it. The builders below fill
// it and WriteStadium turns it into files.
struct Part {
  // Serves as the file name without its extension and as the key in the configuration, so it has
  // to be unique among the parts.
  std::string name;
  lightwave::Object object;
  std::vector<std::array<float, 2>> outline;  // ground (x, y)
  // Puts "*" before the outline in the configuration.
  bool outlineOnly = false;
  // Asks for a .uv file beside the object. The builders set it for parts whose surfaces carry a
  // picture and leave it off for plainly coloured ones.
  bool sideFile = false;
};

// Adds a surface and returns its number, which the face builders take. An empty image name leaves
// the surface untextured.
uint16_t Surface(lightwave::Object& object, const std::string& name, const Rgb& colour, const std::string& image,
                 uint16_t flags = 0x4) {
  lightwave::Surface surface = shapes::MakeSurface(name, colour[0], colour[1], colour[2]);
  surface.flags = flags;
  if (!image.empty()) {
    surface.textured = true;
    surface.texture.image = image;
    surface.texture.axis = 0x2;
    object.images.push_back(image);
  }
  object.surfaces.push_back(surface);
  // Numbers count from 1, because the size is read after the surface is added: the first surface
  // of an object is 1, not 0.
  return static_cast<uint16_t>(object.surfaces.size());
}

// A quad of ground points, visible from the side away from `inside`, with its coordinates.
void Quad(lightwave::Object& object, const std::array<Vec3, 4>& corners, const std::array<Uv, 4>& uvs, uint16_t surface,
          const Vec3& inside) {
  // The corners must go round the edge in order, with uvs[i] belonging to corners[i]. The winding
  // need not be worked out by the caller, since `inside` settles which way the face looks.
  std::vector<uint16_t> points;
  for (const Vec3& c : corners) points.push_back(shapes::AddPoint(object, G(c[0], c[1], c[2])));
  shapes::AddFace(object, points, {uvs.begin(), uvs.end()}, surface, G(inside[0], inside[1], inside[2]));
}

// A flat quad on the ground or above it, seen from above, mapped by ground position.
void GroundQuad(lightwave::Object& object, float x0, float y0, float x1, float y1, float h, uint16_t surface,
                float uScale, float vScale) {
  // The coordinates come from the absolute position, so neighbouring quads continue the picture
  // without a seam. With a scale of 31, a quad from x = 0 to 62 runs from u = 0 to 2. The inside
  // point one unit below makes the face look up.
  Quad(object, {Vec3{x0, y0, h}, {x1, y0, h}, {x1, y1, h}, {x0, y1, h}},
       {Uv{x0 / uScale, y0 / vScale}, {x1 / uScale, y0 / vScale}, {x1 / uScale, y1 / vScale}, {x0 / uScale, y1 / vScale}},
       surface, {(x0 + x1) / 2, (y0 + y1) / 2, h - 1});
}

// Corners in order round the edge, in ground coordinates; y is negated later, in Point. Callers
// sort their limits first where a side's sign could swap them.
std::vector<std::array<float, 2>> Rectangle(float x0, float y0, float x1, float y1) {
  return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

// ---------------------------------------------------------------------------------------

Part GrassTile(int column, int row) {
  Part part;
  // Numbers run across and then along: column 0 of row 0 is 1, and column 1 of row 3 is 8.
  part.name = "grass_" + std::to_string(row * 2 + column + 1);
  part.sideFile = true;
  const uint16_t grass = Surface(part.object, "Grass", {90, 160, 70}, "grass.bmp");
  const float x0 = column == 0 ? -kTileX : 0, x1 = x0 + kTileX;
  // Each row is 88 long, so row 0 covers -176 to -88 and row 3 covers 88 to 176. Its quads are 44
  // long, exactly two repeats of the picture, which keeps the mown stripes aligned with the tile
  // edges.
  const float y0 = -kTileY + row * kTileY / 2, y1 = y0 + kTileY / 2;
  // Four quads; one picture covers 31 across and two mown stripes (22) along.
  for (int i = 0; i < 2; i++)
    for (int j = 0; j < 2; j++)
      GroundQuad(part.object, x0 + i * kTileX / 2, y0 + j * kTileY / 4, x0 + (i + 1) * kTileX / 2,
                 y0 + (j + 1) * kTileY / 4, 0, grass, 31, 22);
  part.outline = Rectangle(x0, y0, x1, y1);
  return part;
}

// A white strip of the markings from a to b, 0.4 wide, 0.1 above the ground.
void Strip(lightwave::Object& object, float ax, float ay, float bx, float by, uint16_t surface) {
  // The two ends must differ, because their distance is a divisor below.
  const float dx = bx - ax, dy = by - ay, length = std::hypot(dx, dy);
  // The unit normal times 0.2, half the width. For the left touchline dx is 0, so nx is -0.2 and
  // ny is 0, and the strip covers x from -118.93 to -118.53.
  const float nx = -dy / length * 0.2f, ny = dx / length * 0.2f;
  // The corners go up one side of the line and back down the other. The inside point under the
  // ground turns the strip upwards.
  Quad(object, {Vec3{ax + nx, ay + ny, 0.1f}, {bx + nx, by + ny, 0.1f}, {bx - nx, by - ny, 0.1f}, {ax - nx, ay - ny, 0.1f}},
       {Uv{0, 0}, {1, 0}, {1, 1}, {0, 1}}, surface, {(ax + bx) / 2, (ay + by) / 2, -1});
}

// Strips along an ellipse from angle a0 to a1 (radians, 0 = +x), in `steps` pieces.
void Arc(lightwave::Object& object, float cx, float cy, float rx, float ry, float a0, float a1, int steps, uint16_t surface) {
  // Each piece starts at the point where the previous one ended. The centre circle's 48 pieces
  // turn 7.5 degrees each; fewer steps would show as corners.
  for (int i = 0; i < steps; i++) {
    const float t0 = a0 + (a1 - a0) * i / steps, t1 = a0 + (a1 - a0) * (i + 1) / steps;
    Strip(object, cx + rx * std::cos(t0), cy + ry * std::sin(t0), cx + rx * std::cos(t1), cy + ry * std::sin(t1), surface);
  }
}

// A disc of radius 0.6 at the height of the strips, built as a fan of eight triangles that share
// the centre point.
void Spot(lightwave::Object& object, float cx, float cy, uint16_t surface) {
  const uint16_t centre = shapes::AddPoint(object, G(cx, cy, 0.1f));
  std::vector<uint16_t> rim;
  for (int i = 0; i < 8; i++)
    rim.push_back(shapes::AddPoint(object, G(cx + 0.6f * std::cos(i * kPi / 4), cy + 0.6f * std::sin(i * kPi / 4), 0.1f)));
  // The remainder closes the fan: the last triangle joins rim point 7 to rim point 0.
  for (int i = 0; i < 8; i++)
    shapes::AddFace(object, {centre, rim[i], rim[(i + 1) % 8]}, {{0.5f, 0.5f}, {0, 0}, {1, 0}}, surface, G(cx, cy, -1));
}

// The markings form a single object with one untextured surface, so no side file is requested.
// They lie 0.1 above the grass tiles, which are at height 0.
Part PitchLines() {
  Part part;
  part.name = "PitchLines";
  lightwave::Object& o = part.object;
  const uint16_t white = Surface(o, "Lines", {246, 246, 246}, "", 0x4);
  // This has to follow the Surface call directly, since back() is whichever surface was added
  // last.
  o.surfaces.back().luminosity = 96;
  Strip(o, kTouchLeft, kGoalNear, kTouchLeft, kGoalFar, white);
  Strip(o, kTouchRight, kGoalNear, kTouchRight, kGoalFar, white);
  Strip(o, kTouchLeft, kGoalNear, kTouchRight, kGoalNear, white);
  Strip(o, kTouchLeft, kGoalFar, kTouchRight, kGoalFar, white);
  Strip(o, kTouchLeft, kHalfway, kTouchRight, kHalfway, white);
  Arc(o, 0, kHalfway, kCircleX, kCircleY, 0, 2 * kPi, 48, white);
  Spot(o, 0, kHalfway, white);
  // `end` is both a selector and a sign: -1 builds the near half's markings and 1 the far half's.
  for (int end : {-1, 1}) {
    const float line = end < 0 ? kGoalNear : kGoalFar;
    const float box = end * kPenaltyFront, small = end * kGoalAreaFront, spot = end * kSpot;
    for (float half : {kPenaltyHalfWidth, kGoalAreaHalfWidth}) {
      // The exact comparison of floats holds here because `half` is a copy of one of the two
      // constants in the loop's list.
      const float front = half == kPenaltyHalfWidth ? box : small;
      // Two sides and a front are enough for each box, as the goal line drawn earlier closes it.
      Strip(o, -half, line, -half, front, white);
      Strip(o, half, line, half, front, white);
      Strip(o, -half, front, half, front, white);
    }
    Spot(o, 0, spot, white);
    // The arc outside the penalty area: the part of the circle round the spot beyond its line.
    const float t0 = std::asin(std::fabs(box - spot) / kCircleY);
    // The spot is 19.5 from the box's front, so t0 = asin(19.5 / 29.1), about 42 degrees. The near
    // arc runs from 42 to 138 degrees, towards +y, starting and ending on y = -110 and reaching
    // -100.4. The far arc takes the matching negative angles, towards -y.
    if (end < 0)
      Arc(o, 0, spot, kCircleX, kCircleY, t0, kPi - t0, 12, white);
    else
      Arc(o, 0, spot, kCircleX, kCircleY, -kPi + t0, -t0, 12, white);
  }
  // Corner arcs, a metre round each corner.
  const float corners[4][2] = {{kTouchLeft, kGoalNear}, {kTouchRight, kGoalNear}, {kTouchRight, kGoalFar}, {kTouchLeft, kGoalFar}};
  // The table above lists the corners in turn round the pitch, and the angle relies on that order:
  // corner 0 sweeps 0 to 90 degrees, towards +x and +y, and corner 2 sweeps 180 to 270, towards -x
  // and -y.
  for (int c = 0; c < 4; c++) {
    const float start = c * kPi / 2;  // each corner's quarter points into the pitch
    Arc(o, corners[c][0], corners[c][1], 3.5f, 3.2f, start, start + kPi / 2, 4, white);
  }
  part.outline = Rectangle(kTouchLeft, kGoalNear, kTouchRight, kGoalFar);
  return part;
}

// Sides 0 and 1 are the left and right strips, 2 and 3 the near and far ones. The picture of the
// same name is the overload without a parameter, further down.
Part Surround(int side) {
  Part part;
  part.name = "surround_" + std::to_string(side + 1);
  part.sideFile = true;
  const uint16_t s = Surface(part.object, "Surround", {70, 130, 56}, "surround.bmp");
  float x0, y0, x1, y1;
  // The left and right strips run the full length, corners included, while the end strips stop at
  // the tiles' width. The four therefore meet without overlapping, which would put two faces at
  // the same height.
  switch (side) {
    case 0: x0 = -kInnerX, x1 = -kTileX, y0 = -kInnerY, y1 = kInnerY; break;
    case 1: x0 = kTileX, x1 = kInnerX, y0 = -kInnerY, y1 = kInnerY; break;
    case 2: x0 = -kTileX, x1 = kTileX, y0 = -kInnerY, y1 = -kTileY; break;
    default: x0 = -kTileX, x1 = kTileX, y0 = kTileY, y1 = kInnerY; break;
  }
  // Each strip is cut in two along its longer direction: the left one into y from -188 to 0 and
  // from 0 to 188, the near one into x from -124 to 0 and from 0 to 124.
  const bool alongY = side < 2;
  for (int i = 0; i < 2; i++) {
    const float a = (alongY ? y0 : x0) + ((alongY ? y1 - y0 : x1 - x0) / 2) * i;
    const float b = a + (alongY ? y1 - y0 : x1 - x0) / 2;
    if (alongY)
      GroundQuad(part.object, x0, a, x1, b, 0, s, 16, 16);
    else
      GroundQuad(part.object, a, y0, b, y1, 0, s, 16, 16);
  }
  part.outline = Rectangle(x0, y0, x1, y1);
  return part;
}

// A box of ground coordinates on one surface, each face showing the whole picture.
void Box(lightwave::Object& object, float x0, float y0, float h0, float x1, float y1, float h1, uint16_t surface) {
  // The centre serves as the inside point for the faces, so each looks outwards. Five faces are
  // built, the top and four sides; the underside is left out.
  const Vec3 inside = {(x0 + x1) / 2, (y0 + y1) / 2, (h0 + h1) / 2};
  const std::array<Uv, 4> uv = {Uv{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  Quad(object, {Vec3{x0, y0, h1}, {x1, y0, h1}, {x1, y1, h1}, {x0, y1, h1}}, uv, surface, inside);
  Quad(object, {Vec3{x0, y0, h0}, {x1, y0, h0}, {x1, y0, h1}, {x0, y0, h1}}, uv, surface, inside);
  Quad(object, {Vec3{x0, y1, h0}, {x1, y1, h0}, {x1, y1, h1}, {x0, y1, h1}}, uv, surface, inside);
  Quad(object, {Vec3{x0, y0, h0}, {x0, y1, h0}, {x0, y1, h1}, {x0, y0, h1}}, uv, surface, inside);
  Quad(object, {Vec3{x1, y0, h0}, {x1, y1, h0}, {x1, y1, h1}, {x1, y0, h1}}, uv, surface, inside);
}

// `end` must be -1 or 1, because it is also multiplied into the positions.
Part Goal(int end) {
  Part part;
  part.name = end < 0 ? "goal_near" : "goal_far";
  part.sideFile = true;
  lightwave::Object& o = part.object;
  const uint16_t frame = Surface(o, "GoalFrame", {250, 250, 250}, "goalpost.bmp");
  const uint16_t net = Surface(o, "Net", {255, 255, 255}, "a000_net.bmp", 0x100);
  const float line = end < 0 ? kGoalNear : kGoalFar, back = end * kNetBack, post = 0.5f;
  const float y0 = line - end * post / 2, y1 = line + end * post / 2;  // the frame's depth
  // The posts grow outwards from the marks and the bar upwards, leaving the opening exactly 33.93
  // wide and 12.77 high. At the near goal y0 is -172.19 and y1 is -172.69, hence the sorting of
  // the two.
  Box(o, kPostLeft - post, std::min(y0, y1), 0, kPostLeft, std::max(y0, y1), kCrossbar + post, frame);
  Box(o, kPostRight, std::min(y0, y1), 0, kPostRight + post, std::max(y0, y1), kCrossbar + post, frame);
  Box(o, kPostLeft, std::min(y0, y1), kCrossbar, kPostRight, std::max(y0, y1), kCrossbar + post, frame);
  // The net: back, roof and sides, one picture per 3.2 units.
  const float top = 9, s = 3.2f;
  // A point within the goal, so that the back and the roof of the net look outwards.
  const Vec3 inside = {0, (line + back) / 2, 5};
  Quad(o, {Vec3{kPostLeft, back, top}, {kPostRight, back, top}, {kPostRight, back, 0}, {kPostLeft, back, 0}},
       {Uv{kPostLeft / s, 0}, {kPostRight / s, 0}, {kPostRight / s, top / s}, {kPostLeft / s, top / s}}, net, inside);
  // The picture's repeats follow the length of the slope, not its depth on the ground, to keep the
  // mesh the same size as elsewhere. At the near goal hypot(4.96, 3.77) is 6.23, or about 1.95
  // repeats.
  const float roof = std::hypot(back - line, kCrossbar - top) / s;
  Quad(o, {Vec3{kPostLeft, line, kCrossbar}, {kPostRight, line, kCrossbar}, {kPostRight, back, top}, {kPostLeft, back, top}},
       {Uv{kPostLeft / s, 0}, {kPostRight / s, 0}, {kPostRight / s, roof}, {kPostLeft / s, roof}}, net, inside);
  const float depth = std::fabs(back - line) / s;
  // On the sides v is measured down from the crossbar, so the cords stay level although the top
  // edge slopes. The inside point lies one unit towards the middle of the goal, whichever side x
  // is on.
  for (float x : {kPostLeft, kPostRight})
    Quad(o, {Vec3{x, line, kCrossbar}, {x, back, top}, {x, back, 0}, {x, line, 0}},
         {Uv{0, 0}, {depth, (kCrossbar - top) / s}, {depth, kCrossbar / s}, {0, kCrossbar / s}}, net,
         {x < 0 ? x + 1 : x - 1, (line + back) / 2, 5});
  // The outline is wider than the frame and deeper than the net, so the 0.5 thick posts lie within
  // it.
  part.outline = Rectangle(kPostLeft - 1.5f, std::min(line, back) - 1, kPostRight + 1.5f, std::max(line, back) + 1);
  return part;
}

// Corners count near left, near right, far left, far right, as in CornerStand and Floodlight. The
// corner table in PitchLines goes round the pitch instead, so the numbers do not match from 2
// onwards.
Part CornerFlag(int corner) {
  Part part;
  part.name = "corner_flag_" + std::to_string(corner + 1);
  lightwave::Object& o = part.object;
  const uint16_t pole = Surface(o, "FlagPole", {240, 240, 232}, "");
  const uint16_t cloth = Surface(o, "FlagCloth", {250, 70, 30}, "", 0x100);
  const float x = corner % 2 == 0 ? kTouchLeft : kTouchRight, y = corner < 2 ? kGoalNear : kGoalFar;
  Box(o, x - 0.1f, y - 0.1f, 0, x + 0.1f, y + 0.1f, 5.5f, pole);
  // The cloth points away from the pitch along the goal line.
  const float out = x < 0 ? -1.4f : 1.4f;
  // The cloth drops 0.2 at the top and 0.1 at the bottom towards its free end. The inside point at
  // y + 1 is the same for each corner, so the cloth faces -y at both ends of the pitch.
  Quad(o, {Vec3{x, y, 5.4f}, {x + out, y, 5.2f}, {x + out, y, 4.3f}, {x, y, 4.4f}}, {Uv{0, 0}, {1, 0}, {1, 1}, {0, 1}},
       cloth, {x, y + 1, 4.8f});
  part.outline = Rectangle(x - 2, y - 2, x + 2, y + 2);
  return part;
}

// Boards along the ball's walls, their faces towards the pitch carrying the adverts.
Part Boards(int side) {
  // Sides 0 and 1 stand along the touchlines, 2 and 3 behind the near and far goals.
  Part part;
  part.name = "boards_" + std::to_string(side + 1);
  part.sideFile = true;
  part.outlineOnly = true;
  lightwave::Object& o = part.object;
  const uint16_t adverts = Surface(o, "Adverts", {255, 255, 255}, "boards.bmp", 0x0);
  const uint16_t backs = Surface(o, "BoardBacks", {60, 62, 70}, "boardback.bmp", 0x0);
  const bool alongY = side < 2;
  const float wall = alongY ? (side == 0 ? -kWallX : kWallX) : (side == 2 ? -kWallY : kWallY);
  const float outward = wall < 0 ? -1 : 1, thick = 0.4f, height = 3;
  // Each row runs from one crossing wall to the other, so the four rows meet at the corners.
  const float from = alongY ? -kWallY : -kWallX, to = -from;
  const int pieces = 6;
  // Turns a position along the row and one across it into a ground point, so that the code below
  // serves both directions.
  auto at = [&](float along, float across, float h) { return alongY ? Vec3{across, along, h} : Vec3{along, across, h}; };
  // The advert face stands exactly on the wall, and the thickness is added on the side away from
  // the pitch.
  const float inner = wall, outer = wall + outward * thick;
  // Six equal pieces, each 60.1 long beside the pitch and 43.8 behind the goals. The advert's u
  // comes from the absolute position, so the lettering carries on across the joints.
  for (int i = 0; i < pieces; i++) {
    const float a = from + (to - from) * i / pieces, b = from + (to - from) * (i + 1) / pieces;
    const Vec3 inside = at((a + b) / 2, wall + outward * thick / 2, height / 2);
    // The advert face: one picture (four panels) per 32 units.
    Quad(o, {at(a, inner, height), at(b, inner, height), at(b, inner, 0), at(a, inner, 0)},
         {Uv{a / 32, 0}, {b / 32, 0}, {b / 32, 1}, {a / 32, 1}}, adverts, inside);
    Quad(o, {at(a, outer, height), at(b, outer, height), at(b, outer, 0), at(a, outer, 0)},
         {Uv{0, 0}, {1, 0}, {1, 1}, {0, 1}}, backs, inside);
    Quad(o, {at(a, inner, height), at(b, inner, height), at(b, outer, height), at(a, outer, height)},
         {Uv{0, 0}, {1, 0}, {1, 1}, {0, 1}}, backs, inside);
  }
  // The caps at the two ends. The row is centred on zero, so 0.99 of an end lies just within it:
  // -180.4 gives about -178.6, and the cap looks outwards.
  for (float end : {from, to})
    Quad(o, {at(end, inner, height), at(end, outer, height), at(end, outer, 0), at(end, inner, 0)},
         {Uv{0, 0}, {1, 0}, {1, 1}, {0, 1}}, backs, at(end * 0.99f, wall + outward * thick / 2, height / 2));
  // Where the wall is negative the outer face has the smaller coordinate, so the limits are
  // sorted.
  part.outline = alongY ? Rectangle(std::min(inner, outer), from, std::max(inner, outer), to)
                        : Rectangle(from, std::min(inner, outer), to, std::max(inner, outer));
  return part;
}

// A side stand: a front wall, six terrace steps of crowd, a walkway, the back wall and a
// cantilevered roof. `along` runs from a to b; `out` is the direction away from the pitch
// (+1 or -1 on the stand's cross axis, whose front edge is at `front`).
Part SideStand(const std::string& name, bool alongY, float a, float b, float front, float out) {
  Part part;
  part.name = name;
  part.sideFile = true;
  lightwave::Object& o = part.object;
  const uint16_t crowd = Surface(o, "Crowd", {255, 255, 255}, "crowd.bmp", 0x0);
  const uint16_t concrete = Surface(o, "Concrete", {180, 180, 176}, "concrete.bmp", 0x0);
  const uint16_t roof = Surface(o, "Roof", {200, 204, 210}, "roof.bmp", 0x100);
  // Takes a position along the stand, a depth behind its front edge and a height. For the west
  // stand, with front -140 and out -1, a depth of 10 lies at x = -150.
  auto at = [&](float t, float depth, float h) {
    const float across = front + out * depth;
    return alongY ? Vec3{across, t, h} : Vec3{t, across, h};
  };
  const float u0 = a / 16, u1 = b / 16;
  const Vec3 inside = at((a + b) / 2, kStandDepth * 0.7f, 1);  // below and behind every visible face
  const std::array<Uv, 4> wallUv = {Uv{u0, 0}, {u1, 0}, {u1, 1}, {u0, 1}};
  Quad(o, {at(a, 0, 3), at(b, 0, 3), at(b, 0, 0), at(a, 0, 0)}, wallUv, concrete, inside);
  constexpr int kSteps = 6;
  constexpr float kRun = 5.5f, kRise = 5;
  // Step k is a tread at height 3 + 5k with a riser behind it. Step 0 covers depths 0 to 5.5 at
  // height 3 and rises to 8; step 5 ends at depth 33 and rises to 33. The treads show the v 0.5 to
  // 1 half of the crowd picture and the risers the other half.
  for (int k = 0; k < kSteps; k++) {
    const float d0 = k * kRun, d1 = d0 + kRun, h = 3 + k * kRise;
    Quad(o, {at(a, d0, h), at(b, d0, h), at(b, d1, h), at(a, d1, h)}, {Uv{u0, 0.5f}, {u1, 0.5f}, {u1, 1}, {u0, 1}}, crowd,
         inside);
    Quad(o, {at(a, d1, h + kRise), at(b, d1, h + kRise), at(b, d1, h), at(a, d1, h)},
         {Uv{u0, 0}, {u1, 0}, {u1, 0.5f}, {u0, 0.5f}}, crowd, inside);
  }
  // Both come to 33, the height and the depth at which the last riser ends and the walkway begins.
  // The walkway is 5 deep and stops at the back wall, at depth 38, which rises a further 7.
  const float top = 3 + kSteps * kRise, walk = kSteps * kRun;
  Quad(o, {at(a, walk, top), at(b, walk, top), at(b, kStandDepth - 2, top), at(a, kStandDepth - 2, top)}, wallUv,
       concrete, inside);
  Quad(o, {at(a, kStandDepth - 2, top + 7), at(b, kStandDepth - 2, top + 7), at(b, kStandDepth - 2, top),
           at(a, kStandDepth - 2, top)},
       wallUv, concrete, inside);
  // Ends of the stand: one quad per step column.
  for (float end : {a, b}) {
    const Vec3 centre = at((a + b) / 2, kStandDepth / 2, top / 2);
    // One more column than there are steps: the last, k = 6, closes the walkway from depth 33 to
    // 38 at full height.
    for (int k = 0; k <= kSteps; k++) {
      const float d0 = k * kRun, d1 = k < kSteps ? d0 + kRun : kStandDepth - 2, h = 3 + k * kRise;
      Quad(o, {at(end, d0, k < kSteps ? h : top), at(end, d1, k < kSteps ? h : top), at(end, d1, 0), at(end, d0, 0)},
           {Uv{0, 0}, {1, 0}, {1, 1}, {0, 1}}, concrete, centre);
    }
    // Closes the 2 units between the back wall and the stand's full depth, from the walkway's
    // height to the top of the wall.
    Quad(o, {at(end, kStandDepth - 2, top + 7), at(end, kStandDepth - 2, top), at(end, kStandDepth, top),
             at(end, kStandDepth, top + 7)},
         {Uv{0, 0}, {1, 0}, {1, 1}, {0, 1}}, concrete, centre);
  }
  // The roof, seen from below; its front edge high over the fourth step.
  Quad(o, {at(a, 14, top + 12), at(b, 14, top + 12), at(b, kStandDepth, top + 7), at(a, kStandDepth, top + 7)},
       {Uv{u0, 0}, {u1, 0}, {u1, 1}, {u0, 1}}, roof, at((a + b) / 2, kStandDepth / 2, 0));
  // With out = -1 the back has the smaller coordinate, as in the west stand's -180 to -140, so the
  // limits are sorted.
  part.outline = alongY ? Rectangle(std::min(front, front + out * kStandDepth), a, std::max(front, front + out * kStandDepth), b)
                        : Rectangle(a, std::min(front, front + out * kStandDepth), b, std::max(front, front + out * kStandDepth));
  return part;
}

// A corner stand: one terraced slope rising to the stadium's corner, walls and a roof.
Part CornerStand(int corner) {
  Part part;
  part.name = "stand_corner_" + std::to_string(corner + 1);
  part.sideFile = true;
  lightwave::Object& o = part.object;
  const uint16_t crowd = Surface(o, "Crowd", {255, 255, 255}, "crowd.bmp", 0x0);
  const uint16_t concrete = Surface(o, "Concrete", {180, 180, 176}, "concrete.bmp", 0x0);
  const uint16_t roof = Surface(o, "Roof", {200, 204, 210}, "roof.bmp", 0x100);
  const float sx = corner % 2 == 0 ? -1.0f : 1.0f, sy = corner < 2 ? -1.0f : 1.0f;
  // x0, y0 is the corner nearest the pitch and x1, y1 the one furthest away, whatever the signs.
  // On the negative sides x1 is therefore less than x0.
  const float x0 = sx * kInnerX, x1 = sx * (kInnerX + kStandDepth), y0 = sy * kInnerY, y1 = sy * (kInnerY + kStandDepth);
  // The height is 3 at the corner by the pitch, 18 at the two beside it and 33 at the far one, the
  // side stands' walkway height. The divisions give 0 to 1 on negative sides as well. Being linear
  // in x and y, it keeps the sloping quad flat.
  auto height = [&](float x, float y) { return 3 + 15 * ((x - x0) / (x1 - x0)) + 15 * ((y - y0) / (y1 - y0)); };
  const Vec3 inside = {(x0 + x1) / 2, (y0 + y1) / 2, 1};
  Quad(o, {Vec3{x0, y0, height(x0, y0)}, {x1, y0, height(x1, y0)}, {x1, y1, height(x1, y1)}, {x0, y1, height(x0, y1)}},
       {Uv{0, 0}, {2.5f, 0}, {2.5f, 2.5f}, {0, 2.5f}}, crowd, inside);
  // The corners in order round the square; each wall joins one to the next, from the slope's edge
  // down to the ground, and the remainder closes the ring.
  const float cx[4] = {x0, x1, x1, x0}, cy[4] = {y0, y0, y1, y1};
  for (int i = 0; i < 4; i++) {
    const int j = (i + 1) % 4;
    Quad(o, {Vec3{cx[i], cy[i], height(cx[i], cy[i])}, {cx[j], cy[j], height(cx[j], cy[j])}, {cx[j], cy[j], 0}, {cx[i], cy[i], 0}},
         {Uv{0, 0}, {2, 0}, {2, 1}, {0, 1}}, concrete, inside);
  }
  Quad(o, {Vec3{x0 + sx * 10, y0 + sy * 10, 45}, {x1, y0 + sy * 10, 40}, {x1, y1, 40}, {x0 + sx * 10, y1, 40}},
       {Uv{0, 0}, {1, 0}, {1, 1}, {0, 1}}, roof, {(x0 + x1) / 2, (y0 + y1) / 2, 0});
  part.outline = Rectangle(std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1));
  return part;
}

Part Floodlight(int corner) {
  Part part;
  part.name = "floodlight_" + std::to_string(corner + 1);
  part.outlineOnly = true;
  lightwave::Object& o = part.object;
  const uint16_t steel = Surface(o, "Steel", {150, 154, 162}, "");
  const uint16_t lamps = Surface(o, "Lamps", {255, 252, 230}, "", 0x1 | 0x4);
  o.surfaces.back().luminosity = 256;
  // Outside the stands, whose outer edges are at 180 across and 228 along.
  const float x = (corner % 2 == 0 ? -1 : 1) * 192.0f, y = (corner < 2 ? -1 : 1) * 240.0f;
  // The mast tapers from 1.6 to 0.6 over 72 units.
  const float low = 1.6f, high = 0.6f, mast = 72;
  const Vec3 inside = {x, y, mast / 2};
  const float dx[4] = {-1, 1, 1, -1}, dy[4] = {-1, -1, 1, 1};
  // Each side joins two neighbouring corners, narrow at the top and wide at the foot. The mast's
  // top is left open.
  for (int i = 0; i < 4; i++) {
    const int j = (i + 1) % 4;
    Quad(o, {Vec3{x + dx[i] * high, y + dy[i] * high, mast}, {x + dx[j] * high, y + dy[j] * high, mast},
             {x + dx[j] * low, y + dy[j] * low, 0}, {x + dx[i] * low, y + dy[i] * low, 0}},
         {Uv{0, 0}, {1, 0}, {1, 1}, {0, 1}}, steel, inside);
  }
  // The lamp bank: a panel across the line to the centre spot, leaning towards the pitch.
  const float length = std::hypot(x, y), tx = -x / length, ty = -y / length;  // towards the pitch
  const float sx = -ty, sy = tx;                                              // along the panel
  const float w = 6, lean = 2;
  const Vec3 a = {x + sx * w, y + sy * w, mast + 8}, b = {x - sx * w, y - sy * w, mast + 8};
  const Vec3 c = {x - sx * w + tx * lean, y - sy * w + ty * lean, mast}, d = {x + sx * w + tx * lean, y + sy * w + ty * lean, mast};
  // The same four corners are used twice. An inside point behind the panel makes the lamps look
  // towards the pitch, and one in front of it, on the next line, turns the steel back the other
  // way.
  Quad(o, {a, b, c, d}, {Uv{0, 0}, {1, 0}, {1, 1}, {0, 1}}, lamps, {x - tx * 2, y - ty * 2, mast + 4});
  Quad(o, {a, b, c, d}, {Uv{0, 0}, {1, 0}, {1, 1}, {0, 1}}, steel, {x + tx * 4, y + ty * 4, mast + 4});
  part.outline = Rectangle(x - 4, y - 4, x + 4, y + 4);
  return part;
}

// The order here is the order of the lines in the configuration.
std::vector<Part> Parts() {
  std::vector<Part> parts;
  for (int row = 0; row < 4; row++)
    for (int column = 0; column < 2; column++) parts.push_back(GrassTile(column, row));
  parts.push_back(PitchLines());
  for (int side = 0; side < 4; side++) parts.push_back(Surround(side));
  parts.push_back(Goal(-1));
  parts.push_back(Goal(1));
  for (int corner = 0; corner < 4; corner++) parts.push_back(CornerFlag(corner));
  for (int side = 0; side < 4; side++) parts.push_back(Boards(side));
  // The side stands take the full length and the end stands stop at kInnerX, which leaves a square
  // of 40 by 40 at each corner for the corner stands.
  parts.push_back(SideStand("stand_west", true, -kInnerY, kInnerY, -kInnerX, -1));
  parts.push_back(SideStand("stand_east", true, -kInnerY, kInnerY, kInnerX, 1));
  parts.push_back(SideStand("stand_south", false, -kInnerX, kInnerX, -kInnerY, -1));
  parts.push_back(SideStand("stand_north", false, -kInnerX, kInnerX, kInnerY, 1));
  for (int corner = 0; corner < 4; corner++) parts.push_back(CornerStand(corner));
  for (int corner = 0; corner < 4; corner++) parts.push_back(Floodlight(corner));
  return parts;
}

// ---------------------------------------------------------------------------------------
// Pictures

Picture Grass() {
  Picture p = Picture_Make(128, 128, {88, 158, 68});
  Picture_Shade(p, [](int x, int y) {
    // The two halves are the light and the dark stripe. GrassTile spreads the picture over 22
    // units, so each stripe is 11 wide.
    const bool light = y < 64;
    const int n = static_cast<int>(Picture_Noise(x, y, 21) * 3);  // three blades of shade
    const uint8_t g = static_cast<uint8_t>((light ? 158 : 140) + n * 5);
    return Rgb{static_cast<uint8_t>(light ? 86 + n * 3 : 74 + n * 3), g, static_cast<uint8_t>(light ? 66 : 56)};
  });
  return p;
}

Picture Surround() {
  Picture p = Picture_Make(64, 64, {70, 128, 56});
  Picture_Shade(p, [](int x, int y) {
    const int n = static_cast<int>(Picture_Noise(x, y, 23) * 3);
    return Rgb{static_cast<uint8_t>(64 + n * 4), static_cast<uint8_t>(120 + n * 5), static_cast<uint8_t>(52 + n * 2)};
  });
  return p;
}

Picture Net() {
  Picture p = Picture_Make(64, 64, {0, 0, 0});
  const uint8_t cord = Picture_Ink(p, {236, 236, 236});
  // One-pixel cords every 8 pixels. None is drawn at the far edges, so a repeated picture does not
  // double the cord at its joint. At 3.2 units a picture, a mesh is 0.4 wide.
  for (int i = 0; i < 64; i += 8) {
    Picture_Fill(p, i, 0, i + 1, 64, cord);
    Picture_Fill(p, 0, i, 64, i + 1, cord);
  }
  return p;
}

// A speckled square: n moves the three channels together, so the shade varies but not the hue. The
// same seed gives the same speckle.
Picture Plain(int size, const Rgb& colour, uint32_t seed, int spread) {
  Picture p = Picture_Make(size, size, colour);
  Picture_Shade(p, [&](int x, int y) {
    const int n = static_cast<int>(Picture_Noise(x, y, seed) * 3) - 1;
    // Without the clamp, a sum outside 0 to 255 would wrap round in the cast and turn a bright
    // pixel dark or the reverse.
    auto c = [&](int v) { return static_cast<uint8_t>(std::clamp(v + n * spread, 0, 255)); };
    return Rgb{c(colour[0]), c(colour[1]), c(colour[2])};
  });
  return p;
}

// Four invented sponsors, one 64 x 32 panel each.
Picture Adverts() {
  struct Panel {
    const char* name;
    Rgb ground, ink;
  };
  const Panel panels[4] = {{"KELU", {20, 40, 120}, {255, 255, 255}},
                           {"VELTO", {240, 200, 20}, {30, 30, 30}},
                           {"NORDA", {200, 30, 40}, {255, 255, 255}},
                           {"AMBRIS", {30, 130, 70}, {250, 250, 250}}};
  Picture p = Picture_Make(256, 32, panels[0].ground);
  // Later fills cover earlier ones, so the ground goes first, then the two-pixel strip along the
  // top edge, then the name. Four panels of 64 fill the width of 256 exactly.
  for (int i = 0; i < 4; i++) {
    Picture_Fill(p, i * 64, 0, i * 64 + 64, 32, Picture_Ink(p, panels[i].ground));
    Picture_Fill(p, i * 64, 0, i * 64 + 64, 2, Picture_Ink(p, {250, 250, 250}));
    Picture_TextCentred(p, i * 64 + 32, 17, panels[i].name, 1, Picture_Ink(p, panels[i].ink));
  }
  return p;
}

// Rows of spectators, eight pixels a row: heads over shirts in team and other colours.
Picture Crowd() {
  const Rgb shirts[] = {{200, 30, 40}, {240, 240, 240}, {30, 60, 150}, {250, 200, 30}, {30, 130, 70},
                        {244, 124, 24}, {40, 40, 44}, {120, 120, 130}, {150, 20, 40}, {90, 160, 220}};
  const Rgb skins[] = {{222, 178, 146}, {190, 140, 100}, {140, 96, 64}, {236, 200, 170}};
  Picture p = Picture_Make(128, 128, {92, 92, 100});
  const uint8_t seat = Picture_Ink(p, {70, 72, 80});
  for (int row = 0; row < 16; row++) {
    // The seats go in before the people, so that a place skipped below still shows its seat.
    Picture_Fill(p, 0, row * 8 + 6, 128, row * 8 + 8, seat);
    for (int seatAt = 0; seatAt < 32; seatAt++) {
      if (Picture_Noise(seatAt, row, 31) < 0.12f) continue;  // an empty seat
      // Odd rows are shifted by half a place, so heads do not line up in columns.
      const int x = seatAt * 4 + (row % 2) * 2, y = row * 8;
      // The multiplier and the remainder must both equal the length of the table. The remainder
      // keeps the index valid even for a noise value of 1: 10 % 10 is 0.
      const uint8_t shirt = Picture_Ink(p, shirts[static_cast<int>(Picture_Noise(seatAt, row, 32) * 10) % 10]);
      const uint8_t skin = Picture_Ink(p, skins[static_cast<int>(Picture_Noise(seatAt, row, 33) * 4) % 4]);
      Picture_Fill(p, x, y + 3, x + 3, y + 6, shirt);
      Picture_Fill(p, x + 1, y + 1, x + 3, y + 3, skin);
    }
  }
  return p;
}

std::string Point(float x, float y) {
  char text[40];
  // Negating a y of 0 gives minus zero, which would print as "-0.00"; adding 0.0 makes it plain
  // zero. A ground point (-124, -176) prints as "-124.00,176.00".
  std::snprintf(text, sizeof text, "%.2f,%.2f", static_cast<double>(x) + 0.0, static_cast<double>(-y) + 0.0);
  return text;
}

std::string Configuration(const std::vector<Part>& parts) {
  std::string text =
      "; Stadium 1: each part's object (beside this file, without \".lwo\") and its outline on the\n"
      "; ground as x,y points joined by \":\" (y counted towards the near goal); \"*\" marks a part\n"
      "; whose outline alone decides whether it is drawn.\n"
      "KeluFootball {\n  Parts {\n";
  for (const Part& part : parts) {
    std::string value = part.outlineOnly ? "*" : "";
    // Points are joined without spaces, and a "*" touches the first one. The first grass tile
    // becomes "grass_1 -124.00,176.00:0.00,176.00:0.00,88.00:-124.00,88.00".
    for (size_t i = 0; i < part.outline.size(); i++) value += (i ? ":" : "") + Point(part.outline[i][0], part.outline[i][1]);
    text += "    " + part.name + " " + value + "\n";
  }
  return text + "  }\n}\n";
}

bool WriteStadium(const std::filesystem::path& out) {
  const std::string folder = "Data/Stadiums/Stadium1/";
  // Built once, so that the configuration and the object files describe the same parts.
  const std::vector<Part> parts = Parts();
  bool ok = WriteText(out, folder + "Stadium1.cfg", Configuration(parts));
  for (const Part& part : parts) {
    // The call stands before `&& ok` here and below, so that a failed write does not stop the
    // later ones; written the other way round, the rest would be skipped. One failure still makes
    // the result false.
    ok = WriteFile(out, folder + part.name + ".lwo", lightwave::WriteObject(part.object)) && ok;
    if (part.sideFile) ok = WriteText(out, folder + part.name + ".uv", lightwave::WriteUvFile(part.object)) && ok;
  }
  // The picture names must match those the builders pass to Surface, since the objects refer to
  // them by name.
  ok = Picture_Write(out, folder + "grass.bmp", Grass()) && ok;
  ok = Picture_Write(out, folder + "surround.bmp", Surround()) && ok;
  ok = Picture_Write(out, folder + "a000_net.bmp", Net()) && ok;
  ok = Picture_Write(out, folder + "goalpost.bmp", Plain(16, {246, 246, 246}, 41, 3)) && ok;
  ok = Picture_Write(out, folder + "boards.bmp", Adverts()) && ok;
  ok = Picture_Write(out, folder + "boardback.bmp", Plain(16, {60, 62, 70}, 42, 4)) && ok;
  ok = Picture_Write(out, folder + "crowd.bmp", Crowd()) && ok;
  ok = Picture_Write(out, folder + "concrete.bmp", Plain(64, {176, 176, 170}, 43, 6)) && ok;
  return Picture_Write(out, folder + "roof.bmp", Plain(64, {196, 200, 208}, 44, 5)) && ok;
}

MAKEDATA_WRITER("stadium", WriteStadium);

}  // namespace
}  // namespace makedata
