// makedata: writes the stock data set. Each writer lives in its own file and registers
// itself with MAKEDATA_WRITER (or, when its work falls into independent pieces,
// MAKEDATA_WRITER_PARTS); main runs them all side by side into one output folder.
// The writers share no code with the programs' readers, so each checks the other.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace makedata {

using Writer = bool (*)(const std::filesystem::path& out);

bool Register(const char* name, Writer writer);

// A writer in `parts` independent pieces (part 0 to parts - 1) that share no file; main runs
// each piece as a task of its own, and the writer's name chooses all its pieces. Part 0
// should be the largest: main starts the first parts first.
using PartWriter = bool (*)(const std::filesystem::path& out, int part);
bool RegisterParts(const char* name, PartWriter writer, int parts);

// Writes bytes to out/relative, creating folders; answers false (with a message) on failure.
bool WriteFile(const std::filesystem::path& out, const std::string& relative, const std::vector<uint8_t>& bytes);
bool WriteText(const std::filesystem::path& out, const std::string& relative, const std::string& text);

// Little-endian and big-endian appenders for binary formats.
void PutU8(std::vector<uint8_t>& b, uint32_t v);
void PutU16LE(std::vector<uint8_t>& b, uint32_t v);
void PutU32LE(std::vector<uint8_t>& b, uint32_t v);
void PutU16BE(std::vector<uint8_t>& b, uint32_t v);
void PutU32BE(std::vector<uint8_t>& b, uint32_t v);

// RIFF pieces (WAV, AVI): a four-character tag; a chunk of tag, little-endian size and data,
// padded to an even length.
void PutTag(std::vector<uint8_t>& b, const char* tag);
void PutRiffChunk(std::vector<uint8_t>& b, const char* tag, const std::vector<uint8_t>& data);

}  // namespace makedata

#define MAKEDATA_CONCAT2(a, b) a##b
#define MAKEDATA_CONCAT(a, b) MAKEDATA_CONCAT2(a, b)
#define MAKEDATA_WRITER(name, function) \
  static const bool MAKEDATA_CONCAT(makedata_registered_, __LINE__) = makedata::Register(name, function)
#define MAKEDATA_WRITER_PARTS(name, function, parts) \
  static const bool MAKEDATA_CONCAT(makedata_registered_, __LINE__) = makedata::RegisterParts(name, function, parts)
