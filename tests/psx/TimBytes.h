// Builds TIM files byte by byte for the tests, independently of the reader.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TimSub {
  uint16_t x, y, width, height;
  std::vector<uint16_t> words;  // width * height of them
};

inline void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
inline void PutU16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

inline void PutBlock(std::vector<uint8_t>& out, const std::vector<TimSub>& subs) {
  uint32_t length = 4;
  for (const TimSub& s : subs) length += 8 + 2 * static_cast<uint32_t>(s.words.size());
  PutU32(out, length);
  for (const TimSub& s : subs) {
    PutU16(out, s.x), PutU16(out, s.y), PutU16(out, s.width), PutU16(out, s.height);
    for (uint16_t w : s.words) PutU16(out, w);
  }
}

inline std::vector<uint8_t> TimFile(uint32_t flags, const std::vector<TimSub>& cluts, const std::vector<TimSub>& images) {
  std::vector<uint8_t> out;
  PutU32(out, 0x10);
  PutU32(out, flags);
  if (flags & 8) PutBlock(out, cluts);
  PutBlock(out, images);
  return out;
}

inline TimSub Sub(uint16_t x, uint16_t y, uint16_t width, uint16_t height, uint16_t fill = 0) {
  return {x, y, width, height, std::vector<uint16_t>(static_cast<size_t>(width) * height, fill)};
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);
// A fresh empty folder under the process's test home, made the working directory while the
// object lives.
class TempFolder {
 public:
  explicit TempFolder(const char* name);
  ~TempFolder();
  const std::string& Path() const { return path_; }

 private:
  std::string path_, previous_;
};
