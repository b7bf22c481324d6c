// The tool's ".msh" samples: the textured crate, a house whose groups are coloured by their
// vertices (the "coloured .msh" load draws them pre-lit) and an untextured crate. The file
// is little-endian: "MESH", the group count, then per group its material values, the
// texture name, the group record, the face words and the vertices.
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Makedata.h"

namespace makedata {
namespace {

struct Vertex {
  float position[3];
  float normal[3];
  float u, v;
  uint32_t colour;  // alpha, red, green, blue from the top byte down
};

struct Group {
  float specular[3] = {0.25f, 0.25f, 0.25f};
  float emissive[3] = {0, 0, 0};
  float power = 10.0f;
  float colour[3] = {1, 1, 1};
  std::string texture;  // empty: no name in the file
  std::vector<Vertex> vertices;
  std::vector<uint32_t> faces;  // counted: n, then n vertex indices
  uint32_t faceCount = 0;
};

void PutFloat(std::vector<uint8_t>& b, float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, 4);
  PutU32LE(b, bits);
}

std::vector<uint8_t> MeshFile(const std::vector<Group>& groups) {
  std::vector<uint8_t> b = {'M', 'E', 'S', 'H'};
  PutU32LE(b, static_cast<uint32_t>(groups.size()));
  for (const Group& g : groups) {
    PutU32LE(b, 0);  // the material and texture references of the writing program
    PutU32LE(b, 0);
    for (const float value : g.specular) PutFloat(b, value);
    for (const float value : g.emissive) PutFloat(b, value);
    PutFloat(b, g.power);
    for (const float value : g.colour) PutFloat(b, value);
    PutU32LE(b, static_cast<uint32_t>(g.texture.size()));
    b.insert(b.end(), g.texture.begin(), g.texture.end());
    PutU32LE(b, 0);  // face data pointer
    PutU32LE(b, 0);  // counted faces
    PutU32LE(b, static_cast<uint32_t>(g.vertices.size()));
    PutU32LE(b, g.faceCount);
    PutU32LE(b, static_cast<uint32_t>(g.faces.size()));
    PutU32LE(b, 0);  // vertices pointer
    for (const uint32_t word : g.faces) PutU32LE(b, word);
    for (const Vertex& v : g.vertices) {
      for (const float value : v.position) PutFloat(b, value);
      for (const float value : v.normal) PutFloat(b, value);
      PutFloat(b, v.u);
      PutFloat(b, v.v);
      PutU32LE(b, v.colour);
    }
  }
  return b;
}

using Point = std::array<float, 3>;

// A quad of four corners (clockwise seen from the front) with its own vertices, the whole
// picture spread over it.
void AddQuad(Group& group, const std::array<Point, 4>& corners, uint32_t colour) {
  const Point a = {corners[1][0] - corners[0][0], corners[1][1] - corners[0][1], corners[1][2] - corners[0][2]};
  const Point c = {corners[3][0] - corners[0][0], corners[3][1] - corners[0][1], corners[3][2] - corners[0][2]};
  // Clockwise seen from the front in left-handed axes: the normal is a x c.
  Point n = {a[1] * c[2] - a[2] * c[1], a[2] * c[0] - a[0] * c[2], a[0] * c[1] - a[1] * c[0]};
  const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  for (float& value : n) value /= length;
  const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  const uint32_t first = static_cast<uint32_t>(group.vertices.size());
  group.faces.push_back(4);
  for (int k = 0; k < 4; k++) {
    group.vertices.push_back({{corners[k][0], corners[k][1], corners[k][2]}, {n[0], n[1], n[2]}, uv[k][0], uv[k][1], colour});
    group.faces.push_back(first + k);
  }
  group.faceCount++;
}

// The six faces of a box from low to high, each seen from outside.
void AddBox(Group& group, const Point& lo, const Point& hi, uint32_t colour) {
  const float x0 = lo[0], y0 = lo[1], z0 = lo[2], x1 = hi[0], y1 = hi[1], z1 = hi[2];
  AddQuad(group, {{{x0, y1, z0}, {x1, y1, z0}, {x1, y0, z0}, {x0, y0, z0}}}, colour);  // front (-z)
  AddQuad(group, {{{x1, y1, z1}, {x0, y1, z1}, {x0, y0, z1}, {x1, y0, z1}}}, colour);  // back (+z)
  AddQuad(group, {{{x0, y1, z1}, {x0, y1, z0}, {x0, y0, z0}, {x0, y0, z1}}}, colour);  // left (-x)
  AddQuad(group, {{{x1, y1, z0}, {x1, y1, z1}, {x1, y0, z1}, {x1, y0, z0}}}, colour);  // right (+x)
  AddQuad(group, {{{x0, y1, z1}, {x1, y1, z1}, {x1, y1, z0}, {x0, y1, z0}}}, colour);  // top (+y)
  AddQuad(group, {{{x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}}}, colour);  // bottom (-y)
}

constexpr uint32_t kOpaqueWhite = 0xFFFFFFFF;

Group Crate(const char* texture) {
  Group crate;
  crate.colour[0] = 180 / 255.0f;
  crate.colour[1] = 140 / 255.0f;
  crate.colour[2] = 90 / 255.0f;
  crate.texture = texture;
  AddBox(crate, {-1, -1, -1}, {1, 1, 1}, kOpaqueWhite);
  return crate;
}

// A small house: walls, a roof of two slopes and gables, a door; each group names the white
// picture so that its vertex colours show as they are.
std::vector<Group> House() {
  Group walls, roof, door;
  for (Group* g : {&walls, &roof, &door}) g->texture = "white.bmp";
  walls.colour[0] = 0.93f, walls.colour[1] = 0.87f, walls.colour[2] = 0.72f;
  roof.colour[0] = 0.70f, roof.colour[1] = 0.18f, roof.colour[2] = 0.12f;
  door.colour[0] = 0.42f, door.colour[1] = 0.26f, door.colour[2] = 0.14f;
  AddBox(walls, {-2, 0, -1.5f}, {2, 2, 1.5f}, 0xFFEEDDB8);
  const uint32_t tiles = 0xFFB22E1E;
  AddQuad(roof, {{{-2.2f, 2, -1.7f}, {2.2f, 2, -1.7f}, {2.2f, 3.3f, 0}, {-2.2f, 3.3f, 0}}}, tiles);  // front slope
  AddQuad(roof, {{{2.2f, 2, 1.7f}, {-2.2f, 2, 1.7f}, {-2.2f, 3.3f, 0}, {2.2f, 3.3f, 0}}}, tiles);   // back slope
  // Gables: triangles over the side walls, in the walls' colour.
  for (const float x : {-2.0f, 2.0f}) {
    const uint32_t first = static_cast<uint32_t>(walls.vertices.size());
    const float nx = x < 0 ? -1.0f : 1.0f;
    const float z = x < 0 ? 1.5f : -1.5f;  // clockwise seen from outside
    walls.vertices.push_back({{x, 2, z}, {nx, 0, 0}, 0, 1, 0xFFEEDDB8});
    walls.vertices.push_back({{x, 3.3f, 0}, {nx, 0, 0}, 0.5f, 0, 0xFFEEDDB8});
    walls.vertices.push_back({{x, 2, -z}, {nx, 0, 0}, 1, 1, 0xFFEEDDB8});
    walls.faces.insert(walls.faces.end(), {3, first, first + 1, first + 2});
    walls.faceCount++;
  }
  AddQuad(door, {{{-0.4f, 1.3f, -1.51f}, {0.4f, 1.3f, -1.51f}, {0.4f, 0, -1.51f}, {-0.4f, 0, -1.51f}}}, 0xFF6B4224);
  return {walls, roof, door};
}

bool WriteMeshSamples(const std::filesystem::path& out) {
  return WriteFile(out, "reader/samples/crate.msh", MeshFile({Crate("crate.bmp")})) &&
         WriteFile(out, "reader/samples/coloured.msh", MeshFile(House())) &&
         WriteFile(out, "reader/samples/notex.msh", MeshFile({Crate("")}));
}

MAKEDATA_WRITER("mesh_samples", WriteMeshSamples);

}  // namespace
}  // namespace makedata
