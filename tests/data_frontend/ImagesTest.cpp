// The game's pictures of the stock data set, read with the engine's BMP reader: sizes and
// depths as the loaders need them, and for colour-keyed pictures (transparent where the
// 16-bit surface pixel is black) no ink that would vanish.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "Bmp.h"
#include "Files.h"
#include "MenuScript.h"
#include "Memory.h"
#include "StageFolder.h"

namespace {

struct Picture {
  bool read = false;
  int width = 0, height = 0, bits = 0;
  std::vector<std::array<uint8_t, 3>> pixels;  // top row first
};

Picture Read(const std::string& name) {
  Picture picture;
  int size = 0;
  void* data = File_LoadBinary(name.c_str(), &size);
  if (!data) return picture;
  BMP_Info bmp = {};
  if (BMP_Parse(data, size, &bmp) && (bmp.bitCount == 8 || bmp.bitCount == 24)) {
    picture.read = true;
    picture.width = bmp.width;
    picture.height = bmp.height;
    picture.bits = bmp.bitCount;
    for (int y = bmp.height - 1; y >= 0; y--) {
      const uint8_t* row = bmp.pixels + static_cast<size_t>(y) * bmp.pitch;
      for (int x = 0; x < bmp.width; x++) {
        if (bmp.bitCount == 8)
          picture.pixels.push_back({bmp.palette[4 * row[x]], bmp.palette[4 * row[x] + 1], bmp.palette[4 * row[x] + 2]});
        else
          picture.pixels.push_back({row[3 * x + 2], row[3 * x + 1], row[3 * x]});
      }
    }
  }
  BMP_Cleanup(&bmp);
  Mem_Free(data);
  return picture;
}

bool Black565(const std::array<uint8_t, 3>& c) { return (c[0] >> 3) == 0 && (c[1] >> 2) == 0 && (c[2] >> 3) == 0; }

// The share of a colour-keyed picture that stays visible; every pixel is either pure black
// (the key) or clear of 5-6-5 black.
double CheckKeyed(const std::string& name, const Picture& picture) {
  int visible = 0;
  for (const auto& c : picture.pixels) {
    const bool key = c[0] == 0 && c[1] == 0 && c[2] == 0;
    EXPECT_TRUE(key || !Black565(c)) << name << " has an ink that turns transparent";
    visible += !key;
  }
  return picture.pixels.empty() ? 0 : static_cast<double>(visible) / picture.pixels.size();
}

bool PowerOfTwo(int n) { return n >= 16 && n <= 512 && (n & (n - 1)) == 0; }

}  // namespace

TEST(GameImages, TeamPicturesAreKeyedAndOfTheirSizes) {
  StageFolder stage;
  for (const auto& country : datanames::kCountries) {
    SCOPED_TRACE(country.folder);
    const std::string folder = std::string("Teams\\") + country.folder + "\\";
    const Picture flag = Read(folder + "flag.bmp"), badge = Read(folder + "badge.bmp");
    ASSERT_TRUE(flag.read && badge.read);
    EXPECT_EQ(flag.width * 100 + flag.height, 24 * 100 + 16);
    EXPECT_EQ(badge.width * 100 + badge.height, 32 * 100 + 32);
    EXPECT_EQ(CheckKeyed(folder + "flag.bmp", flag), 1.0);  // a flag has no holes
    const double shield = CheckKeyed(folder + "badge.bmp", badge);
    EXPECT_GT(shield, 0.4);
    EXPECT_LT(shield, 1.0);  // the shield stands on a transparent ground
  }
}

// The HUD: banner, score and radar textures are 8-bit with power-of-two sides; grey panels
// on black (bright pixels darken the view under them); the dots are keyed discs.
TEST(GameImages, HudPicturesSuitTheirDrawing) {
  StageFolder stage;
  const struct {
    const char* name;
    int width, height;
  } textures[] = {{"Interface\\Player1Sub.bmp", 256, 64},
                  {"Interface\\Player2Sub.bmp", 256, 64},
                  {"Interface\\TimeScore_Sub.bmp", 128, 64},
                  {"Interface\\radar.bmp", 64, 64}};
  for (const auto& t : textures) {
    SCOPED_TRACE(t.name);
    const Picture p = Read(t.name);
    ASSERT_TRUE(p.read);
    EXPECT_EQ(p.bits, 8);
    EXPECT_EQ(p.width, t.width);
    EXPECT_EQ(p.height, t.height);
    int grey = 0;
    for (const auto& c : p.pixels) {
      EXPECT_TRUE(c[0] == c[1] && c[1] == c[2]) << "a darkening panel is grey";
      grey += c[0] >= 100 && c[0] <= 220;
    }
    EXPECT_GT(grey, static_cast<int>(p.pixels.size()) / 2);
  }
  for (const char* dot : {"Interface\\RedDot.bmp", "Interface\\BlueDot.bmp", "Interface\\WhiteDot.bmp"}) {
    const Picture p = Read(dot);
    ASSERT_TRUE(p.read) << dot;
    EXPECT_EQ(p.width * 100 + p.height, 505) << dot;
    const double disc = CheckKeyed(dot, p);
    EXPECT_GT(disc, 0.6) << dot;
    EXPECT_LT(disc, 1.0) << dot;  // a disc, its corners transparent
  }
}

// Every picture a menu script draws as a colour-keyed image keeps its inks, and the texture
// images are 8-bit with power-of-two sides.
TEST(GameImages, MenuPicturesKeepTheirInks) {
  StageFolder stage;
  std::set<std::string> keyed = {"frontend\\misc\\pointer.bmp"}, textures;
  for (const char* file : datanames::kMenuScripts) {
    const menuscript::Window window = menuscript::Load(file);
    ASSERT_TRUE(window.loaded) << file;
    keyed.insert(window.background);
    for (const menuscript::Button& b : window.buttons)
      for (const menuscript::StateSlot& slot : b.states) {
        if (!slot.keys.count("BMP")) continue;
        if (slot.bmpTypeAtBmp.empty()) keyed.insert(slot.keys.at("BMP"));
        else if (slot.bmpTypeAtBmp.rfind("TEXTURE_", 0) == 0) textures.insert(slot.keys.at("BMP"));
      }
  }
  EXPECT_GE(keyed.size(), 20u);
  for (const std::string& name : keyed) {
    const Picture p = Read(name);
    ASSERT_TRUE(p.read) << name;
    EXPECT_GT(CheckKeyed(name, p), 0.05) << name;
  }
  for (const std::string& name : textures) {
    const Picture p = Read(name);
    ASSERT_TRUE(p.read) << name;
    EXPECT_EQ(p.bits, 8) << name;
    EXPECT_TRUE(PowerOfTwo(p.width) && PowerOfTwo(p.height)) << name;
  }
  // The backgrounds cover the screen; one of them is written in 24 bits.
  int deep = 0;
  for (const char* bg : {"frontend\\bg\\main.bmp", "frontend\\bg\\menu.bmp", "frontend\\bg\\teamselect.bmp"}) {
    const Picture p = Read(bg);
    EXPECT_EQ(p.width * 1000 + p.height, 640 * 1000 + 480) << bg;
    EXPECT_EQ(CheckKeyed(bg, p), 1.0) << bg;
    deep += p.bits == 24;
  }
  EXPECT_EQ(deep, 1);
  // The pointer's tip is its top-left pixel: the image is drawn with that corner at the mouse.
  const Picture pointer = Read("frontend\\misc\\pointer.bmp");
  ASSERT_TRUE(pointer.read);
  EXPECT_NE(pointer.pixels[0], (std::array<uint8_t, 3>{0, 0, 0}));
}
