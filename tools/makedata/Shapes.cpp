// Shapes for makedata's models.
#include "Shapes.h"

#include <algorithm>
#include <cmath>

namespace makedata::shapes {

namespace {

// Builds prisms, boxes and spheres into an object, and supplies surfaces, a basic scene and the
// matrices and quaternions for poses. Each shape first appends its points, then passes their
// indices to AddFace, which stores a polygon and its corner coordinates together. Winding is
// settled there from a point inside the shape, so the builders may list corners in either
// direction round a face. The pose functions touch no object: NodeMatrix results are chained with
// Multiply, then applied with Transform or turned into a quaternion.
constexpr float kPi = 3.14159265358979f;
constexpr float kDegree = kPi / 180.0f;

}  // namespace

// Equal points are not merged; callers share a point by reusing the returned index. The index has
// 16 bits, so it is only valid while the object holds at most 65536 points.
uint16_t AddPoint(Object& object, const Vec3& point) {
  object.points.push_back(point);
  return static_cast<uint16_t>(object.points.size() - 1);
}

void AddFace(Object& object, std::vector<uint16_t> points, std::vector<Uv> uvs, uint16_t surface,
             const Vec3& inside) {
  lightwave::AddOutwardPolygon(object, points, surface, inside);
  // The stored polygon shows whether its winding was turned. Reversing the coordinates keeps them
  // on their corners because a turned polygon holds the same points backwards.
  if (object.polygons.back().points != points) std::reverse(uvs.begin(), uvs.end());
  // One entry per polygon, matched by position: a polygon added without an entry here would shift
  // the coordinates of those after it.
  object.uvs.push_back(lightwave::PolygonUv(uvs.begin(), uvs.end()));
}

// Needs at least one ring and three sides. Without a style function the first and last ring must
// also differ in y, as spreadV divides by that distance.
void AddPrism(Object& object, const std::vector<Ring>& rings, const PrismStyle& style) {
  const int n = style.sides;
  // With four sides this is 1.414, and the corners at 45 degrees have a sine of 0.707, so they
  // land exactly on the half extents.
  const float stretch = 1.0f / std::cos(kPi / n);  // from the faces' half extents to the corners
  std::vector<std::vector<uint16_t>> ringPoints;
  Vec3 centre = {0, 0, 0};
  for (const Ring& ring : rings) {
    std::vector<uint16_t> points;
    for (int k = 0; k < n; k++) {
      // The half step back puts corners k and k + 1 on either side of direction k: with four
      // sides, corners 0 and 1 are at -45 and 45 degrees and side 0 faces +z.
      const float angle = 2 * kPi * k / n - kPi / n;
      points.push_back(AddPoint(object, {ring.centreX + ring.halfX * stretch * std::sin(angle), ring.y,
                                         ring.centreZ + ring.halfZ * stretch * std::cos(angle)}));
    }
    ringPoints.push_back(points);
    // The mean of the ring centres serves as the inside point for every face, so it must lie
    // behind all of them; a strongly bent row of rings could break that.
    centre[0] += ring.centreX / rings.size();
    centre[1] += ring.y / rings.size();
    centre[2] += ring.centreZ / rings.size();
  }
  const float length = std::fabs(rings.back().y - rings.front().y);
  // Follows distance, not ring number: rings at y 0, 1 and 4 get 0, 0.25 and 1 of the rectangle's
  // height. The absolute values let the rings run up or down.
  auto spreadV = [&](size_t r) { return style.rect[1] + (style.rect[3] - style.rect[1]) * std::fabs(rings[r].y - rings[0].y) / length; };
  // Falls as k grows: with four sides, side 0 takes the last quarter of the width, 0.75 to 1, and
  // side 3 the first.
  auto spreadU = [&](int k) { return style.rect[0] + (style.rect[2] - style.rect[0]) * static_cast<float>(n - k) / n; };
  for (size_t r = 0; r + 1 < rings.size(); r++) {
    for (int k = 0; k < n; k++) {
      const int next = (k + 1) % n;
      const std::vector<uint16_t> face = {ringPoints[r][k], ringPoints[r][next], ringPoints[r + 1][next],
                                          ringPoints[r + 1][k]};
      // The middle of the side, so without the corners' half step. The direction passed on is
      // horizontal and ignores any taper between the rings.
      const float angle = 2 * kPi * k / n;
      SideStyle side;
      std::array<float, 4> rect;
      if (style.side) {
        side = style.side(static_cast<int>(r), k, {std::sin(angle), 0, std::cos(angle)});
        rect = side.rect;
      } else {
        side.surface = style.surface;
        rect = {spreadU(k + 1), spreadV(r), spreadU(k), spreadV(r + 1)};
      }
      // u runs from corner k + 1 to corner k, so pictures read the right way round from outside.
      AddFace(object, face, {{rect[2], rect[1]}, {rect[0], rect[1]}, {rect[0], rect[3]}, {rect[2], rect[3]}},
              side.surface, centre);
    }
  }
  auto cap = [&](size_t r) {
    std::vector<Uv> uvs;
    for (int k = 0; k < n; k++) {
      const float angle = 2 * kPi * k / n - kPi / n;
      // The cap's corners lie on an ellipse filling capRect, with +z towards its v0 edge.
      uvs.push_back({style.capRect[0] + (style.capRect[2] - style.capRect[0]) * (0.5f + 0.5f * std::sin(angle)),
                     style.capRect[1] + (style.capRect[3] - style.capRect[1]) * (0.5f - 0.5f * std::cos(angle))});
    }
    // Larger caps as a fan of quads (and a last triangle): the game draws no larger polygons.
    for (int k = 1; k + 1 < n; k += 2) {
      // Every piece starts at corner 0 and the next begins at this one's last corner. Eight sides
      // give 0-1-2-3, 0-3-4-5 and 0-5-6-7; five give 0-1-2-3 and the triangle 0-3-4.
      const int last = std::min(k + 2, n - 1);
      std::vector<uint16_t> points = {ringPoints[r][0]};
      std::vector<Uv> corners = {uvs[0]};
      for (int c = k; c <= last; c++) {
        points.push_back(ringPoints[r][c]);
        corners.push_back(uvs[c]);
      }
      AddFace(object, points, corners, style.surface, centre);
    }
  };
  if (style.firstCap) cap(0);
  if (style.lastCap) cap(rings.size() - 1);
}

void AddTexturedBox(Object& object, const Vec3& low, const Vec3& high, uint16_t surface,
                    const std::array<float, 4>& rect) {
  const Vec3 centre = {(low[0] + high[0]) / 2, (low[1] + high[1]) / 2, (low[2] + high[2]) / 2};
  // Taken before the corners are added, so that the corner numbers below can be offset in an
  // object that already has points.
  const uint16_t first = static_cast<uint16_t>(object.points.size());
  for (int i = 0; i < 8; i++)
    AddPoint(object, {(i & 1) ? high[0] : low[0], (i & 2) ? high[1] : low[1], (i & 4) ? high[2] : low[2]});
  // Each face's corners in order round it from its top left as seen from outside (+z, -z,
  // -x, +x, +y, -y); corner bits are x, y, z.
  static const uint16_t kFaces[6][4] = {{7, 6, 4, 5}, {2, 3, 1, 0}, {6, 2, 0, 4},
                                        {3, 7, 5, 1}, {6, 7, 3, 2}, {0, 1, 5, 4}};
  const std::vector<Uv> uvs = {{rect[0], rect[1]}, {rect[2], rect[1]}, {rect[2], rect[3]}, {rect[0], rect[3]}};
  for (const auto& face : kFaces) {
    std::vector<uint16_t> points;
    for (uint16_t corner : face) points.push_back(static_cast<uint16_t>(first + corner));
    AddFace(object, points, uvs, surface, centre);
  }
}

// A unit vector: (0, 0) gives +z, latitude 90 gives +y and longitude 90 gives -x.
Vec3 SphereDirection(float latitude, float longitude) {
  const float lat = latitude * kDegree, lon = longitude * kDegree;
  return {-std::cos(lat) * std::sin(lon), std::sin(lat), std::cos(lat) * std::cos(lon)};
}

// Needs at least two rings, since a band is treated as touching the top pole or the bottom one,
// not both. Four rings and eight segments make 26 points: two poles and three circles of eight.
void AddSphere(Object& object, float radius, int rings, int segments, uint16_t surface) {
  auto corner = [&](int i, int j) -> std::pair<uint16_t, Uv> {
    const float latitude = 90.0f - 180.0f * i / rings;
    const float longitude = -180.0f + 360.0f * j / segments;
    const Vec3 d = SphereDirection(latitude, longitude);
    const uint16_t p = AddPoint(object, {radius * d[0], radius * d[1], radius * d[2]});
    return {p, {static_cast<float>(j) / segments, static_cast<float>(i) / rings}};
  };
  std::vector<std::vector<std::pair<uint16_t, Uv>>> grid(rings + 1);
  for (int i = 0; i <= rings; i++)
    for (int j = 0; j <= segments; j++) {
      // The poles and the seam share their points; the side file gives the coordinates.
      if (j > 0 && (i == 0 || i == rings || j == segments)) {
        // A copy, so the first entry keeps its own u. Only u changes, because v depends on the row
        // alone.
        auto shared = grid[i][0];
        shared.second[0] = static_cast<float>(j) / segments;
        grid[i].push_back(shared);
      } else {
        grid[i].push_back(corner(i, j));
      }
    }
  for (int i = 0; i < rings; i++)
    for (int j = 0; j < segments; j++) {
      // At a pole two of these four corners are the same point, so one is dropped below and the
      // face becomes a triangle.
      std::vector<std::pair<uint16_t, Uv>> corners = {grid[i][j], grid[i][j + 1], grid[i + 1][j + 1], grid[i + 1][j]};
      if (i == 0) {
        corners[0].second[0] = (j + 0.5f) / segments;  // the pole's coordinate in the middle of its band
        corners.erase(corners.begin() + 1);
      } else if (i == rings - 1) {
        corners[2].second[0] = (j + 0.5f) / segments;
        corners.erase(corners.begin() + 3);
      }
      std::vector<uint16_t> points;
      std::vector<Uv> uvs;
      for (const auto& [p, uv] : corners) {
        points.push_back(p);
        uvs.push_back(uv);
      }
      // The sphere is always centred on the origin, which therefore serves as the inside point.
      AddFace(object, points, uvs, surface, {0, 0, 0});
    }
}

lightwave::Surface MakeSurface(const std::string& name, uint8_t red, uint8_t green, uint8_t blue) {
  lightwave::Surface surface;
  surface.name = name;
  surface.red = red;
  surface.green = green;
  surface.blue = blue;
  return surface;
}

lightwave::Surface TexturedSurface(const std::string& name, const std::string& image, float size) {
  lightwave::Surface surface = MakeSurface(name, 255, 255, 255);
  surface.flags = 0x4;
  surface.specular = 64;
  surface.glossiness = 96;
  surface.textured = true;
  surface.texture.image = image;
  surface.texture.axis = 0x2;
  surface.texture.size = {size, size, size};
  return surface;
}

lightwave::Scene SimpleScene(int lastFrame, const Vec3& light, const Vec3& camera) {
  lightwave::Scene scene;
  scene.lastFrame = lastFrame;
  lightwave::SceneLight sun;
  sun.name = "Light";
  // Callers choose the light's position but not its angles. A single key each leaves the light and
  // camera nothing to move between.
  sun.keys.push_back(lightwave::Key{light, {30, 35, 0}, {1, 1, 1}, 0});
  scene.lights.push_back(sun);
  scene.camera.push_back(lightwave::Key{camera, {0, 0, 0}, {1, 1, 1}, 0});
  return scene;
}

// ---------------------------------------------------------------------------------------

Matrix NodeMatrix(const Vec3& position, const Vec3& rotation) {
  const float h = rotation[0] * kDegree, p = rotation[1] * kDegree, b = rotation[2] * kDegree;
  const float ch = std::cos(h), sh = std::sin(h), cp = std::cos(p), sp = std::sin(p), cb = std::cos(b),
              sb = std::sin(b);
  Matrix m = {};
  m[0] = {cb * ch + sb * sp * sh, sb * cp, -cb * sh + sb * sp * ch, 0};
  m[1] = {-sb * ch + cb * sp * sh, cb * cp, sb * sh + cb * sp * ch, 0};
  m[2] = {cp * sh, -sp, cp * ch, 0};
  m[3] = {position[0], position[1], position[2], 1};
  return m;
}

// With row vectors a acts first, so a child's world matrix is Multiply(child, parentWorld);
// swapping the arguments gives a different pose.
Matrix Multiply(const Matrix& a, const Matrix& b) {
  Matrix m = {};
  for (int r = 0; r < 4; r++)
    for (int c = 0; c < 4; c++)
      for (int k = 0; k < 4; k++) m[r][c] += a[r][k] * b[k][c];
  return m;
}

// Always adds the translation row, so it suits positions, not directions. The fourth column is
// ignored.
Vec3 Transform(const Vec3& point, const Matrix& m) {
  Vec3 out;
  for (int c = 0; c < 3; c++) out[c] = point[0] * m[0][c] + point[1] * m[1][c] + point[2] * m[2][c] + m[3][c];
  return out;
}

// Expects a pure rotation in the upper three rows; scale would spoil the unit length.
std::array<float, 4> MatrixQuaternion(const Matrix& m) {
  // The quaternion whose row-vector rotation matrix is m (left-handed, as DirectX).
  std::array<float, 4> q;
  const float trace = m[0][0] + m[1][1] + m[2][2];
  // Each branch takes the root for a component that is at least one half, so the divisor s is
  // never below 2. A half turn about y has trace -1 and would divide by zero here; the y branch
  // gives (0, 0, 1, 0).
  if (trace > 0) {
    const float s = std::sqrt(trace + 1.0f) * 2;
    q = {0.25f * s, (m[1][2] - m[2][1]) / s, (m[2][0] - m[0][2]) / s, (m[0][1] - m[1][0]) / s};
  } else if (m[0][0] > m[1][1] && m[0][0] > m[2][2]) {
    const float s = std::sqrt(1.0f + m[0][0] - m[1][1] - m[2][2]) * 2;
    q = {(m[1][2] - m[2][1]) / s, 0.25f * s, (m[1][0] + m[0][1]) / s, (m[2][0] + m[0][2]) / s};
  } else if (m[1][1] > m[2][2]) {
    const float s = std::sqrt(1.0f + m[1][1] - m[0][0] - m[2][2]) * 2;
    q = {(m[2][0] - m[0][2]) / s, (m[1][0] + m[0][1]) / s, 0.25f * s, (m[2][1] + m[1][2]) / s};
  } else {
    const float s = std::sqrt(1.0f + m[2][2] - m[0][0] - m[1][1]) * 2;
    q = {(m[0][1] - m[1][0]) / s, (m[2][0] + m[0][2]) / s, (m[2][1] + m[1][2]) / s, 0.25f * s};
  }
  // A quaternion and its negative describe the same rotation; this settles on the one whose w is
  // not negative.
  if (q[0] < 0)
    for (float& f : q) f = -f;
  return q;
}

}  // namespace makedata::shapes
