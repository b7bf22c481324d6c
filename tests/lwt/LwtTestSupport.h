// Helpers of the engine's LightWave reader tests: a data folder of the test's own with the
// engine's file system started in it, and writers for hand-made objects and ".uv" files.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "Files.h"
#include "Lwt.h"
#include "Mesh.h"
#include "files/DataFolder.h"
#include "lwlib/LwTestSupport.h"

namespace lwttest {

using lwtest::Chunk;
using lwtest::PutFloat;
using lwtest::PutId;
using lwtest::PutU16;
using lwtest::PutU32;

struct Polygon {
  std::vector<uint16_t> points;
  int16_t surface;  // 1-based, as in the file
};

inline Chunk Points(const std::vector<std::array<float, 3>>& points) {
  Chunk chunk{"PNTS", {}};
  for (const auto& p : points)
    for (float f : p) PutFloat(chunk.data, f);
  return chunk;
}

inline Chunk Polygons(const std::vector<Polygon>& polygons) {
  Chunk chunk{"POLS", {}};
  for (const Polygon& polygon : polygons) {
    PutU16(chunk.data, static_cast<uint32_t>(polygon.points.size()));
    for (uint16_t p : polygon.points) PutU16(chunk.data, p);
    PutU16(chunk.data, static_cast<uint16_t>(polygon.surface));
  }
  return chunk;
}

// A zero-terminated name padded to an even length of its own.
inline void PutName(std::vector<uint8_t>& b, const std::string& name) {
  b.insert(b.end(), name.begin(), name.end());
  b.push_back(0);
  if ((name.size() + 1) & 1) b.push_back(0);
}

inline Chunk SurfaceNames(const std::vector<std::string>& names) {
  Chunk chunk{"SRFS", {}};
  for (const std::string& name : names) PutName(chunk.data, name);
  return chunk;
}

inline void PutSubchunk(std::vector<uint8_t>& b, const char* id, const std::vector<uint8_t>& data) {
  PutId(b, id);
  PutU16(b, static_cast<uint32_t>(data.size()));
  b.insert(b.end(), data.begin(), data.end());
}

inline std::vector<uint8_t> Word(uint16_t value) {
  std::vector<uint8_t> b;
  PutU16(b, value);
  return b;
}

inline std::vector<uint8_t> Text(const std::string& text) {
  std::vector<uint8_t> b(text.begin(), text.end());
  b.push_back(0);
  return b;
}

inline std::vector<uint8_t> Floats(float a, float b, float c) {
  std::vector<uint8_t> out;
  PutFloat(out, a);
  PutFloat(out, b);
  PutFloat(out, c);
  return out;
}

// A SURF chunk: the name, then sub-chunks already written.
inline Chunk Surface(const std::string& name, const std::vector<uint8_t>& subchunks = {}) {
  Chunk chunk{"SURF", {}};
  PutName(chunk.data, name);
  chunk.data.insert(chunk.data.end(), subchunks.begin(), subchunks.end());
  return chunk;
}

inline std::vector<uint8_t> Form(const std::vector<Chunk>& chunks, const char* type = "LWOB") {
  return lwtest::Form(chunks, type);
}

// A folder of the test's own with the engine's file system started there. Fatal errors
// answer Ignore, so that the readers' guards run.
class LwtFolder {
 public:
  LwtFolder() {
    testing::internal::CaptureStderr();
    File_Initialise("lwttest", nullptr);
    testing::internal::GetCapturedStderr();
  }
  void WriteObject(const std::string& name, const std::vector<uint8_t>& bytes) const {
    folder_.Write("Data/" + name + ".lwo", std::string(bytes.begin(), bytes.end()));
  }
  void WriteUv(const std::string& name, const std::string& text) const { folder_.Write("Data/" + name + ".uv", text); }
  const DataFolder& Folder() const { return folder_; }

 private:
  DataFolder folder_;
  IgnoreFatalErrors ignore_;
};

// An object loaded for the life of the record.
struct Loaded {
  LwtObject* object = nullptr;
  bool loaded = false;
  explicit Loaded(const char* name) { loaded = Lwt_Load(name, &object, 0); }
  ~Loaded() { Lwt_Free(object); }
  Loaded(const Loaded&) = delete;
  Loaded& operator=(const Loaded&) = delete;
};

}  // namespace lwttest
