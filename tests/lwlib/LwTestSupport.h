// Shared helpers of the model library's tests: a scratch folder, files from bytes and text,
// the stock samples, and a few big-endian writers for hand-made objects.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Dbug.h"

namespace lwtest {

inline std::filesystem::path Scratch() {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("lwlib_test_" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  return folder;
}

inline std::string ScratchPath(const std::string& name) { return (Scratch() / name).string(); }

inline std::string WriteBytes(const std::string& name, const std::vector<uint8_t>& bytes) {
  const std::string path = ScratchPath(name);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return path;
}

inline std::string WriteText(const std::string& name, const std::string& text) {
  return WriteBytes(name, std::vector<uint8_t>(text.begin(), text.end()));
}

inline std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline std::string Sample(const std::string& name) { return std::string(VEXO_STAGE_DIR) + "/reader/samples/" + name; }

inline void PutU16(std::vector<uint8_t>& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v >> 8));
  b.push_back(static_cast<uint8_t>(v));
}

inline void PutU32(std::vector<uint8_t>& b, uint32_t v) {
  PutU16(b, v >> 16);
  PutU16(b, v);
}

inline void PutFloat(std::vector<uint8_t>& b, float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, 4);
  PutU32(b, bits);
}

inline void PutId(std::vector<uint8_t>& b, const char* id) {
  for (int i = 0; i < 4; i++) b.push_back(static_cast<uint8_t>(id[i]));
}

// A zero-terminated string padded to an even length.
inline void PutString(std::vector<uint8_t>& b, const std::string& s) {
  b.insert(b.end(), s.begin(), s.end());
  b.push_back(0);
  if (b.size() & 1) b.push_back(0);
}

struct Chunk {
  std::string id;
  std::vector<uint8_t> data;
};

// A FORM of type `type` holding the chunks in order, with no pad after odd data.
inline std::vector<uint8_t> Form(const std::vector<Chunk>& chunks, const char* type = "LWOB") {
  std::vector<uint8_t> body;
  PutId(body, type);
  for (const Chunk& chunk : chunks) {
    PutId(body, chunk.id.c_str());
    PutU32(body, static_cast<uint32_t>(chunk.data.size()));
    body.insert(body.end(), chunk.data.begin(), chunk.data.end());
  }
  std::vector<uint8_t> file;
  PutId(file, "FORM");
  PutU32(file, static_cast<uint32_t>(body.size()));
  file.insert(file.end(), body.begin(), body.end());
  return file;
}

// Tracked blocks still live (the leak report's lines are swallowed): a test compares the
// count before and after to show that a load frees what it allocated.
inline uint32_t LiveBlocks() {
  testing::internal::CaptureStderr();
  const uint32_t live = LibMem_ReportLeaks();
  testing::internal::GetCapturedStderr();
  return live;
}

}  // namespace lwtest
