// Helpers of the stock models' tests: paths into the written data set, BMP headers, a
// minimal LightWave object walk (chunk order, points, polygons, surface texts), the scene
// node pose as the programs compute it, and the engine's file layer rooted at the set.
#pragma once

#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Config.h"
#include "Files.h"
#include "data_set/DataSetNames.h"

namespace models {

inline std::filesystem::path Stage() { return std::filesystem::path(VEXO_STAGE_DIR); }
inline std::filesystem::path Data() { return Stage() / "Data"; }

// A file that cannot be opened gives an empty vector rather than an error, so the readers below
// turn a missing file away through their size checks.
inline std::vector<uint8_t> ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline std::string ReadText(const std::filesystem::path& path) {
  const std::vector<uint8_t> bytes = ReadBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

// A reader sets ok last, after the checks it makes have passed. Width, height and bits may already
// be filled while ok is still false, but the palette and rows are then empty.
struct BmpInfo {
  bool ok = false;
  int width = 0, height = 0, bits = 0;
  std::vector<std::array<uint8_t, 3>> palette;  // RGB
  std::vector<uint8_t> rows;                    // 8-bit pixels, top row first
};

// The caller must make sure that four bytes exist from at onwards. The top byte is cast before its
// shift because a value of 128 or more, shifted by 24 as a signed int, would not fit.
inline uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// Accepts uncompressed pictures of eight bits per pixel. The 54 bytes required first are the
// 14-byte file header and the 40-byte information header, which hold the fields read here.
inline BmpInfo ReadBmp(const std::filesystem::path& path) {
  BmpInfo info;
  const std::vector<uint8_t> b = ReadBytes(path);
  if (b.size() < 54 || b[0] != 'B' || b[1] != 'M') return info;
  info.width = static_cast<int>(Le32(b, 18));
  info.height = static_cast<int>(Le32(b, 22));
  info.bits = b[28] | b[29] << 8;
  if (info.bits != 8 || Le32(b, 30) != 0) return info;
  // A colour count of zero in the header stands for the full palette of 256 entries.
  const uint32_t colours = Le32(b, 46) == 0 ? 256 : Le32(b, 46);
  const uint32_t offset = Le32(b, 10);
  // Stored rows are padded to a multiple of four bytes: a width of 57 takes 60 bytes, a width of
  // 64 stays at 64.
  const size_t pitch = (static_cast<size_t>(info.width) + 3) / 4 * 4;
  if (54 + colours * 4 > b.size() || offset + pitch * info.height > b.size()) return info;
  // Palette entries are stored as blue, green, red and a spare byte, so the first three are taken
  // in reverse.
  for (uint32_t i = 0; i < colours; i++) info.palette.push_back({b[54 + i * 4 + 2], b[54 + i * 4 + 1], b[54 + i * 4]});
  // The file stores the bottom row first. Walking from the last stored row back puts the top row
  // at the front, and copying only width bytes drops the padding.
  for (int y = info.height - 1; y >= 0; y--)
    info.rows.insert(info.rows.end(), b.begin() + offset + pitch * y, b.begin() + offset + pitch * y + info.width);
  info.ok = true;
  return info;
}

// Neither the position nor the palette index is checked, so ask only for pixels inside a picture
// whose ok is true.
inline std::array<uint8_t, 3> Texel(const BmpInfo& bmp, int x, int y) {
  return bmp.palette[bmp.rows[static_cast<size_t>(y) * bmp.width + x]];
}

using Vec3 = std::array<float, 3>;

// The parts of an LWOB file as this test reads them, independently of both programs.
struct LwoFile {
  bool ok = false;
  std::vector<std::string> chunks;  // identifiers in file order
  std::vector<Vec3> points;
  std::vector<std::vector<uint16_t>> polygons;
  std::vector<uint16_t> polygonSurfaces;  // 1-based
  std::vector<std::string> surfaceNames;
  std::string surfaceBytes;  // the SURF chunks, for looking up their texts
};

inline uint32_t Be32(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<uint32_t>(b[at]) << 24 | b[at + 1] << 16 | b[at + 2] << 8 | b[at + 3];
}

// Walks the chunks once and copies out what the tests compare. An early return leaves ok false,
// though the chunks read until then stay in the result.
inline LwoFile ReadLwo(const std::filesystem::path& path) {
  LwoFile lwo;
  const std::vector<uint8_t> b = ReadBytes(path);
  if (b.size() < 12 || std::memcmp(b.data(), "FORM", 4) != 0 || std::memcmp(b.data() + 8, "LWOB", 4) != 0) return lwo;
  // The FORM size leaves out its own eight bytes of identifier and length, so adding them must
  // give the exact file size.
  if (Be32(b, 4) + 8 != b.size()) return lwo;
  for (size_t at = 12; at + 8 <= b.size();) {
    const std::string id(b.begin() + at, b.begin() + at + 4);
    const uint32_t size = Be32(b, at + 4);
    const size_t data = at + 8;
    if (data + size > b.size()) return lwo;
    lwo.chunks.push_back(id);
    if (id == "PNTS") {
      for (size_t p = 0; p + 12 <= size; p += 12) {
        Vec3 v;
        for (int i = 0; i < 3; i++) {
          const uint32_t bits = Be32(b, data + p + i * 4);
          // The number is assembled in host order first, then its bits are copied unchanged into
          // the float.
          std::memcpy(&v[i], &bits, 4);
        }
        lwo.points.push_back(v);
      }
    } else if (id == "SRFS") {
      for (size_t p = data; p < data + size;) {
        const std::string name(reinterpret_cast<const char*>(b.data() + p));
        lwo.surfaceNames.push_back(name);
        // Names end in a zero and are padded to an even length: "Shirt" takes 5 + 1 = 6 bytes,
        // "Skin" takes 4 + 1 + 1 = 6.
        p += (name.size() + 2) & ~size_t{1};
      }
    } else if (id == "POLS") {
      for (size_t p = data; p + 2 <= data + size;) {
        const uint16_t n = static_cast<uint16_t>(b[p] << 8 | b[p + 1]);
        std::vector<uint16_t> polygon;
        for (uint16_t i = 0; i < n; i++) polygon.push_back(static_cast<uint16_t>(b[p + 2 + i * 2] << 8 | b[p + 3 + i * 2]));
        lwo.polygons.push_back(polygon);
        lwo.polygonSurfaces.push_back(static_cast<uint16_t>(b[p + 2 + n * 2] << 8 | b[p + 3 + n * 2]));
        // A record is the point count, n point indices and the surface number, two bytes each, so
        // a triangle advances by 4 + 3 * 2 = 10.
        p += 4 + n * 2;
      }
    } else if (id == "SURF") {
      lwo.surfaceBytes.append(b.begin() + data, b.begin() + data + size);
    }
    at = data + size;
  }
  lwo.ok = true;
  return lwo;
}

// A scene node's local matrix (row vectors): heading, pitch, bank in degrees, then position.
using Matrix = std::array<std::array<float, 4>, 4>;

// With row vectors the bank acts first, then pitch, heading and the move to position. A heading of
// 90 alone turns the local z axis to +x, as m[2] becomes {1, 0, 0}.
inline Matrix NodeMatrix(const Vec3& position, float heading, float pitch, float bank) {
  const float d = 3.14159265f / 180;
  const float ch = std::cos(heading * d), sh = std::sin(heading * d), cp = std::cos(pitch * d), sp = std::sin(pitch * d),
              cb = std::cos(bank * d), sb = std::sin(bank * d);
  Matrix m = {};
  m[0] = {cb * ch + sb * sp * sh, sb * cp, -cb * sh + sb * sp * ch, 0};
  m[1] = {-sb * ch + cb * sp * sh, cb * cp, sb * sh + cb * sp * ch, 0};
  m[2] = {cp * sh, -sp, cp * ch, 0};
  m[3] = {position[0], position[1], position[2], 1};
  return m;
}

// For row vectors the product applies a first and b second, so a child's local matrix goes on the
// left of its parent's.
inline Matrix Multiply(const Matrix& a, const Matrix& b) {
  Matrix m = {};
  for (int r = 0; r < 4; r++)
    for (int c = 0; c < 4; c++)
      for (int k = 0; k < 4; k++) m[r][c] += a[r][k] * b[k][c];
  return m;
}

inline Vec3 Transform(const Vec3& p, const Matrix& m) {
  Vec3 out;
  for (int c = 0; c < 3; c++) out[c] = p[0] * m[0][c] + p[1] * m[1][c] + p[2] * m[2][c] + m[3][c];
  return out;
}

// The engine's file and configuration layers with the data set's folder current.
class StageFiles {
 public:
  // The folder is changed before File_Initialise, which is given no path of its own, and the old
  // one is saved before that. The configuration is started even if the file layer reports failure,
  // so a test has to ask Ok() itself.
  StageFiles() {
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(Stage());
    ok_ = File_Initialise("vexo", nullptr) == 0;
    Config_Initialise();
  }
  ~StageFiles() {
    Config_Shutdown();
    std::filesystem::current_path(previous_);
  }
  bool Ok() const { return ok_; }

 private:
  std::filesystem::path previous_;
  bool ok_ = false;
};

}  // namespace models
