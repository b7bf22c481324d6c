// Data files the rules cannot use: a square-root table that is missing, short or wrong is
// fatal; kick powers and tactics places outside what the rules can use are held, with a
// warning naming the file and the record.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "SimHooks.h"
#include "SimMatch.h"
#include "SimRecords.h"
#include "SimTestSupport.h"
#include "SimWorld.h"
#include "platform/system/System.h"
#include "common/TestHome.h"

namespace {

// A data root of its own under the build folder, holding only the files given.
std::string MakeRoot(const std::string& name) {
  const std::string root = (testhome::Root() / "sim-data-files" / name).string();
  // The folder is emptied first, so that a file from an earlier run cannot stand in where a case
  // needs it missing.
  std::filesystem::remove_all(root);
  std::filesystem::create_directories(root + "/Data/sys");
  std::filesystem::create_directories(root + "/Data/tactics");
  return root;
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  // The stream is a temporary and closes at the end of the statement, so the file is complete
  // before a loader opens it.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void WriteInt32s(const std::string& path, const std::vector<int32_t>& values) {
  std::vector<uint8_t> bytes;
  // The bytes are written lowest first whatever the machine's own order: 16385 becomes 01 40 00
  // 00. The value is made unsigned before the shift so that negative numbers give their plain bit
  // pattern.
  for (int32_t value : values)
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(value) >> shift));
  WriteBytes(path, bytes);
}

// Square roots worked out in floating point, apart from the loader's integer rule.
std::vector<uint8_t> TruncatedRoots() {
  std::vector<uint8_t> table(SIM_SQRT_ENTRIES);
  for (int n = 0; n < SIM_SQRT_ENTRIES; n++) table[n] = static_cast<uint8_t>(std::floor(std::sqrt(n + 0.0)));
  return table;
}

std::vector<uint8_t> RoundedRoots() {
  std::vector<uint8_t> table(SIM_SQRT_ENTRIES);
  // The highest roots round to 256, which would wrap to 0 in a byte, so they are held at 255.
  for (int n = 0; n < SIM_SQRT_ENTRIES; n++) table[n] = static_cast<uint8_t>(std::min(255l, std::lround(std::sqrt(n + 0.0))));
  return table;
}

// The table is taken by value, so the caller's stays unchanged and calls can be nested to spoil
// several entries.
std::vector<uint8_t> With(std::vector<uint8_t> table, int entry, int value) {
  table[entry] = static_cast<uint8_t>(value);
  return table;
}

struct SqrtCase {
  const char* name;
  // False means that no file is written at all, which is a different case from a file of no bytes.
  bool present;
  std::vector<uint8_t> bytes;
};

// An entry is right if it is the root either cut or rounded. The root of 2 is 1.41, which gives 1
// both ways, so 2 is wrong; the root of 100 is exact, so 9 is wrong. The cases named after one
// root spoil a single entry of a good table, so the refusal can only come from that entry.
std::vector<SqrtCase> BrokenTables() {
  const std::vector<uint8_t> good = TruncatedRoots();
  return {
      {"missing", false, {}},
      {"empty", true, {}},
      {"one_byte_short", true, std::vector<uint8_t>(good.begin(), good.end() - 1)},
      {"half", true, std::vector<uint8_t>(good.begin(), good.begin() + SIM_SQRT_ENTRIES / 2)},
      {"all_zero", true, std::vector<uint8_t>(SIM_SQRT_ENTRIES, 0)},
      {"root_of_zero_is_one", true, With(good, 0, 1)},
      {"root_of_two_is_two", true, With(good, 2, 2)},
      // 90 lies below 9.5 squared: neither 9 truncated nor rounded gives 10.
      {"root_of_ninety_is_ten", true, With(good, 90, 10)},
      {"root_of_hundred_is_nine", true, With(good, 100, 9)},
      // The rounded root of the last entry, 256, wrapped into its byte.
      {"last_root_wrapped", true, With(good, SIM_SQRT_ENTRIES - 1, 0)},
      {"every_root_one_too_big", true, [] {
         std::vector<uint8_t> table = TruncatedRoots();
         // The cast lets the last roots wrap from 255 to 0. The table is already wrong at entry 0,
         // which becomes 1.
         for (uint8_t& root : table) root = static_cast<uint8_t>(root + 1);
         return table;
       }()},
  };
}

void WriteSqrtRoot(const std::string& root, const SqrtCase& c) {
  if (c.present) WriteBytes(root + "/Data/sys/sqrt.dat", c.bytes);
}

using SimSqrtTableDeathTest = ::testing::Test;

TEST(SimSqrtTableDeathTest, EachBrokenTableEndsWithAFatalErrorNamingTheFile) {
  for (const SqrtCase& c : BrokenTables()) {
    const std::string root = MakeRoot(std::string("sqrt_") + c.name);
    WriteSqrtRoot(root, c);
    // The statement runs in a child process. The reset, the changed data root and the exit stay
    // there, so nothing has to be put back here. The pattern wants the word Fatal and the file's
    // name on the same line of the error output.
    EXPECT_EXIT(
        {
          platform::ClearMessageBoxAnswerForTesting();
          Sim_ResetState();
          SimTest_UseDataRoot(root.c_str());
          Sim_Initialise(239.68007f, 347.76166f);
        },
        testing::ExitedWithCode(1), "SimRecords\\([0-9]+\\): Fatal: [^\n]*sys/sqrt\\.dat")
        << c.name;
  }
}

TEST(SimSqrtTableTest, TruncatedRoundedAndMixedRootsAreAccepted) {
  const struct {
    const char* name;
    std::vector<uint8_t> table;
  } cases[] = {{"truncated", TruncatedRoots()},
               {"rounded", RoundedRoots()},
               // 91 lies above 9.5 squared: its rounded root 10 stands among truncated ones.
               {"mixed", With(TruncatedRoots(), 91, 10)}};
  for (const auto& c : cases) {
    const std::string root = MakeRoot(std::string("sqrt_good_") + c.name);
    WriteBytes(root + "/Data/sys/sqrt.dat", c.table);
    Sim_ResetState();
    SimTest_UseDataRoot(root.c_str());
    EXPECT_EQ(Sim_LoadSqrtTable(), 1) << c.name;
    EXPECT_TRUE(Sim_SqrtTableUsable()) << c.name;
    EXPECT_EQ(Sim_FindBadSqrtEntry(c.table.data()), -1) << c.name;
    // The table is kept byte for byte as it was read: rounded roots are not turned into cut ones.
    EXPECT_EQ(std::memcmp(simWorld.tables.sqrt, c.table.data(), SIM_SQRT_ENTRIES), 0) << c.name;
  }
  // The data root outlives the test, so it is set back to the stock files for the tests that
  // follow.
  SimTest_UseDataRoot(SimTest_StockRoot());
}

TEST(SimSqrtTableTest, TheFirstWrongEntryIsFound) {
  EXPECT_EQ(Sim_FindBadSqrtEntry(With(TruncatedRoots(), 90, 10).data()), 90);
  // Two entries are wrong and the lower one must be named. The root of 7 is 2.65, so 2 and 3 would
  // pass but 1 does not.
  EXPECT_EQ(Sim_FindBadSqrtEntry(With(With(RoundedRoots(), 7, 1), 3000, 0).data()), 7);
  // The search must reach the very last entry.
  EXPECT_EQ(Sim_FindBadSqrtEntry(With(RoundedRoots(), SIM_SQRT_ENTRIES - 1, 0).data()), SIM_SQRT_ENTRIES - 1);
}

int framesShown = 0;
void CountFrame() {
  // A run that plays in spite of the refused table would never end: it is stopped here.
  if (++framesShown > 1000) Sim_RequestQuit();
}

// After Ignore, nothing plays: a match returns at once and a run of matches ends.
TEST(SimSqrtTableTest, IgnoredFatalErrorPlaysNoMatch) {
  const std::string root = MakeRoot("sqrt_ignored");
  WriteBytes(root + "/Data/sys/sqrt.dat", With(TruncatedRoots(), 100, 9));
  // With this answer the fatal error returns instead of ending the process, so the test can see
  // what the simulation does afterwards. It has to be set before Sim_Initialise, where the error
  // arises, and is cleared again right after.
  platform::SetMessageBoxAnswerForTesting(platform::MessageBoxAnswer::Ignore);
  Sim_ResetState();
  SimTest_UseDataRoot(root.c_str());
  testing::internal::CaptureStderr();
  Sim_Initialise(239.68007f, 347.76166f);
  const std::string report = testing::internal::GetCapturedStderr();
  platform::ClearMessageBoxAnswerForTesting();
  EXPECT_NE(report.find("Fatal: data file sys/sqrt.dat: entry 100 holds 9"), std::string::npos) << report;
  EXPECT_FALSE(Sim_SqrtTableUsable());

  framesShown = 0;
  Sim_SetHook(HOOK_FRAME, CountFrame);
  // Filled with 7 so that any write by the refused match would show. The bytes are compared again
  // after the call.
  uint8_t result[5] = {7, 7, 7, 7, 7};
  testing::internal::CaptureStderr();
  EXPECT_EQ(Match_Play(0, 1, result, MATCH_FIRST, CONTROL_COMPUTER, CONTROL_COMPUTER, 3, 4, 16, 1, 1), 0);
  // The refused match names the file again, so the error is not only reported once at the start.
  EXPECT_NE(testing::internal::GetCapturedStderr().find("sys/sqrt.dat"), std::string::npos);
  EXPECT_EQ(framesShown, 0);
  EXPECT_EQ(std::vector<uint8_t>(result, result + 5), std::vector<uint8_t>(5, 7));

  testing::internal::CaptureStderr();
  Sim_RunMatches(0, 0);
  // The text is thrown away, but the capture has to be ended, or later error output would stay
  // hidden.
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(framesShown, 0);
  EXPECT_EQ(simHooks.runActive, 0);
  SimTest_UseDataRoot(SimTest_StockRoot());
}

TEST(SimDataFilesTest, KickPowersOutsideTheBoundAreHeldWithAWarning) {
  const std::string root = MakeRoot("power");
  std::vector<int32_t> powers(SIM_POWER_ENTRIES, 300);
  // The bound of 16384 belongs to the allowed range on both sides. Entries 3 and 6 lie one beyond
  // it and are held, entries 4 and 5 lie on it and stand. The first and the last entry take the
  // extreme integers, which shows that the whole table is gone through.
  powers[0] = INT32_MAX;
  powers[3] = 16385;
  powers[4] = 16384;
  powers[5] = -16384;
  powers[6] = -16385;
  powers[511] = INT32_MIN;
  WriteInt32s(root + "/Data/sys/power.dat", powers);
  SimWorld_Reset();
  SimTest_UseDataRoot(root.c_str());
  testing::internal::CaptureStderr();
  EXPECT_EQ(Sim_LoadPowerTable(), 1);
  const std::string warnings = testing::internal::GetCapturedStderr();
  SimTest_UseDataRoot(SimTest_StockRoot());

  const std::vector<int32_t> held = {16384, 300, 300, 16384, 16384, -16384, -16384};
  for (int d = 0; d < 7; d++) EXPECT_EQ(simWorld.tables.power[d], held[d]) << d;
  EXPECT_EQ(simWorld.tables.power[511], -16384);
  for (const char* record : {"entry 0, kick power 2147483647 held to 16384", "entry 3, kick power 16385 held to 16384",
                             "entry 6, kick power -16385 held to -16384",
                             "entry 511, kick power -2147483648 held to -16384"})
    EXPECT_NE(warnings.find(std::string("data file sys/power.dat: ") + record), std::string::npos) << warnings;
  EXPECT_EQ(warnings.find("entry 4,"), std::string::npos) << warnings;
  // The comma closes the number: without it, "entry 5" would also be found in the warning for
  // entry 511.
  EXPECT_EQ(warnings.find("entry 5,"), std::string::npos) << warnings;
}

// Raw value index of a tactics file: block, player, position, axis.
int TacticsIndex(int block, int player, int position, int axis) {
  // The axis runs fastest, so x stands at even places and y at the odd place after it. Block 0,
  // player 3, position 5 has its x at (3 * TACTICS_POSITIONS + 5) * 2.
  return ((block * TACTICS_PLAYERS + player) * TACTICS_POSITIONS + position) * 2 + axis;
}

TEST(SimDataFilesTest, TacticsPlacesOffThePitchAreHeldToItsEdgeWithAWarning) {
  const std::string root = MakeRoot("tactics");
  // The filler of 500 lies inside the limits of both axes, 0 to 1728 for x and 0 to 2752 for y, so
  // only the values set below can bring a warning.
  std::vector<int32_t> values(TACTICS_FILE_SIZE / 4, 500);
  values[TacticsIndex(0, 0, 0, 0)] = -1;
  values[TacticsIndex(0, 3, 5, 0)] = 1729;
  values[TacticsIndex(1, 10, 17, 1)] = 2753;
  values[TacticsIndex(1, 2, 13, 1)] = INT32_MIN;
  values[TacticsIndex(1, 4, 4, 0)] = 1728;  // the edges themselves stand
  values[TacticsIndex(1, 4, 4, 1)] = 2752;
  WriteInt32s(root + "/Data/tactics/442.tac", values);
  SimWorld_Reset();
  SimTest_UseDataRoot(root.c_str());
  testing::internal::CaptureStderr();
  // The star in the name is not part of the file name: "*442" reads tactics/442.tac.
  EXPECT_EQ(Tactics_Load(0, "*442", 2), 1);
  const std::string warnings = testing::internal::GetCapturedStderr();
  SimTest_UseDataRoot(SimTest_StockRoot());

  const auto& raw = simWorld.tables.rawTactics[0];
  EXPECT_EQ(raw[0][0][0][0], 0);
  EXPECT_EQ(raw[0][3][5][0], 1728);
  EXPECT_EQ(raw[1][4][4][0], 1728);
  // y values were stretched after being held (factor 2: s = 0.98). 2752 stays the far line;
  // a kick-off place held to 0 is raised to the least kick-off place, 24.
  EXPECT_EQ(raw[1][10][17][1], 2752);
  EXPECT_EQ(raw[1][4][4][1], 2752);
  EXPECT_EQ(raw[1][2][13][1], 24);
  for (const char* record : {"block 0, player 0, position 0: x -1 held to 0", "block 0, player 3, position 5: x 1729 held to 1728",
                             "block 1, player 10, position 17: y 2753 held to 2752",
                             "block 1, player 2, position 13: y -2147483648 held to 0"})
    EXPECT_NE(warnings.find(std::string("data file tactics/442.tac: ") + record), std::string::npos) << warnings;
  EXPECT_EQ(warnings.find("block 1, player 4, position 4"), std::string::npos) << warnings;
}

// The stock team data's first records, as bytes.
std::vector<uint8_t> StockTeamRecords(int count) {
  std::ifstream in(std::string(SimTest_StockRoot()) + "/Data/team data/default.tdt", std::ios::binary);
  std::vector<uint8_t> bytes(sizeof(TeamRecord) * count);
  // If the file holds less than was asked for, the rest of the buffer stays zero.
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

TEST(SimDataFilesTest, TeamValuesOutsideThePlayableRangesAreHeldWithAWarning) {
  std::vector<uint8_t> bytes = StockTeamRecords(3);
  ASSERT_EQ(bytes.size(), 3 * sizeof(TeamRecord));
  // The records are a view into the bytes, so every change below goes into the file written later.
  // The buffer must not be resized while they are in use.
  TeamRecord* records = reinterpret_cast<TeamRecord*>(bytes.data());
  std::snprintf(records[1].name, sizeof records[1].name, "Held");
  // Record 1 gets five values that must be held: the keeper's goalkeeping and base fitness, one
  // skill, one passing and the formation. The base fitness of person 7 is not counted, because 40
  // is allowed outside the goal.
  records[1].persons[0].goalkeeping = 0;
  records[1].persons[0].baseFitness = 40;  // a keeper this slow reaches no penalty
  records[1].persons[3].skill = 0;
  records[1].persons[5].passing = 200;
  records[1].persons[7].baseFitness = 40;  // an outfield player may be this unfit
  std::snprintf(records[1].formation, sizeof records[1].formation, "*../433");
  // All values of this record are zero, which gives 16 persons x 6 values, plus the keeper's
  // goalkeeping and the formation: 98 held values.
  std::memset(&records[2], 0, sizeof records[2]);
  std::snprintf(records[2].name, sizeof records[2].name, "Zeros");
  const std::string root = MakeRoot("team_data");
  std::filesystem::create_directories(root + "/Data/team data");
  WriteBytes(root + "/Data/team data/default.tdt", bytes);
  SimWorld_Reset();
  SimTest_UseDataRoot(root.c_str());
  testing::internal::CaptureStderr();
  EXPECT_EQ(Sim_LoadTeamData("team data/default.tdt"), 1);
  const std::string warnings = testing::internal::GetCapturedStderr();
  SimTest_UseDataRoot(SimTest_StockRoot());

  const TeamRecord* held = simWorld.tables.teamData;
  EXPECT_EQ(std::memcmp(&held[0], bytes.data(), sizeof(TeamRecord)), 0) << "the stock record stays as it is";
  EXPECT_EQ(held[1].persons[0].goalkeeping, 70);
  // The least base fitness depends on the place: 90 for the keeper in place 0, 40 for the others.
  // Goalkeeping is likewise raised to 70 for the keeper alone and stays 0 for person 4 below.
  EXPECT_EQ(held[1].persons[0].baseFitness, 90);
  EXPECT_EQ(held[1].persons[3].skill, 1);
  EXPECT_EQ(held[1].persons[5].passing, 100);
  EXPECT_EQ(held[1].persons[7].baseFitness, 40);
  // The path part is dropped from the formation, while the star and the plain name remain.
  EXPECT_STREQ(held[1].formation, "*433");
  EXPECT_EQ(held[2].persons[0].goalkeeping, 70);
  EXPECT_EQ(held[2].persons[4].goalkeeping, 0);
  EXPECT_EQ(held[2].persons[4].baseFitness, 40);
  EXPECT_EQ(held[2].persons[15].fatigueRate, 1);

  EXPECT_EQ(warnings.find("record 0 "), std::string::npos) << warnings;
  // A record gets one warning with the number of held values, and only the first of them is
  // spelled out. The person's name is taken from the edited bytes, so the test does not depend on
  // who is in the stock data.
  EXPECT_NE(warnings.find("data file team data/default.tdt: record 1 (\"Held\"): 5 value(s) outside the playable "
                          "ranges held to them, the first: person 0 (\"" +
                          std::string(records[1].persons[0].name) + "\") goalkeeping 0 held to 70"),
            std::string::npos)
      << warnings;
  // Every person of the zero record: skill, shooting, passing, fatigue rate, tackling and base
  // fitness; the keeper's goalkeeping; the formation.
  EXPECT_NE(warnings.find("record 2 (\"Zeros\"): 98 value(s)"), std::string::npos) << warnings;
  EXPECT_EQ(warnings.find("fewer than"), std::string::npos) << warnings;
}

}  // namespace
