/*
 * Checks the TIM loader and its accessors with small images built in memory, written to disk and
 * read back. The files have relative names, so each test keeps a TempFolder alive while it loads.
 * A load either fills the TimImage, which the test gives back with Tim_Free, or returns false and
 * leaves it empty. Bit depths, refused formats, damaged block lengths, file name matching and the
 * checks before a copy from a display surface are covered.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "Dbug.h"
#include "TimBytes.h"
#include "tim.h"

namespace {

bool LoadBytes(TimImage* tim, const std::vector<uint8_t>& bytes) {
  WriteBytes("t.tim", bytes);
  return Tim_Load(tim, "t.tim");
}

TEST(Tim, BitDepthFollowsTheColourTableOrThePixelMode) {
  TempFolder folder("tim_depth");
  // Where there is a table, its size agrees with the depth: 16 entries for 4 bits, 256 for 8. Two
  // rows of 16 load without complaint but give -1, and the mixed mode gives 0.
  struct Case {
    const char* what;
    uint32_t flags;
    std::vector<TimSub> cluts;
    int32_t depth;
  } cases[] = {
      {"4-bit, 16 by 1 table", 0 | 8, {Sub(0, 480, 16, 1)}, 4},
      {"8-bit, 256 by 1 table", 1 | 8, {Sub(0, 480, 256, 1)}, 8},
      {"4-bit, two rows of 16", 0 | 8, {Sub(0, 480, 16, 2)}, -1},
      {"15-bit direct", 2, {}, 15},
      {"24-bit", 3, {}, 24},
      {"mixed", 4, {}, 0},
  };
  for (const Case& c : cases) {
    TimImage tim = {};
    ASSERT_TRUE(LoadBytes(&tim, TimFile(c.flags, c.cluts, {Sub(0, 0, 2, 2)}))) << c.what;
    EXPECT_EQ(Tim_GetBitDepth(&tim, 0), c.depth) << c.what;
    Tim_Free(&tim);
  }
}

// Images whose pixels no colour table or pixel mode can place are refused at load, with a
// warning naming the file; the record is left empty.
TEST(Tim, MalformedFormatsAreRefusedWithAWarning) {
  TempFolder folder("tim_malformed");
  // The case with a good first table and a second of 17 entries shows that later sub-blocks are
  // checked too. The 8-bit case fails with 16 entries, a size that 4-bit pixels accept.
  struct Case {
    const char* what;
    uint32_t flags;
    std::vector<TimSub> cluts;
    const char* fault;
  } cases[] = {
      {"pixel mode 7", 7, {}, "an unknown pixel mode"},
      {"pixel mode 5", 5, {}, "an unknown pixel mode"},
      {"4-bit, a 17-entry table", 0 | 8, {Sub(0, 480, 17, 1)}, "a colour table of a size no pixel can use"},
      {"8-bit, a 16-entry table", 1 | 8, {Sub(0, 480, 16, 1)}, "a colour table of a size no pixel can use"},
      {"4-bit, a second table of 17", 0 | 8, {Sub(0, 480, 16, 1), Sub(0, 481, 17, 1)},
       "a colour table of a size no pixel can use"},
      {"15-bit pixels with a table", 2 | 8, {Sub(0, 480, 16, 1)}, "a colour table beside direct-colour pixels"},
      {"24-bit pixels with a table", 3 | 8, {Sub(0, 480, 256, 1)}, "a colour table beside direct-colour pixels"},
  };
  for (const Case& c : cases) {
    TimImage tim = {};
    testing::internal::CaptureStderr();
    EXPECT_FALSE(LoadBytes(&tim, TimFile(c.flags, c.cluts, {Sub(0, 0, 2, 2)}))) << c.what;
    const std::string warning = testing::internal::GetCapturedStderr();
    EXPECT_NE(warning.find(std::string("t.tim is no TIM image that can be exported: it has ") + c.fault), std::string::npos)
        << c.what << ": " << warning;
    EXPECT_EQ(tim.fileData, nullptr) << c.what;
    EXPECT_EQ(tim.imageCount + tim.clutCount, 0u) << c.what;
  }
  // Whole palettes in one table stand: two rows of 16 for 4-bit pixels.
  TimImage tim = {};
  EXPECT_TRUE(LoadBytes(&tim, TimFile(0 | 8, {Sub(0, 480, 16, 2)}, {Sub(0, 0, 2, 2)})));
  Tim_Free(&tim);
}

TEST(Tim, DirectColourHasNoColourTable) {
  TempFolder folder("tim_direct");
  TimImage tim = {};
  ASSERT_TRUE(LoadBytes(&tim, TimFile(2, {}, {Sub(64, 256, 3, 5)})));
  EXPECT_EQ(Tim_GetClutCount(&tim), 0u);
  EXPECT_EQ(Tim_GetClutX(&tim, 0) + Tim_GetClutY(&tim, 0) + Tim_GetClutWidth(&tim, 0) + Tim_GetClutHeight(&tim, 0), 0u);
  EXPECT_EQ(Tim_GetClutRed(&tim, 0, 0), 0u);
  EXPECT_EQ(Tim_GetImageX(&tim, 0), 64u);
  EXPECT_EQ(Tim_GetImageY(&tim, 0), 256u);
  EXPECT_EQ(Tim_GetImageWidth(&tim, 0), 3u);
  EXPECT_EQ(Tim_GetImageHeight(&tim, 0), 5u);
  // Outside the blocks every accessor answers 0.
  EXPECT_EQ(Tim_GetImageWidth(&tim, 1), 0u);
  EXPECT_EQ(Tim_GetImageData(&tim, 1), nullptr);
  Tim_Free(&tim);
}

TEST(Tim, A256By256EightBitImageIsOneBlockOf128Words) {
  TempFolder folder("tim_big");
  // 256 pixels of 8 bits are 128 words across. The image block is 4 + 8 + 128 * 256 * 2 = 65548
  // bytes, more than 16 bits can hold, so a length cut to 16 bits would be caught here.
  const std::vector<uint8_t> bytes = TimFile(1 | 8, {Sub(0, 480, 256, 1)}, {Sub(320, 0, 128, 256, 0xABCD)});
  // 12 + 256 * 2 bytes of table block, then the image block's own length field.
  const uint32_t at = 8 + 12 + 512;
  EXPECT_EQ(bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16), 65548);
  TimImage tim = {};
  ASSERT_TRUE(LoadBytes(&tim, bytes));
  EXPECT_EQ(Tim_GetImageCount(&tim), 1u);
  EXPECT_EQ(Tim_GetImageWidth(&tim, 0), 128u);
  EXPECT_EQ(Tim_GetImageHeight(&tim, 0), 256u);
  const uint8_t* data = Tim_GetImageData(&tim, 0);
  ASSERT_NE(data, nullptr);
  // Words are stored low byte first, so 0xABCD begins with 0xCD and the last of the 65536 bytes is
  // 0xAB.
  EXPECT_EQ(data[0], 0xCD);
  EXPECT_EQ(data[128 * 256 * 2 - 1], 0xAB);
  Tim_Free(&tim);
}

TEST(Tim, ColoursConvertToTheirFields) {
  TempFolder folder("tim_colours");
  TimSub clut = Sub(16, 481, 16, 1);
  clut.words[0] = 0x8000;  // black, STP
  clut.words[1] = 0x001F;  // pure red
  clut.words[2] = 0x03E0;  // pure green
  clut.words[3] = 0x7C00;  // pure blue
  TimImage tim = {};
  ASSERT_TRUE(LoadBytes(&tim, TimFile(8, {clut}, {Sub(0, 0, 1, 1)})));
  // Columns are red (bits 0 to 4), green (5 to 9), blue (10 to 14) and STP (bit 15). The colours
  // come back as 0 to 31, not stretched to 255: 0x7C00 is 31 << 10, so blue is 31.
  const uint32_t expected[][4] = {{0, 0, 0, 1}, {31, 0, 0, 0}, {0, 31, 0, 0}, {0, 0, 31, 0}};
  for (uint32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(Tim_GetClutRed(&tim, 0, i), expected[i][0]) << i;
    EXPECT_EQ(Tim_GetClutGreen(&tim, 0, i), expected[i][1]) << i;
    EXPECT_EQ(Tim_GetClutBlue(&tim, 0, i), expected[i][2]) << i;
    EXPECT_EQ(Tim_GetClutStp(&tim, 0, i), expected[i][3]) << i;
  }
  EXPECT_EQ(Tim_GetClutStp(&tim, 0, 16), 0u);  // past the table
  Tim_Free(&tim);
}

TEST(Tim, TwoColourTableSubBlocksKeepTheirOwnPlaces) {
  TempFolder folder("tim_two_cluts");
  TimImage tim = {};
  // The two tables lie one behind the other in a single block, the second after the first's 8 + 16
  // * 2 = 40 bytes. The plain red and plain blue fills tell whose colours come back.
  ASSERT_TRUE(LoadBytes(&tim, TimFile(8, {Sub(0, 480, 16, 1, 0x001F), Sub(32, 490, 16, 1, 0x7C00)}, {Sub(0, 0, 1, 1)})));
  ASSERT_EQ(Tim_GetClutCount(&tim), 2u);
  EXPECT_EQ(Tim_GetClutX(&tim, 1), 32u);
  EXPECT_EQ(Tim_GetClutY(&tim, 1), 490u);
  EXPECT_EQ(Tim_GetClutRed(&tim, 0, 5), 31u);
  EXPECT_EQ(Tim_GetClutBlue(&tim, 1, 5), 31u);
  EXPECT_EQ(Tim_GetClutRed(&tim, 1, 5), 0u);
  Tim_Free(&tim);
}

// Takes the bytes by value, so the good file stays intact for the next case. Four bytes are
// overwritten in place, low byte first, and at + 3 must lie inside the vector.
std::vector<uint8_t> WithU32(std::vector<uint8_t> bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
  return bytes;
}

TEST(Tim, TruncatedAndInconsistentFilesFailAndLeaveTheRecordEmpty) {
  TempFolder folder("tim_bad");
  const std::vector<uint8_t> good = TimFile(8, {Sub(0, 480, 16, 1)}, {Sub(0, 0, 2, 2)});
  // Layout: 8 header, clut block 4 + 8 + 32 = 44 at 8, image block 4 + 8 + 8 = 20 at 52.
  ASSERT_EQ(good.size(), 72u);
  // 8 and 52 are the length fields of the two blocks, 44 and 20 when correct, so 45 leaves a byte
  // over and 18 falls short. At 52 + 8 stand width and height: 0x00100010 makes both 16, which
  // calls for 16 * 16 * 2 = 512 bytes inside a block of 20.
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"empty", {}},
      {"header only", std::vector<uint8_t>(good.begin(), good.begin() + 8)},
      {"cut inside the colour table", std::vector<uint8_t>(good.begin(), good.begin() + 30)},
      {"cut inside the image", std::vector<uint8_t>(good.begin(), good.end() - 1)},
      {"no image block", std::vector<uint8_t>(good.begin(), good.begin() + 52)},
      {"table length beyond the file", WithU32(good, 8, 1000)},
      {"table length below its own field", WithU32(good, 8, 3)},
      {"table block one byte longer than its sub-block", WithU32(good, 8, 45)},
      {"image block shorter than its sub-block", WithU32(good, 52, 18)},
      {"sub-block size beyond its block", WithU32(good, 52 + 8, 0x00100010)},
  };
  // Baseline for the failing loads, which must free whatever they took before giving up; after the
  // good load and its Tim_Free the count must be the same again.
  const uint32_t live = LibMem_ReportLeaks();
  for (const Case& c : cases) {
    TimImage tim = {};
    tim.flags = 99;  // stale contents are emptied too
    EXPECT_FALSE(LoadBytes(&tim, c.bytes)) << c.what;
    EXPECT_EQ(tim.fileData, nullptr) << c.what;
    EXPECT_EQ(tim.imageCount + tim.clutCount + tim.flags, 0u) << c.what;
  }
  EXPECT_EQ(LibMem_ReportLeaks(), live);
  TimImage tim = {};
  EXPECT_FALSE(Tim_Load(&tim, "missing.tim"));
  EXPECT_FALSE(Tim_Load(nullptr, "t.tim"));
  ASSERT_TRUE(LoadBytes(&tim, good));
  Tim_Free(&tim);
  EXPECT_EQ(LibMem_ReportLeaks(), live);
}

}  // namespace

namespace {

// TIM files are named by textures from data: '\' between folders and any case.
TEST(Tim, NamesWithBackslashesAndAnyCaseFindTheFile) {
  TempFolder folder("tim_names");
  std::filesystem::create_directories("Sub");
  const std::vector<uint8_t> bytes = TimFile(2, {}, {Sub(64, 0, 2, 1, 0x7FFF)});
  WriteBytes("crate.tim", bytes);
  WriteBytes("Sub/Crate.tim", bytes);
  // On disk the folder is Sub and the file in it Crate.tim, so the names with a folder differ from
  // it in case, separator or both.
  for (const char* name : {"crate.tim", "CRATE.TIM", "Crate.Tim", "sub\\crate.tim", "SUB\\CRATE.TIM", "sub/CRATE.tim"}) {
    TimImage tim = {};
    EXPECT_TRUE(Tim_Load(&tim, name)) << name;
    EXPECT_EQ(Tim_GetImageX(&tim, 0), 64u) << name;
    Tim_Free(&tim);
  }
  TimImage tim = {};
  EXPECT_FALSE(Tim_Load(&tim, "sub\\other.tim"));
}

// The rectangle must fit the image block (words across, rows down) at its place, and the
// surface must lock over it; the pixels stay where they are.
TEST(Tim, CopyFromSurfaceChecksTheRectangleAndTheSurface) {
  TempFolder folder("tim_copy");
  TimImage tim = {};
  ASSERT_TRUE(LoadBytes(&tim, TimFile(2, {}, {Sub(0, 0, 4, 3, 0x1234)})));
  platform::display::SurfaceDesc desc = {};
  desc.width = 8, desc.height = 8;
  desc.caps = platform::display::SURFACECAPS_OFFSCREENPLAIN | platform::display::SURFACECAPS_SYSTEMMEMORY;
  desc.hasPixelFormat = true;
  desc.pixelFormat = platform::display::PixelFormat::Rgb555();
  platform::Result result;
  platform::display::Surface* surface = platform::display::Surface::Create(desc, &result);
  ASSERT_NE(surface, nullptr);
  // Copied before the calls, so the comparison at the end shows that the accepted ones changed no
  // pixel either.
  const std::vector<uint8_t> before(Tim_GetImageData(&tim, 0), Tim_GetImageData(&tim, 0) + 4 * 3 * 2);
  // The image is 4 words by 3 rows, the surface 8 by 8. At (3, 2) a 1 by 1 rectangle ends exactly
  // at (4, 3) and fits; from x = 1 four words would end at 5. {6, 6, 10, 8} is 4 by 2 and would
  // fit the image, but runs past the surface's right edge.
  const struct {
    const char* what;
    uint32_t x, y;
    platform::display::Rect rect;
    bool ok;
  } cases[] = {
      {"the whole block", 0, 0, {0, 0, 4, 3}, true},
      {"a corner at the block's end", 3, 2, {5, 5, 6, 6}, true},
      {"one word too wide", 1, 0, {0, 0, 4, 1}, false},
      {"one row too tall", 0, 1, {0, 0, 1, 3}, false},
      {"outside the surface", 0, 0, {6, 6, 10, 8}, false},
      {"turned inside out", 0, 0, {2, 2, 1, 1}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Tim_CopyFromSurface(&tim, 0, surface, c.x, c.y, c.rect), c.ok) << c.what;
    // Left unlocked: the whole surface locks again.
    platform::display::LockedArea area = {};
    ASSERT_EQ(surface->Lock(nullptr, platform::display::LOCK_WAIT, &area), platform::Result::Ok) << c.what;
    surface->Unlock();
  }
  EXPECT_FALSE(Tim_CopyFromSurface(&tim, 1, surface, 0, 0, {0, 0, 1, 1}));  // no such block
  EXPECT_FALSE(Tim_CopyFromSurface(&tim, 0, nullptr, 0, 0, {0, 0, 1, 1}));
  EXPECT_EQ(std::vector<uint8_t>(Tim_GetImageData(&tim, 0), Tim_GetImageData(&tim, 0) + 4 * 3 * 2), before);
  surface->Release();
  Tim_Free(&tim);
}

}  // namespace
