// Text windows: pages, word wrap, the newest lines with scrolling, the circular buffer, the
// overlay, and windows whose font or buffer leaves nothing to show.
#include <gtest/gtest.h>

#include <string>

#include "ImageTestSupport.h"
#include "TextWindow.h"

using namespace imagetest;

namespace {

constexpr int kCell = 6, kLine = 10;

// Every character is 6 pixels wide and drawn in a colour of its own (palette entry = code),
// so the character drawn at a place can be told from the pixel there.
class TextWindows : public Screen {
 protected:
  void SetUp() override {
    Screen::SetUp();
    font_ = Font_Load(Put("cells.bmp", makedata::bmp::Encode8(FontSheet(kCell, kLine, [](int) { return kCell; },
                                                                        [](int code) { return code; })))
                          .c_str());
    ASSERT_NE(font_, nullptr);
    const TextWindowRect rect = {20, 30, 60, 40};  // 10 characters across, 4 lines
    window_ = TextWindow_Create(font_, &rect, 4096);
    ASSERT_NE(window_, nullptr);
    TextWindow_EnableCentering(window_, 0);
  }
  void TearDown() override {
    TextWindow_Remove(window_);
    Screen::TearDown();
  }
  // The character drawn in a text cell of the window (0 for none).
  static int CharAt(int column, int row) {
    const uint32_t pixel = At(20 + column * kCell + 1, 30 + row * kLine + 2);
    for (int code = 33; code <= 221; code++) {
      const Colour c = InkColour(code);
      if (pixel == Rgb565(c.red, c.green, c.blue)) return code;
    }
    return 0;
  }
  std::string Row(int row, int columns = 10) {
    std::string text;
    for (int column = 0; column < columns; column++) {
      const int c = CharAt(column, row);
      text += c ? static_cast<char>(c) : '.';
    }
    return text;
  }
  float Update(int scroll = 0) {
    Fill(0);
    float bottom = -1;
    TextWindow_Update(window_, scroll, 1.0f, &bottom);
    return bottom;
  }
  Font* font_ = nullptr;
  TextWindow* window_ = nullptr;
};

}  // namespace

TEST_F(TextWindows, PagesAreSeparatedByBel) {
  TextWindow_PagePrintF(window_, 1, "a\aB");
  Update();
  EXPECT_EQ(Row(0, 3), "B..");
  TextWindow_PagePrintF(window_, 2, "a\aB");
  TextWindow_PagePrintF(window_, 1, "no pages");
  Update();
  EXPECT_EQ(Row(0, 3), "B..");
  // Page 0 keeps everything, but the layout stops at the first BEL.
  TextWindow_Clear(window_);
  TextWindow_PrintF(window_, "%s\a%s", "first", "second");
  Update();
  EXPECT_EQ(Row(0, 7), "first..");
  uint32_t lines = 0, visible = 0;
  TextWindow_GetInfo(window_, &lines, &visible);
  EXPECT_EQ(lines, 1u);
  EXPECT_EQ(visible, 4u);
}

TEST_F(TextWindows, WordsWrapAtSpacesAndALongWordStaysWhole) {
  TextWindow_PrintF(window_, "one two three four\nsupercalifragilistic x");
  const float bottom = Update();
  EXPECT_EQ(Row(0), "one.two...");  // "three" would pass 60 pixels
  EXPECT_EQ(Row(1), "three.four");
  EXPECT_EQ(Row(2), "supercalif");  // a word longer than the window: one line, cut by nothing
  EXPECT_EQ(Row(3), "x.........");
  EXPECT_EQ(bottom, 30.0f + 4 * kLine);
  // Centred lines sit in the middle of the window.
  TextWindow_Clear(window_);
  TextWindow_EnableCentering(window_, 1);
  TextWindow_PrintF(window_, "ab");
  Update();
  EXPECT_EQ(Row(0), "....ab....");
}

TEST_F(TextWindows, NewestLinesShowAndScrollMovesBack) {
  for (int i = 0; i < 10; i++) TextWindow_PrintF(window_, "%c%s", 'A' + i, i < 9 ? "\n" : "");
  Update(0);
  EXPECT_EQ(Row(0, 1) + Row(1, 1) + Row(2, 1) + Row(3, 1), "GHIJ");  // lines 6 to 9
  Update(1);
  EXPECT_EQ(Row(0, 1) + Row(1, 1) + Row(2, 1) + Row(3, 1), "FGHI");  // lines 5 to 8
  Update(7);  // scroll wraps: 7 lines of scrolling reach back to the start
  EXPECT_EQ(Row(0, 1) + Row(3, 1), "GJ");
  Update(-1);
  EXPECT_EQ(Row(0, 1) + Row(3, 1), "AD");  // as far back as there is
  uint32_t lines = 0, visible = 0;
  TextWindow_GetInfo(window_, &lines, &visible);
  EXPECT_EQ(lines, 10u);
}

TEST_F(TextWindows, LineTableKeepsTheNewestLines) {
  for (int i = 0; i < 300; i++) TextWindow_PrintF(window_, "%c\n", 'A' + i % 26);
  TextWindow_PrintF(window_, "end");
  Update();
  uint32_t lines = 0;
  TextWindow_GetInfo(window_, &lines, nullptr);
  EXPECT_EQ(lines, static_cast<uint32_t>(TEXTWINDOW_MAXLINES));
  EXPECT_EQ(Row(3, 3), "end");
  EXPECT_EQ(Row(2, 1), std::string(1, static_cast<char>('A' + 299 % 26)));
}

TEST_F(TextWindows, FullBufferShowsItsNewestText) {
  const TextWindowRect rect = {20, 30, 60, 40};
  TextWindow* small = TextWindow_Create(font_, &rect, 16);
  TextWindow_EnableCentering(small, 0);
  TextWindow_PrintF(small, "old line\n");
  TextWindow_PrintF(small, "mid\nnew line");  // 21 characters into 16: the oldest go
  EXPECT_TRUE(small->flags & TEXTWINDOW_WRAPPED);
  Fill(0);
  TextWindow_Update(small, 0, 1.0f, nullptr);
  TextWindow_Update(small, 0, 1.0f, nullptr);  // the second layout starts at a whole line
  EXPECT_EQ(Row(0, 3), "mid");
  EXPECT_EQ(Row(1, 8), "new.line");
  TextWindow_Clear(small);
  EXPECT_FALSE(small->flags & TEXTWINDOW_WRAPPED);
  EXPECT_EQ(small->writePosition, 0);
  TextWindow_Remove(small);
}

TEST_F(TextWindows, OverlayShowsInsteadOfTheBufferForItsTime) {
  TextWindow_PrintF(window_, "buffer");
  TextWindow_PrintFOverlay(window_, 0, "over%d", 1);
  float bottom = 0;
  Fill(0);
  EXPECT_EQ(TextWindow_Update(window_, 0, 20.0f, &bottom), 0);
  EXPECT_EQ(Row(0, 5), "over1");
  Fill(0);
  TextWindow_Update(window_, 0, 6.0f, &bottom);  // 25 time units: still shown, then gone
  EXPECT_EQ(Row(0, 5), "over1");
  EXPECT_FALSE(window_->flags & TEXTWINDOW_OVERLAY);
  Update();
  EXPECT_EQ(Row(0, 6), "buffer");
  // At once: shown for one update; too long: the newest lines and the result 1.
  TextWindow_PrintFOverlay(window_, 1, "1\n2\n3\n4\n5\n6");
  Fill(0);
  EXPECT_EQ(TextWindow_Update(window_, 0, 1.0f, &bottom), 1);
  EXPECT_EQ(Row(0, 1) + Row(3, 1), "36");
  Update();
  EXPECT_EQ(Row(0, 6), "buffer");
}

TEST_F(TextWindows, NothingToShowIsHarmless) {
  // A font whose cells have no height gives no lines that fit.
  Indexed tiny(10, 10, 0);
  tiny.palette = {{0, 0, 0}};
  Font* flat = Font_Load(Put("flat.bmp", makedata::bmp::Encode8(tiny)).c_str());
  ASSERT_NE(flat, nullptr);
  EXPECT_EQ(Font_GetHeight(flat), 0);
  const TextWindowRect rect = {0, 0, 100, 100};
  TextWindow* window = TextWindow_Create(flat, &rect, 64);
  TextWindow_PrintF(window, "text\ttab");
  float bottom = -1;
  EXPECT_EQ(TextWindow_Update(window, 3, 1.0f, &bottom), 0);
  uint32_t lines = 0, visible = 9;
  TextWindow_GetInfo(window, &lines, &visible);
  EXPECT_EQ(visible, 0u);
  TextWindow_Remove(window);
  // An empty buffer takes nothing and shows nothing.
  TextWindow* empty = TextWindow_Create(font_, &rect, 0);
  ASSERT_NE(empty, nullptr);
  TextWindow_PrintF(empty, "lost");
  Fill(0);
  EXPECT_EQ(TextWindow_Update(empty, 1, 1.0f, nullptr), 0);
  EXPECT_EQ(At(1, 2), 0u);
  TextWindow_Remove(empty);
  TextWindow_Remove(nullptr);
  TextWindow_Update(nullptr, 0, 0, &bottom);
}
