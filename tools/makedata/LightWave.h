// LightWave writers for makedata: objects (IFF "FORM" of type "LWOB" with PNTS, SRFS, SURF,
// POLS and, where wanted, the UVIM and UVCV texture-coordinate chunks), positional ".uv" side
// files and ".lws" scenes. They describe files, not models: the callers give the points,
// polygons, surfaces, keys and lights as they are to be written.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace makedata::lightwave {

using Vec3 = std::array<float, 3>;

// The colour texture of a surface: written as CTEX, TIMG, TFLG, TSIZ, TCTR.
struct Texture {
  std::string type = "Planar Image Map";
  std::string image;
  uint16_t axis = 0x2;  // 0x1 X, 0x2 Y, 0x4 Z
  Vec3 size = {1, 1, 1};
  Vec3 centre = {0, 0, 0};
};

struct Surface {
  std::string name;
  uint8_t red = 200, green = 200, blue = 200;
  uint16_t flags = 0;  // 0x100: double-sided
  uint16_t diffuse = 256, luminosity = 0, specular = 0, glossiness = 0;  // 256 = 100 %
  bool textured = false;
  Texture texture;
};

struct Polygon {
  std::vector<uint16_t> points;  // clockwise seen from the visible side
  uint16_t surface = 1;          // 1-based, in SRFS order
};

// Texture coordinates: per polygon, one (u, v) per corner.
using PolygonUv = std::vector<std::array<float, 2>>;

struct Object {
  std::vector<Vec3> points;
  std::vector<Surface> surfaces;
  std::vector<Polygon> polygons;
  // When set, the object carries its coordinates in UVIM (one image per surface, "NULL" for
  // none) and UVCV chunks instead of a side file.
  bool uvChunks = false;
  std::vector<std::string> images;
  std::vector<PolygonUv> uvs;
};

std::vector<uint8_t> WriteObject(const Object& object);
// The positional side file: version 1, surface names, image names, polygons with their corners.
std::string WriteUvFile(const Object& object);

// Adds a polygon wound clockwise as seen from outside a convex part centred at `centre`.
void AddOutwardPolygon(Object& object, std::vector<uint16_t> points, uint16_t surface, const Vec3& centre);
// A box from `low` to `high` on one surface: 8 points, 6 quads.
void AddBox(Object& object, const Vec3& low, const Vec3& high, uint16_t surface);

// One key of a motion: position, heading, pitch, bank (degrees), scale, frame.
struct Key {
  Vec3 position = {0, 0, 0};
  Vec3 rotation = {0, 0, 0};
  Vec3 scale = {1, 1, 1};
  int frame = 0;
};

struct SceneObject {
  std::string object;  // the object's base name; empty for a null object
  std::string nullName;
  std::vector<Key> keys;
  int parent = 0;  // 1-based position in the scene, 0 = none
  bool pivoted = false;
  Vec3 pivot = {0, 0, 0};
  // Only for scenes that the game alone reads (the tool's object block stops at them):
  std::vector<std::pair<int, float>> dissolve;  // "ObjDissolve (envelope)": (frame, 0 opaque .. 1 gone)
  bool unseenByCamera = false;                  // the object turns to face the camera
};

// An envelope of one channel: (frame, value) keys.
using Envelope = std::vector<std::pair<int, float>>;

struct SceneLight {
  std::string name;
  std::vector<Key> keys;
  uint8_t red = 255, green = 255, blue = 255;
  int type = 0;  // 0 distant, 1 point, 2 spot
  float intensity = 1.0f;
  Envelope intensityEnvelope;  // written instead of the intensity when not empty
  float coneAngle = 30.0f, edgeAngle = 5.0f;
  int parent = 0;
};

struct Scene {
  int lastFrame = 40;
  float framesPerSecond = 25.0f;
  std::vector<SceneObject> objects;
  uint8_t ambient[3] = {255, 255, 255};
  float ambientIntensity = 0.25f;
  std::vector<SceneLight> lights;
  std::vector<Key> camera;
  Envelope zoomEnvelope;  // written instead of a zoom factor when not empty
  float zoomFactor = 3.2f;
};

std::string WriteScene(const Scene& scene);

}  // namespace makedata::lightwave
