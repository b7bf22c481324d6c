// The BMP reader, the stock data set's BMP writer read back, and images: loading into 5-6-5
// surfaces, colour keys, blits, texture images with their blend rules, the pool's handles.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Bmp.h"
#include "ImageTestSupport.h"
#include "platform/render/Device.h"

using namespace imagetest;
namespace display = platform::display;
namespace render = platform::render;

namespace {

// A picture with every kind of colour in it, 5 x 3 (odd width: padded rows in both depths).
Indexed TestPicture() {
  // All seven palette entries are used, and the last two have three different channel values, so a
  // swapped channel or a wrong index shows up in the tests that read the picture back.
  Indexed picture(5, 3);
  picture.palette = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}, {12, 200, 77}, {129, 3, 250}};
  // Rows are listed top first. BMP files store the bottom row first, so the 4 that starts the last
  // row here is the first pixel byte in the file.
  const uint8_t rows[3][5] = {{1, 2, 3, 4, 5}, {6, 0, 1, 2, 3}, {4, 5, 6, 0, 0}};
  for (int y = 0; y < 3; y++)
    for (int x = 0; x < 5; x++) picture.At(x, y) = rows[y][x];
  return picture;
}

// Reads four bytes, lowest first; the caller must keep at + 3 inside the vector. The top byte is
// made unsigned before its shift because a byte of 0x80 or more moved up by 24 would not fit a
// signed int.
uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
// Writes the lowest byte first, so 300 (0x12C) becomes 2C 01 00 00. The vector is not grown: at +
// 3 must already exist.
void SetU32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; i++) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
// Changes two bytes only. The plane count at 26 and the bit count at 28 are neighbours, so a
// four-byte write to the first would also wipe the second.
void SetU16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}

}  // namespace

// ---- BMP reader --------------------------------------------------------------------------------

TEST(BmpReader, MalformedFilesAreRefusedWithAWarning) {
  // The unspoilt file has its pixels at 54 + 7 x 4 = 82 and holds 3 rows of 8 bytes, 24 in all.
  // The cases lean on these sizes: 200 palette entries would end at 54 + 800 = 854, far beyond
  // where the pixels start.
  const std::vector<uint8_t> good = makedata::bmp::Encode8(TestPicture());
  ASSERT_FALSE(good.empty());
  struct Case {
    const char* what;
    // A plain function pointer is enough because the lambdas capture nothing; each one damages the
    // copy it is handed.
    void (*spoil)(std::vector<uint8_t>&);
    const char* warning;
  } cases[] = {
      {"cut to the headers", [](std::vector<uint8_t>& b) { b.resize(53); }, "too short"},
      {"no signature", [](std::vector<uint8_t>& b) { b[0] = 'X'; }, "Not a BMP"},
      {"small info header", [](std::vector<uint8_t>& b) { SetU32(b, 14, 12); }, "header"},
      {"huge info header", [](std::vector<uint8_t>& b) { SetU32(b, 14, 0x7FFFFFFF); }, "header"},
      {"top-down", [](std::vector<uint8_t>& b) { SetU32(b, 22, static_cast<uint32_t>(-3)); }, "Top-down"},
      {"no width", [](std::vector<uint8_t>& b) { SetU32(b, 18, 0); }, "no pixels"},
      {"negative width", [](std::vector<uint8_t>& b) { SetU32(b, 18, 0x80000000u); }, "no pixels"},
      {"two planes", [](std::vector<uint8_t>& b) { SetU16(b, 26, 2); }, "plane"},
      {"run-length", [](std::vector<uint8_t>& b) { SetU32(b, 30, 1); }, "Compressed"},
      {"bit fields", [](std::vector<uint8_t>& b) { SetU32(b, 30, 3); }, "Compressed"},
      {"bit count 7", [](std::vector<uint8_t>& b) { SetU16(b, 28, 7); }, "bit count"},
      {"pixels past the end", [](std::vector<uint8_t>& b) { SetU32(b, 10, U32(b, 10) + 4); }, "outside"},
      {"pixel offset inside the header", [](std::vector<uint8_t>& b) { SetU32(b, 10, 20); }, "outside"},
      {"last byte missing", [](std::vector<uint8_t>& b) { b.pop_back(); }, "outside"},
      {"rows too tall", [](std::vector<uint8_t>& b) { SetU32(b, 22, 0x7FFFFFFF); }, "outside"},
      {"rows too wide", [](std::vector<uint8_t>& b) { SetU32(b, 18, 0x7FFFFFFF); }, "outside"},
      {"300 palette entries", [](std::vector<uint8_t>& b) { SetU32(b, 46, 300); }, "more than 256"},
      {"palette over the pixels", [](std::vector<uint8_t>& b) { SetU32(b, 46, 200); }, "palette"},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case, so that one case's damage cannot cause the refusal expected of
    // the next.
    std::vector<uint8_t> bytes = good;
    c.spoil(bytes);
    BMP_Info info;
    // Filled with junk so that the null pointers checked below must have been written by BMP_Parse
    // itself, even on failure. Without that, BMP_Cleanup would be handed garbage pointers.
    std::memset(&info, 0x5A, sizeof info);
    testing::internal::CaptureStderr();
    EXPECT_EQ(BMP_Parse(bytes.data(), static_cast<int>(bytes.size()), &info), 0) << c.what;
    const std::string said = testing::internal::GetCapturedStderr();
    // Checking the text as well as the result shows that the file was refused for the intended
    // reason and not by some other check.
    EXPECT_NE(said.find(c.warning), std::string::npos) << c.what << ": " << said;
    EXPECT_EQ(info.palette, nullptr) << c.what;
    EXPECT_EQ(info.pixels, nullptr) << c.what;
    BMP_Cleanup(&info);
  }
  // A null buffer is refused even when its stated size is plausible.
  BMP_Info info;
  EXPECT_EQ(BMP_Parse(nullptr, 100, &info), 0);
}

TEST(BmpReader, ReadsPaletteRowsAndPitch) {
  Indexed picture = TestPicture();
  picture.palette.resize(7);  // only the entries used: the rest of the table reads black
  const std::vector<uint8_t> bytes = makedata::bmp::Encode8(picture);
  BMP_Info info;
  ASSERT_EQ(BMP_Parse(bytes.data(), static_cast<int>(bytes.size()), &info), 1);
  EXPECT_EQ(info.width, 5);
  EXPECT_EQ(info.height, 3);
  EXPECT_EQ(info.bitCount, 8);
  // Five one-byte pixels, rounded up to a multiple of four.
  EXPECT_EQ(info.pitch, 8);
  EXPECT_EQ(info.palettised, 1);
  EXPECT_EQ(info.paletteCount, 7);
  // Red and blue in their order, not the file's.
  EXPECT_EQ(info.palette[5 * 4 + 0], 12);
  EXPECT_EQ(info.palette[5 * 4 + 1], 200);
  EXPECT_EQ(info.palette[5 * 4 + 2], 77);
  EXPECT_EQ(info.palette[255 * 4 + 0], 0);
  // The first stored row is the picture's bottom row.
  EXPECT_EQ(info.pixels[0], 4);
  // Stored row 2 is the picture's top row, whose last pixel has index 5.
  EXPECT_EQ(info.pixels[2 * info.pitch + 4], 5);
  BMP_Cleanup(&info);
  EXPECT_EQ(info.palette, nullptr);

  const std::vector<uint8_t> rgb = makedata::bmp::Encode24(makedata::bmp::ToRgb(picture));
  ASSERT_EQ(BMP_Parse(rgb.data(), static_cast<int>(rgb.size()), &info), 1);
  // 5 x 3 = 15 bytes, padded to 16.
  EXPECT_EQ(info.pitch, 16);
  EXPECT_EQ(info.bytesPerPixel, 3);
  EXPECT_EQ(info.palettised, 0);
  EXPECT_EQ(info.palette, nullptr);
  // Pixel bytes stay in the file's blue, green, red order, unlike the palette, so red is at + 2.
  // The 12 is the red of palette entry 5.
  EXPECT_EQ(info.pixels[2 * 16 + 4 * 3 + 2], 12);  // top row, last pixel, red
  BMP_Cleanup(&info);
}

TEST(MakedataBmp, RefusesPicturesItCannotWrite) {
  Indexed picture = TestPicture();
  // Seven entries allow indices 0 to 6, so 7 is the smallest bad one.
  picture.At(0, 0) = 7;  // beyond the palette
  EXPECT_TRUE(makedata::bmp::Encode8(picture).empty());
  // With 257 entries the index 7 is valid again, which leaves the palette's size as the reason to
  // refuse.
  picture.palette.assign(257, Colour{});
  EXPECT_TRUE(makedata::bmp::Encode8(picture).empty());
  EXPECT_TRUE(makedata::bmp::Encode24(Rgb(0, 4)).empty());
  const std::vector<uint8_t> bytes = makedata::bmp::Encode8(TestPicture());
  EXPECT_EQ(U32(bytes, 2), bytes.size());  // the file size field
  EXPECT_EQ(U32(bytes, 10), 54u + 7 * 4);
}

// ---- Images on the display -------------------------------------------------------------------------

TEST_F(Screen, SamePictureIn8And24BitsGivesTheSame565Image) {
  const Indexed picture = TestPicture();
  Image* eight = Image_LoadBMP(Put("eight.bmp", makedata::bmp::Encode8(picture)).c_str(), 0, 0);
  Image* twentyFour = Image_LoadBMP(Put("rgb.bmp", makedata::bmp::Encode24(makedata::bmp::ToRgb(picture))).c_str(), 0, 0);
  ASSERT_NE(eight, nullptr);
  ASSERT_NE(twentyFour, nullptr);
  EXPECT_EQ(Image_GetWidth(eight), 5u);
  EXPECT_EQ(Image_GetHeight(eight), 3u);
  for (int y = 0; y < 3; y++) {
    for (int x = 0; x < 5; x++) {
      // The expected colour comes from the source picture, so an error shared by both loading
      // paths is still caught. Entry 5, {12, 200, 77}, packs to 1 << 11 | 50 << 5 | 9 = 0x0E49.
      const Colour c = picture.palette[picture.At(x, y)];
      uint32_t a = 0, b = 0;
      ASSERT_EQ(Image_GetPixel(eight, x, y, &a), 1);
      ASSERT_EQ(Image_GetPixel(twentyFour, x, y, &b), 1);
      EXPECT_EQ(a, Rgb565(c.red, c.green, c.blue)) << x << "," << y;
      EXPECT_EQ(b, a) << x << "," << y;
    }
  }
  uint32_t value = 7;
  // Column 5 is the first one past the right edge; coordinates outside the image answer 0 instead
  // of reading beyond the surface.
  EXPECT_EQ(Image_GetPixel(eight, 5, 0, &value), 0);
  EXPECT_EQ(Image_GetPixel(eight, -1, 0, &value), 0);
  // Pens: palette entries 0 and 255 of a palettised file, black for 24 bits.
  float r, g, b;
  Image_GetPenZero(eight, &r, &g, &b);
  EXPECT_EQ(r + g + b, 0.0f);
  EXPECT_EQ(eight->lowPenColour, 0u);
  EXPECT_EQ(twentyFour->highPenPixel, 0u);
}

TEST_F(Screen, UnsuitableFilesLoadNoImage) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* warning;
  } cases[] = {
      {"missing.bmp", {}, nullptr},
      {"text.bmp", {'h', 'e', 'l', 'l', 'o'}, "too short"},
  };
  // Only the text file is written. The other name stays absent from the data folder, and its null
  // warning means that no message is required for it.
  Put("text.bmp", cases[1].bytes);
  // 16- and 32-bit files are refused by the copy, 1- and 4-bit ones too.
  for (int bits : {1, 4, 16, 32}) {
    // A valid 24-bit file is relabelled with another depth, so the header still parses and the
    // refusal comes from the later copy into the surface.
    std::vector<uint8_t> bytes = makedata::bmp::Encode24(makedata::bmp::ToRgb(TestPicture()));
    SetU16(bytes, 28, static_cast<uint32_t>(bits));
    SetU32(bytes, 46, 0);
    // At 32 bits the three rows need 3 x 20 = 60 bytes where the 24-bit file has 3 x 16 = 48.
    // Without the extra room the reader would refuse the file for pixels outside it, and the copy
    // would never be reached.
    bytes.resize(bytes.size() + 64);  // rows of 32 bits are longer
    Put("bits" + std::to_string(bits) + ".bmp", bytes);
  }
  for (const Case& c : cases) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(Image_LoadBMP(c.name, 0, 0), nullptr) << c.name;
    const std::string said = testing::internal::GetCapturedStderr();
    if (c.warning) {
      EXPECT_NE(said.find(c.warning), std::string::npos) << said;
    }
  }
  const std::pair<int, const char*> refusals[] = {{1, "Please use 8/24 bit surfaces"},
                                                  {4, "Please use 8/24 bit surfaces"},
                                                  {16, "surely BMP's cant do that"},
                                                  {32, "8 and 24 only please"}};
  for (const auto& [bits, warning] : refusals) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(Image_LoadBMP(("bits" + std::to_string(bits) + ".bmp").c_str(), 0, 0), nullptr) << bits;
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find(warning), std::string::npos) << said;
    // Two messages are expected for one failure: the copy's own reason and the loader's report
    // that the copy failed.
    EXPECT_NE(said.find("Could not copy image to surface"), std::string::npos) << said;
  }
}

TEST_F(Screen, ColourKeyedBlitsLeaveThePenZeroPixelsOut) {
  // White throughout except for two holes of entry 0, at (1, 0) and (2, 1), which the blits below
  // look for on the screen.
  Indexed picture(4, 2, 1);
  picture.palette.assign(256, Colour{50, 50, 50});
  picture.palette[0] = {0, 0, 0};
  picture.palette[1] = {255, 255, 255};
  picture.palette[255] = {255, 0, 255};
  picture.At(1, 0) = 0;
  picture.At(2, 1) = 0;
  Image* image = Image_LoadBMP(Put("keyed.bmp", makedata::bmp::Encode8(picture)).c_str(), 0, 0);
  ASSERT_NE(image, nullptr);
  // This packs to 0xF81F. Its bytes lie in memory as 1F, F8, which gives the 0x1FF80000 expected
  // next.
  EXPECT_EQ(image->highPenPixel, Rgb565(255, 0, 255));
  // The pen as the font loader reads it: the pixel's bytes big-endian in the top half.
  EXPECT_EQ(Image_GetPen255Pixel(image), 0x1FF80000u);
  // The mask covers the same two top bytes that hold the pen's pixel.
  EXPECT_EQ(Image_GetPixelMask(image), 0xFFFF0000u);

  // Neither black nor white, so a pixel left out by the key can be told from one that was drawn.
  const uint32_t grey = Rgb565(96, 96, 96);
  Fill(grey);
  const ImagePoint at = {10, 20};
  Image_Display(image, nullptr, &at, nullptr);
  EXPECT_EQ(At(11, 20), 0u);  // not keyed yet: black is drawn
  Image_SetupTrans(image);
  EXPECT_TRUE(image->flags & IMAGE_TRANSPARENT);
  // The unkeyed draw left black at the holes; without a new fill they would still read black after
  // a correct keyed blit.
  Fill(grey);
  Image_Display(image, nullptr, &at, nullptr);
  EXPECT_EQ(At(10, 20), 0xFFFFu);
  EXPECT_EQ(At(11, 20), grey);
  EXPECT_EQ(At(12, 21), grey);
  EXPECT_EQ(At(14, 20), grey);  // beyond the image

  // A part of the image, stretched, and no position: the whole back surface.
  Fill(grey);
  // Position, then size: the two white pixels at (2, 0) and (3, 0). Stretched to 4 x 2 they cover
  // columns 10 to 13 and rows 20 to 21, so column 14 keeps the grey.
  const ImageRect part = {2, 0, 2, 1};
  const ImageSize twice = {4, 2};
  Image_Display(image, &part, &at, &twice);
  EXPECT_EQ(At(10, 20), 0xFFFFu);
  EXPECT_EQ(At(13, 21), 0xFFFFu);
  EXPECT_EQ(At(14, 20), grey);
  Image_Display(image, nullptr, nullptr, nullptr);
  EXPECT_EQ(At(kWidth - 1, kHeight - 1), 0xFFFFu);

  // A colour-key range catches the grey and the white.
  Fill(Rgb565(255, 0, 0));
  // The new range replaces the earlier key and does not add to it: the white pixels now drop out,
  // while the black holes, below 0.1 in each channel, are drawn again.
  Image_SetupTransColours(image, 0.1f, 0.1f, 0.1f, 1.0f, 1.0f, 1.0f);
  Image_Display(image, nullptr, &at, nullptr);
  EXPECT_EQ(At(10, 20), Rgb565(255, 0, 0));
  EXPECT_EQ(At(11, 20), 0u);  // black is outside the range now
}

TEST_F(Screen, SurfaceColoursFollowEachPixelFormat) {
  struct Case {
    display::PixelFormat format;
    uint32_t colour, pixel;
  } cases[] = {
      {display::PixelFormat::Rgb565(), Image_RGB2CR(255, 128, 64), 0xFC08},
      {display::PixelFormat::Rgb555(), Image_RGB2CR(255, 128, 64), 0x7E08},
      {display::PixelFormat::Xrgb8888(), Image_RGB2CR(0x12, 0x34, 0x56), 0x123456},
      {display::PixelFormat::Palette8(), Image_RGB2CR(255, 255, 255), 0},
  };
  for (const Case& c : cases) {
    // The surface belongs to the test and must be released in each round. Expected pixels follow
    // the channel widths: (255, 128, 64) is 31, 32, 8 at 5-6-5, giving 0xFC08, and 31, 16, 8 at
    // 5-5-5, giving 0x7E08.
    display::Surface* surface = MakeSurface(1, 1, c.format);
    EXPECT_EQ(Image_RGB2SurfaceColour(surface, c.colour), c.pixel) << c.format.bitCount;
    surface->Release();
  }
  int r, g, b;
  Image_CR2RGB(Image_RGB2CR(1, 2, 3), &r, &g, &b);
  // One number checks all three channels and their order; red and blue swapped would give 321.
  EXPECT_EQ(r * 100 + g * 10 + b, 123);
}

TEST_F(Screen, HandlesNameOnlyImagesInUse) {
  std::vector<Image*> images;
  for (int i = 0; i < 40; i++) images.push_back(Image_Create(nullptr, 1, 1, 0, 0));  // six blocks
  std::vector<uint32_t> handles;
  for (Image* image : images) {
    const uint32_t handle = Image_GetHandle(image);
    EXPECT_NE(handle, 0u);
    EXPECT_EQ(Image_FromHandle(handle), image);
    handles.push_back(handle);
  }
  // std::unique only finds equal neighbours, hence the sort. Afterwards the handles no longer line
  // up with the images vector.
  std::sort(handles.begin(), handles.end());
  EXPECT_EQ(std::unique(handles.begin(), handles.end()), handles.end());
  // Taken before the removal, since the image answers 0 afterwards.
  const uint32_t removed = Image_GetHandle(images[17]);
  Image_Remove(images[17]);
  EXPECT_EQ(Image_FromHandle(removed), nullptr);
  EXPECT_EQ(Image_GetHandle(images[17]), 0u);
  // Zero is what Image_GetHandle answers when there is no image, so it must not name one; the
  // larger values must be turned down without a lookup going astray.
  for (uint32_t forged : {0u, 64u, 1000u, 0x7FFFFFFFu, 0xFFFFFFFFu}) EXPECT_EQ(Image_FromHandle(forged), nullptr) << forged;
  EXPECT_EQ(Image_GetHandle(nullptr), 0u);
  Image_RemoveAll();
  EXPECT_EQ(Image_FromHandle(handles[0]), nullptr);
}

TEST_F(Screen, MisuseWithoutAnImageIsFatal) {
  // EXPECT_EXIT runs its statement in a child process, so the exit does not end the suite or
  // disturb this test's modules. The message is a regular expression, which is why the parentheses
  // are escaped.
  EXPECT_EXIT(Image_Remove(nullptr), testing::ExitedWithCode(1), "NULL passed to Image_Remove\\(\\)");
  EXPECT_EXIT(Image_Display(nullptr, nullptr, nullptr, nullptr), testing::ExitedWithCode(1),
              "NULL passed as image to Image_DisplayScaled\\(\\)");
  EXPECT_EXIT(Image_SetupTrans(nullptr), testing::ExitedWithCode(1), "NULL passed as image to Image_SetupTrans\\(\\)");
  // The fixture's SetUp has already initialised the images, so this is the second call.
  EXPECT_EXIT(Image_Initialise(), testing::ExitedWithCode(1), "Images already initialised");
}

// ---- Texture images ----------------------------------------------------------------------------------

namespace {

// An opaque white 16 x 16 picture: the container module's loader makes its texture surface.
Indexed WhitePicture() {
  // The pixels keep index 0, the one palette entry. With white as the source, a mix over black
  // reads back directly as the blend amount times 255.
  Indexed picture(16, 16);
  picture.palette = {{255, 255, 255}};
  return picture;
}

}  // namespace

// Adds a viewport and a white texture image to the screen fixture, and measures blending by
// drawing that image over a known grey. The base SetUp must run first because it provides the
// device, and the base TearDown last because it shuts the device down.
class TextureImages : public Screen {
 protected:
  void SetUp() override {
    Screen::SetUp();
    render::Device* device = Main_GetImmediateDevice();
    ASSERT_NE(device, nullptr);
    ASSERT_EQ(device->CreateViewport(&viewport_), platform::Result::Ok);
    const render::ViewportDesc desc = {0, 0, kWidth, kHeight, -1.0f, 1.0f, 2.0f, 2.0f, 0.0f, 1.0f};
    device->SetCurrentViewport(viewport_);
    viewport_->SetViewport(desc);
    // Texture images are drawn through the viewport given here; while it is null,
    // Image_DisplayScaled returns without drawing.
    Image_SetViewport(viewport_);
    Put("white.bmp", makedata::bmp::Encode8(WhitePicture()));
    image_ = Image_LoadBMPTexture("white.bmp");
    ASSERT_NE(image_, nullptr);
  }
  void TearDown() override {
    // The image module lets go of the viewport before it is released, so it is not left holding a
    // dead pointer.
    Image_SetViewport(nullptr);
    // GoogleTest runs TearDown even after a fatal failure in SetUp, so the viewport may never have
    // been created.
    if (viewport_) viewport_->Release();
    // The alpha is shared by the whole image module; a value left by one test would change the mix
    // amounts of the next.
    Image_SetAlpha(1.0f);
    Screen::TearDown();
  }
  // Draws the whole texture over a grey square and answers the grey level (0..255) there.
  int Draw(int blend, float amount, int background = 0) {
    // Refilling makes each call independent of what the previous one drew.
    Fill(Rgb565(background, background, background));
    const ImageRect source = {0, 0, 16, 16};
    const ImagePoint at = {20, 20};
    const ImageSize size = {16, 16};
    Image_DisplayScaled(image_, &source, &at, &size, blend, amount);
    // (28, 28) lies well inside the square from 20 to 35. Green has six bits, the finest channel
    // at 5-6-5, yet one step is still about 4 levels (32 reads as 129), so callers compare with a
    // tolerance.
    return static_cast<int>((At(28, 28) >> 5) & 0x3F) * 255 / 63;  // the green channel
  }
  render::Viewport* viewport_ = nullptr;
  Image* image_ = nullptr;
};

TEST_F(TextureImages, BlendAmountsFollowTheGlobalAlphaAndAreLimited) {
  EXPECT_TRUE(image_->flags & IMAGE_TEXTURE);
  EXPECT_EQ(image_->width, 16u);
  // Half alpha separates the rules: modes 4, 5 and 6 below use their amount unscaled. If mode 5
  // were scaled too, it would give about 132 instead of 164.
  Image_SetAlpha(0.5f);
  EXPECT_NEAR(Draw(IMAGE_BLEND_MIX, 0.5f), 64, 6);  // 0.5 x 0.5
  EXPECT_NEAR(Draw(6, 0.5f), 128, 6);              // 6: mix with the amount as given
  EXPECT_NEAR(Draw(6, 3.0f), 255, 4);              // above 1 draws as 1
  EXPECT_NEAR(Draw(6, -2.0f), 0, 4);               // below 0 as 0
  EXPECT_NEAR(Draw(5, 0.25f, 100), 164, 8);        // add: 100 + 0.25 x 255
  EXPECT_NEAR(Draw(4, 0.5f, 200), 100, 8);         // darken: 200 x (1 - 0.5)
  // At full alpha the same mix of 0.5 doubles from 64 to 128, which shows that the alpha was the
  // other factor.
  Image_SetAlpha(1.0f);
  EXPECT_NEAR(Draw(IMAGE_BLEND_MIX, 0.5f, 0), 128, 6);
  // After a blended image, an image without blending is drawn opaque.
  EXPECT_NEAR(Draw(IMAGE_BLEND_NONE, 0.0f, 50), 255, 4);
  // Only the destination rectangle is drawn.
  EXPECT_EQ(At(19, 28), Rgb565(50, 50, 50));
  // The square ends at column 35, so 19 and 36 are its nearest outside neighbours.
  EXPECT_EQ(At(36, 28), Rgb565(50, 50, 50));
}

TEST_F(TextureImages, TextureImagesNeedSourcePositionAndSize) {
  const ImageRect source = {0, 0, 16, 16};
  const ImagePoint at = {0, 0};
  const ImageSize size = {16, 16};
  // One argument is missing in each call, so each message can be tied to its own check.
  EXPECT_EXIT(Image_DisplayScaled(image_, nullptr, &at, &size, 0, 0), testing::ExitedWithCode(1), "'src' must be specified");
  EXPECT_EXIT(Image_DisplayScaled(image_, &source, nullptr, &size, 0, 0), testing::ExitedWithCode(1), "'destPos' must be specified");
  EXPECT_EXIT(Image_DisplayScaled(image_, &source, &at, nullptr, 0, 0), testing::ExitedWithCode(1), "'destSize' must be specified");
  // Without an image viewport nothing is drawn, and nothing is asked.
  Image_SetViewport(nullptr);
  Fill(0);
  // The same null arguments that were fatal above now pass, so the viewport has to be tested
  // before the arguments are.
  Image_DisplayScaled(image_, nullptr, nullptr, nullptr, 0, 0);
  EXPECT_EQ(At(5, 5), 0u);
}

TEST_F(TextureImages, OnlyPalettisedPicturesMakeTextureImages) {
  EXPECT_EQ(image_->width, 16u);
  EXPECT_EQ(image_->height, 16u);
  // The texture surface is in the device's 16-bit texture format.
  EXPECT_EQ(image_->surface->GetPixelFormat().bitCount, 16u);
  // The same white picture at 24 bits, so that the depth is the only thing that differs from the
  // file that loads.
  Put("deep.bmp", makedata::bmp::Encode24(makedata::bmp::ToRgb(WhitePicture())));
  testing::internal::CaptureStderr();
  EXPECT_EQ(Image_LoadBMPTexture("deep.bmp"), nullptr);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Non 8bit/palettised texture"), std::string::npos);
  EXPECT_EQ(Image_LoadBMPTexture("absent.bmp"), nullptr);
}
