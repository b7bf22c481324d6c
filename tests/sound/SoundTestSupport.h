// Helpers of the sound suites: RIFF WAVE images built byte by byte, and a game folder
// whose Data holds the stock sounds and the files a test writes.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Files.h"
#include "common/TestHome.h"

namespace soundtest {

inline void Put16(std::vector<uint8_t>& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}

inline void Put32(std::vector<uint8_t>& b, uint32_t v) {
  Put16(b, v);
  Put16(b, v >> 16);
}

inline void PutTag(std::vector<uint8_t>& b, const char* tag) {
  for (int i = 0; i < 4; i++) b.push_back(static_cast<uint8_t>(tag[i]));
}

// A chunk with a declared size (the data's own size unless given) and its pad byte.
inline std::vector<uint8_t> Chunk(const char* tag, const std::vector<uint8_t>& data, int64_t declared = -1) {
  std::vector<uint8_t> b;
  PutTag(b, tag);
  Put32(b, declared < 0 ? static_cast<uint32_t>(data.size()) : static_cast<uint32_t>(declared));
  b.insert(b.end(), data.begin(), data.end());
  if (data.size() & 1) b.push_back(0);
  return b;
}

inline std::vector<uint8_t> Format(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits) {
  std::vector<uint8_t> f;
  const uint16_t align = static_cast<uint16_t>(channels * bits / 8);
  Put16(f, tag);
  Put16(f, channels);
  Put32(f, rate);
  Put32(f, rate * align);
  Put16(f, align);
  Put16(f, bits);
  return f;
}

// "RIFF" "WAVE" with the given chunks in order.
inline std::vector<uint8_t> Wave(const std::vector<std::vector<uint8_t>>& chunks) {
  std::vector<uint8_t> body;
  PutTag(body, "WAVE");
  for (const auto& c : chunks) body.insert(body.end(), c.begin(), c.end());
  return Chunk("RIFF", body);
}

// A mono 16-bit PCM file whose samples count up from 0.
inline std::vector<uint8_t> PcmWave(uint32_t samples, uint32_t rate = 22050) {
  std::vector<uint8_t> data;
  for (uint32_t i = 0; i < samples; i++) Put16(data, i);
  return Wave({Chunk("fmt ", Format(1, 1, rate, 16)), Chunk("data", data)});
}

inline void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A fresh game folder for the running test with the stock sounds in Data/Audio; the file
// system is started there. Answers the Data folder.
inline std::filesystem::path StartGameFolder() {
  const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
  const std::filesystem::path folder = testhome::Root() / "sound" /
                                       (std::string(info->test_suite_name()) + "." + info->name());
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder / "Data");
  std::filesystem::copy(std::filesystem::path(VEXO_STAGE_DIR) / "Data" / "Audio", folder / "Data" / "Audio");
  std::filesystem::current_path(folder);
  File_Initialise("soundtest", "SOFTWARE\\VexoTests\\Sound");
  return folder / "Data";
}

}  // namespace soundtest
