// Shapes for makedata's models: faces with their own texture coordinates, lofted prisms
// (limbs, bodies, posts), UV spheres and the pose maths of jointed figures. Everything is
// built into a LightWave object record, whose per-polygon coordinates become the ".uv"
// side file (u from the picture's left, v from its top).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "LightWave.h"

namespace makedata::shapes {

using lightwave::Object;
using lightwave::Vec3;
using Uv = std::array<float, 2>;

uint16_t AddPoint(Object& object, const Vec3& point);

// A polygon over existing points, wound clockwise as seen from the side away from `inside`;
// its corner coordinates follow the points when the winding is turned.
void AddFace(Object& object, std::vector<uint16_t> points, std::vector<Uv> uvs, uint16_t surface,
             const Vec3& inside);

// One cross-section of a prism: centre and half extents, across (x) and deep (z) for a
// vertical prism.
struct Ring {
  float y;
  float halfX, halfZ;
  float centreX = 0, centreZ = 0;
};

// The surface and picture rectangle (u0, v0, u1, v1) of one side face of a prism. The
// face's corners take the rectangle's corners: its upper edge (towards the first ring) at
// v0, u growing clockwise round the prism seen from its first ring's end.
struct SideStyle {
  uint16_t surface = 1;
  std::array<float, 4> rect = {0, 0, 1, 1};
};

struct PrismStyle {
  int sides = 4;             // 4: a box-like prism (corners on the diagonals); more: rounder
  uint16_t surface = 1;      // sides without a style function, and the caps
  std::array<float, 4> rect = {0, 0, 1, 1};  // spread over the sides without a style function
  std::array<float, 4> capRect = {0.4f, 0.4f, 0.6f, 0.6f};
  bool firstCap = true, lastCap = true;
  // Side s (0 faces +z for four sides, then clockwise seen from +y) between ring r and r + 1,
  // with its outward direction.
  std::function<SideStyle(int ring, int side, const Vec3& outward)> side;
};

// A prism through rings along the y axis (any order along it).
void AddPrism(Object& object, const std::vector<Ring>& rings, const PrismStyle& style);

// A box on one surface whose faces each show the whole of `rect`.
void AddTexturedBox(Object& object, const Vec3& low, const Vec3& high, uint16_t surface,
                    const std::array<float, 4>& rect = {0, 0, 1, 1});

// A UV sphere: `rings` bands from the top pole, `segments` around; point (lat, lon) sits at
// radius (-cos lat sin lon, sin lat, cos lat cos lon), so longitude grows towards -x seen
// from +z. Coordinates are equirectangular: u = (lon + 180) / 360, v = (90 - lat) / 180.
void AddSphere(Object& object, float radius, int rings, int segments, uint16_t surface);
// The sphere's point direction for a latitude and longitude in degrees.
Vec3 SphereDirection(float latitude, float longitude);

// A surface with a colour and the usual values.
lightwave::Surface MakeSurface(const std::string& name, uint8_t red, uint8_t green, uint8_t blue);
// A white, smooth surface showing `image` (a planar map along y over `size`, which a side
// file overrides).
lightwave::Surface TexturedSurface(const std::string& name, const std::string& image, float size);
// An empty scene of `lastFrame` frames with one white distant light and a still camera.
lightwave::Scene SimpleScene(int lastFrame, const Vec3& light, const Vec3& camera);

// ---------------------------------------------------------------------------------------
// Pose maths of scene nodes, as the programs pose them: a row-vector matrix from heading,
// pitch and bank (degrees) and a position, then parent after child.

using Matrix = std::array<std::array<float, 4>, 4>;

Matrix NodeMatrix(const Vec3& position, const Vec3& rotation);
Matrix Multiply(const Matrix& a, const Matrix& b);
Vec3 Transform(const Vec3& point, const Matrix& m);
// The rotation part as a unit quaternion (w, x, y, z), for .x keys.
std::array<float, 4> MatrixQuaternion(const Matrix& m);

}  // namespace makedata::shapes
