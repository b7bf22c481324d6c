// Bitmaps into surfaces (depths, palettes, stretching), surface error names, palettes from
// files, colour matching, and Targa images.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "Bitmap.h"
#include "LwTestSupport.h"

using platform::Result;
using namespace platform::display;
using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

// Builds small bitmap and Targa files byte by byte, loads them through the Bitmap_ functions and
// compares the resulting pixels, palettes and colour values with figures worked out by hand. Bmp
// and Tga assemble the bytes with PutLe, which appends the lowest byte first, and
// lwtest::WriteBytes stores them and gives the path to load. PixelAt reads single pixels back from
// a surface. The BitmapTest fixture holds the display and the surface from Load, releases both and
// expects the live block count of the start, so a test must release whatever else it makes.
void PutLe(std::vector<uint8_t>& b, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; i++) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A bitmap file with a 40-byte header: rows bottom first, each padded to 4 bytes; the colour
// table holds `table` entries (blue, green, red, 0) and the header names `used` of them.
std::vector<uint8_t> Bmp(uint32_t bits, int width, int height, const std::vector<std::vector<uint8_t>>& rows,
                         const std::vector<std::array<uint8_t, 3>>& table, uint32_t used) {
  std::vector<uint8_t> pixels;
  for (const auto& row : rows) {
    // Padding by the total size works because each earlier row already ended on a multiple of 4:
    // two 24-bit pixels are 6 bytes and become 8. An empty row adds nothing.
    pixels.insert(pixels.end(), row.begin(), row.end());
    while (pixels.size() % 4) pixels.push_back(0);
  }
  // 14 bytes of file header and 40 of picture header come before the table, so 17 colours put the
  // pixels at 54 + 68 = 122. The offset follows the entries written, not `used`.
  const uint32_t offset = 54 + 4 * static_cast<uint32_t>(table.size());
  std::vector<uint8_t> b = {'B', 'M'};
  PutLe(b, offset + static_cast<uint32_t>(pixels.size()), 4);
  PutLe(b, 0, 4);
  PutLe(b, offset, 4);
  PutLe(b, 40, 4);
  PutLe(b, static_cast<uint32_t>(width), 4);
  // A positive height is what marks the rows as stored bottom first.
  PutLe(b, static_cast<uint32_t>(height), 4);
  PutLe(b, 1, 2);
  PutLe(b, bits, 2);
  PutLe(b, 0, 4);
  PutLe(b, static_cast<uint32_t>(pixels.size()), 4);
  PutLe(b, 2835, 4);
  PutLe(b, 2835, 4);
  // May differ from the table's real size. In the bitmap format 0 stands for as many colours as
  // the bit depth can name.
  PutLe(b, used, 4);
  PutLe(b, 0, 4);
  for (const auto& rgb : table) b.insert(b.end(), {rgb[2], rgb[1], rgb[0], 0});
  b.insert(b.end(), pixels.begin(), pixels.end());
  return b;
}

// Entry i is (10i, 10i + 1, 10i + 2), so entry 15 is (150, 151, 152). The channels differ by one
// so that swapped colours show up. Values wrap past 255 from entry 26 on.
std::vector<std::array<uint8_t, 3>> Greys(int count) {
  std::vector<std::array<uint8_t, 3>> table;
  for (int i = 0; i < count; i++) table.push_back({static_cast<uint8_t>(i * 10), static_cast<uint8_t>(i * 10 + 1), static_cast<uint8_t>(i * 10 + 2)});
  return table;
}

// Gives the pixel as a number in the surface's own format, a palette index on 8-bit surfaces. The
// copy fills the low bytes of a zeroed value, so a 3-byte pixel has 0 in its top byte; this relies
// on a little-endian machine. Failure to lock is noted with EXPECT because ASSERT cannot be used
// in a function that returns a value.
uint32_t PixelAt(Surface* surface, uint32_t x, uint32_t y) {
  LockedArea area = {};
  EXPECT_EQ(surface->Lock(nullptr, LOCK_WAIT, &area), Result::Ok);
  const uint8_t* at = static_cast<uint8_t*>(area.bits) + static_cast<size_t>(y) * area.pitch + x * area.pixelFormat.BytesPerPixel();
  uint32_t value = 0;
  std::memcpy(&value, at, area.pixelFormat.BytesPerPixel());
  surface->Unlock();
  return value;
}

class BitmapTest : public testing::Test {
 protected:
  void SetUp() override {
    // Counted before the display exists, so that the display's own blocks must be gone again in
    // TearDown.
    live_ = lwtest::LiveBlocks();
    display_ = Display::Create(nullptr, nullptr);
    ASSERT_NE(display_, nullptr);
  }
  // The count is compared only after both releases; a surface or palette a test forgot would show
  // here as a difference.
  void TearDown() override {
    if (surface_ != nullptr) surface_->Release();
    display_->Release();
    EXPECT_EQ(lwtest::LiveBlocks(), live_);
  }
  // The fixture owns the result: the next Load or TearDown releases it, so callers must not, and
  // pointers taken from an earlier surface end with the next call. A failed load leaves surface_
  // null, which TearDown allows for.
  Surface* Load(const std::vector<uint8_t>& bytes, uint32_t width = 0, uint32_t height = 0) {
    if (surface_ != nullptr) surface_->Release();
    surface_ = Bitmap_LoadSurface(display_, lwtest::WriteBytes("picture.bmp", bytes).c_str(), width, height);
    return surface_;
  }

  Display* display_ = nullptr;
  Surface* surface_ = nullptr;
  uint32_t live_ = 0;
};

// Whatever the file's depth, the surface holds one byte per pixel. The leftmost pixel sits in the
// highest bits: 0x40 is 0100 0000, giving 0 then 1 at 1 bit, and 0x3F gives 3 then 15 at 4 bits.
// The palette kind turns on the number of colours, 16 being the last that fits PALETTECAPS_4BIT.
TEST_F(BitmapTest, PalettedBitmapsBecomeEightBitSurfacesWithTheirTable) {
  struct Case {
    const char* what;
    uint32_t bits;
    std::vector<uint8_t> row;  // one row of two pixels as stored
    // Entries really written to the file, while `used` is the number the header claims.
    int tableSize;
    uint32_t used;
    uint32_t caps;
    uint8_t first, second;  // the two pixels' indices
  } cases[] = {
      {"1 bit", 1, {0x40}, 2, 0, PALETTECAPS_4BIT, 0, 1},
      {"4 bits, 16 colours", 4, {0x3F}, 16, 0, PALETTECAPS_4BIT, 3, 15},
      // More colours than 4-bit pixels can name: read whole, with the 8-bit palette 17 take.
      {"4 bits, 17 colours", 4, {0x3F}, 17, 17, PALETTECAPS_8BIT, 3, 15},
      {"8 bits, 16 colours", 8, {5, 15}, 16, 16, PALETTECAPS_4BIT, 5, 15},
      {"8 bits, 17 colours", 8, {5, 16}, 17, 17, PALETTECAPS_8BIT, 5, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NE(Load(Bmp(c.bits, 2, 1, {c.row}, Greys(c.tableSize), c.used)), nullptr);
    EXPECT_EQ(surface_->GetPixelFormat(), PixelFormat::Palette8());
    // Only these two bits are compared; other capability bits may be set as well.
    EXPECT_EQ(surface_->GetCaps() & (SURFACECAPS_OFFSCREENPLAIN | SURFACECAPS_SYSTEMMEMORY),
              SURFACECAPS_OFFSCREENPLAIN | SURFACECAPS_SYSTEMMEMORY);
    // Belongs to the surface and is not released here, unlike the palette that Bitmap_LoadPalette
    // returns.
    const Palette* palette = surface_->PeekPalette();
    ASSERT_NE(palette, nullptr);
    EXPECT_EQ(palette->GetCaps(), c.caps);
    EXPECT_EQ(PixelAt(surface_, 0, 0), c.first);
    EXPECT_EQ(PixelAt(surface_, 1, 0), c.second);
    // Entries come red, green, blue from the file's blue, green, red.
    const PaletteEntry& entry = palette->Entries()[c.second];
    EXPECT_EQ(entry.red, c.second * 10);
    EXPECT_EQ(entry.green, c.second * 10 + 1);
    EXPECT_EQ(entry.blue, c.second * 10 + 2);
  }
}

TEST_F(BitmapTest, TrueColourBitmapsKeepTheirDepthAndStandUpright) {
  // Two rows, bottom first in the file: bottom (red, green), top (blue, white).
  const std::vector<std::vector<uint8_t>> rows = {{0, 0, 255, 0, 255, 0}, {255, 0, 0, 255, 255, 255}};
  // Without a table the pixels start right at byte 54. Each row of 6 bytes is padded to 8, so a
  // loader that ignored the padding would read the second row from the wrong place.
  ASSERT_NE(Load(Bmp(24, 2, 2, rows, {}, 0)), nullptr);
  EXPECT_EQ(surface_->GetPixelFormat(), PixelFormat::Rgb888());
  EXPECT_TRUE(surface_->GetPixelFormat().flags & PIXELFORMAT_RGB);
  EXPECT_EQ(surface_->PeekPalette(), nullptr);
  // The surface's top row is the picture's top row, the file's last.
  EXPECT_EQ(PixelAt(surface_, 0, 0), 0x0000FFu);
  EXPECT_EQ(PixelAt(surface_, 1, 0), 0xFFFFFFu);
  // The file's first three bytes 0, 0, 255 are blue, green, red, thus pure red, which reads back
  // as 0xFF0000 in the lower row.
  EXPECT_EQ(PixelAt(surface_, 0, 1), 0xFF0000u);
  EXPECT_EQ(PixelAt(surface_, 1, 1), 0x00FF00u);
}

// Width doubles and height triples, so pixel (x, y) comes from (x / 2, y / 3) of the picture: (2,
// 3) takes (1, 1), which is index 2. Indices must be repeated and not blended, since a value
// between two indices names an unrelated colour.
TEST_F(BitmapTest, ASizeStretchesThePicture) {
  // Bottom row first in the file: the picture's top row is (3, 4).
  const std::vector<std::vector<uint8_t>> rows = {{1, 2}, {3, 4}};
  ASSERT_NE(Load(Bmp(8, 2, 2, rows, Greys(5), 5), 4, 6), nullptr);
  EXPECT_EQ(surface_->GetWidth(), 4u);
  EXPECT_EQ(surface_->GetHeight(), 6u);
  const uint32_t expected[6][4] = {{3, 3, 4, 4}, {3, 3, 4, 4}, {3, 3, 4, 4}, {1, 1, 2, 2}, {1, 1, 2, 2}, {1, 1, 2, 2}};
  for (uint32_t y = 0; y < 6; y++)
    for (uint32_t x = 0; x < 4; x++) EXPECT_EQ(PixelAt(surface_, x, y), expected[y][x]) << x << "," << y;
}

// A part of the bitmap is named from the picture's top left, as the picture is seen.
TEST_F(BitmapTest, APartIsCountedFromThePicturesTopLeft) {
  // Bottom row first in the file: the picture's top row is (3, 4), its bottom row (1, 2).
  const std::string path = lwtest::WriteBytes("part.bmp", Bmp(8, 2, 2, {{1, 2}, {3, 4}}, Greys(5), 5));
  BitmapImage bitmap = {};
  ASSERT_TRUE(Bitmap_LoadImage(path.c_str(), &bitmap));
  SurfaceDesc desc = {};
  // The surface is as large as one part, so each copy below overwrites the last one and pixel (0,
  // 0) shows which source pixel was taken.
  desc.width = desc.height = 1;
  desc.caps = SURFACECAPS_OFFSCREENPLAIN | SURFACECAPS_SYSTEMMEMORY;
  desc.hasPixelFormat = true;
  desc.pixelFormat = PixelFormat::Palette8();
  Result result;
  Surface* one = Surface::Create(desc, &result);
  ASSERT_NE(one, nullptr);
  // y counts downwards: (0, 1) is the lower row of the picture, stored first in the file, hence 1.
  const struct {
    uint32_t x, y, expected;
  } parts[] = {{0, 0, 3}, {1, 0, 4}, {0, 1, 1}, {1, 1, 2}};
  for (const auto& part : parts) {
    ASSERT_EQ(Bitmap_CopyToSurface(one, &bitmap, part.x, part.y, 1, 1), Result::Ok);
    EXPECT_EQ(PixelAt(one, 0, 0), part.expected) << part.x << "," << part.y;
  }
  // Starting at column 1, a width of 2 would reach column 3 of a picture 2 wide. The part is
  // refused, not clipped.
  EXPECT_EQ(Bitmap_CopyToSurface(one, &bitmap, 1, 1, 2, 1), Result::DisplayInvalidRect);
  // Made outside Load, so the fixture knows nothing of it.
  one->Release();
}

TEST_F(BitmapTest, MissingAndDamagedFilesGiveNoSurface) {
  // Keeps the expected complaints out of the test output. Only one capture can be open at a time,
  // so each needs its GetCapturedStderr before the next begins.
  CaptureStderr();
  EXPECT_EQ(Bitmap_LoadSurface(display_, lwtest::ScratchPath("absent.bmp").c_str(), 0, 0), nullptr);
  EXPECT_EQ(Load({'B', 'M', 1, 2, 3}), nullptr);
  // Empty rows add no pixel bytes, so the file is 54 bytes of headers. Taking off 8 leaves 46,
  // which ends inside the 40-byte picture header.
  std::vector<uint8_t> cut = Bmp(24, 4, 4, {{}, {}, {}, {}}, {}, 0);
  cut.resize(cut.size() - 8);
  EXPECT_EQ(Load(cut), nullptr);
  EXPECT_EQ(Bitmap_LoadSurface(nullptr, lwtest::Sample("grid.bmp").c_str(), 0, 0), nullptr);
  GetCapturedStderr();
}

// The whole output is compared, so text and line end must match to the letter. Results without a
// name of their own, Ok among them, share the last text.
TEST_F(BitmapTest, SurfaceErrorsAreNamed) {
  struct Case {
    Result result;
    const char* text;
  } cases[] = {
      {Result::DisplayNoMipMapHw, "Surface Creationm error : DDERR_NOMIPMAPHW"},
      {Result::DisplayInvalidParams, "Surface Creationm error : DDERR_INVALIDPARAMS"},
      {Result::DisplayNoDriverHw, "Surface Creationm error : DDERR_NODIRECTDRAWHW"},
      {Result::DisplayPrimarySurfaceAlreadyExists, "Surface Creationm error : DDERR_PRIMARYSURFACEALREADYEXISTS"},
      {Result::DisplayGeneric, "Unknown surface creation error"},
      {Result::Ok, "Unknown surface creation error"},
  };
  for (const Case& c : cases) {
    CaptureStderr();
    Bitmap_ReportSurfaceError(c.result);
    EXPECT_EQ(GetCapturedStderr(), std::string(c.text) + "\n");
  }
}

// The three stored colours replace entries 0 to 2 and the rest keep a default of 3 bits red, 3
// green and 2 blue. Entry 0xB6 (182) lies within the 200 claimed but beyond the 3 held, and entry
// 255 lies beyond both.
TEST_F(BitmapTest, PalettesTakeWhatTheFileHoldsOverTheDefault) {
  // A file that names 200 colours but holds 3.
  const std::string path = lwtest::WriteBytes("three.bmp", Bmp(8, 1, 1, {{0}}, Greys(3), 200));
  Palette* palette = Bitmap_LoadPalette(display_, path.c_str());
  ASSERT_NE(palette, nullptr);
  const PaletteEntry* entries = palette->Entries();
  EXPECT_EQ(entries[2].red, 20);
  EXPECT_EQ(entries[2].blue, 22);
  // Entry 0xB6 = 101 101 10: red and green 5 * 255 / 7, blue 2 * 255 / 3.
  EXPECT_EQ(entries[0xB6].red, 182);
  EXPECT_EQ(entries[0xB6].green, 182);
  EXPECT_EQ(entries[0xB6].blue, 170);
  EXPECT_EQ(entries[255].red, 255);
  // The caller owns this palette; it must go before TearDown compares the block count.
  palette->Release();
}

// Full red and blue without green give 0xF800 + 0x001F = 0xF81F in 5-6-5 and 0x7C00 + 0x001F =
// 0x7C1F in 5-5-5.
TEST_F(BitmapTest, ColoursMatchThePixelFormatAndLeaveThePixelAlone) {
  struct Case {
    PixelFormat format;
    uint32_t expected;
  } cases[] = {{PixelFormat::Rgb565(), 0xF81Fu}, {PixelFormat::Rgb555(), 0x7C1Fu}, {PixelFormat::Xrgb8888(), 0x00FF00FFu}};
  for (const Case& c : cases) {
    SurfaceDesc desc = {2, 2, SURFACECAPS_OFFSCREENPLAIN, 0, true, c.format, 0};
    Surface* surface = nullptr;
    ASSERT_EQ(display_->CreateSurface(desc, &surface), Result::Ok);
    LockedArea area = {};
    surface->Lock(nullptr, LOCK_WAIT, &area);
    // Four bytes cover one 32-bit pixel or two 16-bit ones, so the first pixel is known in each
    // format.
    std::memset(area.bits, 0x11, 4);
    surface->Unlock();
    EXPECT_EQ(Bitmap_ColorMatch(surface, Bitmap_MakeColorRef(255, 0, 255)), c.expected);
    // The matched colour has 0x1F or 0xFF as its low byte, so one left behind in the surface could
    // not pass for 0x11.
    EXPECT_EQ(PixelAt(surface, 0, 0) & 0xFF, 0x11u);
    ASSERT_EQ(Bitmap_SetColorKey(surface, Bitmap_MakeColorRef(255, 0, 255)), Result::Ok);
    ColourKey key = {};
    surface->GetColourKey(COLOURKEY_SRCBLT, &key);
    // Equal ends make the key a range of exactly one colour.
    EXPECT_EQ(key.low, c.expected);
    EXPECT_EQ(key.high, c.expected);
    surface->Release();
  }
  // Red goes in the lowest byte and blue in the third, the reverse of the order in an Xrgb8888
  // pixel.
  EXPECT_EQ(Bitmap_MakeColorRef(1, 2, 3), 0x030201u);
}

// Targa files: an 18-byte header, then rows bottom first.
std::vector<uint8_t> Tga(uint8_t type, uint8_t bits, uint16_t width, uint16_t height, const std::vector<uint8_t>& pixels) {
  // Twelve bytes with the type at index 2. Width lands at 12, height at 14, depth at 16 and the
  // descriptor at 17, which makes 18. Unlike bitmap rows, the pixel rows are not padded.
  std::vector<uint8_t> b = {0, 0, type, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  PutLe(b, width, 2);
  PutLe(b, height, 2);
  b.push_back(bits);
  b.push_back(0);
  b.insert(b.end(), pixels.begin(), pixels.end());
  return b;
}

TEST_F(BitmapTest, TargaPixelsBecome565TopRowFirst) {
  TgaImage image;
  // 24 bits, blue-green-red: bottom row (red, green), top row (blue, grey 0x80 0x84 0x88).
  const std::string path24 = lwtest::WriteBytes(
      "a.tga", Tga(2, 24, 2, 2, {0, 0, 255, 0, 255, 0, 255, 0, 0, 0x88, 0x84, 0x80}));
  ASSERT_TRUE(Bitmap_LoadTga(path24.c_str(), &image));
  EXPECT_EQ(image.width, 2u);
  EXPECT_EQ(image.bitsPerPixel, 16u);
  // The grey keeps the top 5, 6 and 5 bits of its channels: 0x8000 + 0x0420 + 0x0011 = 0x8431.
  // Blue and grey come first because the file's second row is the top one.
  const uint16_t expected24[4] = {0x001F, (0x80 >> 3) << 11 | (0x84 >> 2) << 5 | (0x88 >> 3), 0xF800, 0x07E0};
  for (int i = 0; i < 4; i++) EXPECT_EQ(image.pixels[i], expected24[i]) << i;
  Bitmap_FreeImage(&image);
  EXPECT_EQ(image.pixels, nullptr);

  // 16 bits 5-5-5: red and green move up a bit; one row, nothing to turn.
  const std::string path16 = lwtest::WriteBytes("b.tga", Tga(2, 16, 3, 1, {0x00, 0x7C, 0xE0, 0x03, 0x1F, 0x00}));
  ASSERT_TRUE(Bitmap_LoadTga(path16.c_str(), &image));
  EXPECT_EQ(image.pixels[0], 0xF800);
  // Full 5-bit green 0x03E0 moves up to 0x07C0, not 0x07E0: the sixth green bit stays 0.
  EXPECT_EQ(image.pixels[1], 0x07C0);
  EXPECT_EQ(image.pixels[2], 0x001F);

  // Images without rows or columns load as empty pictures.
  for (const auto& [width, height] : {std::pair{4, 0}, std::pair{0, 3}}) {
    TgaImage empty;
    const std::string path = lwtest::WriteBytes("empty.tga", Tga(2, 16, width, height, {}));
    // No pixel data is not an error here: the load succeeds, and the result is freed like any
    // other.
    ASSERT_TRUE(Bitmap_LoadTga(path.c_str(), &empty));
    EXPECT_EQ(empty.width * empty.height, 0u);
    Bitmap_FreeImage(&empty);
  }

  // Into surfaces: as they are on 5-6-5, moved down a bit on 5-5-5, cut to the surface.
  for (const auto& [format, first] : {std::pair{PixelFormat::Rgb565(), 0xF800u}, std::pair{PixelFormat::Rgb555(), 0x7C00u}}) {
    // Two pixels wide against the image's three, so the last pixel has no place and is left out.
    SurfaceDesc desc = {2, 1, SURFACECAPS_OFFSCREENPLAIN, 0, true, format, 0};
    Surface* surface = nullptr;
    ASSERT_EQ(display_->CreateSurface(desc, &surface), Result::Ok);
    EXPECT_EQ(Bitmap_CopyImageToSurface(surface, &image), Result::Ok);
    EXPECT_EQ(PixelAt(surface, 0, 0), first);
    // On 5-5-5 green moves back down, 0x07C0 to 0x03E0, which is the value the file held.
    EXPECT_EQ(PixelAt(surface, 1, 0), format.redMask == 0xF800 ? 0x07C0u : 0x03E0u);
    surface->Release();
  }
  Bitmap_FreeImage(&image);
}

TEST_F(BitmapTest, TargaFilesOtherThanPlainTrueColourAreRefused) {
  std::vector<uint8_t> mapped = Tga(2, 24, 1, 1, {1, 2, 3});
  // Byte 1 says whether a colour map is present. The rest is a plain 24-bit image, so this byte
  // alone has to cause the refusal.
  mapped[1] = 1;
  std::vector<uint8_t> described = Tga(2, 24, 1, 1, {1, 2, 3});
  // In the descriptor byte, 0x20 marks rows stored top first; such a file is refused rather than
  // loaded upside down.
  described[17] = 0x20;
  // Each case departs from the plain form in one way. The 100 by 100 image would need 30000 pixel
  // bytes and has 3, and the short header has 5 bytes of 18.
  const std::vector<std::pair<const char*, std::vector<uint8_t>>> cases = {
      {"run-length coded", Tga(10, 24, 1, 1, {1, 2, 3})},
      {"32 bits", Tga(2, 32, 1, 1, {1, 2, 3, 4})},
      {"pixels beyond the file", Tga(2, 24, 100, 100, {1, 2, 3})},
      {"a header cut short", {0, 0, 2, 0, 0}},
      {"a colour map", mapped},
      {"a descriptor", described},
  };
  CaptureStderr();
  for (const auto& [what, bytes] : cases) {
    SCOPED_TRACE(what);
    TgaImage image;
    EXPECT_FALSE(Bitmap_LoadTga(lwtest::WriteBytes("bad.tga", bytes).c_str(), &image));
    // A refused file leaves nothing to free.
    EXPECT_EQ(image.pixels, nullptr);
  }
  TgaImage image;
  EXPECT_FALSE(Bitmap_LoadTga(lwtest::ScratchPath("absent.tga").c_str(), &image));
  GetCapturedStderr();
}

}  // namespace
