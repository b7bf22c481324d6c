// The front end's globe and the teams' positions on it.
#include "Globe.h"

#include <cmath>
#include <cstdio>

#include "Countries.h"
#include "LightWave.h"
#include "Makedata.h"
#include "Picture.h"
#include "Shapes.h"

namespace makedata::globe {

namespace {

// Draws the front end's globe model and its picture, and works out the turn that brings each
// team's dot to the front. DotTexel decides where a dot sits for both the picture and
// Globe_TeamPosition, so the two stay in step. GlobeObject likewise supplies the polygons both for
// the written model and for SurfacePoint, which carries a dot's texture coordinates back onto the
// sphere. Globe_GlobalPos turns the resulting angles into config text.
constexpr float kPi = 3.14159265358979f;
constexpr int kWidth = 128, kHeight = 64;

// The texel of a team's dot.
void DotTexel(int team, int& x, int& y) {
  // Truncation picks the texel that holds the place: longitude 15, latitude 45 gives x = 195 / 360
  // * 128 = 69 and y = 16. Longitude must stay below 180 and latitude above -90, or the texel
  // falls just outside the picture.
  const Country& country = Countries()[team];
  x = static_cast<int>((country.longitude + 180) / 360 * kWidth);
  y = static_cast<int>((90 - country.latitude) / 180 * kHeight);
}

// Each team gets its own shade. Green reaches 204 at team 15 and would wrap past 255 from team 20
// on.
Rgb DotColour(int team) { return {250, static_cast<uint8_t>(24 + 12 * team), static_cast<uint8_t>(16 + 4 * team)}; }

lightwave::Object GlobeObject() {
  lightwave::Object globe;
  const lightwave::Surface earth = shapes::TexturedSurface("Earth", "globe.bmp", 10);
  globe.surfaces.push_back(earth);
  globe.images.push_back("globe.bmp");
  shapes::AddSphere(globe, 5, 12, 24, 1);
  return globe;
}

// The point of the object's surface whose interpolated coordinates are (u, v), with each
// quad drawn as the triangles of its corners 0, 1, 2 and 0, 2, 3.
shapes::Vec3 SurfacePoint(const lightwave::Object& object, float u, float v) {
  for (size_t k = 0; k < object.polygons.size(); k++) {
    const auto& points = object.polygons[k].points;
    const auto& uvs = object.uvs[k];
    for (size_t second = 1; second + 1 < points.size(); second++) {
      const size_t corner[3] = {0, second, second + 1};
      const float ax = uvs[corner[0]][0], ay = uvs[corner[0]][1];
      const float bx = uvs[corner[1]][0] - ax, by = uvs[corner[1]][1] - ay;
      const float cx = uvs[corner[2]][0] - ax, cy = uvs[corner[2]][1] - ay;
      // Cramer's rule gives s and t, the weights of the second and third corners. A zero det means
      // the triangle has no area in the texture, so it is skipped before the division.
      const float det = bx * cy - by * cx;
      if (det == 0) continue;
      const float s = ((u - ax) * cy - (v - ay) * cx) / det;
      const float t = (bx * (v - ay) - by * (u - ax)) / det;
      if (s < 0 || t < 0 || s + t > 1) continue;
      shapes::Vec3 p;
      for (int i = 0; i < 3; i++)
        p[i] = object.points[points[corner[0]]][i] * (1 - s - t) + object.points[points[corner[1]]][i] * s +
               object.points[points[corner[2]]][i] * t;
      return p;
    }
  }
  // No triangle covers (u, v); Globe_TeamPosition then yields zero longitude and latitude.
  return {0, 0, 1};
}

// Land as a union of ellipses (longitude, latitude, radii), roughly where continents are.
struct Blob {
  float longitude, latitude, radiusLongitude, radiusLatitude;
};
const Blob kLand[] = {
    {15, 52, 26, 11},   {42, 57, 24, 12},   {-4, 40, 7, 5},     {13, 43, 4, 4},    {16, 64, 9, 8},
    {-2, 54, 3.5f, 5},  {-8, 53, 2.5f, 2.5f}, {90, 52, 50, 18}, {80, 24, 16, 10},  {108, 30, 18, 14},
    {140, 62, 28, 9},   {20, 5, 22, 26},    {12, 18, 26, 12},   {47, -20, 4, 7},   {-100, 45, 28, 16},
    {-112, 63, 36, 9},  {-92, 20, 10, 9},   {-60, -14, 15, 24}, {-68, -40, 8, 13}, {134, -25, 17, 10},
    {-42, 72, 14, 8},   {120, 0, 14, 6},
};

bool IsLand(float longitude, float latitude) {
  for (const Blob& b : kLand) {
    // Longitude does not wrap at 180, so an ellipse reaching over that meridian would be cut off
    // there.
    const float dx = (longitude - b.longitude) / b.radiusLongitude, dy = (latitude - b.latitude) / b.radiusLatitude;
    if (dx * dx + dy * dy <= 1) return true;
  }
  return false;
}

Picture GlobePicture() {
  Picture p = Picture_Make(kWidth, kHeight, {28, 78, 156});
  Picture_Shade(p, [](int x, int y) {
    const float longitude = (x + 0.5f) / kWidth * 360 - 180, latitude = 90 - (y + 0.5f) / kHeight * 180;
    // Ice is tested before land and so covers the northern ellipses: rows 0 to 4 and 59 to 63
    // qualify, row 4 having its centre at 77.3 degrees.
    if (std::fabs(latitude) > 76) return Rgb{236, 240, 244};
    if (IsLand(longitude, latitude)) {
      if (latitude > 12 && latitude < 30 && longitude > -15 && longitude < 60) return Rgb{206, 182, 116};
      return Picture_Noise(x, y, 3) < 0.5f ? Rgb{74, 140, 62} : Rgb{66, 128, 56};
    }
    return Picture_Noise(x, y, 5) < 0.5f ? Rgb{28, 78, 156} : Rgb{32, 86, 164};
  });
  for (int team = 0; team < kCountryCount; team++) {
    int x, y;
    DotTexel(team, x, y);
    Picture_Fill(p, x, y, x + 1, y + 1, Picture_Ink(p, DotColour(team)));
  }
  return p;
}

bool WriteGlobe(const std::filesystem::path& out) {
  const lightwave::Object globe = GlobeObject();
  // Each write stands before its "&& ok", so one failed file is reported without keeping the later
  // ones from being tried.
  bool ok = WriteFile(out, "Data/frontend/models/globe.lwo", lightwave::WriteObject(globe));
  ok = WriteText(out, "Data/frontend/models/globe.uv", lightwave::WriteUvFile(globe)) && ok;
  return Picture_Write(out, "Data/frontend/models/globe.bmp", GlobePicture()) && ok;
}

MAKEDATA_WRITER("globe", WriteGlobe);

}  // namespace

GlobePosition Globe_TeamPosition(int team) {
  static const lightwave::Object globe = GlobeObject();
  int x, y;
  DotTexel(team, x, y);
  const shapes::Vec3 p = SurfacePoint(globe, (x + 0.5f) / kWidth, (y + 0.5f) / kHeight);
  // The sphere puts (latitude, longitude) at (-cos lat sin lon, sin lat, cos lat cos lon).
  const float length = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
  // The facets are flat, so p lies slightly inside the radius and its height needs the real length
  // before asin. In atan2 the common factor cancels.
  return {std::atan2(-p[0], p[2]) * 180 / kPi, std::asin(p[1] / length) * 180 / kPi};
}

std::string Globe_GlobalPos(int team) {
  const GlobePosition position = Globe_TeamPosition(team);
  char text[64];
  std::snprintf(text, sizeof text, "%.3f|%.3f", static_cast<double>(position.longitude),
                static_cast<double>(position.latitude));
  return text;
}

}  // namespace makedata::globe
