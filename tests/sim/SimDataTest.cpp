// The stock data set written by makedata, read back through the simulation's loaders.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "SimBall.h"
#include "SimPhase.h"
#include "SimRecords.h"
#include "SimTestSupport.h"
#include "SimWorld.h"

namespace {

class SimDataTest : public SimWorldTest {};

TEST_F(SimDataTest, SqrtTableHoldsTruncatedRoots) {
  for (uint32_t n = 0; n < SIM_SQRT_ENTRIES; n++) {
    const uint32_t root = simWorld.tables.sqrt[n];
    ASSERT_LE(root * root, n) << n;
    ASSERT_GT((root + 1) * (root + 1), n) << n;
  }
}

TEST_F(SimDataTest, PowerTableFallsWithDistanceAndLevelsOff) {
  const int32_t* power = simWorld.tables.power;
  EXPECT_GE(power[0], 455);  // a standing kicker's volley reaches the speed cap
  for (int d = 1; d < 380; d++) EXPECT_LE(power[d], power[d - 1]) << d;
  for (int d = 380; d < SIM_POWER_ENTRIES; d++) EXPECT_EQ(power[d], power[379]) << d;
}

class SimDataFlightTest : public SimOpenPlayTest {
 protected:
  void SetUp() override {
    SimOpenPlayTest::SetUp();
    simWorld.phase.possession = 0;
    simWorld.phase.lastToucher = 9;
  }
};

TEST_F(SimDataFlightTest, ShotsReachTheGoalFromTheEdgeOfTheBox) {
  for (int d : {0, 100, 200, 300, 379}) {
    simWorld.score[0] = 0;
    simWorld.phase.subPhase = 1;
    SimTest_PlaceBall(PITCH_CENTRE_X, PENALTY_AREA_FAR_END, 0);
    PitchObject* ball = Sim_BallObject();
    ball->vy = simWorld.tables.power[d] * 47;  // a shot's length; the ball caps it
    ball->vz = 100;
    for (int step = 0; step < 1000 && simWorld.score[0] == 0; step++) Ball_Update();
    EXPECT_EQ(simWorld.score[0], 1) << "kicked at squared distance " << d;
  }
}

TEST_F(SimDataFlightTest, LongBallsCrossHalfThePitch) {
  // A volley of a standing kicker from the edge of his own box, lifted while the aftertouch
  // of a kicker of skill 70 runs.
  SimTest_PlaceBall(PITCH_CENTRE_X, PENALTY_AREA_NEAR_END, 0);
  PitchObject* ball = Sim_BallObject();
  ball->vy = simWorld.tables.power[0] * 4500 * 3 / 400;
  ball->vz = 100;
  TeamController& controller = simWorld.controllers[0];
  controller.aftertouchTimer = Player_SkillFactor(70);
  controller.aHeld = 1;
  controller.direction = DIR_NONE;
  for (int step = 0; step < 1000 && (ball->z > 0 || ball->vy > 100); step++) Ball_Update();
  EXPECT_GT(ball->y, PITCH_HALFWAY);
  EXPECT_GT(ball->y - PENALTY_AREA_NEAR_END, 1200 * 1024);
  EXPECT_EQ(simWorld.phase.phase, PHASE_OPEN_PLAY);
}

TEST_F(SimDataTest, SixteenPlausibleTeams) {
  ASSERT_GE(simWorld.tables.teamCount, 16);
  std::set<std::string> names;
  const std::set<std::string> formations = {"*424", "*442", "*532", "*541", "*433"};
  for (int t = 0; t < 16; t++) {
    const TeamRecord& team = simWorld.tables.teamData[t];
    EXPECT_GT(std::strlen(team.name), 2u);
    names.insert(team.name);
    EXPECT_EQ(team.tacticFactor, 2);
    EXPECT_EQ(team.strength, 100);
    EXPECT_TRUE(formations.count(team.formation)) << team.formation;
    EXPECT_GT(std::strlen(team.shortName), 0u);
    int spareOutfield = 0;
    for (int n = 0; n < TEAM_PERSONS; n++) {
      const PersonRecord& p = team.persons[n];
      EXPECT_GT(std::strlen(p.name), 3u);
      for (int rating : {p.skill, p.shooting, p.passing, p.tackling}) {
        EXPECT_GE(rating, 40);
        EXPECT_LE(rating, 95);
      }
      EXPECT_EQ(p.fitness, p.baseFitness);
      EXPECT_GE(p.baseFitness, 70);
      EXPECT_LE(p.baseFitness, 100);
      EXPECT_GE(p.fatigueRate, 1);
      EXPECT_LE(p.fatigueRate, 10);
      EXPECT_EQ(p.cardState + p.cardPoints + p.goalsMatch + p.goalsTotal, 0);
      if (n == 0) {
        EXPECT_GE(p.goalkeeping, 75);
      }
      if (n >= 1 && n <= 10) {
        EXPECT_LT(p.goalkeeping, 75);
      }
      if (n > 10 && p.goalkeeping < 75) spareOutfield++;
    }
    EXPECT_GE(spareOutfield, 3);
  }
  EXPECT_EQ(names.size(), 16u);
  EXPECT_STREQ(simWorld.tables.teamData[0].name, "Croatia");
  EXPECT_STREQ(simWorld.tables.teamData[15].name, "Switzerland");
}

TEST_F(SimDataTest, SixteenReferees) {
  for (const PersonRecord& referee : simWorld.tables.referees.persons) {
    EXPECT_GT(std::strlen(referee.name), 3u);
    EXPECT_GE(referee.skill, 60);
    EXPECT_LE(referee.skill, 95);
    EXPECT_GE(referee.fitness, 10);  // the card rate
    EXPECT_LE(referee.fitness, 60);
  }
}

class SimTacticsFileTest : public SimDataTest, public ::testing::WithParamInterface<const char*> {
 protected:
  // The file's own values, unstretched: [block][player][position] = {x, y}.
  const int32_t (*Load())[TACTICS_PLAYERS][TACTICS_POSITIONS][2] {
    uint8_t bytes[TACTICS_FILE_SIZE];
    int got = 0;
    const std::string name = std::string("tactics/") + GetParam() + ".tac";
    EXPECT_EQ(Sim_ReadFile(name.c_str(), bytes, TACTICS_FILE_SIZE, &got), 1);
    EXPECT_EQ(got, TACTICS_FILE_SIZE);
    Tactics_SetRaw(0, bytes, got);
    return simWorld.tables.rawTactics[0];
  }
  static int MeanY(const int32_t (*places)[TACTICS_POSITIONS][2], int position) {
    int sum = 0;
    for (int p = 1; p < TACTICS_PLAYERS; p++) sum += places[p][position][1];
    return sum / 10;
  }
};

TEST_P(SimTacticsFileTest, PlacesAreOnThePitchAndFollowTheBall) {
  const auto blocks = Load();
  for (int block = 0; block < 2; block++)
    for (int p = 0; p < TACTICS_PLAYERS; p++)
      for (int position = 0; position < TACTICS_POSITIONS; position++) {
        EXPECT_GE(blocks[block][p][position][0], 0);
        EXPECT_LE(blocks[block][p][position][0], 1728);
        EXPECT_GE(blocks[block][p][position][1], 0);
        EXPECT_LE(blocks[block][p][position][1], 2752);
      }
  for (int block = 0; block < 2; block++)
    for (int zone = 0; zone < 12; zone++) {
      // The keeper stays deepest, near his goal.
      EXPECT_LT(blocks[block][0][zone][1], 300);
      for (int p = 1; p < TACTICS_PLAYERS; p++) EXPECT_GT(blocks[block][p][zone][1], blocks[block][0][zone][1]);
      // The team moves up the pitch with the ball, and stands higher with the ball than without.
      if (zone >= 3) {
        EXPECT_GT(MeanY(blocks[block], zone), MeanY(blocks[block], zone - 3));
      }
      EXPECT_GT(MeanY(blocks[0], zone), MeanY(blocks[1], zone));
    }
  // The team leans towards the side the ball is on.
  int leftX = 0, rightX = 0;
  for (int p = 1; p < TACTICS_PLAYERS; p++) {
    leftX += blocks[1][p][3][0];
    rightX += blocks[1][p][5][0];
  }
  EXPECT_LT(leftX, rightX);
}

TEST_P(SimTacticsFileTest, SetPiecesAreSensible) {
  const auto blocks = Load();
  for (int block = 0; block < 2; block++)
    for (int p = 0; p < TACTICS_PLAYERS; p++) {
      EXPECT_LT(blocks[block][p][TACTICS_KICK_OFF][1], 1376);  // the own half at kick-off
      if (block == 1) {
        EXPECT_LE(blocks[block][p][TACTICS_KICK_OFF][1], 1136);
      }
      // Left and right set pieces are mirror images.
      EXPECT_EQ(blocks[block][p][TACTICS_CORNER_LEFT][0], 1728 - blocks[block][p][TACTICS_CORNER_RIGHT][0]);
      EXPECT_EQ(blocks[block][p][TACTICS_GOAL_KICK_LEFT][1], blocks[block][p][TACTICS_GOAL_KICK_RIGHT][1]);
    }
  int attackers = 0, defenders = 0, wallAttackers = 0;
  for (int p = 1; p < TACTICS_PLAYERS; p++) {
    if (blocks[0][p][TACTICS_CORNER_LEFT][1] > 2250) attackers++;    // in and around the far box
    if (blocks[1][p][TACTICS_CORNER_LEFT][1] < 500) defenders++;     // inside the own box
    if (blocks[0][p][TACTICS_FREE_KICK_WALL][1] > 2100) wallAttackers++;
  }
  EXPECT_GE(attackers, 4);
  EXPECT_GE(defenders, 6);
  EXPECT_GE(wallAttackers, 4);
  EXPECT_LT(blocks[1][0][TACTICS_CORNER_LEFT][1], 100);  // the keeper on his line
}

INSTANTIATE_TEST_SUITE_P(Formations, SimTacticsFileTest, ::testing::Values("424", "532", "442", "541", "433"));

}  // namespace
