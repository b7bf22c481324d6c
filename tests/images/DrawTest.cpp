// 2D drawing on the back surface: Bresenham's lines with their ends, clipping first, the
// clip window, rectangles, circles, the pixel effects and colours.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <utility>

#include "ImageTestSupport.h"

using namespace imagetest;
namespace display = platform::display;

namespace {

using Points = std::set<std::pair<int, int>>;

class Drawing : public Screen {
 protected:
  // The pixels that are not black.
  static Points Lit() {
    Points lit;
    display::LockedArea area;
    if (Back()->Lock(nullptr, display::LOCK_READONLY | display::LOCK_WAIT, &area) != platform::Result::Ok) return lit;
    for (int y = 0; y < kHeight; y++) {
      const uint16_t* row = reinterpret_cast<const uint16_t*>(static_cast<const uint8_t*>(area.bits) + y * area.pitch);
      for (int x = 0; x < kWidth; x++)
        if (row[x] != 0) lit.insert({x, y});
    }
    Back()->Unlock();
    return lit;
  }
  static void Line(float x0, float y0, float x1, float y1) {
    const Vec2 from = {x0, y0}, to = {x1, y1};
    Draw_LineList(&from, &to, 1, 1.0f, 1.0f, 1.0f, DRAW_EFFECT_PLAIN);
  }
};

}  // namespace

TEST_F(Drawing, BresenhamLinesIncludeBothEnds) {
  Line(0, 0, 3, 1);
  EXPECT_EQ(Lit(), (Points{{0, 0}, {1, 0}, {2, 1}, {3, 1}}));
  const struct {
    float x0, y0, x1, y1;
    Points expected;
  } cases[] = {
      {3, 1, 0, 0, {{3, 1}, {2, 1}, {1, 0}, {0, 0}}},         // backwards: the same steps mirrored
      {5, 5, 5, 5, {{5, 5}}},                                 // a point
      {2, 0, 2, 3, {{2, 0}, {2, 1}, {2, 2}, {2, 3}}},         // vertical
      {0, 0, 1, 3, {{0, 0}, {0, 1}, {1, 2}, {1, 3}}},         // steep
      {4, 4, 0, 0, {{4, 4}, {3, 3}, {2, 2}, {1, 1}, {0, 0}}},  // diagonal
  };
  for (const auto& c : cases) {
    Fill(0);
    Line(c.x0, c.y0, c.x1, c.y1);
    EXPECT_EQ(Lit(), c.expected) << c.x0 << "," << c.y0 << " " << c.x1 << "," << c.y1;
  }
}

TEST_F(Drawing, LinesAreClippedBeforeTheyAreWalked) {
  const DrawRect window = {10, 10, 20, 20};
  Draw_SetClipWindow(&window);
  DrawRect read = {};
  Draw_GetClipWindow(&read);
  EXPECT_EQ(read.x + read.y + read.width + read.height, 60.0f);

  // Far ends finish at once and draw what lies inside.
  Line(-1e9f, 15, 1e9f, 15);
  Points expected;
  for (int x = 10; x < 30; x++) expected.insert({x, 15});
  EXPECT_EQ(Lit(), expected);
  Fill(0);
  // Ends at the edge of the float range: the cut is imprecise, but it stays in the window.
  Line(-3e38f, -3e38f, 3e38f, 3e38f);
  for (const auto& p : Lit()) EXPECT_TRUE(p.first >= 10 && p.first < 30 && p.second >= 10 && p.second < 30);
  Fill(0);
  Line(-1e9f, -1e9f, 1e9f, 1e9f);
  Points diagonal;
  for (int i = 10; i < 30; i++) diagonal.insert({i, i});
  EXPECT_EQ(Lit(), diagonal);
  // Ends that are not numbers draw nothing.
  Fill(0);
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  Line(nan, 12, 20, 12);
  Line(12, 12, inf, 12);
  Line(0, 0, 5, 5);  // wholly outside
  EXPECT_TRUE(Lit().empty());
  // A line inside keeps exactly its pixels.
  Line(12, 12, 15, 13);
  EXPECT_EQ(Lit(), (Points{{12, 12}, {13, 12}, {14, 13}, {15, 13}}));
  // The integer entry point is clipped the same way.
  Fill(0);
  ASSERT_EQ(Draw_LockSurface(Back(), DRAW_EFFECT_PLAIN), 1);
  Draw_LineActual(-2000000000, 20, 2000000000, 20, 0xFFFF);
  Draw_UnlockSurface(Back());
  EXPECT_EQ(Lit().size(), 20u);
}

TEST_F(Drawing, ClipWindowIsHeldToTheBackSurface) {
  const DrawRect outside = {-50, -50, 10000, 10000};
  Draw_SetClipWindow(&outside);
  DrawRect read = {};
  Draw_GetClipWindow(&read);
  EXPECT_EQ(read.x, 0.0f);
  EXPECT_EQ(read.y, 0.0f);
  EXPECT_EQ(read.width, static_cast<float>(kWidth));
  EXPECT_EQ(read.height, static_cast<float>(kHeight));
  const Vec2 dots[] = {{-1, 0}, {0, 0}, {kWidth - 1, kHeight - 1}, {kWidth, 5}, {5.5f, 7.9f}, {-0.5f, 3}};
  Draw_DotList(dots, 6, 1, 1, 1, DRAW_EFFECT_PLAIN);
  EXPECT_EQ(Lit(), (Points{{0, 0}, {kWidth - 1, kHeight - 1}, {5, 7}}));
}

TEST_F(Drawing, RectanglesStopShortOfTheRightAndBottomClipEdges) {
  const DrawRect window = {0, 0, 40, 30};
  Draw_SetClipWindow(&window);
  const DrawRect rects[] = {{35, 25, 10, 10}, {2, 3, 2, 1}};
  Draw_RectList(rects, 2, 1, 1, 1, DRAW_EFFECT_PLAIN);
  Points expected = {{2, 3}, {3, 3}};
  for (int y = 25; y < 29; y++)
    for (int x = 35; x < 39; x++) expected.insert({x, y});  // column 39 and row 29 stay empty
  EXPECT_EQ(Lit(), expected);
  Fill(0);
  const DrawColourRect coloured[] = {{1, 1, 1, 1, 1, 0, 0}, {3, 1, 1, 1, 0, 0, 1}, {5, 1, std::nanf(""), 1, 1, 1, 1}};
  Draw_RectList2(coloured, 3, DRAW_EFFECT_PLAIN);
  EXPECT_EQ(At(1, 1), Rgb565(255, 0, 0));
  EXPECT_EQ(At(3, 1), Rgb565(0, 0, 255));
  EXPECT_EQ(Lit().size(), 2u);
}

TEST_F(Drawing, CirclesPlotTheirSegmentsAndFarOnesNothing) {
  const Vec2 centre = {20, 20};
  Draw_Circle(&centre, 5, 4, 1, 1, 1, DRAW_EFFECT_PLAIN);
  EXPECT_EQ(Lit(), (Points{{20, 25}, {25, 20}, {20, 15}, {15, 20}}));
  Fill(0);
  const Vec2 far = {1e30f, 5}, nowhere = {std::nanf(""), 5};
  Draw_Circle(&far, 10, 1000000000, 1, 1, 1, DRAW_EFFECT_PLAIN);  // ends at once
  Draw_Circle(&nowhere, 10, 16, 1, 1, 1, DRAW_EFFECT_PLAIN);
  Draw_Circle(&centre, std::numeric_limits<float>::infinity(), 16, 1, 1, 1, DRAW_EFFECT_PLAIN);
  Draw_Circle(&centre, 5, 0, 1, 1, 1, DRAW_EFFECT_PLAIN);
  Draw_Circle(&centre, 5, -4, 1, 1, 1, DRAW_EFFECT_PLAIN);
  EXPECT_TRUE(Lit().empty());
  // A circle reaching out of the window keeps to it.
  const Vec2 corner = {0, 0};
  Draw_Circle(&corner, 10, 64, 1, 1, 1, DRAW_EFFECT_PLAIN);
  EXPECT_FALSE(Lit().empty());
  for (const auto& p : Lit()) EXPECT_TRUE(p.first <= 10 && p.second <= 10);
}

TEST_F(Drawing, EffectsAndColoursAt16Bits) {
  const Vec2 dot = {4, 4};
  Fill(Rgb565(255, 255, 255));
  Draw_DotList(&dot, 1, 1, 0, 1, DRAW_EFFECT_XOR);
  EXPECT_EQ(At(4, 4), Rgb565(0, 255, 0));
  Draw_DotList(&dot, 1, 1, 0, 1, DRAW_EFFECT_XOR);
  EXPECT_EQ(At(4, 4), Rgb565(255, 255, 255));
  Fill(0);
  Draw_DotList(&dot, 1, 1, 1, 1, DRAW_EFFECT_HALFTRANS);
  EXPECT_EQ(At(4, 4), 0x7BEFu);  // half of white over black: 15, 31, 15
  Draw_DotList(&dot, 1, 1, 1, 1, DRAW_EFFECT_HALFTRANS);
  EXPECT_EQ(At(4, 4), 0xB5D6u);  // and again: the old red and blue lose their low bit, 22, 46, 22

  ASSERT_EQ(Draw_LockSurface(Back(), DRAW_EFFECT_PLAIN), 1);
  EXPECT_EQ(Draw_GetColour(1, 0.5f, 0.25f), Rgb565(255, 127, 63));
  EXPECT_EQ(Draw_GetColour(2, -1, std::nanf("")), Rgb565(255, 0, 0));  // held to 0..1
  Draw_UnlockSurface(Back());
  EXPECT_EXIT(Draw_GetColour(1, 1, 1), testing::ExitedWithCode(1), "Must be called after Draw_LockSurface\\(\\)");

  // At 8 bits every colour is 0; other depths have a writer each.
  display::Surface* eight = MakeSurface(4, 4, display::PixelFormat::Palette8());
  ASSERT_EQ(Draw_LockSurface(eight, DRAW_EFFECT_XOR), 1);
  EXPECT_EQ(Draw_GetColour(1, 1, 1), 0u);
  Draw_LineActual(0, 0, 100, 100, 9);  // held to the smaller surface
  Draw_UnlockSurface(eight);
  EXPECT_EQ(PixelOf(eight, 3, 3), 9u);
  eight->Release();
  display::Surface* deep = MakeSurface(4, 4, display::PixelFormat::Xrgb8888());
  ASSERT_EQ(Draw_LockSurface(deep, DRAW_EFFECT_HALFTRANS), 1);
  EXPECT_EQ(Draw_GetColour(1, 0, 0), 0xFF0000u);
  Draw_LineActual(1, 2, 1, 2, Draw_GetColour(0, 1, 0));
  Draw_UnlockSurface(deep);
  EXPECT_EQ(PixelOf(deep, 1, 2), 0xFF00u);
  deep->Release();
}

