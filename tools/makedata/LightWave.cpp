// LightWave writers for makedata.
#include "LightWave.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "Makedata.h"

namespace makedata::lightwave {

// Turns object and scene descriptions into LightWave files held in memory; saving them is left to
// the caller. Binary objects are built from the inside out: the Put helpers append big-endian
// values to a buffer, a chunk's data is finished in its own vector because its size is written
// ahead of it, and WriteObject wraps the chunks in one FORM. Scenes and texture-coordinate side
// files are plain text, with floats formatted through AppendNumber. AddBox and AddOutwardPolygon
// work earlier, filling an Object with points and polygons before it is written.
static void PutFloatBE(std::vector<uint8_t>& b, float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, 4);
  PutU32BE(b, bits);
}

// A string with its terminator, padded to an even length.
static void PutString(std::vector<uint8_t>& b, const std::string& text) {
  b.insert(b.end(), text.begin(), text.end());
  b.push_back(0);
  // Three letters and the terminator make 4 bytes and need no padding; four letters make 5 and are
  // padded to 6.
  if ((text.size() + 1) & 1) b.push_back(0);
}

// The stored size counts the data alone, without the 8 bytes of id and size. The id must have at
// least four characters, of which exactly four are copied, without a terminator.
static void PutChunk(std::vector<uint8_t>& form, const char* id, const std::vector<uint8_t>& data) {
  form.insert(form.end(), id, id + 4);
  PutU32BE(form, static_cast<uint32_t>(data.size()));
  form.insert(form.end(), data.begin(), data.end());
}

// Differs from PutChunk in its 16-bit size field, so the data may not exceed 65,535 bytes.
static void PutSubchunk(std::vector<uint8_t>& surface, const char* id, const std::vector<uint8_t>& data) {
  surface.insert(surface.end(), id, id + 4);
  PutU16BE(surface, static_cast<uint32_t>(data.size()));
  surface.insert(surface.end(), data.begin(), data.end());
}

static std::vector<uint8_t> Word(uint32_t value) {
  std::vector<uint8_t> b;
  PutU16BE(b, value);
  return b;
}

static std::vector<uint8_t> Text(const std::string& text) {
  std::vector<uint8_t> b;
  PutString(b, text);
  return b;
}

static std::vector<uint8_t> Vector(const Vec3& v) {
  std::vector<uint8_t> b;
  for (float f : v) PutFloatBE(b, f);
  return b;
}

static std::vector<uint8_t> SurfaceChunk(const Surface& surface) {
  std::vector<uint8_t> b;
  PutString(b, surface.name);
  // The colour takes four bytes: red, green, blue and a zero.
  PutSubchunk(b, "COLR", {surface.red, surface.green, surface.blue, 0});
  PutSubchunk(b, "FLAG", Word(surface.flags));
  PutSubchunk(b, "DIFF", Word(surface.diffuse));
  PutSubchunk(b, "LUMI", Word(surface.luminosity));
  PutSubchunk(b, "SPEC", Word(surface.specular));
  PutSubchunk(b, "GLOS", Word(surface.glossiness));
  // CTEX has to come first, because it opens the colour texture that the T subchunks after it
  // describe.
  if (surface.textured) {
    PutSubchunk(b, "CTEX", Text(surface.texture.type));
    PutSubchunk(b, "TIMG", Text(surface.texture.image));
    PutSubchunk(b, "TFLG", Word(surface.texture.axis));
    PutSubchunk(b, "TSIZ", Vector(surface.texture.size));
    PutSubchunk(b, "TCTR", Vector(surface.texture.centre));
  }
  return b;
}

// UVIM names advance by length + 1, plus one pad byte when that sum is even.
static std::vector<uint8_t> ImageChunk(const std::vector<std::string>& images) {
  std::vector<uint8_t> b;
  for (const std::string& image : images) {
    b.insert(b.end(), image.begin(), image.end());
    b.push_back(0);
    // This is the reverse of PutString's rule, so the two cannot be swapped: NULL takes 5 bytes
    // without a pad, while a five-letter name takes 6 and is padded to 7.
    if (((image.size() + 1) & 1) == 0) b.push_back(0);
  }
  return b;
}

// Each polygon gives its index, its corner count and then 12 bytes per corner, so a quad takes 4 +
// 4 * 12 = 52 bytes. The index is the position in uvs, which must therefore run in the same order
// as the object's polygons and stay within 16 bits.
static std::vector<uint8_t> CoordinateChunk(const std::vector<PolygonUv>& uvs) {
  std::vector<uint8_t> b;
  for (size_t k = 0; k < uvs.size(); k++) {
    PutU16BE(b, static_cast<uint32_t>(k));
    PutU16BE(b, static_cast<uint32_t>(uvs[k].size()));
    for (const auto& uv : uvs[k]) {
      PutFloatBE(b, uv[0]);
      PutFloatBE(b, uv[1]);
      // The third value of a corner is zero, just as WriteUvFile ends its corner lines with 0.
      PutU32BE(b, 0);
    }
  }
  return b;
}

std::vector<uint8_t> WriteObject(const Object& object) {
  std::vector<uint8_t> body;
  PutU32BE(body, 0x4C574F42);  // "LWOB"
  std::vector<uint8_t> points;
  for (const Vec3& point : object.points)
    for (float f : point) PutFloatBE(points, f);
  PutChunk(body, "PNTS", points);
  std::vector<uint8_t> names;
  // The order written here defines the surface numbers: a polygon with surface 1 uses the first
  // name.
  for (const Surface& surface : object.surfaces) PutString(names, surface.name);
  PutChunk(body, "SRFS", names);
  std::vector<uint8_t> polygons;
  // A quad becomes 12 bytes: the corner count, four point indexes and the surface number, two
  // bytes each. The six quads of a box thus make 72 bytes.
  for (const Polygon& polygon : object.polygons) {
    PutU16BE(polygons, static_cast<uint32_t>(polygon.points.size()));
    for (uint16_t index : polygon.points) PutU16BE(polygons, index);
    PutU16BE(polygons, polygon.surface);
  }
  PutChunk(body, "POLS", polygons);
  for (const Surface& surface : object.surfaces) PutChunk(body, "SURF", SurfaceChunk(surface));
  if (object.uvChunks) {
    // The images are written as given, without filling gaps, so the caller has to supply one per
    // surface, with NULL where there is none.
    PutChunk(body, "UVIM", ImageChunk(object.images));
    PutChunk(body, "UVCV", CoordinateChunk(object.uvs));
  }
  std::vector<uint8_t> file;
  PutU32BE(file, 0x464F524D);  // "FORM"
  // The size includes the four bytes of LWOB but not the FORM id or the size itself, so the file
  // is 8 bytes longer than this number.
  PutU32BE(file, static_cast<uint32_t>(body.size()));
  file.insert(file.end(), body.begin(), body.end());
  return file;
}

// + 0 turns a negative zero into "0".
static void AppendNumber(std::string& text, float value) {
  char digits[32];
  // Without a format or precision, to_chars gives the shortest text that reads back as the same
  // float, whatever the locale: 0.1f becomes 0.1 and 25.0f becomes 25. That fits easily in 32
  // characters. No terminator is written, so the end is taken from result.ptr.
  const auto result = std::to_chars(digits, digits + sizeof digits, value + 0.0f);
  text.append(digits, result.ptr);
}

static std::string Number(float value) {
  std::string text;
  AppendNumber(text, value);
  return text;
}

std::string WriteUvFile(const Object& object) {
  std::string text = "1\n" + std::to_string(object.surfaces.size()) + "\n";
  for (const Surface& surface : object.surfaces) text += surface.name + "\n";
  // The file is read by position, so a surface without an image still needs its line. Images
  // beyond the number of surfaces are dropped.
  for (size_t s = 0; s < object.surfaces.size(); s++) text += (s < object.images.size() ? object.images[s] : "NULL") + "\n";
  text += std::to_string(object.uvs.size()) + "\n";
  for (size_t k = 0; k < object.uvs.size(); k++) {
    text += std::to_string(k) + " " + std::to_string(object.uvs[k].size()) + "\n";
    for (const auto& uv : object.uvs[k]) {
      AppendNumber(text, uv[0]);
      text += ' ';
      AppendNumber(text, uv[1]);
      text += " 0\n";
    }
  }
  return text;
}

// Needs at least three points, the first three not in one line, since they alone decide the
// direction. The points are taken by value so that they can be reversed without touching the
// caller's list.
void AddOutwardPolygon(Object& object, std::vector<uint16_t> points, uint16_t surface, const Vec3& centre) {
  const Vec3& p0 = object.points[points[0]];
  const Vec3& p1 = object.points[points[1]];
  const Vec3& p2 = object.points[points[2]];
  const Vec3 a = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
  const Vec3 b = {p2[0] - p0[0], p2[1] - p0[1], p2[2] - p0[2]};
  const Vec3 normal = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
  const Vec3 outward = {p0[0] - centre[0], p0[1] - centre[1], p0[2] - centre[2]};
  // In left-handed coordinates a clockwise polygon's edge cross product points to its viewer.
  if (normal[0] * outward[0] + normal[1] * outward[1] + normal[2] * outward[2] < 0) {
    // Take the face 0, 1, 3, 2 of a box from 0 to 1: its edges give the normal (0, 0, 1), while
    // corner 0 lies at (-0.5, -0.5, -0.5) from the centre. The product is -0.5, so the normal
    // points inward and the order becomes 2, 3, 1, 0.
    std::reverse(points.begin(), points.end());
  }
  object.polygons.push_back({points, surface});
}

void AddBox(Object& object, const Vec3& low, const Vec3& high, uint16_t surface) {
  // The new corners are numbered from here, so a second box in the same object uses 8 to 15.
  // Polygons hold 16-bit indexes, which limits an object to 65,536 points.
  const uint16_t first = static_cast<uint16_t>(object.points.size());
  // The bits of i choose high or low for x, y and z: corner 5 (binary 101) has high x, low y and
  // high z. The face table below relies on this numbering.
  for (int i = 0; i < 8; i++)
    object.points.push_back({(i & 1) ? high[0] : low[0], (i & 2) ? high[1] : low[1], (i & 4) ? high[2] : low[2]});
  const Vec3 centre = {(low[0] + high[0]) / 2, (low[1] + high[1]) / 2, (low[2] + high[2]) / 2};
  // Each face as corner bits in order around it.
  static const uint16_t kFaces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 2, 6, 4}, {1, 5, 7, 3}, {0, 4, 5, 1}, {2, 3, 7, 6}};
  // The faces need only go around their edge in either direction, as AddOutwardPolygon settles the
  // winding.
  for (const auto& face : kFaces)
    AddOutwardPolygon(object, {static_cast<uint16_t>(first + face[0]), static_cast<uint16_t>(first + face[1]),
                               static_cast<uint16_t>(first + face[2]), static_cast<uint16_t>(first + face[3])},
                      surface, centre);
}

// ---------------------------------------------------------------------------------------
// Scenes

static std::string MotionText(const char* keyword, const std::vector<Key>& keys) {
  // The 9 is the number of channels and must match the nine values written per key. A second line
  // per key holds the frame and four zeros.
  std::string text = std::string(keyword) + " (unnamed)\n  9\n  " + std::to_string(keys.size()) + "\n";
  for (const Key& key : keys) {
    text += "  " + Number(key.position[0]) + " " + Number(key.position[1]) + " " + Number(key.position[2]) + " " +
            Number(key.rotation[0]) + " " + Number(key.rotation[1]) + " " + Number(key.rotation[2]) + " " +
            Number(key.scale[0]) + " " + Number(key.scale[1]) + " " + Number(key.scale[2]) + "\n";
    text += "  " + std::to_string(key.frame) + " 0 0 0 0\n";
  }
  return text + "EndBehavior 1\n";
}

// The one-channel counterpart of MotionText. The caller writes the keyword and a space first, and
// the result ends its own line.
static std::string EnvelopeText(const Envelope& envelope) {
  std::string text = "(envelope)\n  1\n  " + std::to_string(envelope.size()) + "\n";
  for (const auto& [frame, value] : envelope) text += "  " + Number(value) + "\n  " + std::to_string(frame) + " 0 0 0 0\n";
  return text + "  EndBehavior 1\n";
}

std::string WriteScene(const Scene& scene) {
  std::string text = "LWSC\n1\n\nFirstFrame 0\nLastFrame " + std::to_string(scene.lastFrame) +
                     "\nFrameStep 1\nFramesPerSecond " + Number(scene.framesPerSecond) + "\n\n";
  // The order of this loop numbers the objects for ParentObject, so moving an object in the list
  // changes what the parent numbers refer to.
  for (const SceneObject& object : scene.objects) {
    if (object.object.empty())
      text += "AddNullObject " + object.nullName + "\n";
    else
      text += "LoadObject Objects\\" + object.object + ".lwo\n";
    text += "ShowObject 6 7\n" + MotionText("ObjectMotion", object.keys);
    if (object.pivoted)
      text += "PivotPoint " + Number(object.pivot[0]) + " " + Number(object.pivot[1]) + " " + Number(object.pivot[2]) + "\n";
    if (object.parent > 0) text += "ParentObject " + std::to_string(object.parent) + "\n";
    if (!object.dissolve.empty()) {
      text += "ObjDissolve (envelope)\n  1\n  " + std::to_string(object.dissolve.size()) + "\n";
      for (const auto& [frame, level] : object.dissolve)
        text += "  " + Number(level) + "\n  " + std::to_string(frame) + " 0 0 0 0\n";
      text += "EndBehavior 1\n";
    }
    if (object.unseenByCamera) text += "UnseenByCamera 1\n";
    text += "ShadowOptions 7\n\n";
  }
  text += "AmbientColor " + std::to_string(scene.ambient[0]) + " " + std::to_string(scene.ambient[1]) + " " +
          std::to_string(scene.ambient[2]) + "\nAmbIntensity " + Number(scene.ambientIntensity) + "\n\n";
  for (const SceneLight& light : scene.lights) {
    text += "AddLight\nLightName " + light.name + "\nShowLight 0 7\n" + MotionText("LightMotion", light.keys);
    if (light.parent > 0) text += "ParentObject " + std::to_string(light.parent) + "\n";
    text += "LightColor " + std::to_string(light.red) + " " + std::to_string(light.green) + " " +
            std::to_string(light.blue) + "\n";
    // Both branches bring their own line end, so none is added after them.
    text += "LgtIntensity " + (light.intensityEnvelope.empty() ? Number(light.intensity) + "\n"
                                                                : EnvelopeText(light.intensityEnvelope));
    text += "LightType " + std::to_string(light.type) + "\n";
    // The cone angles are written for spotlights alone, which are type 2.
    if (light.type == 2) text += "ConeAngle " + Number(light.coneAngle) + "\nEdgeAngle " + Number(light.edgeAngle) + "\n";
    text += "\n";
  }
  text += "ShowCamera 1 2\n" + MotionText("CameraMotion", scene.camera);
  text += "ZoomFactor " + (scene.zoomEnvelope.empty() ? Number(scene.zoomFactor) + "\n" : EnvelopeText(scene.zoomEnvelope));
  text += "Resolution 1\nAntialiasing 0\n";
  return text;
}

}  // namespace makedata::lightwave
