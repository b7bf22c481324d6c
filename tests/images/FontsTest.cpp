// Fonts: cells and widths cut from the sheet, formatting, tabs, line breaks, inline images and
// the marker that names them; the stock data set's font sheets read back.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "ImageTestSupport.h"

using namespace imagetest;

namespace {

// Character widths of the test font: 1 to 7, so that texts of different characters have
// different widths.
int WidthOf(int code) { return 1 + code % 7; }

class Fonts : public Screen {
 protected:
  void SetUp() override {
    Screen::SetUp();
    font_ = Font_Load(Put("font.bmp", makedata::bmp::Encode8(FontSheet(8, 12, WidthOf, [](int) { return 1; }))).c_str());
    ASSERT_NE(font_, nullptr);
  }
  int Width(const std::string& text) {
    int width = 0;
    for (unsigned char c : text) width += WidthOf(c);
    return width;
  }
  Font* font_ = nullptr;
};

}  // namespace

TEST_F(Fonts, CellsAreCutFromTheSheetAndTrimmedByTheMarker) {
  EXPECT_EQ(Font_GetHeight(font_), 12);
  for (int code : {32, int{'A'}, int{'z'}, 200, 221}) EXPECT_EQ(Font_GetCharWidth(font_, code), WidthOf(code)) << code;
  // No cell: control characters and the codes past the grid.
  for (int code : {0, 9, 31, 222, 255}) EXPECT_EQ(Font_GetCharWidth(font_, code), 0) << code;
  EXPECT_EQ(Font_GetCharWidth(font_, -36), WidthOf(220));  // taken as the byte 220
  EXPECT_EQ(static_cast<int>(font_->tabWidth), 8 * WidthOf(' '));
  const ImageRect& b = font_->cells['B' - 32];
  EXPECT_EQ(b.x, 8.0f * (('B' - 32) % 10));
  EXPECT_EQ(b.y, 12.0f * (('B' - 32) / 10));

  // A top row all marker but its first pixel keeps width 1; a row without marker is whole.
  Font* wide = Font_Load(Put("edge.bmp", makedata::bmp::Encode8(FontSheet(6, 5, [](int code) { return code == 'x' ? 1 : 6; },
                                                                           [](int) { return 3; }))).c_str());
  ASSERT_NE(wide, nullptr);
  EXPECT_EQ(Font_GetCharWidth(wide, 'x'), 1);
  EXPECT_EQ(Font_GetCharWidth(wide, 'y'), 6);
  EXPECT_EQ(Font_GetHeight(wide), 5);
  float r, g, b2;
  Font_GetPenColour(wide, &r, &g, &b2);
  EXPECT_EQ(r + g + b2, 0.0f);
  Font_Remove(wide);
  EXPECT_EQ(Font_Load("absent.bmp"), nullptr);
}

TEST_F(Fonts, TabsJumpToTheNextStopAndZeroTurnsThemOff) {
  Font_SetTabWidth(font_, 64, 0);
  EXPECT_EQ(Font_GetStringWidth(font_, "A\tB"), 64 + WidthOf('B'));
  EXPECT_EQ(Font_GetStringWidth(font_, "\t\tB"), 128 + WidthOf('B'));
  Font_SetTabWidth(font_, 2, 1);
  EXPECT_EQ(static_cast<int>(font_->tabWidth), 2 * WidthOf(' '));
  Font_SetTabWidth(font_, 0, 0);
  EXPECT_EQ(Font_GetStringWidth(font_, "A\tB"), WidthOf('A') + WidthOf('B'));
  Font_SetTabWidth(font_, -5, 0);
  EXPECT_EQ(Font_GetStringWidth(font_, "A\tB"), WidthOf('A') + WidthOf('B'));

  // B is drawn at the tab stop.
  Font_SetTabWidth(font_, 64, 0);
  Fill(0);
  Font_PrintF(font_, 10, 30, "A\tB");
  EXPECT_NE(At(10 + 64, 31), 0u);
  EXPECT_EQ(At(10 + 64 - 1, 31), 0u);
}

TEST_F(Fonts, LinesAreCountedAndTheWidestLineIsTheWidth) {
  int width = 0, lines = 0;
  Font_GetStringInfo(font_, &width, &lines, "ab\nabcd");
  EXPECT_EQ(width, Width("abcd"));
  EXPECT_EQ(lines, 2);
  EXPECT_EQ(Font_GetStringLines(font_, "one\n\nthree\n"), 4);
  EXPECT_EQ(Font_GetStringWidth(font_, "abcd\nab"), Width("abcd"));
  EXPECT_EQ(Font_GetStringWidth(font_, ""), 0);
  // The second line is drawn one line height lower.
  Fill(0);
  Font_PrintF(font_, 0, 0, "a\nb");
  EXPECT_NE(At(0, 13), 0u);
  EXPECT_EQ(At(WidthOf('b'), 13), 0u);
}

TEST_F(Fonts, FormatsGiveWhatPrintfGives) {
  char expected[256];
  auto check = [&](const char* format, auto... args) {
    std::snprintf(expected, sizeof expected, format, args...);
    EXPECT_EQ(Font_GetStringWidth(font_, format, args...), Width(expected)) << format << " -> " << expected;
  };
  check("%d|%5d|%-5d|%+d|%05d", 42, -7, 3, 9, -12);
  check("%u %x %X %o %#x", 4000000000u, 0xbeefu, 0xbeefu, 8u, 255u);
  check("%ld %lld %hd %hhd %zu", -123456789L, 1234567890123LL, 70000, 300, static_cast<size_t>(77));
  check("%.3f %8.2e %g %G", 3.14159, 12345.678, 0.0001, 1e20);
  check("%c%c %s|%10s|%-6.2s|", 'Z', 'a', "text", "right", "cut");
  check("%*d|%-*d|%.*f", 6, 17, 4, 2, 3, 2.5);
  check("100%% of %s", "it");
  int width = 0;
  Font_GetStringInfo(font_, &width, nullptr, "%s", static_cast<const char*>(nullptr));
  EXPECT_EQ(width, Width("(null)"));
}

TEST_F(Fonts, InlineImagesAreNamedByHandleAndAForgedMarkerIsText) {
  Indexed picture(10, 20, 1);
  picture.palette = {{0, 0, 0}, {0, 255, 0}};
  Image* image = Image_LoadBMP(Put("inline.bmp", makedata::bmp::Encode8(picture)).c_str(), 0, 0);
  ASSERT_NE(image, nullptr);

  // Measuring counts the image and draws nothing.
  Fill(0);
  int width = 0, lines = 0;
  Font_GetStringInfo(font_, &width, &lines, "a%bb", image);
  EXPECT_EQ(width, WidthOf('a') + 10 + WidthOf('b'));
  EXPECT_EQ(At(WidthOf('a'), 0), 0u);
  // Drawing puts it at the pen; the line holding it is as tall as the image.
  Font_PrintF(font_, 0, 0, "a%bb\nc", image);
  EXPECT_EQ(At(WidthOf('a'), 0), Rgb565(0, 255, 0));
  EXPECT_EQ(At(WidthOf('a') + 9, 19), Rgb565(0, 255, 0));
  EXPECT_NE(At(0, 21), 0u);  // "c" below the image, not one font line down
  // No image: nothing drawn and no width.
  EXPECT_EQ(Font_GetStringWidth(font_, "a%bb", static_cast<Image*>(nullptr)), WidthOf('a') + WidthOf('b'));

  // The same characters from an argument are only text, whatever they name.
  char forged[32];
  std::snprintf(forged, sizeof forged, "@[0x%08x]", Image_GetHandle(image));
  EXPECT_EQ(Font_GetStringWidth(font_, "%s", forged), Width(forged));
  EXPECT_EQ(Font_GetStringWidth(font_, "%s%s", "@[0x", "deadbeef]"), Width("@[0xdeadbeef]"));
  // A removed image is not drawn through a stale text.
  Fill(0);
  Image_Remove(image);
  EXPECT_EQ(Font_GetStringWidth(font_, "a%bb", image), WidthOf('a') + WidthOf('b'));
  EXPECT_EXIT(Font_PrintF(font_, 0, 0, "@[0x00000001]"), testing::ExitedWithCode(1), "Invalid character sequence in string");
}

TEST_F(Fonts, LongTextsAreCutToTheBuffer) {
  const std::string longText(5000, 'w');
  EXPECT_EQ(Font_GetStringWidth(font_, "%s", longText.c_str()), 1023 * WidthOf('w'));
  EXPECT_EQ(Font_GetStringWidth(font_, "%s%s", longText.c_str(), "x"), 1023 * WidthOf('w'));
}

TEST_F(Fonts, FontsAreRemovedWithTheirImages) {
  Image* image = font_->image;
  const uint32_t handle = Image_GetHandle(image);
  int seen = 0;
  Font_RunThroughLists([](Font*, void* data) { ++*static_cast<int*>(data); }, &seen);
  EXPECT_EQ(seen, 1);
  Font_Remove(font_);
  EXPECT_EQ(Image_FromHandle(handle), nullptr);
  seen = 0;
  Font_RunThroughLists([](Font*, void* data) { ++*static_cast<int*>(data); }, &seen);
  EXPECT_EQ(seen, 0);
  EXPECT_EXIT(Font_Remove(nullptr), testing::ExitedWithCode(1), "NULL passed to Font_Remove\\(\\)");
}

// ---- The stock data set's fonts -------------------------------------------------------------------

TEST_F(Screen, StockFontSheetsLoadWithTheirCellSizes) {
  const struct {
    const char* name;
    int cellWidth, cellHeight;
  } fonts[] = {
      {"Fonts/ToolTipFont.bmp", 8, 10},       {"Fonts/TimeTeamFont.bmp", 12, 16},
      {"Fonts/playerFont.bmp", 10, 13},       {"Fonts/GamescoreFont.bmp", 20, 26},
      {"frontend/fonts/menu_font.bmp", 16, 20}, {"frontend/fonts/title_font.bmp", 24, 30},
      {"frontend/fonts/small_font.bmp", 10, 13},
  };
  fs::current_path(VEXO_STAGE_DIR);
  ASSERT_EQ(File_Initialise("vexoimages", nullptr), 0);
  for (const auto& f : fonts) {
    Font* font = Font_Load(f.name);
    ASSERT_NE(font, nullptr) << f.name;
    EXPECT_EQ(Font_GetHeight(font), f.cellHeight) << f.name;
    EXPECT_EQ(Image_GetWidth(font->image), 10u * f.cellWidth) << f.name;
    // Readable widths: every letter and digit has ink width, the space is narrower than W,
    // no character is wider than its cell, and "MW" is wider than "il".
    for (const char* c = "AMWaimz09"; *c; c++) {
      EXPECT_GT(Font_GetCharWidth(font, *c), 1) << f.name << " " << *c;
      EXPECT_LE(Font_GetCharWidth(font, *c), f.cellWidth) << f.name << " " << *c;
    }
    EXPECT_LT(Font_GetCharWidth(font, ' '), Font_GetCharWidth(font, 'W')) << f.name;
    EXPECT_GT(Font_GetStringWidth(font, "MW"), Font_GetStringWidth(font, "il")) << f.name;
    // Ink is drawn below the marker row, in a colour other than the key.
    Fill(0);
    Font_PrintF(font, 0, 0, "H");
    int ink = 0;
    for (int y = 0; y < f.cellHeight; y++)
      for (int x = 0; x < f.cellWidth; x++) ink += At(x, y) != 0;
    EXPECT_GT(ink, f.cellHeight / 2) << f.name;
    for (int x = 0; x < f.cellWidth; x++) EXPECT_NE(At(x, 0), Rgb565(255, 0, 255)) << f.name;
    Font_Remove(font);
  }
}
