/*
 * Walks the chunks of a RIFF file, read from disk or from memory through one shared position.
 * Descend steps from header to header until one matches and leaves the position at its data, Read
 * consumes that data, and Ascend moves past the chunk so that the next Descend starts at its
 * sibling.
 */
#include "platform/riff/Riff.h"

#include <algorithm>
#include <cstring>

namespace platform::riff {

namespace {

constexpr uint32_t kRiff = RiffCode("RIFF");
constexpr uint32_t kList = RiffCode("LIST");

uint32_t ReadU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

bool HasFormType(uint32_t id) { return id == kRiff || id == kList; }

}  // namespace

std::unique_ptr<RiffFile> RiffFile::OpenPath(const char* path) {
  if (!path) return nullptr;
  std::FILE* file = std::fopen(path, "rb");
  if (!file) return nullptr;
  std::unique_ptr<RiffFile> riff(new RiffFile());
  // Stored at once, so that the destructor closes the file on the early returns below.
  riff->file_ = file;
  if (fseeko(file, 0, SEEK_END) != 0) return nullptr;
  const off_t end = ftello(file);
  if (end < 0) return nullptr;
  riff->size_ = static_cast<uint64_t>(end);
  return riff;
}

std::unique_ptr<RiffFile> RiffFile::OpenMemory(const void* data, size_t size) {
  // Null with size 0 is accepted as an empty file; Read then returns 0 before it touches either
  // source.
  if (!data && size) return nullptr;
  std::unique_ptr<RiffFile> riff(new RiffFile());
  riff->memory_ = static_cast<const uint8_t*>(data);
  riff->size_ = size;
  return riff;
}

RiffFile::~RiffFile() {
  if (file_) std::fclose(file_);
}

size_t RiffFile::Read(void* buffer, size_t size) {
  if (position_ >= size_) return 0;
  const size_t count = static_cast<size_t>(std::min<uint64_t>(size, size_ - position_));
  if (count == 0) return 0;
  size_t got = 0;
  if (memory_) {
    std::memcpy(buffer, memory_ + position_, count);
    got = count;
  } else {
    // Seeks before every read, because position_ alone says where the reader is.
    if (fseeko(file_, static_cast<off_t>(position_), SEEK_SET) != 0) return 0;
    got = std::fread(buffer, 1, count, file_);
  }
  position_ += got;
  return got;
}

bool RiffFile::Seek(uint64_t offset) {
  if (offset > size_) return false;
  position_ = offset;
  return true;
}

bool RiffFile::Descend(RiffChunk& chunk, const RiffChunk* parent, RiffFind find, uint32_t code) {
  const uint64_t limit = parent ? std::min<uint64_t>(parent->dataEnd, size_) : size_;
  uint64_t at = position_;
  // Each step moves past at least a header, so the walk always ends.
  while (at + 8 <= limit) {
    uint8_t header[12];
    if (!Seek(at) || Read(header, 8) != 8) return false;
    RiffChunk found;
    found.id = ReadU32(header);
    found.declaredSize = ReadU32(header + 4);
    found.dataOffset = at + 8;
    // With limit 100, a chunk at 80 that declares 50 bytes has its data at 88 and is cut to 12.
    // The loop condition keeps the subtraction from wrapping.
    found.size = static_cast<uint32_t>(std::min<uint64_t>(found.declaredSize, limit - found.dataOffset));
    found.dataEnd = found.dataOffset + found.size;
    bool match = false;
    switch (find) {
      case RiffFind::Any: match = true; break;
      case RiffFind::Chunk: match = found.id == code; break;
      case RiffFind::Riff: match = found.id == kRiff; break;
      case RiffFind::List: match = found.id == kList; break;
    }
    if (HasFormType(found.id) && found.size >= 4) {
      if (Read(header + 8, 4) != 4) return false;
      found.formType = ReadU32(header + 8);
    }
    // For these two searches the code names the form type, not the chunk id.
    if (match && (find == RiffFind::Riff || find == RiffFind::List))
      match = found.size >= 4 && found.formType == code;
    if (match) {
      if (find == RiffFind::Any && HasFormType(found.id) && found.size < 4) return false;
      chunk = found;
      return Seek(found.dataOffset + (HasFormType(found.id) ? 4 : 0));
    }
    // Steps by the declared size plus padding: data at 20 with 5 bytes leads to 26. A size
    // reaching past the limit ends the loop.
    at = found.dataOffset + found.declaredSize + (found.declaredSize & 1);
  }
  return false;
}

bool RiffFile::Ascend(const RiffChunk& chunk) {
  uint64_t end = chunk.dataEnd;
  // A chunk that was cut short has no pad byte to skip.
  if (end == chunk.dataOffset + chunk.declaredSize && (chunk.declaredSize & 1) && end < size_) end++;
  return Seek(std::min(end, size_));
}

}  // namespace platform::riff
