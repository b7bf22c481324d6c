// The stadium configuration's outlines and the culling of parts against the ground in view.
#include <gtest/gtest.h>

#include <string>

#include "Config.h"
#include "Main.h"
#include "Stadium.h"
#include "files/DataFolder.h"
#include "platform/system/System.h"

namespace {

// The ground in view: the square (0, 0) .. (10, 10), as four edges.
const Vec2 kStarts[4] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
// Edge i runs from kStarts[i] to kEnds[i], so each end repeats the next start and the last edge
// closes the square at (0, 0).
const Vec2 kEnds[4] = {{10, 0}, {10, 10}, {0, 10}, {0, 0}};

// Closes the outline as the loader does: the first point is copied behind the last one but not
// counted in pointCount, so n points take n + 1 slots of the outline.
StadiumPart Part(std::initializer_list<Vec2> points, int flags = 0) {
  StadiumPart part{};
  for (const Vec2& p : points) part.outline[part.pointCount++] = p;
  part.outline[part.pointCount] = part.outline[0];
  part.flags = flags;
  return part;
}

TEST(StadiumCulling, PartsShowWhenTheirOutlineMeetsTheView) {
  // The crossing strip has all its corners outside, at x = -5 and 15, so only its edges at y = 5
  // and 6 cutting the view's sides can show it. The large square neither cuts an edge nor has a
  // point inside; it shows because it surrounds the view, and STADIUM_OUTLINEONLY switches just
  // that case off. A single point has no area and shows only when it lies in the view.
  struct Case {
    const char* what;
    StadiumPart part;
    bool shown;
  } cases[] = {
      {"inside", Part({{2, 2}, {4, 2}, {4, 4}, {2, 4}}), true},
      {"crossing, no point inside", Part({{-5, 5}, {15, 5}, {15, 6}, {-5, 6}}), true},
      {"disjoint", Part({{20, 20}, {30, 20}, {30, 30}}), false},
      {"enclosing the view", Part({{-100, -100}, {100, -100}, {100, 100}, {-100, 100}}), true},
      {"enclosing, outline only", Part({{-100, -100}, {100, -100}, {100, 100}, {-100, 100}}, STADIUM_OUTLINEONLY), false},
      {"one point inside", Part({{5, 5}}), true},
      {"one point outside", Part({{50, 5}}), false},
  };
  for (const Case& c : cases) {
    Stadium stadium{};
    stadium.parts[0] = c.part;
    stadium.partCount = 1;
    EXPECT_EQ(Stadium_CullParts(&stadium, kStarts, kEnds), c.shown ? 1 : 0) << c.what;
  }
}

TEST(StadiumCulling, ShownPartsAreCountedAcrossTheStadium) {
  Stadium stadium{};
  stadium.parts[stadium.partCount++] = Part({{2, 2}, {4, 2}, {4, 4}});
  stadium.parts[stadium.partCount++] = Part({{20, 20}, {30, 20}, {30, 30}});
  // This square surrounds the view by 1 on each side without touching it, so it counts through
  // enclosure. With the first part that makes two; the second lies clear of the view.
  stadium.parts[stadium.partCount++] = Part({{-1, -1}, {11, -1}, {11, 11}, {-1, 11}});
  EXPECT_EQ(Stadium_CullParts(&stadium, kStarts, kEnds), 2);
  EXPECT_EQ(Stadium_CullParts(nullptr, kStarts, kEnds), 0);  // a match without a stadium
  Stadium_Animate(nullptr, 1.0f);
}

class StadiumLoad : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(File_Initialise("stadiumtest", nullptr), 0);
    Config_Initialise();
    // With this answer a fatal error returns to its caller, so a test can look at the message and
    // at what was loaded.
    platform::SetMessageBoxAnswerForTesting(platform::MessageBoxAnswer::Ignore);
  }
  void TearDown() override {
    Main_ResetState();
    Config_Shutdown();
  }
  // Writes the part lines into a fresh configuration and loads it, replacing the file of an
  // earlier call. The caller frees the stadium.
  Stadium* Load(const std::string& parts) {
    folder_.Write("Data/Stadiums/S1/S1.cfg", "KeluFootball\n{\n  Parts\n  {\n" + parts + "  }\n}\n");
    return Stadium_Load(nullptr, "Stadiums\\S1\\S1.cfg");
  }
  DataFolder folder_;
};

TEST_F(StadiumLoad, OutlinesAreReadWithYNegatedAndTheFirstPointRepeated) {
  // The leading star sets STADIUM_OUTLINEONLY; colons separate points and a comma separates x from
  // y.
  Stadium* stadium = Load("    Stand.lwo *0,0:10,0:10,10\n    Roof.lwo 1.5,-2\n");
  ASSERT_NE(stadium, nullptr);
  ASSERT_EQ(stadium->partCount, 2);
  const StadiumPart& stand = stadium->parts[0];
  EXPECT_EQ(stand.flags, STADIUM_OUTLINEONLY);
  ASSERT_EQ(stand.pointCount, 3);
  const Vec2 expected[4] = {{0, 0}, {10, 0}, {10, -10}, {0, 0}};
  // Index 3 equals pointCount: it is the closing copy of the first point.
  for (int i = 0; i < 4; i++) {
    EXPECT_FLOAT_EQ(stand.outline[i].x, expected[i].x) << i;
    EXPECT_FLOAT_EQ(stand.outline[i].y, expected[i].y) << i;
  }
  EXPECT_EQ(stand.model, nullptr);  // no such object: the part stays without a model
  const StadiumPart& roof = stadium->parts[1];
  EXPECT_EQ(roof.flags, 0);
  EXPECT_EQ(roof.pointCount, 1);
  EXPECT_FLOAT_EQ(roof.outline[1].y, 2.0f);
  Stadium_Free(stadium);
  EXPECT_EQ(Stadium_Load(nullptr, "Stadiums\\None\\None.cfg"), nullptr);
}

TEST_F(StadiumLoad, BadOutlinesAndTooManyPartsAreFatal) {
  // Eleven points exceed STADIUM_MAXPOINTS, the second outline has a point without y, and the
  // third gives one point three numbers.
  struct Case {
    const char* parts;
    const char* error;
  } cases[] = {
      {"    A.lwo 0,0:1,0:2,0:3,0:4,0:5,0:6,0:7,0:8,0:9,0:10,0\n", "Too many points defined for object shape"},
      {"    A.lwo 0,0:1\n", "Invalid coordinate"},
      {"    A.lwo 0,0,0\n", "Invalid coordinate"},
  };
  for (const Case& c : cases) {
    const int before = platform::LastMessageBox().count;
    Stadium* stadium = Load(c.parts);
    ASSERT_NE(stadium, nullptr);
    EXPECT_GT(platform::LastMessageBox().count, before) << c.parts;
    EXPECT_NE(platform::LastMessageBox().text.find(c.error), std::string::npos) << platform::LastMessageBox().text;
    EXPECT_LE(stadium->parts[0].pointCount, STADIUM_MAXPOINTS);
    Stadium_Free(stadium);
  }
  std::string many;
  // One part more than fits: the surplus part is reported and dropped, and the count stops at the
  // limit.
  for (int i = 0; i < STADIUM_MAXPARTS + 1; i++) many += "    P" + std::to_string(i) + ".lwo 0,0\n";
  Stadium* stadium = Load(many);
  ASSERT_NE(stadium, nullptr);
  EXPECT_EQ(stadium->partCount, STADIUM_MAXPARTS);
  EXPECT_NE(platform::LastMessageBox().text.find("STADIUM_MAXPARTS too small"), std::string::npos);
  Stadium_Free(stadium);
}

}  // namespace
