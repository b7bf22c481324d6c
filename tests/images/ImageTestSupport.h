// Shared by the image, font, drawing and text-window suites: a windowed 16-bit display with
// its back surface and 3D device, a data folder for the files a test writes, pictures made
// with the stock data set's BMP writer, and pixel access to the back surface.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "DirectDraw.h"
#include "Draw.h"
#include "Files.h"
#include "Fonts.h"
#include "Images.h"
#include "Main.h"
#include "MainModule.h"
#include "platform/display/PixelConvert.h"
#include "platform/display/Surface.h"
#include "platform/system/System.h"
#include "tests/common/DataFolderTest.h"
#include "tools/makedata/Bmp.h"

namespace imagetest {

namespace fs = std::filesystem;
using makedata::bmp::Colour;
using makedata::bmp::Indexed;
using makedata::bmp::Rgb;

// A surface of the test's own in CPU memory.
inline platform::display::Surface* MakeSurface(uint32_t width, uint32_t height, const platform::display::PixelFormat& format,
                                                uint32_t caps = platform::display::SURFACECAPS_OFFSCREENPLAIN) {
  platform::display::SurfaceDesc desc = {};
  desc.width = width;
  desc.height = height;
  desc.caps = caps;
  desc.hasPixelFormat = true;
  desc.pixelFormat = format;
  return platform::display::Surface::Create(desc, nullptr);
}

inline uint16_t Rgb565(int r, int g, int b) {
  return static_cast<uint16_t>((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
}

// A 320 x 240 window at 16 bits, a data folder, and the image, font and drawing modules.
class Screen : public enginetest::DataFolderTest {
 protected:
  void SetUp() override {
    EnterDataFolder("vexo_images");
    ASSERT_EQ(File_Initialise("vexoimages", nullptr), 0);
    ASSERT_EQ(Main_InitApp(nullptr), 1);
    DirectDraw_Initialise(Main_GetWindow());
    ASSERT_EQ(DirectDraw_SetupWindowed(nullptr, 0, 0, kWidth, kHeight), 1);
    Image_Initialise();
    Font_Initialise();
    Draw_Initialise(nullptr);
    Fill(0);
  }
  void TearDown() override {
    Font_Shutdown();
    Image_Shutdown();
    DirectDraw_Shutdown();
    Main_DestroyWindow();
    LeaveDataFolder();
  }

  // Writes a file into the data folder; answers its data name.
  std::string Put(const std::string& name, const std::vector<uint8_t>& bytes) {
    PutBytes(name, bytes);
    return name;
  }

  static platform::display::Surface* Back() { return DirectDraw_GetBackSurface(); }

  static void Fill(uint32_t pixel) {
    platform::display::BltEffects effects = {};
    effects.fillColour = pixel;
    Back()->Blt(nullptr, nullptr, nullptr, platform::display::BLT_COLOURFILL | platform::display::BLT_WAIT, &effects);
  }

  static uint32_t PixelOf(platform::display::Surface* surface, int x, int y) {
    platform::display::LockedArea area;
    if (surface->Lock(nullptr, platform::display::LOCK_READONLY | platform::display::LOCK_WAIT, &area) != platform::Result::Ok)
      return 0xDEADBEEF;
    const uint32_t value = platform::display::ReadPixel(
        static_cast<const uint8_t*>(area.bits) + y * area.pitch + x * area.pixelFormat.BytesPerPixel(), area.pixelFormat.bitCount);
    surface->Unlock();
    return value;
  }
  static uint32_t At(int x, int y) { return PixelOf(Back(), x, y); }

  static constexpr int kWidth = 320, kHeight = 240;
};

// Ink colours that stay apart at 5-6-5, none of them black or the marker's.
inline Colour InkColour(int index) {
  return {static_cast<uint8_t>((index & 31) << 3), static_cast<uint8_t>((index >> 5) << 2), 128};
}

// A font sheet of cellWidth x cellHeight cells: every character's ink fills its cell below the
// marker row with palette entry inkOf(code), and its width (1 to the cell width) is marked on
// the top row with entry 255.
template <typename Width, typename Ink>
Indexed FontSheet(int cellWidth, int cellHeight, Width widthOf, Ink inkOf) {
  Indexed sheet(cellWidth * 10, cellHeight * 19, 0);
  sheet.palette.assign(256, Colour{200, 200, 200});
  sheet.palette[0] = {0, 0, 0};
  for (int i = 1; i < 255; i++) sheet.palette[i] = InkColour(i);
  sheet.palette[255] = {255, 0, 255};
  for (int code = 32; code <= 221; code++) {
    const int cx = (code - 32) % 10 * cellWidth, cy = (code - 32) / 10 * cellHeight;
    const int width = widthOf(code);
    for (int x = width; x < cellWidth; x++) sheet.At(cx + x, cy) = 255;
    for (int y = 1; y < cellHeight; y++)
      for (int x = 0; x < width; x++) sheet.At(cx + x, cy + y) = static_cast<uint8_t>(inkOf(code));
  }
  return sheet;
}

}  // namespace imagetest
