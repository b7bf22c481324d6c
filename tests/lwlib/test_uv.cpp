// Texture-coordinate side files as the tool reads them.
#include <gtest/gtest.h>

#include <string>

#include "LwTestSupport.h"
#include "uv.h"

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

class UvTest : public testing::Test {
 protected:
  void SetUp() override { live_ = lwtest::LiveBlocks(); }
  void TearDown() override {
    Uv_Free(&uv_);
    EXPECT_EQ(lwtest::LiveBlocks(), live_);
  }
  bool Read(const std::string& text) {
    return Uv_ReadFile(&uv_, lwtest::WriteText("side.uv", text).c_str());
  }
  void ExpectEmpty() {
    EXPECT_EQ(uv_.nameCount, 0u);
    EXPECT_EQ(uv_.polygonCount, 0u);
    EXPECT_EQ(uv_.imageNames, nullptr);
    EXPECT_EQ(uv_.polygons, nullptr);
  }

  UvData uv_ = {};
  uint32_t live_ = 0;
};

const char kTwoPolygons[] =
    "1\n2\nSkin\nShirt front\nskin.bmp\nNULL\n2\n"
    "0 3\n0 0 0\n1 0 0\n0.5 -1.25 0\n"
    "1 4\n0 0 0\n1 0 0\n1 1 0\n0 1 0\n";

TEST_F(UvTest, ReadsNamesAndPolygons) {
  ASSERT_TRUE(Read(kTwoPolygons));
  EXPECT_EQ(uv_.version, 1);
  ASSERT_EQ(uv_.nameCount, 2u);
  EXPECT_STREQ(uv_.surfaceNames[1], "Shirt front");  // whole lines, blanks included
  EXPECT_STREQ(uv_.imageNames[0], "skin.bmp");
  EXPECT_STREQ(uv_.imageNames[1], "NULL");
  ASSERT_EQ(uv_.polygonCount, 2u);
  EXPECT_EQ(uv_.polygons[0]->pointCount, 3);
  EXPECT_FLOAT_EQ(uv_.polygons[0]->u[2], 0.5f);
  EXPECT_FLOAT_EQ(uv_.polygons[0]->v[2], -1.25f);  // v as written, not negated
  EXPECT_EQ(uv_.polygons[1]->index, 1);
  EXPECT_FLOAT_EQ(uv_.polygons[1]->v[3], 1.0f);
}

TEST_F(UvTest, CarriageReturnsLeaveTheLines) {
  std::string text;
  for (char c : std::string(kTwoPolygons)) {
    if (c == '\n') text += '\r';
    text += c;
  }
  ASSERT_TRUE(Read(text));
  EXPECT_STREQ(uv_.surfaceNames[0], "Skin");
  EXPECT_STREQ(uv_.imageNames[0], "skin.bmp");
  EXPECT_FLOAT_EQ(uv_.polygons[1]->u[2], 1.0f);
}

TEST_F(UvTest, NoFileIsFalseWithoutAMessage) {
  CaptureStderr();
  EXPECT_FALSE(Uv_ReadFile(&uv_, lwtest::ScratchPath("absent.uv").c_str()));
  EXPECT_EQ(GetCapturedStderr(), "");
  ExpectEmpty();
}

TEST_F(UvTest, BadFilesLeaveTheRecordEmpty) {
  const char* const bad[] = {
      "1\n2\nA\nB\na.bmp\nb.bmp\n2\n0 1\n0 0 0\n2 1\n0 0 0\n",  // polygon 1 written as 2
      "1\n1\nA\na.bmp\n1\n0 2\n0 0 0\n1 1\n",                    // a point line with two numbers
      "1\n-1\n0\n",                                              // negative name count
      "1\n2000000000\nA\n",                                      // more names than the file holds
      "1\n0\n2000000000\n0 1\n0 0 0\n",                          // more polygons than the file holds
      "1\n0\n1\n0 2000000000\n0 0 0\n",                          // more points than the file holds
      "1\n0\n1\n0 -3\n",                                         // negative point count
      "1\n0\n1\n0 99999999999\n",                                // a count past 32 bits
      "VERSION 4\nSURFACES 1\n",                                 // the keyword form
      "",
  };
  for (const char* text : bad) {
    CaptureStderr();
    EXPECT_FALSE(Read(text)) << text;
    GetCapturedStderr();
    ExpectEmpty();
  }
}

TEST_F(UvTest, NumbersFollowTheScanPatterns) {
  // Octal and hexadecimal counts, blank lines after a number, no names at all.
  ASSERT_TRUE(Read("010\n\n\n0\n0x1\n0 1\n+2.5 -3e-1 7\n"));
  EXPECT_EQ(uv_.version, 8);
  EXPECT_EQ(uv_.nameCount, 0u);
  ASSERT_EQ(uv_.polygonCount, 1u);
  EXPECT_FLOAT_EQ(uv_.polygons[0]->u[0], 2.5f);
  EXPECT_FLOAT_EQ(uv_.polygons[0]->v[0], -0.3f);
}

TEST(UvReadLine, LastLineWithoutLineEndAndOverlongLines) {
  const std::string data = std::string(2000, 'n') + "\nlast";
  UvText text = {data.data(), static_cast<uint32_t>(data.size()), 0};
  char line[UV_LINE_SIZE];
  Uv_ReadLine(line, &text);
  EXPECT_EQ(std::string(line), std::string(UV_LINE_SIZE - 1, 'n'));
  Uv_ReadLine(line, &text);
  EXPECT_STREQ(line, "last");
  Uv_ReadLine(line, &text);
  EXPECT_STREQ(line, "");
}

}  // namespace
