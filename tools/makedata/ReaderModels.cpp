// The tool's sample models: a cube, a planar-mapped crate, a textured sphere with a side
// file, a cube with its texture coordinates in UVIM and UVCV chunks, and a jointed figure
// with an animated scene (parents, a pivot, a null, lights, camera, envelopes).
#include <cmath>

#include "LightWave.h"
#include "Makedata.h"

namespace makedata {
namespace {

using namespace lightwave;

const char* const kSamples = "reader/samples/";

Surface MakeSurface(const char* name, uint8_t red, uint8_t green, uint8_t blue, uint16_t specular = 0,
                    uint16_t glossiness = 0) {
  Surface surface;
  surface.name = name;
  surface.red = red;
  surface.green = green;
  surface.blue = blue;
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
  wood.texture.image = "Images\\crate.bmp";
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

bool WriteObjectFile(const std::filesystem::path& out, const std::string& name, const Object& object) {
  return WriteFile(out, kSamples + name + ".lwo", WriteObject(object));
}

bool WriteReaderModels(const std::filesystem::path& out) {
  const Object sphere = Sphere();
  bool ok = WriteObjectFile(out, "cube", Cube()) && WriteObjectFile(out, "crate", Crate()) &&
            WriteObjectFile(out, "sphere", sphere) &&
            WriteText(out, std::string(kSamples) + "sphere.uv", WriteUvFile(sphere)) &&
            WriteObjectFile(out, "uvchunks", UvChunkCube());
  for (const Part& part : kParts) ok = ok && WriteObjectFile(out, std::string("scene/") + part.name, PartObject(part));
  return ok && WriteText(out, std::string(kSamples) + "scene/figure.lws", WriteScene(FigureScene()));
}

MAKEDATA_WRITER("reader_models", WriteReaderModels);

}  // namespace
}  // namespace makedata
