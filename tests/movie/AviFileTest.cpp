// The AVI reader: stream header, frame chunks (also inside "rec " lists and after other
// streams), padded rows, palettes, repeated frames, refusal of compressed video.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/video/AviFile.h"

using namespace platform::video;

namespace {

std::string Fixture(const char* name) { return std::string(VEXO_FIXTURE_DIR) + "/" + name; }

// A file that cannot be opened gives an empty vector and no error, so a caller that relies on the
// content has to check the size itself.
std::vector<uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Assembles a little-endian value byte by byte, so p needs no alignment. The top byte is widened
// to unsigned first: as a plain int, a value of 0x80 or more shifted by 24 would run into the sign
// bit.
uint32_t U32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

// Colour of picture pixel (x, y) (y from the top) in frame f of the fixtures.
void FixtureColour(int x, int y, int f, uint32_t rgb[3]) {
  // Red depends only on x, green only on y and blue only on the frame, so a wrong channel tells
  // which of the three was mixed up. The largest values in the 5 by 3 fixture are 170, 140 and
  // 150, so each fits a byte.
  rgb[0] = 40 * x + 10;
  rgb[1] = 60 * y + 20;
  rgb[2] = 100 + 50 * f;
}

// Pixel (x, y) from the top of a packed bitmap with bottom-up rows.
const uint8_t* PackedPixel(const uint8_t* packed, uint32_t stride, int height, int x, int y, int bytes) {
  // The first four bytes of a packed frame hold its header size, which is also the offset of the
  // pixels. Row 0 from the top is stored last: with a 40-byte header, stride 16 and height 3,
  // pixel (0, 0) lies at 40 + 2 * 16 = 72, and pixel (4, 2) at 40 + 4 * 3 = 52.
  return packed + U32(packed) + static_cast<size_t>(height - 1 - y) * stride + static_cast<size_t>(x) * bytes;
}

}  // namespace

TEST(AviFile, PaddedRowsAreReadByTheirOwnStride) {
  std::unique_ptr<AviVideoStream> stream;
  ASSERT_EQ(AviVideoStream::OpenPath(Fixture("padded24.avi").c_str(), &stream), VideoResult::Ok);
  const VideoStreamInfo& info = stream->GetInfo();
  EXPECT_EQ(info.rate, 15u);
  EXPECT_EQ(info.scale, 1u);
  // The file's empty frame rectangle stands for the whole picture.
  EXPECT_EQ(info.left, 0);
  EXPECT_EQ(info.right, 5);
  EXPECT_EQ(info.bottom, 3);
  EXPECT_EQ(stream->GetLength(), 2u);  // the second frame sits in a "rec " list

  std::unique_ptr<AviFrameReader> reader;
  ASSERT_EQ(stream->OpenFrameReader(FramePixelFormat::Rgb888, &reader), VideoResult::Ok);
  // Five pixels of 3 bytes take 15 bytes, and rows are padded to a multiple of 4. Reading with 15
  // would shift each further row by one byte.
  EXPECT_EQ(reader->GetStride(), 16u);
  for (int f = 0; f < 2; f++) {
    const uint8_t* packed = reader->GetFrame(f);
    ASSERT_NE(packed, nullptr);
    EXPECT_EQ(U32(packed), 40u);
    for (int y = 0; y < 3; y++)
      for (int x = 0; x < 5; x++) {
        uint32_t rgb[3];
        FixtureColour(x, y, f, rgb);
        const uint8_t* p = PackedPixel(packed, 16, 3, x, y, 3);
        // Pixels are stored blue, green, red, while rgb[] starts with red, hence the crossed
        // indices.
        EXPECT_EQ(p[2], rgb[0]) << f << " " << x << "," << y;
        EXPECT_EQ(p[1], rgb[1]) << f << " " << x << "," << y;
        EXPECT_EQ(p[0], rgb[2]) << f << " " << x << "," << y;
      }
  }
  // Frames 0 and 1 exist, so 2 is the first index past the end: it gives null, not the last
  // picture again.
  EXPECT_EQ(reader->GetFrame(2), nullptr);
}

TEST(AviFile, SixteenBitFramesCarryTheirMasks) {
  std::unique_ptr<AviVideoStream> stream;
  ASSERT_EQ(AviVideoStream::OpenPath(Fixture("padded24.avi").c_str(), &stream), VideoResult::Ok);
  struct Case {
    FramePixelFormat format;
    uint32_t red, green, blue;
  } cases[] = {{FramePixelFormat::Rgb565, 0xF800, 0x07E0, 0x001F}, {FramePixelFormat::Rgb555, 0x7C00, 0x03E0, 0x001F}};
  for (const Case& c : cases) {
    std::unique_ptr<AviFrameReader> reader;
    ASSERT_EQ(stream->OpenFrameReader(c.format, &reader), VideoResult::Ok);
    const uint8_t* packed = reader->GetFrame(1);
    ASSERT_NE(packed, nullptr);
    // The 40-byte header is followed by three 4-byte masks, 52 bytes in all. This stops the test
    // on failure because the mask reads below depend on that layout.
    ASSERT_EQ(U32(packed), 52u);
    EXPECT_EQ(U32(packed + 40), c.red);
    EXPECT_EQ(U32(packed + 44), c.green);
    EXPECT_EQ(U32(packed + 48), c.blue);
    EXPECT_EQ(reader->GetStride(), 12u);  // 5 pixels of 2 bytes, padded to 4
    uint32_t rgb[3];
    // The bottom right pixel of frame 1 is (170, 140, 150). Dropping the low bits gives 21, 35, 18
    // in 565, packed as 0xAC72, and 21, 17, 18 in 555, packed as 0x5632. Green tells the two
    // formats apart, with 6 bits against 5.
    FixtureColour(4, 2, 1, rgb);
    const uint8_t* p = PackedPixel(packed, 12, 3, 4, 2, 2);
    const uint32_t value = p[0] | p[1] << 8;
    const uint32_t expected = c.format == FramePixelFormat::Rgb565
                                  ? (rgb[0] >> 3) << 11 | (rgb[1] >> 2) << 5 | rgb[2] >> 3
                                  : (rgb[0] >> 3) << 10 | (rgb[1] >> 3) << 5 | rgb[2] >> 3;
    EXPECT_EQ(value, expected);
  }
}

TEST(AviFile, PaletteFramesAndRepeatedEmptyFrames) {
  std::unique_ptr<AviVideoStream> stream;
  ASSERT_EQ(AviVideoStream::OpenPath(Fixture("palette8.avi").c_str(), &stream), VideoResult::Ok);
  ASSERT_EQ(stream->GetLength(), 2u);
  std::unique_ptr<AviFrameReader> reader;
  ASSERT_EQ(stream->OpenFrameReader(FramePixelFormat::Xrgb8888, &reader), VideoResult::Ok);
  // Top row: palette 0 1 2 (red, green, blue); bottom row: 3 2 1 (white, blue, green).
  const uint32_t expected[2][3] = {{0xFF0000, 0x00FF00, 0x0000FF}, {0xFFFFFF, 0x0000FF, 0x00FF00}};
  for (int f = 0; f < 2; f++) {  // the second frame's chunk is empty: it shows the first again
    const uint8_t* packed = reader->GetFrame(f);
    ASSERT_NE(packed, nullptr);
    // Three pixels of 4 bytes make a stride of 12 without padding. The whole 32-bit value is
    // compared, so the unused top byte has to be zero too.
    for (int y = 0; y < 2; y++)
      for (int x = 0; x < 3; x++) EXPECT_EQ(U32(PackedPixel(packed, 12, 2, x, y, 4)), expected[y][x]) << f << x << y;
  }
}

TEST(AviFile, RefusesWhatItCannotRead) {
  std::unique_ptr<AviVideoStream> stream;
  EXPECT_EQ(AviVideoStream::OpenPath(Fixture("compressed.avi").c_str(), &stream), VideoResult::UnsupportedFormat);
  EXPECT_EQ(stream, nullptr);
  EXPECT_EQ(AviVideoStream::OpenPath(Fixture("missing.avi").c_str(), &stream), VideoResult::CannotOpen);
  const std::vector<uint8_t> bytes = ReadAll(Fixture("padded24.avi"));
  // Twelve bytes cover just the RIFF tag, the size and the form type, with no list after them.
  EXPECT_EQ(AviVideoStream::OpenMemory(bytes.data(), 12, &stream), VideoResult::NotAvi);
  EXPECT_STRNE(VideoResultText(VideoResult::UnsupportedFormat), "");
}

TEST(AviFile, TruncatedFileLosesOnlyTheMissingFrames) {
  std::vector<uint8_t> bytes = ReadAll(Fixture("padded24.avi"));
  // Catches a fixture that could not be read, and keeps the size() - 20 below from wrapping round.
  ASSERT_GT(bytes.size(), 40u);
  // Every cut either fails to open or opens with fewer frames, each one readable or refused.
  for (size_t cut = 0; cut <= bytes.size(); cut += 7) {
    std::unique_ptr<AviVideoStream> stream;
    // Steps of 7 share no factor with 4, so the cuts fall at every offset within a four-byte
    // field.
    if (AviVideoStream::OpenMemory(bytes.data(), cut, &stream) != VideoResult::Ok) continue;
    EXPECT_LE(stream->GetLength(), 2u);
    std::unique_ptr<AviFrameReader> reader;
    ASSERT_EQ(stream->OpenFrameReader(FramePixelFormat::Rgb565, &reader), VideoResult::Ok);
    // The result is left unchecked because a frame whose chunk was cut may give null.
    for (uint32_t f = 0; f < stream->GetLength(); f++) reader->GetFrame(f);
  }
  std::unique_ptr<AviVideoStream> stream;
  ASSERT_EQ(AviVideoStream::OpenMemory(bytes.data(), bytes.size() - 20, &stream), VideoResult::Ok);
  std::unique_ptr<AviFrameReader> reader;
  ASSERT_EQ(stream->OpenFrameReader(FramePixelFormat::Rgb888, &reader), VideoResult::Ok);
  EXPECT_NE(reader->GetFrame(0), nullptr);
  EXPECT_EQ(reader->GetFrame(1), nullptr);  // its chunk is cut short
}

TEST(AviFile, StockTestMovie) {
  const std::string path = std::string(VEXO_STAGE_DIR) + "/Data/Movies/test.avi";
  std::unique_ptr<AviVideoStream> stream;
  ASSERT_EQ(AviVideoStream::OpenPath(path.c_str(), &stream), VideoResult::Ok);
  EXPECT_EQ(stream->GetLength(), 10u);
  // This is an integer division, so an equal ratio such as 10000/1000 would pass as well as 10/1.
  EXPECT_EQ(stream->GetInfo().rate / stream->GetInfo().scale, 10u);
  EXPECT_EQ(stream->GetInfo().right - stream->GetInfo().left, 64);
  EXPECT_EQ(stream->GetInfo().bottom - stream->GetInfo().top, 48);
  std::unique_ptr<AviFrameReader> reader;
  ASSERT_EQ(stream->OpenFrameReader(FramePixelFormat::Xrgb8888, &reader), VideoResult::Ok);
  for (uint32_t f = 0; f < 10; f++) {
    const uint8_t* packed = reader->GetFrame(f);
    ASSERT_NE(packed, nullptr);
    EXPECT_EQ(U32(PackedPixel(packed, 256, 48, 0, 0, 4)), 0xFFFFFFu) << "white marker at the top left";
    // Over frames 0 to 9 red runs from 20 to 245, green from 230 down to 50 and blue from 60 to
    // 150, so no channel spills into its neighbour. Frame 3 gives 0x5FAA5A.
    const uint32_t colour = (20 + 25 * f) << 16 | (230 - 20 * f) << 8 | (60 + 10 * f);
    EXPECT_EQ(U32(PackedPixel(packed, 256, 48, 63, 47, 4)), colour) << f;
    EXPECT_EQ(U32(PackedPixel(packed, 256, 48, 3, 40, 4)), colour) << f;
  }
}
