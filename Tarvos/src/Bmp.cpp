// Bmp: the BMP header reader. Every size, offset and count is checked against the data held
// before it is used; what is not read (top-down rows, compression, bit fields, palettes of
// more than 256 entries) is refused with a warning.
#include "Bmp.h"

#include <cstring>

#include "Error.h"
#include "Memory.h"

namespace {

// Byte offsets from the start of the file, so the info header's own fields sit 14 higher than in
// that header. The furthest fixed field ends at byte 50, inside the 54 bytes BMP_Parse asks for
// before it reads one.
enum {
  BMP_FILEHEADER = 14,
  BMP_INFOHEADER = 40,  // the smallest info header read; later versions only add fields
  BMP_OFFBITS = 10,
  BMP_HEADERSIZE = 14,
  BMP_WIDTH = 18,
  BMP_HEIGHT = 22,
  BMP_PLANES = 26,
  BMP_BITCOUNT = 28,
  BMP_COMPRESSION = 30,
  BMP_COLOURSUSED = 46,
};

// Built byte by byte, low byte first, so neither the alignment of p nor the byte order of the host
// matters.
uint32_t ReadU16(const uint8_t* p) { return static_cast<uint32_t>(p[0] | p[1] << 8); }
uint32_t ReadU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

// Answers 0 so that a check can refuse and return in one statement. It clears the info without
// freeing, so it must not be called once info->palette holds a block.
int Refuse(BMP_Info* info, const char* why) {
  ERROR_WARNING("%s", why);
  *info = BMP_Info{};
  return 0;
}

}  // namespace

// The info is overwritten unread: one that still owns a palette must go through BMP_Cleanup first,
// or that block is lost.
int BMP_Parse(const void* data, int size, BMP_Info* info) {
  if (info == nullptr) return 0;
  *info = BMP_Info{};
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  if (bytes == nullptr || size < BMP_FILEHEADER + BMP_INFOHEADER) return Refuse(info, "BMP file too short");
  if (bytes[0] != 'B' || bytes[1] != 'M') return Refuse(info, "Not a BMP file");
  // Sums and products below are done in 64 bits, so 32-bit fields from the file cannot wrap past
  // the checks.
  const int64_t length = size;
  const int64_t headerSize = ReadU32(bytes + BMP_HEADERSIZE);
  if (headerSize < BMP_INFOHEADER || BMP_FILEHEADER + headerSize > length) return Refuse(info, "BMP header not understood");
  const int32_t width = static_cast<int32_t>(ReadU32(bytes + BMP_WIDTH));
  const int32_t height = static_cast<int32_t>(ReadU32(bytes + BMP_HEIGHT));
  if (height < 0) return Refuse(info, "Top-down BMPs are not supported");
  if (width <= 0 || height == 0) return Refuse(info, "BMP has no pixels");
  if (ReadU16(bytes + BMP_PLANES) != 1) return Refuse(info, "BMP has more than one plane");
  if (ReadU32(bytes + BMP_COMPRESSION) != 0) return Refuse(info, "Compressed BMPs are not supported");
  const int bitCount = static_cast<int>(ReadU16(bytes + BMP_BITCOUNT));
  int bytesPerPixel;
  switch (bitCount) {
    // These depths pass with 0 bytes per pixel and no palette; a caller has to look at bitCount
    // before stepping through pixels.
    case 1: case 4: bytesPerPixel = 0; break;
    case 8: bytesPerPixel = 1; break;
    case 16: bytesPerPixel = 2; break;
    case 24: bytesPerPixel = 3; break;
    case 32: bytesPerPixel = 4; break;
    default: return Refuse(info, "BMP bit count not understood");
  }

  // The rows as stored: whole 32-bit words, all of them inside the data.
  const int64_t pitch = (static_cast<int64_t>(bitCount) * width + 31) / 32 * 4;
  const int64_t offset = ReadU32(bytes + BMP_OFFBITS);
  // A 24-bit picture 5 pixels wide has a pitch of (120 + 31) / 32 * 4 = 16 bytes; with 3 rows at
  // offset 54 the data must hold 102 bytes. Bounding pitch by length first keeps the product
  // within 64 bits.
  if (offset < BMP_FILEHEADER + headerSize || offset > length || pitch > length || pitch * height > length - offset)
    return Refuse(info, "BMP pixel data lies outside the file");

  if (bitCount == 8) {
    int64_t count = ReadU32(bytes + BMP_COLOURSUSED);
    // A count of 0 stands for the full 256 entries.
    if (count == 0) count = 256;
    if (count > 256) return Refuse(info, "BMP palette has more than 256 entries");
    // The palette follows the info header, whatever its size, and must end before the pixels: 256
    // entries after a 40-byte header need an offset of at least 1078.
    const int64_t paletteStart = BMP_FILEHEADER + headerSize;
    if (paletteStart + count * 4 > offset) return Refuse(info, "BMP palette lies outside the header");
    info->palette = static_cast<uint8_t*>(Mem_Alloc(1024));
    if (info->palette == nullptr) return Refuse(info, "No memory for the BMP palette");
    std::memset(info->palette, 0, 1024);
    // Stored as blue, green, red, reserved.
    for (int64_t i = 0; i < count; i++) {
      const uint8_t* entry = bytes + paletteStart + i * 4;
      info->palette[i * 4 + 0] = entry[2];
      info->palette[i * 4 + 1] = entry[1];
      info->palette[i * 4 + 2] = entry[0];
    }
    info->palettised = 1;
    info->paletteCount = static_cast<int>(count);
  }
  info->width = width;
  info->height = height;
  info->bitCount = bitCount;
  info->bytesPerPixel = bytesPerPixel;
  // Fits an int, since the pitch was found to be no larger than the data.
  info->pitch = static_cast<int>(pitch);
  info->pixels = bytes + offset;
  return 1;
}

void BMP_Cleanup(BMP_Info* info) {
  if (info == nullptr) return;
  Mem_Free(info->palette);
  // Cleared so that a second cleanup does not free the same block again.
  info->palette = nullptr;
}
