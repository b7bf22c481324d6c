// The tool's sample models: a cube, a planar-mapped crate, a textured sphere with a side
// file, a cube with its texture coordinates in UVIM and UVCV chunks, a shirt-printed torso
// and a box of three surfaces with side files, a room with inner walls for the BSP command,
// a rolling terrain of 10,000 triangles, a jointed figure with an animated scene (parents, a
// pivot, a null, lights, camera, envelopes) and a desk lamp scene of three objects.
#include <array>
#include <cmath>
#include <utility>

#include "LightWave.h"
#include "Makedata.h"
#include "Shapes.h"

namespace makedata {
namespace {

using namespace lightwave;

const char* const kSamples = "reader/samples/";

// A plain surface with a highlight.
Surface MakeSurface(const char* name, uint8_t red, uint8_t green, uint8_t blue, uint16_t specular = 0,
                    uint16_t glossiness = 0) {
  Surface surface = shapes::MakeSurface(name, red, green, blue);
  surface.specular = specular;
  surface.glossiness = glossiness;
  return surface;
}

Key MakeKey(const Vec3& position, const Vec3& rotation, int frame) {
  Key key;
  key.position = position;
  key.rotation = rotation;
  key.frame = frame;
  return key;
}

SceneLight MakeLight(const char* name, uint8_t red, uint8_t green, uint8_t blue, int type) {
  SceneLight light;
  light.name = name;
  light.red = red;
  light.green = green;
  light.blue = blue;
  light.type = type;
  return light;
}

Object Cube() {
  Object cube;
  cube.surfaces.push_back(MakeSurface("Default", 200, 200, 200));
  AddBox(cube, {-1, -1, -1}, {1, 1, 1}, 1);
  return cube;
}

Object Crate() {
  Object crate;
  Surface wood = MakeSurface("Crate", 180, 140, 90, 64, 40);
  wood.textured = true;
  wood.texture.image = "crate.bmp";
  wood.texture.axis = 0x2;
  wood.texture.size = {2, 2, 2};
  crate.surfaces.push_back(wood);
  AddBox(crate, {-1, -1, -1}, {1, 1, 1}, 1);
  return crate;
}

// A UV sphere of radius 1: its upper half on surface 1, lower half on surface 2.
Object Sphere() {
  const int rings = 8;
  const int segments = 12;
  const float pi = 3.14159265f;
  Object sphere;
  sphere.surfaces.push_back(MakeSurface("Top", 220, 40, 40, 128, 64));
  sphere.surfaces.push_back(MakeSurface("Bottom", 240, 240, 240));
  sphere.images = {"ball.bmp", "NULL"};
  sphere.points.push_back({0, 1, 0});
  for (int i = 1; i < rings; i++) {
    const float a = pi * i / rings;
    for (int j = 0; j < segments; j++) {
      const float b = 2 * pi * j / segments;
      sphere.points.push_back({std::sin(a) * std::cos(b), std::cos(a), std::sin(a) * std::sin(b)});
    }
  }
  sphere.points.push_back({0, -1, 0});
  const uint16_t bottom = static_cast<uint16_t>(sphere.points.size() - 1);
  auto ring = [&](int i, int j) -> uint16_t {
    if (i == 0) return 0;
    if (i == rings) return bottom;
    return static_cast<uint16_t>(1 + (i - 1) * segments + (j % segments));
  };
  for (int i = 0; i < rings; i++) {
    for (int j = 0; j < segments; j++) {
      std::vector<uint16_t> corners = {ring(i, j), ring(i, j + 1), ring(i + 1, j + 1), ring(i + 1, j)};
      PolygonUv uv = {{float(j) / segments, float(i) / rings},
                      {float(j + 1) / segments, float(i) / rings},
                      {float(j + 1) / segments, float(i + 1) / rings},
                      {float(j) / segments, float(i + 1) / rings}};
      // The poles make triangles.
      if (i == 0) {
        corners.erase(corners.begin());
        uv.erase(uv.begin());
      } else if (i == rings - 1) {
        corners.erase(corners.begin() + 3);
        uv.erase(uv.begin() + 3);
      }
      const size_t before = sphere.polygons.size();
      AddOutwardPolygon(sphere, corners, i < rings / 2 ? 1 : 2, {0, 0, 0});
      if (sphere.polygons[before].points != corners) uv.assign(uv.rbegin(), uv.rend());
      sphere.uvs.push_back(uv);
    }
  }
  return sphere;
}

// A cube whose faces carry their coordinates in the object's own chunks.
Object UvChunkCube() {
  Object cube = Cube();
  cube.surfaces[0].name = "Boxed";
  cube.surfaces.push_back(MakeSurface("Lid", 90, 90, 200));
  cube.polygons[5].surface = 2;
  cube.uvChunks = true;
  cube.images = {"Images\\box.bmp", "lid.bmp"};
  for (size_t k = 0; k < cube.polygons.size(); k++) cube.uvs.push_back({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
  return cube;
}

// A footballer's torso, wider at the shoulders: the shirt's front and back print on their
// own surfaces, the sides, shoulders and waist plain.
Object Torso() {
  Object torso;
  torso.surfaces = {MakeSurface("Shirt", 200, 30, 40), MakeSurface("ShirtFront", 255, 255, 255),
                    MakeSurface("ShirtBack", 255, 255, 255)};
  torso.images = {"NULL", "torso_front.bmp", "torso_back.bmp"};
  const float waist = 0.8f, shoulders = 1.1f, depth = 0.45f, height = 2.4f;
  // Points: waist then shoulders, each front-left, front-right, back-right, back-left.
  for (const auto& [y, half] : {std::pair{0.0f, waist}, std::pair{height, shoulders}}) {
    torso.points.push_back({-half, y, -depth});
    torso.points.push_back({half, y, -depth});
    torso.points.push_back({half, y, depth});
    torso.points.push_back({-half, y, depth});
  }
  const PolygonUv picture = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  // Each face from its top-left corner, clockwise as seen from outside.
  const struct {
    std::vector<uint16_t> points;
    uint16_t surface;
  } faces[] = {
      {{4, 5, 1, 0}, 2}, {{6, 7, 3, 2}, 3}, {{7, 4, 0, 3}, 1}, {{5, 6, 2, 1}, 1}, {{7, 6, 5, 4}, 1}, {{0, 1, 2, 3}, 1},
  };
  for (const auto& face : faces) {
    torso.polygons.push_back({face.points, face.surface});
    torso.uvs.push_back(picture);
  }
  return torso;
}

// A box of three surfaces: a grid on the front and back, a photograph on the sides, the
// top and bottom without a picture ("NULL").
Object Multi() {
  Object box;
  box.surfaces = {MakeSurface("Grid", 255, 255, 255), MakeSurface("Photo", 255, 255, 255),
                  MakeSurface("Plain", 90, 160, 90, 96, 48)};
  box.images = {"grid.bmp", "photo.bmp", "NULL"};
  AddBox(box, {-1, -1, -1}, {1, 1, 1}, 1);
  // AddBox's faces: -z, +z, -x, +x, -y, +y.
  const uint16_t surfaces[6] = {1, 1, 2, 2, 3, 3};
  for (size_t k = 0; k < box.polygons.size(); k++) {
    box.polygons[k].surface = surfaces[k];
    box.uvs.push_back({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
  }
  return box;
}

// Adds a quad clockwise as seen from `viewer`.
void AddQuadSeenFrom(Object& object, const std::array<Vec3, 4>& corners, uint16_t surface, const Vec3& viewer) {
  const uint16_t first = static_cast<uint16_t>(object.points.size());
  for (const Vec3& corner : corners) object.points.push_back(corner);
  // A viewer on the outward side: the "centre" to face away from is the mirror of it.
  const Vec3& p = corners[0];
  AddOutwardPolygon(object, {first, static_cast<uint16_t>(first + 1), static_cast<uint16_t>(first + 2),
                             static_cast<uint16_t>(first + 3)},
                    surface, {2 * p[0] - viewer[0], 2 * p[1] - viewer[1], 2 * p[2] - viewer[2]});
}

// A closed room seen from inside (floor, ceiling, four walls), two partition walls, a pillar
// and a table: 30 polygons for the BSP tree command.
Object Room() {
  Object room;
  room.surfaces = {MakeSurface("Walls", 210, 200, 180), MakeSurface("Floor", 120, 90, 60),
                   MakeSurface("Partitions", 160, 170, 190), MakeSurface("Furniture", 140, 100, 60, 64, 32)};
  const float x = 10, y = 4, z = 8;
  const Vec3 inside = {0, y / 2, 0};
  AddQuadSeenFrom(room, {{{-x, 0, -z}, {x, 0, -z}, {x, 0, z}, {-x, 0, z}}}, 2, inside);  // floor
  AddQuadSeenFrom(room, {{{-x, y, -z}, {x, y, -z}, {x, y, z}, {-x, y, z}}}, 1, inside);  // ceiling
  AddQuadSeenFrom(room, {{{-x, y, -z}, {x, y, -z}, {x, 0, -z}, {-x, 0, -z}}}, 1, inside);
  AddQuadSeenFrom(room, {{{-x, y, z}, {x, y, z}, {x, 0, z}, {-x, 0, z}}}, 1, inside);
  AddQuadSeenFrom(room, {{{-x, y, -z}, {-x, y, z}, {-x, 0, z}, {-x, 0, -z}}}, 1, inside);
  AddQuadSeenFrom(room, {{{x, y, -z}, {x, y, z}, {x, 0, z}, {x, 0, -z}}}, 1, inside);
  AddBox(room, {-4.2f, 0, -z}, {-3.8f, y, -1.5f}, 3);   // partition from the front wall
  AddBox(room, {3.8f, 0, 1.5f}, {4.2f, y, z}, 3);       // partition from the back wall
  AddBox(room, {-0.5f, 0, -0.5f}, {0.5f, y, 0.5f}, 4);  // pillar
  AddBox(room, {5.5f, 0, -4}, {8, 1, -2}, 4);           // table
  return room;
}

// ---------------------------------------------------------------------------------------
// The jointed figure: boxes whose origins are their joints, about 7 units tall.

struct Part {
  const char* name;
  Vec3 low, high;   // box relative to the joint
  Vec3 joint;       // joint position relative to the parent's joint
  int parent;       // 1-based scene position, 0 = root
  float swing;      // degrees of pitch at the extremes of the walk
};

const Part kParts[] = {
    {"pelvis", {-0.8f, -0.4f, -0.4f}, {0.8f, 0.4f, 0.4f}, {0, 3.6f, 0}, 0, 0},
    {"torso", {-0.9f, 0, -0.45f}, {0.9f, 2.2f, 0.45f}, {0, 0.4f, 0}, 1, 0},
    {"head", {-0.45f, 0, -0.5f}, {0.45f, 1.0f, 0.5f}, {0, 2.3f, 0}, 2, 0},
    {"l_upperarm", {-0.25f, -1.3f, -0.25f}, {0.25f, 0, 0.25f}, {-1.15f, 2.1f, 0}, 2, -25},
    {"l_forearm", {-0.22f, -1.2f, -0.22f}, {0.22f, 0, 0.22f}, {0, -1.3f, 0}, 4, -15},
    {"r_upperarm", {-0.25f, -1.3f, -0.25f}, {0.25f, 0, 0.25f}, {1.15f, 2.1f, 0}, 2, 25},
    {"r_forearm", {-0.22f, -1.2f, -0.22f}, {0.22f, 0, 0.22f}, {0, -1.3f, 0}, 6, 15},
    {"l_thigh", {-0.3f, -1.7f, -0.3f}, {0.3f, 0, 0.3f}, {-0.45f, -0.3f, 0}, 1, 30},
    {"l_shin", {-0.25f, -1.7f, -0.25f}, {0.25f, 0, 0.25f}, {0, -1.7f, 0}, 8, 20},
    {"r_thigh", {-0.3f, -1.7f, -0.3f}, {0.3f, 0, 0.3f}, {0.45f, -0.3f, 0}, 1, -30},
    {"r_shin", {-0.25f, -1.7f, -0.25f}, {0.25f, 0, 0.25f}, {0, -1.7f, 0}, 10, -20},
};

Object PartObject(const Part& part) {
  Object object;
  object.surfaces.push_back(MakeSurface(part.name, 60, 120, 200, 32, 32));
  AddBox(object, part.low, part.high, 1);
  return object;
}

Scene FigureScene() {
  Scene scene;
  scene.lastFrame = 40;
  for (const Part& part : kParts) {
    SceneObject node;
    node.object = part.name;
    node.parent = part.parent;
    for (int frame = 0; frame <= 40; frame += 10) {
      // A walk cycle: out at 10, back through the rest pose at 20, the other way at 30.
      const float phase = frame == 10 ? 1.0f : frame == 30 ? -1.0f : 0.0f;
      Vec3 position = part.joint;
      if (part.parent == 0 && frame % 20 == 10) position[1] = 3.7f;  // the bob
      node.keys.push_back(MakeKey(position, {0, part.swing * phase, 0}, frame));
    }
    scene.objects.push_back(node);
  }
  // The left forearm turns about its elbow's inner edge.
  scene.objects[4].pivoted = true;
  scene.objects[4].pivot = {0.1f, 0, 0};
  SceneObject hold;
  hold.nullName = "Ball_Null";
  hold.parent = 5;
  hold.keys.push_back(MakeKey({0, -1.4f, 0.4f}, {0, 0, 0}, 0));
  scene.objects.push_back(hold);

  SceneLight sun = MakeLight("Sun", 255, 250, 235, 0);
  sun.keys.push_back(MakeKey({0, 10, -10}, {0, 45, 0}, 0));
  SceneLight spot = MakeLight("Spot light", 255, 200, 160, 2);
  spot.coneAngle = 30;
  spot.edgeAngle = 5;
  spot.parent = 2;
  spot.keys.push_back(MakeKey({0, 4, -6}, {0, 20, 0}, 0));
  spot.keys.push_back(MakeKey({2, 4, -6}, {-15, 20, 0}, 40));
  spot.intensityEnvelope = {{0, 0.5f}, {20, 1.0f}, {40, 0.5f}};
  scene.lights = {sun, spot};
  scene.camera.push_back(MakeKey({0, 3.5f, -14}, {0, 0, 0}, 0));
  scene.camera.push_back(MakeKey({4, 3.5f, -13}, {-17, 0, 0}, 40));
  scene.zoomEnvelope = {{0, 3.2f}, {40, 2.4f}};
  return scene;
}

// A desk lamp: a turning base, an arm swinging about a pivot near its foot and a nodding
// shade, lit by the sun and by a spot light carried in the shade.
Scene LampScene() {
  Scene scene;
  scene.lastFrame = 40;
  SceneObject base, arm, shade;
  base.object = "lamp_base";
  arm.object = "lamp_arm";
  shade.object = "lamp_shade";
  arm.parent = 1;
  shade.parent = 2;
  arm.pivoted = true;
  arm.pivot = {0, 0.3f, 0};
  for (int frame = 0; frame <= 40; frame += 10) {
    const float swing = frame % 20 == 0 ? 0.0f : frame == 10 ? 1.0f : -1.0f;
    base.keys.push_back(MakeKey({0, 0, 0}, {frame * 9.0f, 0, 0}, frame));
    arm.keys.push_back(MakeKey({0, 0.4f, 0}, {0, 20 * swing, 0}, frame));
    shade.keys.push_back(MakeKey({0, 3.0f, 0}, {0, 30 - 15 * swing, 0}, frame));
  }
  scene.objects = {base, arm, shade};
  SceneLight sun = MakeLight("Sun", 255, 248, 230, 0);
  sun.keys.push_back(MakeKey({5, 10, -10}, {-30, 40, 0}, 0));
  SceneLight lamp = MakeLight("Lamp light", 255, 220, 150, 2);
  lamp.parent = 3;
  lamp.coneAngle = 25;
  lamp.edgeAngle = 8;
  lamp.keys.push_back(MakeKey({0, -0.2f, 0.3f}, {0, 60, 0}, 0));
  scene.lights = {sun, lamp};
  scene.camera = {MakeKey({-3, 4, -9}, {20, 15, 0}, 0), MakeKey({3, 5, -8}, {-20, 22, 0}, 20),
                  MakeKey({-3, 4, -9}, {20, 15, 0}, 40)};
  return scene;
}

Object LampBase() {
  Object base;
  base.surfaces.push_back(MakeSurface("Iron", 60, 60, 70, 160, 96));
  AddBox(base, {-1.2f, 0, -1.2f}, {1.2f, 0.4f, 1.2f}, 1);
  return base;
}

Object LampArm() {
  Object arm;
  arm.surfaces.push_back(MakeSurface("Chrome", 200, 200, 210, 230, 200));
  AddBox(arm, {-0.12f, 0, -0.12f}, {0.12f, 3.0f, 0.12f}, 1);
  return arm;
}

// The shade opens downwards: a frustum of four sides around the bulb.
Object LampShade() {
  Object shade;
  shade.surfaces.push_back(MakeSurface("Shade", 30, 120, 80, 128, 64));
  shade.surfaces.push_back(MakeSurface("Bulb", 255, 250, 220));
  shade.surfaces[1].luminosity = 256;
  for (const auto& [y, half] : {std::pair{0.3f, 0.3f}, std::pair{-0.5f, 0.8f}}) {
    shade.points.push_back({-half, y, -half});
    shade.points.push_back({half, y, -half});
    shade.points.push_back({half, y, half});
    shade.points.push_back({-half, y, half});
  }
  for (uint16_t k = 0; k < 4; k++) {
    const uint16_t next = static_cast<uint16_t>((k + 1) % 4);
    AddOutwardPolygon(shade, {k, next, static_cast<uint16_t>(next + 4), static_cast<uint16_t>(k + 4)}, 1, {0, -0.1f, 0});
  }
  AddOutwardPolygon(shade, {0, 1, 2, 3}, 1, {0, -0.1f, 0});  // the closed top
  AddBox(shade, {-0.2f, -0.3f, -0.2f}, {0.2f, 0.1f, 0.2f}, 2);
  return shade;
}

// Rolling ground of 50 x 100 squares, each two triangles (10,000 in all), under the grid
// picture: the load the tool's benchmarks time.
Object Terrain() {
  const int across = 100, deep = 50;
  const float step = 0.5f;
  Object terrain;
  terrain.surfaces.push_back(MakeSurface("Ground", 255, 255, 255, 32, 16));
  terrain.images = {"grid.bmp"};
  terrain.points.reserve(static_cast<size_t>(deep + 1) * (across + 1));
  terrain.polygons.reserve(static_cast<size_t>(2) * deep * across);
  terrain.uvs.reserve(terrain.polygons.capacity());
  for (int j = 0; j <= deep; j++)
    for (int i = 0; i <= across; i++) {
      const float x = (i - across / 2) * step, z = (j - deep / 2) * step;
      terrain.points.push_back({x, 0.6f * std::sin(0.21f * i) * std::cos(0.17f * j), z});
    }
  auto point = [&](int i, int j) { return static_cast<uint16_t>(j * (across + 1) + i); };
  auto uv = [&](int i, int j) { return std::array<float, 2>{static_cast<float>(i) / 10, static_cast<float>(j) / 10}; };
  for (int j = 0; j < deep; j++)
    for (int i = 0; i < across; i++) {
      // Clockwise seen from above (+y) in the left-handed frame: x right, z away.
      terrain.polygons.push_back({{point(i, j), point(i, j + 1), point(i + 1, j + 1)}, 1});
      terrain.uvs.push_back({uv(i, j), uv(i, j + 1), uv(i + 1, j + 1)});
      terrain.polygons.push_back({{point(i, j), point(i + 1, j + 1), point(i + 1, j)}, 1});
      terrain.uvs.push_back({uv(i, j), uv(i + 1, j + 1), uv(i + 1, j)});
    }
  return terrain;
}

bool WriteObjectFile(const std::filesystem::path& out, const std::string& name, const Object& object) {
  return WriteFile(out, kSamples + name + ".lwo", WriteObject(object));
}

bool WriteObjectAndUv(const std::filesystem::path& out, const std::string& name, const Object& object) {
  return WriteObjectFile(out, name, object) && WriteText(out, std::string(kSamples) + name + ".uv", WriteUvFile(object));
}

// Four parts: the terrain (the largest by far), the small objects, the two with several
// surfaces and the two scenes with their objects.
bool WriteReaderModels(const std::filesystem::path& out, int part) {
  switch (part) {
    case 0: return WriteObjectAndUv(out, "terrain", Terrain());
    case 1:
      return WriteObjectFile(out, "cube", Cube()) && WriteObjectFile(out, "crate", Crate()) &&
             WriteObjectAndUv(out, "sphere", Sphere()) && WriteObjectFile(out, "uvchunks", UvChunkCube()) &&
             WriteObjectFile(out, "room", Room());
    case 2: return WriteObjectAndUv(out, "torso", Torso()) && WriteObjectAndUv(out, "multi", Multi());
    default: {
      bool ok = WriteObjectFile(out, "scene/lamp_base", LampBase()) && WriteObjectFile(out, "scene/lamp_arm", LampArm()) &&
                WriteObjectFile(out, "scene/lamp_shade", LampShade()) &&
                WriteText(out, std::string(kSamples) + "scene/demo.lws", WriteScene(LampScene()));
      for (const Part& figurePart : kParts)
        ok = ok && WriteObjectFile(out, std::string("scene/") + figurePart.name, PartObject(figurePart));
      return ok && WriteText(out, std::string(kSamples) + "scene/figure.lws", WriteScene(FigureScene()));
    }
  }
}

MAKEDATA_WRITER_PARTS("reader_models", WriteReaderModels, 4);

}  // namespace
}  // namespace makedata
