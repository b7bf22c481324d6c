// RIFF files: chunks found by descending from the current position and left by
// ascending past their end, over a file on disk or an image held in memory.
// Stands in for the buffered multimedia file I/O that WAV and AVI readers use.
//
// Every chunk size is bounded: a chunk never reaches past its parent or the end of
// the data, whatever its header declares, so a reader that sizes a block by a chunk
// never allocates or reads beyond what the file holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

namespace platform::riff {

// A four-character code as it lies in the file ("RIFF" = 'R' | 'I' << 8 | ...).
constexpr uint32_t RiffCode(const char (&text)[5]) {
  return static_cast<uint32_t>(static_cast<uint8_t>(text[0])) |
         static_cast<uint32_t>(static_cast<uint8_t>(text[1])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(text[2])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(text[3])) << 24;
}

struct RiffChunk {
  uint32_t id = 0;
  // Bytes of data: the declared size cut to the parent and to the data held.
  // Readers may count it down as they consume the data.
  uint32_t size = 0;
  uint32_t declaredSize = 0;
  uint32_t formType = 0;    // "RIFF" and "LIST" chunks: the first four data bytes
  uint64_t dataOffset = 0;  // where the chunk's data (for RIFF and LIST: the form type) starts
  uint64_t dataEnd = 0;     // dataOffset + the bounded size, kept when size is counted down
};

enum class RiffFind {
  Any,    // the chunk at the current position
  Chunk,  // the next chunk with the given id
  Riff,   // the next "RIFF" chunk with the given form type
  List,   // the next "LIST" chunk with the given form type
};

class RiffFile {
 public:
  // Answers null when the file cannot be opened for reading.
  static std::unique_ptr<RiffFile> OpenPath(const char* path);
  // Reads the caller's image in place; it must outlive the RiffFile.
  static std::unique_ptr<RiffFile> OpenMemory(const void* data, size_t size);
  ~RiffFile();
  RiffFile(const RiffFile&) = delete;
  RiffFile& operator=(const RiffFile&) = delete;

  // Finds a chunk from the current position up to the end of the parent (the whole
  // data when parent is null). On success the position is at the chunk's data, past
  // the form type for "RIFF" and "LIST" chunks; on failure it is unspecified.
  bool Descend(RiffChunk& chunk, const RiffChunk* parent, RiffFind find, uint32_t code);
  // Moves to just past the chunk (and its pad byte when the declared size is odd),
  // never beyond the parent's limit of the chunk.
  bool Ascend(const RiffChunk& chunk);

  // Reads up to size bytes at the current position; answers the count read.
  size_t Read(void* buffer, size_t size);
  bool Seek(uint64_t offset);
  uint64_t Tell() const { return position_; }
  uint64_t Size() const { return size_; }

 private:
  RiffFile() = default;
  std::FILE* file_ = nullptr;
  const uint8_t* memory_ = nullptr;
  uint64_t size_ = 0;
  uint64_t position_ = 0;
};

}  // namespace platform::riff
