// BMP textures from outside files: bit-field masks of any width, and pixel offsets that
// must lie behind the header, masks and palette and leave room for every row.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/scene/Texture.h"

using namespace platform;
using namespace platform::scene;

namespace {

void Put(std::vector<uint8_t>& b, size_t at, uint32_t v, int n) {
  for (int i = 0; i < n; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// A 1x1 BMP with a 40-byte header: the bits per pixel, the compression, what follows the
// header (masks or palette, as raw bytes), the pixel offset and one row of pixel bytes.
std::vector<uint8_t> OnePixelBmp(int bits, uint32_t compression, const std::vector<uint8_t>& afterHeader,
                                 uint32_t pixelOffset, const std::vector<uint8_t>& row) {
  std::vector<uint8_t> b(54, 0);
  b.insert(b.end(), afterHeader.begin(), afterHeader.end());
  if (b.size() < pixelOffset) b.resize(pixelOffset, 0);
  b.insert(b.end(), row.begin(), row.end());
  b[0] = 'B', b[1] = 'M';
  Put(b, 2, static_cast<uint32_t>(b.size()), 4);
  Put(b, 10, pixelOffset, 4);
  Put(b, 14, 40, 4);
  Put(b, 18, 1, 4);
  Put(b, 22, 1, 4);
  Put(b, 26, 1, 2);
  Put(b, 28, static_cast<uint32_t>(bits), 2);
  Put(b, 30, compression, 4);
  return b;
}

std::vector<uint8_t> Masks(uint32_t red, uint32_t green, uint32_t blue) {
  std::vector<uint8_t> m(12);
  Put(m, 0, red, 4);
  Put(m, 4, green, 4);
  Put(m, 8, blue, 4);
  return m;
}

uint32_t OnlyPixel(const std::vector<uint8_t>& bmp) {
  TextureImage image;
  EXPECT_EQ(TextureImage_ReadBmp(bmp.data(), bmp.size(), image), Result::Ok);
  return TextureImage_GetPixel(image, 0, 0);
}

}  // namespace

// Each channel's field is scaled to 0..255 from its top bits (wider fields) or spread over
// the range (narrower ones); a 32-bit field keeps its top byte.
TEST(TextureBmp, BitFieldMasksOfEveryWidth) {
  const struct {
    int bits;
    uint32_t red, green, blue;
    uint32_t pixel;
    uint32_t argb;
  } cases[] = {
      // Red takes all 32 bits: its top byte 0x80; green and blue their own bytes.
      {32, 0xFFFFFFFF, 0x0000FF00, 0x000000FF, 0x80FF4020, 0xFF804020},
      {32, 0xFF000000, 0x00FFFFFF, 0x00000001, 0xC0123457, 0xFFC012FF},
      // 5-6-5: 31 -> 255, 32 of 63 -> 129 (32 * 255 / 63), 1 of 31 -> 8.
      {16, 0xF800, 0x07E0, 0x001F, 0xFC01, 0xFFFF8108},
      // A mask with a gap is a field as wide as its span (12 bits here), never past 255.
      {16, 0x0F0F, 0x00F0, 0x0000, 0x0FFF, 0xFFF0FF00},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.red << " " << c.pixel);
    std::vector<uint8_t> row(4, 0);
    Put(row, 0, c.pixel, c.bits / 8);
    EXPECT_EQ(OnlyPixel(OnePixelBmp(c.bits, 3, Masks(c.red, c.green, c.blue), 66, row)), c.argb);
  }
}

// The pixel offset may not point into the header, the masks or the palette, nor leave less
// than a whole picture behind it; an offset exactly at their end, or further on, is good.
TEST(TextureBmp, PixelOffsetsInsideTheHeaderOrPastTheFileAreRefused) {
  const std::vector<uint8_t> masks = Masks(0xFF0000, 0xFF00, 0xFF);
  const std::vector<uint8_t> palette(2 * 4, 0x40);  // a 1-bit picture's two entries
  const std::vector<uint8_t> row = {0x80, 0, 0, 0};
  const struct {
    const char* what;
    int bits;
    uint32_t compression;
    const std::vector<uint8_t>* afterHeader;
    uint32_t offset;
    bool extraTail;  // the file is cut to end just where the offset points
    Result expected;
  } cases[] = {
      {"24-bit at 0", 24, 0, nullptr, 0, false, Result::SceneBadFile},
      {"24-bit inside the header", 24, 0, nullptr, 30, false, Result::SceneBadFile},
      {"24-bit one byte early", 24, 0, nullptr, 53, false, Result::SceneBadFile},
      {"24-bit behind the header", 24, 0, nullptr, 54, false, Result::Ok},
      {"24-bit with a gap", 24, 0, nullptr, 70, false, Result::Ok},
      {"masks over the pixels", 32, 3, &masks, 54, false, Result::SceneBadFile},
      {"masks one byte early", 32, 3, &masks, 65, false, Result::SceneBadFile},
      {"behind the masks", 32, 3, &masks, 66, false, Result::Ok},
      {"palette over the pixels", 1, 0, &palette, 58, false, Result::SceneBadFile},
      {"behind the palette", 1, 0, &palette, 62, false, Result::Ok},
      {"pixels past the end", 24, 0, nullptr, 54, true, Result::SceneBadFile},
      {"offset past the end", 24, 0, nullptr, 0xFFFFFFF0u, true, Result::SceneBadFile},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<uint8_t> after = c.afterHeader ? *c.afterHeader : std::vector<uint8_t>{};
    std::vector<uint8_t> bmp = OnePixelBmp(c.bits, c.compression, after, c.extraTail ? 54 : c.offset, row);
    if (c.extraTail) {
      bmp.resize(54 + 2);  // half a row
      Put(bmp, 10, c.offset, 4);
    }
    TextureImage image;
    EXPECT_EQ(TextureImage_ReadBmp(bmp.data(), bmp.size(), image), c.expected);
    if (c.expected == Result::Ok) {
      Texture* texture = Texture::LoadFromMemory(bmp.data(), bmp.size());
      ASSERT_NE(texture, nullptr);
      texture->Release();
    }
  }
}

// What the offset points at is what the picture shows, whatever lies between.
TEST(TextureBmp, PixelsAreReadFromTheOffset) {
  const std::vector<uint8_t> row = {0x11, 0x22, 0x33, 0};
  std::vector<uint8_t> bmp = OnePixelBmp(24, 0, {0xAA, 0xBB, 0xCC, 0, 0xDD, 0xEE}, 60, row);
  EXPECT_EQ(OnlyPixel(bmp), 0xFF332211u);
}
