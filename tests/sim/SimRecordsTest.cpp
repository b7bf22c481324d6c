/*
 * Checks how raw bytes and files become the tables the simulation plays from: teams, referees,
 * power values, formations, player attributes and animation rows. The fixture resets the shared
 * simWorld before each test, a test then calls the loading or converting function directly, and
 * most results are read back from that world. For formations the raw numbers sit in rawTactics,
 * Tactics_Stretch rewrites their y values in place, and Tactics_Convert turns them into the pitch
 * points that Tactics_Place returns. Expected values are largely literals, so a moved offset, a
 * changed rounding or a lost limit shows as a wrong number.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "SimRecords.h"
#include "SimTestSupport.h"
#include "SimWorld.h"
#include "common/TestHome.h"

namespace {

// Builds one team record by byte offset instead of through TeamRecord, so a change in the struct's
// layout makes the field test fail. The zero fill also ends the texts, which are copied without
// their terminators.
std::vector<uint8_t> TeamBytes() {
  std::vector<uint8_t> bytes(sizeof(TeamRecord), 0);
  std::memcpy(bytes.data(), "Testland", 8);
  // The team name takes 29 bytes and a person 43, so person 3 starts at 29 + 129 = 158. Sixteen
  // persons end at 29 + 688 = 717, where the short name begins.
  const size_t person3 = 29 + 3 * 43;
  std::memcpy(bytes.data() + person3, "Some Body", 9);
  // The values all differ, so two swapped fields can't pass unnoticed. They follow the 23-byte
  // name in file order; the tenth, 0, lies between goalsTotal and cardState and is not checked.
  const uint8_t values[13] = {61, 82, 33, 74, 65, 7, 58, 90, 12, 0, 1, 2, 4};
  std::memcpy(bytes.data() + person3 + 23, values, sizeof values);
  std::memcpy(bytes.data() + 717, "TST", 3);
  bytes[734] = 3;
  std::memcpy(bytes.data() + 735, "*532", 4);
  bytes[762] = 97;
  return bytes;
}

class SimRecordsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SimWorld_Reset();
    SimTest_FillSqrtTable();
    // Two tests below point the data root elsewhere, and one leaves it there, so it is set again
    // for every test.
    SimTest_UseDataRoot(SimTest_StockRoot());
  }
};

TEST_F(SimRecordsTest, TeamRecordFieldsSitAtTheirFileOffsets) {
  const std::vector<uint8_t> bytes = TeamBytes();
  EXPECT_EQ(Sim_SetTeamData(bytes.data(), static_cast<int>(bytes.size())), 1);
  const TeamRecord& team = simWorld.tables.teamData[0];
  EXPECT_STREQ(team.name, "Testland");
  const PersonRecord& p = team.persons[3];
  EXPECT_STREQ(p.name, "Some Body");
  EXPECT_EQ(p.skill, 61);
  EXPECT_EQ(p.fitness, 82);
  EXPECT_EQ(p.goalkeeping, 33);
  EXPECT_EQ(p.shooting, 74);
  EXPECT_EQ(p.passing, 65);
  EXPECT_EQ(p.fatigueRate, 7);
  EXPECT_EQ(p.tackling, 58);
  EXPECT_EQ(p.baseFitness, 90);
  EXPECT_EQ(p.goalsTotal, 12);
  EXPECT_EQ(p.cardState, 1);
  EXPECT_EQ(p.goalsMatch, 2);
  EXPECT_EQ(p.cardPoints, 4);
  EXPECT_STREQ(team.shortName, "TST");
  EXPECT_EQ(team.tacticFactor, 3);
  EXPECT_STREQ(team.formation, "*532");
  EXPECT_EQ(team.strength, 97);
}

TEST_F(SimRecordsTest, UnterminatedTextsAreCutInsideTheirFields) {
  // With no zero byte anywhere, each text must be cut one short of its field to leave room for the
  // terminator: 28 of 29 bytes for the team name, 22 of 23 for a person. strnlen keeps the check
  // itself inside the field if the terminator is missing.
  std::vector<uint8_t> bytes(sizeof(TeamRecord), 'A');
  Sim_SetTeamData(bytes.data(), static_cast<int>(bytes.size()));
  const TeamRecord& team = simWorld.tables.teamData[0];
  EXPECT_EQ(strnlen(team.name, sizeof team.name), 28u);
  EXPECT_EQ(strnlen(team.shortName, sizeof team.shortName), 16u);
  EXPECT_EQ(strnlen(team.formation, sizeof team.formation), 26u);
  for (const PersonRecord& person : team.persons) EXPECT_EQ(strnlen(person.name, sizeof person.name), 22u);
  Sim_SetReferees(bytes.data(), static_cast<int>(bytes.size()));
  EXPECT_EQ(strnlen(simWorld.tables.referees.persons[15].name, 23), 22u);
}

TEST_F(SimRecordsTest, ShortAndOverlongTeamData) {
  std::vector<uint8_t> bytes = TeamBytes();
  // The 40 extra bytes cover the 29-byte name and 11 bytes of the first person. The cut record
  // still counts as a team, and its strength, at offset 762, reads 0 and not the 97 of the full
  // one.
  bytes.insert(bytes.end(), bytes.begin(), bytes.begin() + 40);  // a second record cut short
  EXPECT_EQ(Sim_SetTeamData(bytes.data(), static_cast<int>(bytes.size())), 2);
  EXPECT_EQ(simWorld.tables.teamCount, 2);
  EXPECT_STREQ(simWorld.tables.teamData[1].name, "Testland");
  EXPECT_EQ(simWorld.tables.teamData[1].strength, 0);

  std::vector<uint8_t> huge(sizeof(TeamRecord) * 100, 'x');
  // A hundred records are offered, but the count returned stops at SIM_MAXTEAMS.
  EXPECT_EQ(Sim_SetTeamData(huge.data(), static_cast<int>(huge.size())), SIM_MAXTEAMS);
}

TEST_F(SimRecordsTest, PowerTableIsLittleEndianAndAShortFileKeepsTheRest) {
  simWorld.tables.power[1] = 77;
  const uint8_t bytes[6] = {0x10, 0x01, 0, 0, 0xFF, 0xFF};
  Sim_SetPowerTable(bytes, sizeof bytes);
  EXPECT_EQ(simWorld.tables.power[0], 0x110);
  EXPECT_EQ(simWorld.tables.power[1], 0xFFFF);  // two bytes read over the old 77 (0x4D): 0x0000FFFF
}

// Gives one position the same raw point for all players in both blocks of slot 0. The x of 500 is
// a marker that shows whether stretching touches anything but y.
void SetRawY(int position, int32_t y) {
  for (auto& block : simWorld.tables.rawTactics[0])
    for (auto& player : block) {
      player[position][0] = 500;
      player[position][1] = y;
    }
}

TEST_F(SimRecordsTest, TacticsStretchAlongThePitch) {
  struct Case {
    int position;
    int32_t y;
    int factor;
    int32_t expected;
  } cases[] = {
      {5, 1000, 2, 980},     {5, 2000, 2, 1984},   {5, 1376, 2, 1347},  {0, 0, 4, 0},
      {13, 10, 4, 177},      {13, 10, 0, 24},      {13, 1136, 0, 1136}, {13, 1300, 4, 1300},
      {13, 1000, 2, 992},    {17, 2752, 0, 2752},
  };
  for (const Case& c : cases) {
    // The stretch overwrites its input, so the raw point is written afresh for each case;
    // otherwise a second case on the same position would start from stretched data.
    SetRawY(c.position, c.y);
    Tactics_Stretch(0, c.factor);
    EXPECT_EQ(simWorld.tables.rawTactics[0][1][7][c.position][1], c.expected)
        << "position " << c.position << " y " << c.y << " factor " << c.factor;
    EXPECT_EQ(simWorld.tables.rawTactics[0][0][3][c.position][0], 500);
  }
}

TEST_F(SimRecordsTest, StretchOfWildValuesStaysInRange) {
  // 1376 - y wraps to a large negative value; the stretched result is held at the int range.
  SetRawY(TACTICS_KICK_OFF, INT32_MIN);
  Tactics_Stretch(0, 0);
  EXPECT_EQ(simWorld.tables.rawTactics[0][0][0][TACTICS_KICK_OFF][1], INT32_MAX);
}

TEST_F(SimRecordsTest, SlotOneIsMirroredThroughTheCentreSpot) {
  auto& raw = simWorld.tables.rawTactics;
  for (int block = 0; block < 2; block++)
    for (int player = 0; player < 11; player++)
      for (int position = 0; position < 18; position++) {
        // Each combination gets its own number, since position stays below 20 and player * 20 +
        // position below 1000. A point taken from the wrong block, player or position therefore
        // can't match by chance.
        raw[1][block][player][position][0] = block * 1000 + player * 20 + position;
        raw[1][block][player][position][1] = 2 * (block * 1000 + player * 20 + position);
      }
  Tactics_Convert();
  // Slot 1 swaps the blocks, mirrors the position and subtracts the scaled point from twice the
  // centre. For block 0, player 4, zone 0 the source is block 1, zone 11: raw x 1091 scales to
  // 1091 * 1024 + 0x30000 = 1313792, and 0x210000 less that is 848896.
  auto expectFrom = [&](int block, int player, int position, int sourceBlock, int sourcePosition) {
    const SimPoint converted = Tactics_Place(1, block, player, position);
    const int32_t* source = raw[1][sourceBlock][player][sourcePosition];
    EXPECT_EQ(converted.x, 0x210000 - (source[0] * 1024 + 0x30000)) << block << " " << player << " " << position;
    EXPECT_EQ(converted.y, 0x310000 - (source[1] * 1024 + 0x30000)) << block << " " << player << " " << position;
  };
  // Zones 0 to 11 are four rows of three, so turning the pitch round maps zone p to 11 - p.
  // Positions 12 to 14 map to 26 - p and 15 to 17 to 32 - p, which leaves 13 and 16 in place.
  expectFrom(0, 4, 0, 1, 11);   // zone 0 from the file's zone 11 of the other block
  expectFrom(1, 4, 0, 0, 11);
  expectFrom(0, 2, 4, 1, 7);    // row 1, column 1 from row 2, column 1
  expectFrom(0, 9, 12, 1, 14);
  expectFrom(0, 9, 14, 1, 12);
  expectFrom(0, 9, 13, 1, 13);
  expectFrom(0, 9, 15, 1, 17);
  expectFrom(1, 9, 16, 0, 16);
  // Slot 0 keeps its own blocks and positions.
  raw[0][1][3][6][0] = 100;
  raw[0][1][3][6][1] = 200;
  Tactics_Convert();
  EXPECT_EQ(Tactics_Place(0, 1, 3, 6).x, 100 * 1024 + 0x30000);
  EXPECT_EQ(Tactics_Place(0, 1, 3, 6).y, 200 * 1024 + 0x30000);
}

TEST_F(SimRecordsTest, FormationNamesLoadTheSameFileAndNeverLeaveTheFolder) {
  // Copies the whole raw table of slot 0 as a flat run of ints, because the next load overwrites
  // it. The factor is 2 each time, so it can't cause a difference between two names.
  auto loaded = [](const char* name) {
    EXPECT_EQ(Tactics_Load(0, name, 2), 1) << name;
    std::vector<int32_t> values(&simWorld.tables.rawTactics[0][0][0][0][0],
                                &simWorld.tables.rawTactics[0][0][0][0][0] + TACTICS_FILE_SIZE / 4);
    return values;
  };
  const std::vector<int32_t> star = loaded("*442");
  EXPECT_EQ(loaded("442"), star);
  const std::vector<int32_t> fallback = loaded("433");
  EXPECT_NE(fallback, star);
  // Path parts, separators, a drive prefix, empty or unknown names and a trailing space must all
  // give the same table as 433, and the load still reports 1.
  for (const char* name : {"../sys/power", "..", "a/b", "a\\b", "", "*", "c:x", "999", "442 "})
    EXPECT_EQ(loaded(name), fallback) << name;
}

TEST_F(SimRecordsTest, MissingTacticsKeepThePreviousTable) {
  SimTest_UseDataRoot(SimTest_EmptyRoot());
  // A marker value in the table shows that a failed load returns 0 without clearing or partly
  // overwriting what was there.
  simWorld.tables.rawTactics[0][1][2][3][1] = 1234;
  EXPECT_EQ(Tactics_Load(0, "442", 2), 0);
  EXPECT_EQ(simWorld.tables.rawTactics[0][1][2][3][1], 1234);
}

TEST_F(SimRecordsTest, OnlyTacticsFilesWithNamesThatFitAreListed) {
  const std::string root = (testhome::Root() / "sim-tactics-list").string();
  const std::string folder = root + "/Data/Tactics";
  // Removes what an earlier run left behind, so stray files can't enter the list.
  std::filesystem::remove_all(root);
  std::filesystem::create_directories(folder + "/folder.tac");
  // The extension matches in either case, but a bare "tac" and the directory folder.tac are left
  // out. 59 letters plus ".tac" make 63 characters and are listed; 64 are too many.
  for (const std::string& name : std::vector<std::string>{"b.tac", "A.TAC", "notes.txt", "tac", std::string(59, 'x') + ".tac",
                                 std::string(60, 'y') + ".tac"})
    std::ofstream(folder + "/" + name) << "x";
  SimTest_UseDataRoot(root.c_str());
  Tactics_ListFiles();
  SimTest_UseDataRoot(SimTest_StockRoot());
  std::vector<std::string> listed;
  for (int i = 0; i < simWorld.tables.tacticsFileCount; i++) listed.push_back(simWorld.tables.tacticsFiles[i]);
  EXPECT_EQ(listed, (std::vector<std::string>{"A.TAC", "b.tac", std::string(59, 'x') + ".tac"}));
}

TEST_F(SimRecordsTest, ComputerTeamsChooseFormationsByTheScore) {
  simWorld.controllers[0].type = CONTROL_COMPUTER;
  simWorld.controllers[1].type = CONTROL_PAD1;
  std::strcpy(simWorld.teams[1].formation, "541");
  simWorld.teams[1].tacticFactor = 2;
  const std::vector<std::string> trailing = {"*532", "*424", "*442", "*541", "*433"};
  const std::vector<std::string> leading = {"*424", "*442", "*532", "*541", "*433"};
  // Even rounds have team 0 trailing 0-1, odd rounds leading 2-1. The choice may vary from call to
  // call, so it is repeated and checked against the permitted names and factor range. The pad team
  // must keep its own formation and factor throughout.
  for (int round = 0; round < 40; round++) {
    simWorld.score[0] = round % 2 == 0 ? 0 : 2;
    simWorld.score[1] = 1;
    Tactics_ChooseAndLoad();
    const TeamRecord& team = simWorld.teams[0];
    const std::vector<std::string>& names = round % 2 == 0 ? trailing : leading;
    EXPECT_NE(std::find(names.begin(), names.end(), team.formation), names.end());
    if (round % 2 == 0) {
      EXPECT_GE(team.tacticFactor, 2);
      EXPECT_LE(team.tacticFactor, 4);
    } else {
      EXPECT_LE(team.tacticFactor, 2);
    }
    EXPECT_STREQ(simWorld.teams[1].formation, "541");
    EXPECT_EQ(simWorld.teams[1].tacticFactor, 2);
  }
}

TEST_F(SimRecordsTest, Attributes) {
  TeamRecord team = {};
  team.strength = 100;
  PersonRecord person = {};
  person.fitness = 80;
  person.skill = 90;
  person.tackling = 60;
  person.shooting = 70;
  person.passing = 50;
  PitchObject body = {};
  Match_SetOutfieldAttributes(&body, &team, &person);
  EXPECT_EQ(body.speed, 105);
  EXPECT_EQ(body.skill, 90);
  EXPECT_EQ(body.tackling, 60);
  EXPECT_EQ(body.combined, 150);
  // Strength 120 scales speed by the full 1.2, from 105 to 126, but the skills by 1.13: 90 gives
  // 101.7, cut to 101. The combined value, a plain sum at strength 100, is now reduced to 168 * 4
  // / 5 = 134.
  team.strength = 120;  // b = 113
  Match_SetOutfieldAttributes(&body, &team, &person);
  EXPECT_EQ(body.speed, 126);
  EXPECT_EQ(body.skill, 101);
  EXPECT_EQ(body.shooting, 79);
  EXPECT_EQ(body.tackling, 67);
  EXPECT_EQ(body.combined, (101 + 67) * 4 / 5);

  team.strength = 100;
  Match_SetKeeperAttributes(&body, &team, &person);
  EXPECT_EQ(body.speed, 102);
  person.goalkeeping = 99;
  team.strength = 120;
  simWorld.match.keeperBonus = 8;
  Match_SetKeeperAttributes(&body, &team, &person);
  EXPECT_EQ(body.skill, 110);
  EXPECT_EQ(body.tackling, 95);
  EXPECT_EQ(body.combined, 205);
  team.strength = 90;
  simWorld.match.keeperBonus = 2;
  Match_SetKeeperAttributes(&body, &team, &person);
  // Integer division drops 12960 / 150 to 86, and the bonus of 2 makes 88. The combined value is
  // then (88 + 95) * 3 / 4 = 137, whereas at strength 120 it was the plain sum 110 + 95.
  EXPECT_EQ(body.skill, 90 * 144 / 150 + 2);
  EXPECT_EQ(body.combined, (body.skill + 95) * 3 / 4);

  Match_SetOfficialAttributes(&body);
  EXPECT_EQ(body.speed, 85);
  EXPECT_EQ(body.combined, 160);
}

TEST_F(SimRecordsTest, EveryAnimationRowHasASpeedDivisor) {
  // SetUp does not build the animation tables, so they are built here before any row is read.
  Sim_BuildAnimTables();
  for (int set = 0; set < SIM_ANIMSETS; set++)
    for (int state = 0; state < SIM_STATES; state++)
      EXPECT_NE(Sim_AnimRow(set, state)->speedDivisor, 0) << set << " " << state;
  EXPECT_EQ(Sim_AnimRow(ANIMSET_OUTFIELD, STATE_TACKLE)->first, 43);
  // The largest 32-bit int as divisor turns any smaller positive number into 0 in integer
  // division.
  EXPECT_EQ(Sim_AnimRow(ANIMSET_OUTFIELD, STATE_OFF_PITCH)->speedDivisor, 2147483647);
  EXPECT_EQ(Sim_AnimRow(ANIMSET_KEEPER, 5)->endMode, 60);
  EXPECT_EQ(Sim_AnimRow(ANIMSET_KEEPER, STATE_THROW_IN)->first, 95);
  EXPECT_EQ(Sim_AnimRow(ANIMSET_BALL, 7)->first, 71);
  EXPECT_EQ(Sim_AnimRow(ANIMSET_BALL, STATE_PASS)->speedDivisor, 1000);
  // A state of 99 or a set of -1 still yields a row, with divisor 100, so a caller gets something
  // it can divide by.
  EXPECT_EQ(Sim_AnimRow(ANIMSET_OUTFIELD, 99)->speedDivisor, 100);
  EXPECT_EQ(Sim_AnimRow(-1, 1)->speedDivisor, 100);
}

}  // namespace
