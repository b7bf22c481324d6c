/*
 * Checks the simulation's integer helpers for random draws, roots, scaling, division, zones,
 * headings and text against worked values and edge cases. The fixture resets the world and
 * computes the square-root table itself, so no data files are read. Tests that draw random numbers
 * seed the generator first, which makes their results repeatable.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "SimTestSupport.h"
#include "SimUnits.h"
#include "SimWorld.h"

namespace {

class SimUnitsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SimWorld_Reset();
    // The table is part of simWorld, so it is filled after the reset.
    SimTest_FillSqrtTable();
  }
};

// Pins the raw sequence for seed 1; the range of 32767 leaves these three draws unchanged.
TEST_F(SimUnitsTest, GeneratorFirstDrawsUnreduced) {
  Sim_SeedRandom(1);
  EXPECT_EQ(Sim_Random(32767), 41);
  EXPECT_EQ(Sim_Random(32767), 18467);
  EXPECT_EQ(Sim_Random(32767), 6334);
}

TEST_F(SimUnitsTest, RandomZeroDrawsNothing) {
  Sim_SeedRandom(1);
  EXPECT_EQ(Sim_Random(0), 0);
  // Still the first draw of seed 1: had the zero range used one up, this would be 18467.
  EXPECT_EQ(Sim_Random(32767), 41);
}

TEST_F(SimUnitsTest, RandomNegativeRangeAndLargeRange) {
  Sim_SeedRandom(7);
  for (int i = 0; i < 2000; i++) {
    const int negative = Sim_Random(-5);
    EXPECT_GE(negative, -4);
    EXPECT_LE(negative, 0);
    // Large ranges are covered in steps of 64, so at most 0x1B0000 / 64 = 27648 different results
    // can occur.
    const int large = Sim_Random(0x1B0000);
    EXPECT_EQ(large % 64, 0);
    EXPECT_GE(large, 0);
    EXPECT_LT(large, 0x1B0000);
  }
}

TEST_F(SimUnitsTest, RandomCoversItsRange) {
  Sim_SeedRandom(3);
  bool seen[6] = {};
  for (int i = 0; i < 600; i++) seen[Sim_Random(6)] = true;
  for (bool s : seen) EXPECT_TRUE(s);
}

TEST_F(SimUnitsTest, SqrtUsesTheTableAndShiftsLargeValues) {
  EXPECT_EQ(Sim_Sqrt(250), simWorld.tables.sqrt[250]);
  EXPECT_EQ(Sim_Sqrt(250), 15);
  // Too large for a direct lookup: 0x40000 is divided by 16, the root of 0x4000 is 128, and
  // shifting that left by 2 gives 512.
  EXPECT_EQ(Sim_Sqrt(0x40000), simWorld.tables.sqrt[0x4000] << 2);
  EXPECT_EQ(Sim_Sqrt(0x40000), 512);
  // Shifting costs precision: the top 16 bits, 65535, have the truncated root 255, so the answer
  // is 65280 where the exact root would be 65535.
  EXPECT_EQ(Sim_Sqrt(0xFFFFFFFFu), 255 << 8);
}

TEST_F(SimUnitsTest, WideSqrtReadsNegativesAsZeroAndCapsAt32Bits) {
  EXPECT_EQ(Sim_SqrtWide(250), 15);
  EXPECT_EQ(Sim_SqrtWide(0), 0);
  EXPECT_EQ(Sim_SqrtWide(-1), 0);
  EXPECT_EQ(Sim_SqrtWide(INT64_MIN), 0);
  EXPECT_EQ(Sim_SqrtWide(0xFFFFFFFFll), 255 << 8);
  EXPECT_EQ(Sim_SqrtWide(0x100000000ll), 255 << 8);
  EXPECT_EQ(Sim_SqrtWide(INT64_MAX), 255 << 8);
}

TEST_F(SimUnitsTest, ScaleToLength) {
  int32_t out[3];
  // A zero vector has no direction, so the whole length goes along y; the third component passes
  // through unscaled.
  Sim_ScaleToLength(out, 0, 0, 7, 5000);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[1], 5000);
  EXPECT_EQ(out[2], 7);
  Sim_ScaleToLength(out, 300, -400, 9, 1000);  // length 500
  EXPECT_EQ(out[0], 600);
  EXPECT_EQ(out[1], -800);
  EXPECT_EQ(out[2], 9);
  const SimPoint p = Sim_ScaleToLength1024(0, 0, 0x6000);
  EXPECT_EQ(p.x, 0);
  EXPECT_EQ(p.y, 0x6000);
}

// With an empty table the measured length is 0, and a divisor of 1 takes its place: 3 * 10 / 1 =
// 30.
TEST_F(SimUnitsTest, ScaleToLengthWithoutSqrtTableDoesNotDivideByZero) {
  std::memset(simWorld.tables.sqrt, 0, sizeof simWorld.tables.sqrt);
  int32_t out[3];
  Sim_ScaleToLength(out, 3, 4, 0, 10);
  EXPECT_EQ(out[0], 30);
  EXPECT_EQ(out[1], 40);
}

TEST_F(SimUnitsTest, PowerSquareAndPair) {
  EXPECT_EQ(Sim_Power(3, 4), 81);
  EXPECT_EQ(Sim_Power(3, 0), 1);
  EXPECT_EQ(Sim_Power(3, -2), 1);
  EXPECT_EQ(Sim_Square(-12), 144);
  // A negative low half must not spread its sign into the upper 32 bits, or the 5 would be lost.
  const int64_t pair = Sim_MakePair(-1, 5);
  EXPECT_EQ(static_cast<int32_t>(pair & 0xFFFFFFFF), -1);
  EXPECT_EQ(static_cast<int32_t>(pair >> 32), 5);
}

// Zones count three across, then four rows along the pitch: the centre column just before halfway
// is 1 + 3 * 1 = 4, and at halfway 1 + 3 * 2 = 7. A point on a dividing line belongs to the higher
// zone.
TEST_F(SimUnitsTest, ZonesClampOntoThePitch) {
  struct Case {
    int32_t x, y;
    int zone;
  } cases[] = {
      {PITCH_LEFT, PITCH_NEAR_LINE, 0},
      {PITCH_CENTRE_X, PITCH_HALFWAY - 1, 4},
      {PITCH_CENTRE_X, PITCH_HALFWAY, 7},
      {PITCH_RIGHT - 1, PITCH_FAR_LINE - 1, 11},
      {0, 0, 0},                       // corner flag areas and beyond
      {0x7FFFFFFF, 0, 2},
      {0, 0x7FFFFFFF, 9},
      {0x7FFFFFFF, 0x7FFFFFFF, 11},
      {PITCH_LEFT + ZONE_WIDTH, PITCH_NEAR_LINE + ZONE_LENGTH, 4},
  };
  for (const Case& c : cases) EXPECT_EQ(Pitch_ZoneOf(c.x, c.y, nullptr), c.zone) << c.x << "," << c.y;
  // Starts at -1 to show that the call writes it: the remainder is the distance along the pitch
  // into the zone.
  int32_t remainder = -1;
  Pitch_ZoneOf(PITCH_CENTRE_X, PITCH_NEAR_LINE + ZONE_LENGTH + 5, &remainder);
  EXPECT_EQ(remainder, 5);
}

// The paired division truncates toward zero as integer division does, also for quotients a
// hair below a whole number and at the ends of the 32-bit range.
TEST_F(SimUnitsTest, PairedDivisionTruncatesTowardZero) {
  struct Case {
    int32_t a, b, d;
    int32_t qa, qb;  // worked out by hand
  };
  // 2147483646 is exactly twice 1073741823 and 2147483645 one less, so a quotient rounded to
  // nearest would give 2 where 1 is due.
  const Case cases[] = {
      {7, -7, 2, 3, -3},
      {-7, 7, -2, 3, -3},
      {0, -1, 5, 0, 0},
      {INT32_MAX, INT32_MIN, 1, INT32_MAX, INT32_MIN},
      {INT32_MAX, INT32_MIN + 1, -1, INT32_MIN + 1, INT32_MAX},
      {INT32_MAX, INT32_MAX - 1, INT32_MAX, 1, 0},
      {-1, 1, INT32_MIN, 0, 0},
      {2147483645, -2147483645, 1073741823, 1, -1},  // 1.999999998...
      {2147483646, 2147483645, 1073741823, 2, 1},
      {-2147483647, 2147483647, 65536, -32767, 32767},  // 32767.99998...
      {442368 * 3000, -442368 * 2999, 6001, 221147, -221073},
  };
  for (const Case& c : cases) {
    const SimPoint q = Sim_DivideTwo(c.a, c.b, c.d);
    EXPECT_EQ(q.x, c.qa) << c.a << " / " << c.d;
    EXPECT_EQ(q.y, c.qb) << c.b << " / " << c.d;
  }
  // Against the integer division on spread values, divisors from 1 up to the full range.
  uint32_t state = 12345;
  // Unsigned arithmetic wraps by definition, so every run tests the same values.
  auto next = [&state] {
    state = state * 1664525u + 1013904223u;
    return state;
  };
  for (int k = 0; k < 200000; k++) {
    const int32_t a = static_cast<int32_t>(next());
    const int32_t b = static_cast<int32_t>(next()) >> (k % 31);
    // The varying shift spreads divisors over all magnitudes. The left operand of >> is evaluated
    // first in C++17, which fixes the order of the two draws.
    int32_t d = static_cast<int32_t>(next()) >> (next() % 32);
    // Division by zero and INT32_MIN / -1 are undefined in C++, so the reference division below
    // must not meet them.
    if (d == 0 || (d == -1 && (a == INT32_MIN || b == INT32_MIN))) d = 3;
    const SimPoint q = Sim_DivideTwo(a, b, d);
    ASSERT_EQ(q.x, a / d) << a << " / " << d;
    ASSERT_EQ(q.y, b / d) << b << " / " << d;
  }
}

// Easing goes a seventh of the way: (700 + 6 * 0) / 7 = 100, and back (0 + 6 * 700) / 7 = 600. A
// full turn is 2048.
TEST_F(SimUnitsTest, HeadingEasingTakesTheShortWayRound) {
  EXPECT_EQ(Sim_EaseHeading(0, 700), 100);
  EXPECT_EQ(Sim_EaseHeading(700, 0), 600);
  // 2000 -> 100 across the wrap: 100 is raised to 2148, (2148 + 12000) / 7 = 2021.
  EXPECT_EQ(Sim_EaseHeading(2000, 100), 2021);
  // 100 -> 2000: the current heading is raised to 2148: (2000 + 12888) / 7 = 2126 -> 78.
  EXPECT_EQ(Sim_EaseHeading(100, 2000), 78);
  // Blending goes an eighteenth: 10 is raised to 2058 across the wrap, giving 36738 / 18 = 2041.
  EXPECT_EQ(Sim_BlendHeading(2040, 10), ((2058 + 17 * 2040) / 18) & 0x7FF);
  EXPECT_EQ(Sim_HeadingOf(5, 0), 512);
  // Headings may come back negative: -512 and 1536 are the same direction.
  EXPECT_EQ(Sim_HeadingOf(-5, 0), -512);
  EXPECT_EQ(Sim_HeadingOf(0, -5), 1024);
}

TEST_F(SimUnitsTest, DirectionTablesAndOutsideCodes) {
  EXPECT_EQ(Sim_RunVector(DIR_RIGHT_DOWN).x, 3182);
  EXPECT_EQ(Sim_UnitVector(DIR_LEFT).x, -1024);
  // Midway between 1024 for (0, -5) and 1536 for (-5, 0), in agreement with Sim_HeadingOf.
  EXPECT_EQ(Sim_DirectionHeading(DIR_LEFT_DOWN), 1280);
  for (int code = 0; code < SIM_DIRECTIONS; code++)
    EXPECT_EQ(Sim_ReverseDirection(Sim_ReverseDirection(code)), code);
  // Codes outside the tables give a zero vector, or direction 0 when reversed, instead of reading
  // past the end.
  EXPECT_EQ(Sim_RunVector(200).x, 0);
  EXPECT_EQ(Sim_RunVector(-3).y, 0);
  EXPECT_EQ(Sim_ReverseDirection(77), 0);
}

TEST_F(SimUnitsTest, SkillFactor) {
  EXPECT_EQ(Player_SkillFactor(0), 109);
  // Both values fit 109 + skill / 3: 109 + 36 = 145.
  EXPECT_EQ(Player_SkillFactor(108), 145);
}

TEST_F(SimUnitsTest, TextHelpersStayInTheirBuffers) {
  // Room for seven characters and the terminator, so the ten joined letters below are cut after
  // "g".
  char out[8];
  Sim_Concat(out, sizeof out, "abcd", "efghij");
  EXPECT_STREQ(out, "abcdefg");
  Sim_Concat(out, sizeof out, "ab", "c");
  Sim_Append(out, sizeof out, "de");
  EXPECT_STREQ(out, "abcde");
  // Positions count from 1, and a count past the end stops at the last letter; position 0 or one
  // beyond the text gives an empty string.
  EXPECT_STREQ(Sim_Substring("match", 2, 3), "atc");
  EXPECT_STREQ(Sim_Substring("match", 4, 50), "ch");
  EXPECT_STREQ(Sim_Substring("match", 0, 2), "");
  EXPECT_STREQ(Sim_Substring("match", 9, 2), "");
  EXPECT_EQ(Sim_TextWidth("anything"), 0);
}

}  // namespace
