// The stock data set written by makedata, read back through the simulation's loaders.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "SimBall.h"
#include "SimDiscipline.h"
#include "SimPhase.h"
#include "SimRecords.h"
#include "SimShots.h"
#include "SimStep.h"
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

// A shot flies at power x 47 (Ball_Shoot); the ball's speed cap is Sim_Sqrt(250) x 1024.
constexpr int32_t SHOT_FACTOR = 47;
constexpr int32_t SPEED_CAP = 15 * 1024;
constexpr int SHOT_READS = 380;  // a header or volley reads the entries below 380

TEST_F(SimDataTest, PowerTableFallsWithDistanceAndStaysUnderTheSpeedCap) {
  const int32_t* power = simWorld.tables.power;
  for (int d = 1; d < SHOT_READS; d++) EXPECT_LE(power[d], power[d - 1]) << d;
  for (int d = SHOT_READS; d < SIM_POWER_ENTRIES; d++) EXPECT_EQ(power[d], power[SHOT_READS - 1]) << d;
  // A keeper can only reach a ball slower than the cap: no shot leaves at it.
  for (int d = 0; d < SHOT_READS; d++) EXPECT_LT(power[d] * SHOT_FACTOR, SPEED_CAP) << d;
}

// Bounce and rolling factors of the four pitch conditions, as the match rules give them.
struct Pitch {
  int condition, bounce, rolling;
};
constexpr Pitch PITCHES[] = {{1, 320, 1005}, {2, 384, 1008}, {3, 512, 1006}, {4, 640, 1007}};

class SimDataFlightTest : public SimOpenPlayTest {
 protected:
  static void UsePitch(const Pitch& pitch) {
    simWorld.match.bounceFactor = pitch.bounce;
    simWorld.match.rollingFactor = pitch.rolling;
  }

  // An unhindered pad shot by team 0's player 9 at the ball at (x, y) on the ground, as the
  // kick button plays it; the keeper stands aside on his line, out of the ball's way.
  static void Shoot(int32_t x, int32_t y, int32_t power) {
    SimTest_ClearPitch();
    simWorld.phase.phase = PHASE_OPEN_PLAY;
    simWorld.phase.subPhase = 1;
    simWorld.score[0] = 0;
    simWorld.controllers[0].type = CONTROL_PAD1;
    PitchObject* shooter = SimTest_PlacePlayer(0, 9, x, y - 0x3000);
    shooter->direction = DIR_DOWN;
    shooter->shooting = 100;
    SimTest_PlacePlayer(1, 0, GOAL_LEFT_POST - 0x20000, PITCH_FAR_LINE);
    SimTest_PlaceBall(x, y, 0);
    Match_ComputeDistances();
    simWorld.measure.controlled[0] = 9;
    Ball_Shoot(0, power);
    Sim_BallObject()->vz = 100;  // what the kick gives a ball met on the ground
  }

  static bool RunsIntoTheGoal() {
    for (int step = 0; step < 1000 && simWorld.score[0] == 0 && simWorld.phase.phase == PHASE_OPEN_PLAY; step++)
      Ball_Update();
    return simWorld.score[0] == 1;
  }
};

TEST_F(SimDataFlightTest, ShotsFromTheEdgeOfTheBoxReachTheGoalOnEveryPitch) {
  for (const Pitch& pitch : PITCHES)
    for (int d = 0; d < SHOT_READS; d++)
      for (uint32_t seed = 1; seed <= 3; seed++) {  // the aim falls anywhere inside a post
        UsePitch(pitch);
        Sim_SeedRandom(seed);
        Shoot(PITCH_CENTRE_X, PENALTY_AREA_FAR_END, simWorld.tables.power[d]);
        ASSERT_TRUE(RunsIntoTheGoal()) << "pitch " << pitch.condition << ", kicked at squared distance " << d
                                       << ", seed " << seed;
      }
}

TEST_F(SimDataFlightTest, LongBallsCrossTheHalfwayLineOnEveryPitch) {
  for (const Pitch& pitch : PITCHES) {
    UsePitch(pitch);
    // A volley up the pitch by a standing kicker at the edge of his own box (RUN[down] x 3 x
    // power / 400), lifted while the aftertouch of a kicker of skill 70 runs.
    SimTest_PlaceBall(PITCH_CENTRE_X, PENALTY_AREA_NEAR_END, 0);
    PitchObject* ball = Sim_BallObject();
    ball->vy = simWorld.tables.power[0] * 4500 * 3 / 400;
    ball->vz = 100;
    TeamController& controller = simWorld.controllers[0];
    controller.aftertouchTimer = Player_SkillFactor(70);
    controller.aHeld = 1;
    controller.direction = DIR_NONE;
    for (int step = 0; step < 1000 && (ball->z > 0 || ball->vy > 100); step++) Ball_Update();
    EXPECT_GT(ball->y, PITCH_HALFWAY) << "pitch " << pitch.condition;
    EXPECT_EQ(simWorld.phase.phase, PHASE_OPEN_PLAY) << "pitch " << pitch.condition;
  }
}

// One open-play step of fatigue: the phase counter advances before the clock runs.
void FatigueStep() {
  simWorld.phase.stepCounter += 1;
  Match_UpdateFatigue();
}

TEST_F(SimDataTest, AWholeMatchTiresSomePlayersButNoOutfieldDownToTheFloor) {
  constexpr int HALF_STEPS = 14727;  // open-play steps of a half of 45:00 at the default length
  int atFloor = 0, lost = 0;
  for (int t = 0; t < 16; t++) {
    for (TeamRecord& team : simWorld.teams) {
      team = simWorld.tables.teamData[t];
      team.strength = 100;
      for (PersonRecord& person : team.persons) person.fitness = person.baseFitness;
    }
    simWorld.match.fatigueDivisor = 2 * 14400;  // twice the default half length
    for (int step = 0; step < 2 * HALF_STEPS; step++) FatigueStep();
    for (const TeamRecord& team : simWorld.teams) {
      int teamAtFloor = 0;
      for (int n = 1; n < SIM_PLAYERS; n++) {
        teamAtFloor += team.persons[n].fitness <= 50;
        lost += team.persons[n].baseFitness - team.persons[n].fitness;
      }
      EXPECT_LE(teamAtFloor, 3) << team.name;
      atFloor += teamAtFloor;
    }
  }
  // Every player tires a little over a match; few of the 320 reach the floor.
  EXPECT_GT(lost, 320 * 3);
  EXPECT_LT(atFloor, 320 / 10);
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
      EXPECT_GE(p.baseFitness, 60);
      EXPECT_LE(p.baseFitness, 100);
      EXPECT_GE(p.fatigueRate, 1);  // a rate of 0 would cost a point at every call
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
