#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "SimHooks.h"
#include "SimMatch.h"
#include "SimPhase.h"
#include "SimTestSupport.h"
#include "SimWorld.h"
#include "common/TestHome.h"

namespace {

struct Period {
  uint8_t extraTime, goldenGoal, shootOut;
  std::string clock;
};

// What the frame hook watches during a match, and the goals it scores on the way.
struct Watch {
  std::vector<Period> periods;
  std::deque<int> goals;  // slots to score for, one each time open play reaches step 60
  int frames;
  int quitAtFrame;
  int openPlaySteps;
  bool sawShootOut;
  bool leaveAtShootOut;  // quit once the shoot-out has begun
  std::string secondHalfClock;
} watch;

void ScoreFor(int slot) {
  simWorld.phase.possession = slot;
  simWorld.phase.lastToucher = 9;
  SimTest_PlaceBall(PITCH_CENTRE_X, slot == 0 ? PITCH_FAR_LINE + 4000 : PITCH_NEAR_LINE - 4000, 0);
}

// The ball is taken back to the centre spot whenever open play brings it into a penalty
// area, so that only the goals a test scores with ScoreFor count.
void KeepGoalless() {
  const SimPhaseState& phase = simWorld.phase;
  const PitchObject* ball = Sim_BallObject();
  const bool inArea = ball->x > PENALTY_AREA_LEFT && ball->x < PENALTY_AREA_RIGHT &&
                      ((ball->y >= PITCH_NEAR_LINE && ball->y < PENALTY_AREA_NEAR_END) ||
                       (ball->y > PENALTY_AREA_FAR_END && ball->y <= PITCH_FAR_LINE));
  if (phase.phase == PHASE_OPEN_PLAY && phase.subPhase == 1 && inArea) SimTest_PlaceBall(PITCH_CENTRE_X, PITCH_HALFWAY, 0);
}

void WatchFrame() {
  const SimPhaseState& phase = simWorld.phase;
  watch.frames++;
  KeepGoalless();
  const bool periodStart = (phase.phase == PHASE_LINE_UP && phase.subPhase == 0 && phase.stepCounter == 1) ||
                           (simWorld.match.shootOut && !watch.sawShootOut);
  if (simWorld.match.shootOut) watch.sawShootOut = true;
  if (periodStart)
    watch.periods.push_back({simWorld.match.extraTime, simWorld.match.goldenGoal, simWorld.match.shootOut,
                             simWorld.clock.text});
  if (phase.phase == PHASE_KICK_OFF && phase.stepCounter == 1 && simWorld.clock.half == 1 && !simWorld.match.extraTime)
    watch.secondHalfClock = simWorld.clock.text;
  if (phase.phase == PHASE_OPEN_PLAY && phase.subPhase == 1) {
    watch.openPlaySteps++;
    if (phase.stepCounter == 60 && !watch.goals.empty()) {
      ScoreFor(watch.goals.front());
      watch.goals.pop_front();
    }
  }
  if (watch.frames == watch.quitAtFrame || (watch.leaveAtShootOut && watch.sawShootOut)) Sim_RequestQuit();
}

class SimMatchTest : public SimWorldTest {
 protected:
  void SetUp() override {
    SimWorldTest::SetUp();
    watch = Watch{};
    Sim_SetHook(HOOK_FRAME, WatchFrame);
  }
  uint8_t Play(uint8_t* result, int type, int length = 1) {
    return Match_Play(1, 2, result, type, CONTROL_COMPUTER, CONTROL_COMPUTER, 3, 1, 0, 1, length);
  }
};

TEST_F(SimMatchTest, ADrawGoesToAGoldenGoalPeriodThenToPenalties) {
  uint8_t result[5] = {7, 7, 7, 7, 7};
  // The shoot-out itself has tests of its own: the match is left at its first kick.
  watch.leaveAtShootOut = true;
  EXPECT_EQ(Play(result, MATCH_FIRST), 0);
  ASSERT_EQ(watch.periods.size(), 3u);
  EXPECT_EQ(watch.periods[0].extraTime, 0);
  EXPECT_EQ(watch.periods[0].goldenGoal, 0);
  EXPECT_EQ(watch.periods[0].clock, "45.00");
  EXPECT_EQ(watch.periods[1].extraTime, 1);
  EXPECT_EQ(watch.periods[1].goldenGoal, 1);
  EXPECT_EQ(watch.periods[1].clock, "15.00");
  EXPECT_EQ(watch.periods[2].shootOut, 1);
  EXPECT_EQ(watch.periods[2].clock, "00:00");
  EXPECT_EQ(watch.secondHalfClock, "45:00");
  EXPECT_EQ(result[0], 7);
  EXPECT_EQ(result[3], 0);
  EXPECT_EQ(result[4], 0);
  EXPECT_EQ(simWorld.match.type, MATCH_FIRST);
  EXPECT_EQ(simWorld.clock.swapAtEnd, 0);
  EXPECT_EQ(simWorld.present.endsSwapped, 0);
}

TEST_F(SimMatchTest, NormalTimeOfLengthOneLastsTwoClockedHalves) {
  uint8_t result[5] = {};
  watch.goals = {0};
  EXPECT_EQ(Play(result, MATCH_KNOCKOUT), 1);
  EXPECT_EQ(watch.periods.size(), 1u);
  EXPECT_EQ(result[3], 1);
  EXPECT_EQ(result[4], 0);
  // Two halves of 2700 clock seconds at 120 / 90 steps each, less the celebration.
  EXPECT_GE(watch.openPlaySteps, 7200 - 500);
  EXPECT_LE(watch.openPlaySteps, 7200 + 200);
  EXPECT_EQ(simWorld.tables.teamData[1].persons[9].goalsTotal, 1);
}

TEST_F(SimMatchTest, TheNextGoalWinsInExtraTime) {
  uint8_t result[5] = {};
  watch.goals = {};
  // No goal in normal time; in extra time team B scores and the period ends soon after.
  struct Local {
    static void Frame() {
      WatchFrame();
      const SimPhaseState& phase = simWorld.phase;
      if (simWorld.match.extraTime && phase.phase == PHASE_OPEN_PLAY && phase.subPhase == 1 &&
          phase.stepCounter == 30 && simWorld.score[0] + simWorld.score[1] == 0)
        ScoreFor(1);
    }
  };
  Sim_SetHook(HOOK_FRAME, Local::Frame);
  EXPECT_EQ(Play(result, MATCH_FIRST), 1);
  ASSERT_EQ(watch.periods.size(), 2u);
  EXPECT_EQ(result[3], 0);
  EXPECT_EQ(result[4], 1);
}

TEST_F(SimMatchTest, AwayGoalsDecideALevelSecondLeg) {
  struct Case {
    uint8_t firstLeg[2];     // goals of team A and team B in the first leg
    std::deque<int> goals;   // this leg's goals, by slot
    uint8_t rule;
    uint8_t winner;          // result[0]: 1 team B, 0 team A, 7 untouched
    size_t periods;
  } cases[] = {
      {{2, 1}, {1}, 1, 0, 1},         // 2-1 then 0-1: team A has more away goals
      {{1, 0}, {1, 0, 1}, 1, 1, 1},   // 1-0 then 1-2: team B's two away goals win
      {{0, 1}, {0}, 1, 7, 3},         // 0-1 then 1-0: the same score reversed: extra time
      {{2, 1}, {1}, 0, 7, 3},         // the rule off: extra time
  };
  for (const Case& c : cases) {
    SimTest_StartWorld();
    watch = Watch{};
    watch.goals = c.goals;
    watch.leaveAtShootOut = true;
    Sim_SetHook(HOOK_FRAME, WatchFrame);
    simWorld.match.awayGoalsRule = c.rule;
    uint8_t result[5] = {7, 7, 7, c.firstLeg[0], c.firstLeg[1]};
    EXPECT_EQ(Play(result, MATCH_SECOND_LEG), c.periods == 1 ? 1 : 0);
    EXPECT_EQ(result[0], c.winner) << "first leg " << int(c.firstLeg[0]) << "-" << int(c.firstLeg[1]);
    EXPECT_EQ(watch.periods.size(), c.periods);
    int goalsA = 0, goalsB = 0;
    for (int slot : c.goals) (slot == 0 ? goalsA : goalsB)++;
    EXPECT_EQ(result[3], c.firstLeg[0] + goalsA);
    EXPECT_EQ(result[4], c.firstLeg[1] + goalsB);
  }
}

TEST_F(SimMatchTest, LengthFivePlaysItsFirstHalfOnTheClock) {
  watch.quitAtFrame = 3000;
  uint8_t result[5] = {};
  EXPECT_EQ(Play(result, MATCH_KNOCKOUT, 5), 0);
  EXPECT_EQ(simWorld.match.goldenGoal, 1);
  EXPECT_EQ(simWorld.match.clockStep, 5);
  EXPECT_EQ(simWorld.match.halfLength, 18000);
  EXPECT_EQ(simWorld.match.keeperBonus, 10);
  EXPECT_GT(watch.openPlaySteps, 2000);
  EXPECT_EQ(simWorld.phase.phase, PHASE_OPEN_PLAY);  // where every match leaves the phase
  EXPECT_EQ(simWorld.phase.subPhase, 1);
  const std::string minutes(simWorld.clock.text, 2);
  EXPECT_GE(minutes, "40");
  EXPECT_LE(minutes, "44");
}

TEST_F(SimMatchTest, SettingsOfEachLength) {
  struct Case {
    int length, clockStep, halfLength, keeperBonus;
  } cases[] = {{1, 90, 3600, 2}, {2, 45, 7200, 4}, {3, 22, 14400, 8}, {4, 11, 28800, 16}};
  for (const Case& c : cases) {
    watch.frames = 0;
    watch.quitAtFrame = 1;
    uint8_t result[5] = {};
    Play(result, MATCH_KNOCKOUT, c.length);
    EXPECT_EQ(simWorld.match.clockStep, c.clockStep);
    EXPECT_EQ(simWorld.match.halfLength, c.halfLength);
    EXPECT_EQ(simWorld.match.fatigueDivisor, 2 * c.halfLength);
    EXPECT_EQ(simWorld.match.keeperBonus, c.keeperBonus);
    EXPECT_EQ(simWorld.match.goldenGoal, 0);
  }
}

TEST_F(SimMatchTest, WindRefereePitchAndControllers) {
  watch.quitAtFrame = 1;
  uint8_t result[5] = {};
  Match_Play(1, 2, result, MATCH_KNOCKOUT, CONTROL_PAD1, 8, 5, 1, 3, 2, 1);
  EXPECT_EQ(simWorld.match.windX, 0);
  EXPECT_EQ(simWorld.match.windY, 0);
  EXPECT_EQ(simWorld.match.windStrength, 0);
  EXPECT_EQ(simWorld.match.pitchCondition, 1);  // the platform frame counter never moves
  EXPECT_EQ(simWorld.match.bounceFactor, 320);
  EXPECT_EQ(simWorld.match.rollingFactor, 1005);
  const PersonRecord& chosen = simWorld.tables.referees.persons[3];
  int strictness = chosen.skill + (100 - chosen.fitness) / 2;
  if (strictness > 115) strictness = 115;
  EXPECT_STREQ(simWorld.match.referee.name, chosen.name);
  EXPECT_EQ(simWorld.match.referee.goalkeeping, strictness);
  EXPECT_EQ(simWorld.controllers[0].type, CONTROL_PAD1);
  EXPECT_EQ(simWorld.controllers[1].type, CONTROL_PAD2);  // 8 mod 5 = 3, reduced to its lowest bit
  EXPECT_EQ(simWorld.controllers[1].reactionLag, 11);
  EXPECT_EQ(simWorld.teams[0].strength, 100);
  EXPECT_EQ(simWorld.teams[1].strength, 100);

  for (int round = 0; round < 30; round++) {
    watch.frames = 0;
    Match_Play(1, 2, result, MATCH_KNOCKOUT, CONTROL_COMPUTER, CONTROL_COMPUTER, 3, 4, 16, 4, 1);
    const int x = simWorld.match.windX, y = simWorld.match.windY;
    EXPECT_GE(x * x + y * y, 16);
    EXPECT_LE(std::abs(x), 23);
    EXPECT_LE(std::abs(y), 23);
    EXPECT_EQ(simWorld.match.windStrength, static_cast<int>(std::sqrt(double(x * x + y * y)) * 5));
    EXPECT_EQ(simWorld.teams[0].strength, 103);
    EXPECT_EQ(simWorld.match.bounceFactor, 512);  // pitch condition 3
    EXPECT_EQ(simWorld.match.rollingFactor, 1006);
  }
}

TEST_F(SimMatchTest, SettingsOutsideTheirRangesAreRefused) {
  uint8_t result[5] = {};
  EXPECT_EQ(Match_Play(81, 2, result, MATCH_FIRST, 4, 4, 3, 4, 16, 1, 3), 0);
  EXPECT_EQ(Match_Play(1, -1, result, MATCH_FIRST, 4, 4, 3, 4, 16, 1, 3), 0);
  EXPECT_EQ(Match_Play(1, 2, result, MATCH_FIRST, 4, 4, 0, 4, 16, 1, 3), 0);
  EXPECT_EQ(Match_Play(1, 2, result, MATCH_FIRST, 4, 4, 3, 5, 16, 1, 3), 0);
  EXPECT_EQ(Match_Play(1, 2, result, MATCH_FIRST, 4, 4, 3, 4, 17, 1, 3), 0);
  EXPECT_EQ(Match_Play(1, 2, result, MATCH_FIRST, 4, 4, 3, 4, 16, 0, 3), 0);
  EXPECT_EQ(Match_Play(1, 2, result, MATCH_FIRST, 4, 4, 3, 4, 16, 1, 6), 0);
  EXPECT_EQ(watch.frames, 0);
}

TEST_F(SimMatchTest, TeamDataChangesCarryOverToTheNextMatch) {
  struct Local {
    static void Frame() {
      WatchFrame();
      // Book team A's player 3 in every match.
      if (watch.frames == 5) simWorld.teams[0].persons[3].cardState = 1;
    }
  };
  Sim_SetHook(HOOK_FRAME, Local::Frame);
  uint8_t result[5] = {};
  watch.goals = {0};
  Play(result, MATCH_FIRST);
  const PersonRecord& booked = simWorld.tables.teamData[1].persons[3];
  EXPECT_EQ(booked.cardPoints, 1);
  EXPECT_EQ(booked.cardState, 0);
  EXPECT_EQ(simWorld.tables.teamData[1].persons[9].goalsTotal, 1);

  watch = Watch{};
  watch.goals = {0};
  Play(result, MATCH_KNOCKOUT);
  EXPECT_EQ(booked.cardPoints, 2);
  EXPECT_EQ(simWorld.tables.teamData[1].persons[9].goalsTotal, 2);
  EXPECT_EQ(simWorld.tables.teamData[1].persons[9].goalsMatch, 1);

  watch = Watch{};
  watch.goals = {0};
  Play(result, MATCH_KNOCKOUT);
  EXPECT_EQ(booked.cardPoints, 1);  // a served suspension takes 2, this match's booking adds 1

  watch = Watch{};
  watch.goals = {0};
  Play(result, MATCH_FIRST);  // a first match clears the card points before it starts
  EXPECT_EQ(booked.cardPoints, 1);
}

TEST_F(SimMatchTest, InitialisedWorld) {
  EXPECT_EQ(simWorld.objectCount, SIM_OBJECTS);
  EXPECT_EQ(Sim_Player(0, 0)->animSet, ANIMSET_KEEPER);
  EXPECT_EQ(Sim_Player(1, 10)->y, 0x180000 + 10 * 0x8000);
  EXPECT_EQ(Sim_Player(0, 10)->y, 0x180000 - 10 * 0x8000);
  EXPECT_EQ(Sim_Player(0, 4)->frame, 34);
  EXPECT_EQ(Sim_Official(2)->combined, 160);
  EXPECT_EQ(Sim_BallObject()->x, PITCH_CENTRE_X);
  EXPECT_STREQ(simWorld.clock.text, "45:00");
  EXPECT_STREQ(simWorld.teams[0].name, simWorld.tables.teamData[0].name);
  EXPECT_EQ(simWorld.tables.stateWeights[5], 30);
  EXPECT_EQ(simWorld.tables.stateWeights[7], 0);
  EXPECT_NE(simWorld.tables.tactics[0][0][5][4].y, 0);
  EXPECT_EQ(simWorld.instanceCount, 1 + SIM_FLAGS + 2 + 2 + SIM_OBJECTS + SIM_EFFECT_SLOTS);
  // The stock tactics files, listed in name order; the camera presets start at the centre.
  ASSERT_EQ(simWorld.tables.tacticsFileCount, 5);
  const char* listed[] = {"424.tac", "433.tac", "442.tac", "532.tac", "541.tac"};
  for (int i = 0; i < 5; i++) EXPECT_STREQ(simWorld.tables.tacticsFiles[i], listed[i]);
  EXPECT_EQ(simWorld.tables.cameraPresets[0].x, PITCH_CENTRE_X);
  EXPECT_EQ(simWorld.tables.cameraPresets[0].y, PITCH_HALFWAY);
  EXPECT_EQ(simWorld.tables.cameraPresets[4].x, PITCH_RIGHT);
  EXPECT_EQ(simWorld.tables.cameraPresets[4].y, PITCH_FAR_LINE);
  const SimVirtualScreen& screen = simWorld.present.screen;
  EXPECT_EQ(screen.width, 640);
  EXPECT_EQ(screen.height, 480);
  EXPECT_EQ(screen.halfWidth, 320);
  EXPECT_EQ(screen.halfHeight, 240);
  EXPECT_EQ(screen.quarterHeight, 120);
}

TEST_F(SimMatchTest, TheLineUpStandsBesideThePitch) {
  // Where the players stand before the first step, when the phase machine starts them off.
  static SimPoint keeper, player3;
  struct Local {
    static int Poll() {
      if (watch.frames == 0) {
        keeper = {Sim_Player(1, 0)->x, Sim_Player(1, 0)->y};
        player3 = {Sim_Player(0, 3)->x, Sim_Player(0, 3)->y};
      }
      return 0;
    }
  };
  Sim_SetHook(HOOK_POLL, Local::Poll);
  watch.quitAtFrame = 1;
  uint8_t result[5] = {};
  Play(result, MATCH_KNOCKOUT);
  EXPECT_EQ(keeper.x, 0x18000);
  EXPECT_EQ(keeper.y, 0x188000 + 480 * 1024);
  EXPECT_EQ(player3.y, 0x188000 - (480 - 96) * 1024);
  EXPECT_EQ(Sim_Official(1)->x, 0x2A000);
  EXPECT_EQ(Sim_Official(2)->x, 0x1E6000);
  // The linesman has taken one step of his walk along the line towards the ball.
  EXPECT_NEAR(Sim_Official(2)->y, 0x188000 + 448 * 1024, 1024);
  EXPECT_EQ(simWorld.match.injuriesLeft[1], 3);
  const SimInstance* effect = Sim_Instance(simWorld.effectInstances[47]);
  EXPECT_EQ(effect->x, -1000);
}

}  // namespace

namespace {

// Every file but the square-root table (whose absence is fatal) may be missing.
TEST(SimMissingDataTest, EachMissingFileIsNamedAndAMatchStillPlays) {
  const std::string root = (testhome::Root() / "sim-sqrt-only-data").string();
  std::filesystem::create_directories(root + "/Data/sys");
  std::filesystem::copy_file(std::string(SimTest_StockRoot()) + "/Data/sys/sqrt.dat", root + "/Data/sys/sqrt.dat",
                             std::filesystem::copy_options::overwrite_existing);
  Sim_ResetState();
  SimTest_UseDataRoot(root.c_str());
  testing::internal::CaptureStderr();
  Sim_Initialise(239.68007f, 347.76166f);
  const std::string warnings = testing::internal::GetCapturedStderr();
  for (const char* name : {"team data/default.tdt", "sys/referee.dat", "sys/power.dat", "tactics/433.tac"})
    EXPECT_NE(warnings.find(name), std::string::npos) << name;
  EXPECT_EQ(warnings.find("sqrt"), std::string::npos) << warnings;
  EXPECT_EQ(simWorld.tables.tacticsFileCount, 0);
  // Empty team records are held to the playable ranges: even with no tactics and no kick
  // powers the match ends, with a winner, within the steps of two halves, extra time and a
  // long shoot-out.
  static int steps = 0;
  struct Local {
    static void Frame() {
      if (++steps > 4 * 3600 + 40000) Sim_RequestQuit();
    }
  };
  Sim_SetHook(HOOK_FRAME, Local::Frame);
  uint8_t result[5] = {};
  testing::internal::CaptureStderr();
  EXPECT_EQ(Match_Play(1, 2, result, MATCH_FIRST, CONTROL_COMPUTER, CONTROL_COMPUTER, 3, 4, 16, 1, 1), 1);
  testing::internal::GetCapturedStderr();
  EXPECT_LE(steps, 4 * 3600 + 40000);
  EXPECT_NE(result[3], result[4]);
  Sim_SetHook(HOOK_FRAME, nullptr);
}

}  // namespace
