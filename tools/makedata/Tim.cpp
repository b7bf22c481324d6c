// The TIM images of the HMD export, made from the sample pictures of the same names:
// crate.tim (8 bits with a 256-colour table), grid.tim (4 bits with a 16-colour table) and
// photo.tim (15-bit direct colour). They sit at the tool's start folder, where the export
// looks for "<texture name up to its first dot>.tim".
// Layout (little-endian): identifier 0x10, flags (pixel mode, 8 = a colour table follows),
// then the colour-table block and the image block, each its length (counting the length
// word), video-memory x, y, width in 16-bit words, height, then the 16-bit words. Colours
// hold red in bits 0-4, green in 5-9, blue in 10-14.
#include <cstdio>
#include <vector>

#include "Makedata.h"
#include "ToolPictures.h"

namespace makedata {
namespace {

enum PixelMode : uint32_t { kFourBit = 0, kEightBit = 1, kFifteenBit = 2 };
constexpr uint32_t kHasClut = 8;

uint16_t TimColour(uint8_t red, uint8_t green, uint8_t blue) {
  return static_cast<uint16_t>((red >> 3) | (green >> 3) << 5 | (blue >> 3) << 10);
}

void PutBlock(std::vector<uint8_t>& tim, uint16_t x, uint16_t y, uint16_t width, uint16_t height,
              const std::vector<uint16_t>& words) {
  PutU32LE(tim, static_cast<uint32_t>(12 + 2 * words.size()));
  PutU16LE(tim, x);
  PutU16LE(tim, y);
  PutU16LE(tim, width);
  PutU16LE(tim, height);
  for (const uint16_t word : words) PutU16LE(tim, word);
}

// A palettised picture with its colour table: `bits` 8 or 4 pixels per byte half.
std::vector<uint8_t> Indexed(const Picture& picture, int bits, uint16_t vramX, uint16_t clutY) {
  const int entries = 1 << bits;
  if (static_cast<int>(picture.palette.size()) > entries) {
    std::fprintf(stderr, "makedata: a %d-bit TIM cannot hold %zu colours\n", bits, picture.palette.size());
    return {};
  }
  std::vector<uint8_t> tim;
  PutU32LE(tim, 0x10);
  PutU32LE(tim, (bits == 8 ? kEightBit : kFourBit) | kHasClut);
  std::vector<uint16_t> clut(entries, TimColour(8, 8, 8));
  for (size_t i = 0; i < picture.palette.size(); i++)
    clut[i] = TimColour(picture.palette[i][0], picture.palette[i][1], picture.palette[i][2]);
  PutBlock(tim, 0, clutY, static_cast<uint16_t>(entries), 1, clut);
  // Pixels pack into 16-bit words from the low bits up: the leftmost pixel lowest.
  const int perWord = 16 / bits;
  std::vector<uint16_t> words;
  for (int y = 0; y < picture.height; y++)
    for (int x = 0; x < picture.width; x += perWord) {
      uint16_t word = 0;
      for (int k = 0; k < perWord; k++)
        word |= static_cast<uint16_t>(picture.pixels[static_cast<size_t>(y) * picture.width + x + k] << (k * bits));
      words.push_back(word);
    }
  PutBlock(tim, vramX, 0, static_cast<uint16_t>(picture.width / perWord), static_cast<uint16_t>(picture.height), words);
  return tim;
}

std::vector<uint8_t> Direct(const bmp::Rgb& picture, uint16_t vramX) {
  std::vector<uint8_t> tim;
  PutU32LE(tim, 0x10);
  PutU32LE(tim, kFifteenBit);
  std::vector<uint16_t> words;
  for (const bmp::Colour& c : picture.pixels) words.push_back(TimColour(c.red, c.green, c.blue));
  PutBlock(tim, vramX, 0, static_cast<uint16_t>(picture.width), static_cast<uint16_t>(picture.height), words);
  return tim;
}

bool WriteTims(const std::filesystem::path& out) {
  const std::vector<uint8_t> crate = Indexed(toolpictures::Crate(), 8, 640, 480);
  const std::vector<uint8_t> grid = Indexed(toolpictures::Grid(), 4, 704, 481);
  return !crate.empty() && !grid.empty() && WriteFile(out, "reader/crate.tim", crate) &&
         WriteFile(out, "reader/grid.tim", grid) && WriteFile(out, "reader/photo.tim", Direct(toolpictures::Photo(), 768));
}

MAKEDATA_WRITER("tims", WriteTims);

}  // namespace
}  // namespace makedata
