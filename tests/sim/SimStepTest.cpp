#include <gtest/gtest.h>

#include <cstring>

#include "SimHooks.h"
#include "SimPhase.h"
#include "SimStep.h"
#include "SimTestSupport.h"
#include "SimWorld.h"

namespace {

class SimStepTest : public SimOpenPlayTest {
 protected:
  void SetUp() override {
    SimOpenPlayTest::SetUp();
    simWorld.match.clockStep = 22;
    simWorld.clock.accumulator = 0;
  }
  void SetClock(const char* text) { std::memcpy(simWorld.clock.text, text, 6); }
};

TEST_F(SimStepTest, TheHalfEndsOnlyWithTheBallNearHalfway) {
  SetClock("00.01");
  SimTest_PlaceBall(PITCH_CENTRE_X, 600000, 0);  // in the near penalty area
  for (int step = 0; step < 200; step++) Match_UpdateClock();
  EXPECT_STREQ(simWorld.clock.text, "00:00");
  EXPECT_EQ(simWorld.phase.phase, PHASE_OPEN_PLAY);
  SimTest_PlaceBall(PITCH_CENTRE_X, PITCH_HALFWAY - 614399, 0);
  for (int step = 0; step < 6; step++) Match_UpdateClock();
  EXPECT_EQ(simWorld.phase.phase, PHASE_HALF_TIME);
  EXPECT_STREQ(simWorld.clock.text, "00:00");
}

// A ball kept far from halfway (computer teams that never take it on) holds the half open
// for 300 further clock seconds, and no longer; the count starts again in the next half.
TEST_F(SimStepTest, TheHalfEndsFiveClockMinutesAfterTimeWithTheBallFarFromHalfway) {
  simWorld.match.clockStep = 120;  // one clock second a step
  for (int half = 0; half < 2; half++) {
    SetClock("00.01");
    simWorld.phase.phase = PHASE_OPEN_PLAY;
    simWorld.clock.half = half;
    simWorld.clock.accumulator = 1;
    SimTest_PlaceBall(PITCH_CENTRE_X, 600000, 0);
    Match_UpdateClock();  // 00:00: time is up from the next second on
    for (int second = 1; second <= 300; second++) Match_UpdateClock();
    EXPECT_EQ(simWorld.phase.phase, PHASE_OPEN_PLAY) << half;
    Match_UpdateClock();
    EXPECT_EQ(simWorld.phase.phase, half == 0 ? PHASE_HALF_TIME : PHASE_FULL_TIME) << half;
  }
}

TEST_F(SimStepTest, TimeUpInALaterHalfIsFullTime) {
  SetClock("00.01");
  simWorld.clock.half = 1;
  SimTest_PlaceBall(PITCH_CENTRE_X, PITCH_HALFWAY + 614399, 0);
  for (int step = 0; step < 12; step++) Match_UpdateClock();
  EXPECT_EQ(simWorld.phase.phase, PHASE_FULL_TIME);
}

TEST_F(SimStepTest, ClockDigitsRunDownAndAHalfOfLengthThreeTakesItsSteps) {
  SetClock("10.00");
  simWorld.match.clockStep = 120;  // one second a step
  simWorld.clock.accumulator = 1;
  Match_UpdateClock();
  EXPECT_STREQ(simWorld.clock.text, "09.59");
  for (int i = 0; i < 59; i++) Match_UpdateClock();
  EXPECT_STREQ(simWorld.clock.text, "09.00");
  Match_UpdateClock();
  EXPECT_STREQ(simWorld.clock.text, "08.59");

  SetClock("45.00");
  simWorld.match.clockStep = 22;
  simWorld.clock.accumulator = 0;
  SimTest_PlaceBall(PITCH_CENTRE_X, PITCH_HALFWAY, 0);
  int steps = 0;
  while (simWorld.phase.phase == PHASE_OPEN_PLAY && steps < 20000) {
    Match_UpdateClock();
    steps++;
  }
  EXPECT_GE(steps, 14700);
  EXPECT_LE(steps, 14750);
}

TEST_F(SimStepTest, TheClockRunsOnlyInOpenPlay) {
  SetClock("12.34");
  simWorld.phase.phase = PHASE_CORNER;
  for (int step = 0; step < 100; step++) Match_UpdateClock();
  EXPECT_STREQ(simWorld.clock.text, "12.34");
}

TEST_F(SimStepTest, AGoldenGoalEndsThePeriodAfterAHundredSteps) {
  SetClock("10.00");
  simWorld.match.goldenGoal = 1;
  simWorld.score[1] = 1;
  simWorld.phase.stepCounter = 100;
  Match_UpdateClock();
  EXPECT_EQ(simWorld.phase.phase, PHASE_OPEN_PLAY);
  simWorld.phase.stepCounter = 101;
  Match_UpdateClock();
  EXPECT_EQ(simWorld.phase.phase, PHASE_FULL_TIME);
}

TEST_F(SimStepTest, ControlledAndSecondManAreTheNearestWithTiesToTheLowerNumber) {
  SimTest_PlaceBall(PITCH_CENTRE_X, PITCH_HALFWAY, 0);
  Sim_Player(0, 6)->x = PITCH_CENTRE_X + 20 * 1024;
  Sim_Player(0, 6)->y = PITCH_HALFWAY;
  Sim_Player(0, 3)->x = PITCH_CENTRE_X - 20 * 1024;  // as near as 6
  Sim_Player(0, 3)->y = PITCH_HALFWAY;
  Sim_Player(0, 9)->x = PITCH_CENTRE_X;
  Sim_Player(0, 9)->y = PITCH_HALFWAY + 30 * 1024;
  Match_ComputeDistances();
  const SimMeasures& m = simWorld.measure;
  EXPECT_EQ(m.D[0][3], 401);
  EXPECT_EQ(m.controlled[0], 3);
  EXPECT_EQ(m.second[0], 6);  // the nearest to P (the ball at rest) after the controlled one
  EXPECT_EQ(simWorld.controllers[0].controlledPlayer, 3);
  EXPECT_EQ(m.controlledDistance[0], 401);
  EXPECT_EQ(m.predicted.x, PITCH_CENTRE_X);
}

TEST_F(SimStepTest, FarFromTheBallTheTeamControlsThePlayerNearestItsPath) {
  PitchObject* ball = Sim_BallObject();
  SimTest_PlaceBall(PITCH_CENTRE_X, PITCH_HALFWAY, 0);
  ball->vx = 20 * 1024;  // 15 steps ahead: 300 units to the right
  for (int n = 1; n < SIM_PLAYERS; n++) {
    Sim_Player(0, n)->x = PITCH_CENTRE_X - 300 * 1024;
    Sim_Player(0, n)->y = PITCH_HALFWAY + n * 10 * 1024;
  }
  Sim_Player(0, 7)->x = PITCH_CENTRE_X + 300 * 1024;
  Sim_Player(0, 7)->y = PITCH_HALFWAY + 40 * 1024;
  Match_ComputeDistances();
  EXPECT_GT(simWorld.measure.D[0][1], 46656);
  EXPECT_EQ(simWorld.measure.controlled[0], 7);
  EXPECT_EQ(simWorld.controllers[0].controlledPlayer, 7);
}

TEST_F(SimStepTest, GoalDistancesMeasureToTheGoalMouth) {
  SimTest_PlaceBall(PITCH_CENTRE_X, 300 * 1024, 0);
  Match_ComputeDistances();
  EXPECT_EQ(simWorld.measure.goalDistance[0], 108 * 108 + 1);
  EXPECT_EQ(simWorld.measure.goalDistance[1], 2644 * 2644 + 1);
  SimTest_PlaceBall(GOAL_RIGHT_POST + 100 * 1024, 192 * 1024, 0);
  Match_ComputeDistances();
  const int32_t dx = (GOAL_RIGHT_POST >> 10) - ((GOAL_RIGHT_POST + 100 * 1024) >> 10);
  EXPECT_EQ(simWorld.measure.goalDistance[0], dx * dx + 1);
}

TEST_F(SimStepTest, ADivingKeeperFarAcrossThePitchIsFarFromTheBall) {
  PitchObject* keeper = Sim_Player(1, 0);
  keeper->state = 5;
  keeper->x = GOAL_LEFT_POST;
  keeper->y = PITCH_FAR_LINE;
  SimTest_PlaceBall(PITCH_RIGHT - 0x10000, PITCH_FAR_LINE, 0);
  Match_ComputeDistances();
  const int32_t dx = (keeper->x >> 11) - (Sim_BallObject()->x >> 11);
  const int32_t dz = 34133 / 6000;
  EXPECT_EQ(simWorld.measure.D[1][0], dx * dx + dz * dz + 1);
  EXPECT_GT(simWorld.measure.D[1][0], 169);
  keeper->x = Sim_BallObject()->x;
  Match_ComputeDistances();
  EXPECT_EQ(simWorld.measure.D[1][0], dz * dz + 1);
}

// Distances to the ball and to the predicted point, on the pitch and far beyond it, where
// the square no longer fits 32 bits and is held at the largest int.
TEST_F(SimStepTest, BallDistancesHoldAtTheEdgesOfTheirRange) {
  struct Case {
    int32_t playerX, ballX;  // simulation units, on one line across
    int32_t d2;              // worked out by hand, +1
  };
  const Case cases[] = {
      {16383 * 1024, -16383 * 1024, 1073610757},  // 32766 squared + 1
      {16384 * 1024, -16383 * 1024, 1073676290},  // 32767 squared + 1
      {-16384 * 1024, 16383 * 1024, 1073676290},
      {INT32_MAX, 0, INT32_MAX},                  // 2097151 units: held
      {0x100000, 0x100000 + 5 * 1024 + 1023, 26}, // 5 whole units apart
  };
  // The same distances along the pitch, the player and the ball on one line along.
  for (bool along : {false, true})
    for (const Case& c : cases) {
      PitchObject* player = Sim_Player(1, 5);
      player->x = along ? 0x100000 : c.playerX;
      player->y = along ? c.playerX : 0x100000;
      SimTest_PlaceBall(along ? 0x100000 : c.ballX, along ? c.ballX : 0x100000, 0);
      Sim_BallObject()->vx = Sim_BallObject()->vy = 0;
      Match_ComputeDistances();
      EXPECT_EQ(simWorld.measure.D[1][5], c.d2) << along << " " << c.playerX << " " << c.ballX;
      EXPECT_EQ(simWorld.measure.E[1][5], c.d2) << along << " " << c.playerX << " " << c.ballX;
    }
}

// The controlled player is the outfield player nearest the ball and the second man the next;
// of players equally near, the lower number comes first. The keeper takes no part.
TEST_F(SimStepTest, NearestPlayersTieToTheLowerNumber) {
  struct Case {
    int near[3][2];  // {number, whole units from the ball}; number 0 ends the list
    int controlled, second;
  };
  const Case cases[] = {
      {{{3, 5}, {7, 5}, {0, 0}}, 3, 7},
      {{{5, 2}, {9, 6}, {2, 6}}, 5, 2},
      {{{10, 1}, {1, 1}, {0, 0}}, 1, 10},
      {{{8, 4}, {0, 0}, {0, 0}}, 8, 1},   // the rest as spread: player 1 next
      {{{6, 9}, {4, 9}, {2, 9}}, 2, 4},
  };
  const int32_t bx = 0x100000, by = 0x180000;
  for (const Case& c : cases) {
    SimTest_PlaceBall(bx, by, 0);
    Sim_BallObject()->vx = Sim_BallObject()->vy = 0;
    for (int t = 0; t < 2; t++)
      for (int n = 0; n < SIM_PLAYERS; n++) {
        PitchObject* player = Sim_Player(t, n);
        player->state = STATE_NORMAL;
        player->x = bx + (100 + 10 * n) * 1024;
        player->y = by + (t == 0 ? 0 : 50 * 1024);
      }
    Sim_Player(0, 0)->x = bx;  // the keeper at the ball
    for (const auto& entry : c.near)
      if (entry[0] != 0) Sim_Player(0, entry[0])->x = bx - entry[1] * 1024;
    Match_ComputeDistances();
    EXPECT_EQ(simWorld.measure.controlled[0], c.controlled) << c.controlled;
    EXPECT_EQ(simWorld.measure.second[0], c.second) << c.controlled;
  }
}

TEST_F(SimStepTest, BodiesTooCloseArePushedApartAndStackedOnesAreNot) {
  PitchObject* a = Sim_Player(0, 4);
  PitchObject* b = Sim_Player(1, 4);
  a->x = 0x100000;
  a->y = 0x100000;
  b->x = a->x + 17 * 1024;  // 289 + 9 = 298 units squared apart
  b->y = a->y + 3 * 1024;
  Match_SeparatePlayers();
  EXPECT_LT(a->vx, 0);
  EXPECT_GT(b->vx, 0);
  EXPECT_EQ(Match_NearestDistance(static_cast<int>(a - simWorld.objects)), 298);
  EXPECT_EQ(Match_NearestDistance(static_cast<int>(b - simWorld.objects)), 298);
  EXPECT_EQ(Match_CrossDistance(0, 4, 4), 298);
  EXPECT_EQ(Match_CrossDistance(1, 4, 4), 298);

  a->vx = a->vy = b->vx = b->vy = 0;
  b->x = a->x;
  b->y = a->y;
  Match_SeparatePlayers();
  EXPECT_EQ(a->vx, 0);
  EXPECT_EQ(b->vy, 0);
  EXPECT_EQ(Match_NearestDistance(static_cast<int>(a - simWorld.objects)), 0);

  b->x = a->x + 18 * 1024;  // 324: just too far
  b->y = a->y;
  Match_SeparatePlayers();
  EXPECT_EQ(a->vx, 0);
}

// Bodies held at opposite corners far beyond the pitch give the largest distances there are
// (32766 units each way); a body measures no distance to itself, even stacked on another.
TEST_F(SimStepTest, NearestDistancesHoldTheWidestPairsAndSkipTheBodyItself) {
  // Body 0 alone at (16383, -16383) in whole units; 1..11 and the last at (-16383, -16383);
  // 12..23 at (16383, 16383).
  for (int i = 0; i < SIM_BODIES; i++) {
    const bool low = i < 12 || i == SIM_BODIES - 1;
    simWorld.objects[i].x = simWorld.objects[i].y = low ? -20000 * 1024 : 20000 * 1024;
  }
  PitchObject& lonely = simWorld.objects[0];
  lonely.x = INT32_MAX;
  lonely.y = INT32_MIN;
  Match_SeparatePlayers();
  EXPECT_EQ(Match_NearestDistance(0), 32766 * 32766);
  EXPECT_EQ(Match_NearestDistance(1), 0);
  EXPECT_EQ(Match_NearestDistance(12), 0);
  EXPECT_EQ(Match_NearestDistance(SIM_BODIES - 1), 0);
  for (int n0 = 0; n0 < SIM_PLAYERS; n0++)
    for (int n1 = 0; n1 < SIM_PLAYERS; n1++) {
      const int64_t dx = (Sim_Player(0, n0)->x < 0 ? -16383 : 16383) - (Sim_Player(1, n1)->x < 0 ? -16383 : 16383);
      const int64_t dy = (Sim_Player(0, n0)->y < 0 ? -16383 : 16383) - (Sim_Player(1, n1)->y < 0 ? -16383 : 16383);
      EXPECT_EQ(Match_CrossDistance(0, n0, n1), dx * dx + dy * dy) << n0 << " " << n1;
    }

  // Spread along a line, each body's nearest is its neighbour.
  for (int i = 0; i < SIM_BODIES; i++) {
    simWorld.objects[i].x = 0x40000 + i * i * 4 * 1024;
    simWorld.objects[i].y = 0x100000;
  }
  Match_SeparatePlayers();
  for (int i = 1; i < SIM_BODIES - 1; i++) {
    const int32_t gap = 4 * (2 * i - 1);
    EXPECT_EQ(Match_NearestDistance(i), gap * gap) << "body " << i;
  }
  EXPECT_EQ(Match_NearestDistance(SIM_BODIES - 1), (4 * 47) * (4 * 47));
}

// Bodies spread 100 units apart in a row, then one pair set near: that pair alone is pushed,
// whichever of the two stands further left, level across or level along.
TEST_F(SimStepTest, OnlyThePairWithinReachIsPushed) {
  struct Case {
    int i, j;    // j is set at (dx, dy) whole units from i
    int dx, dy;
    bool pushed;
  };
  const Case cases[] = {
      {0, 24, 17, 0, true},    // 289, the first and the last body
      {3, 20, -10, 5, true},   // 125, the later body to the left
      {5, 6, 0, 17, true},     // 289, level across
      {7, 9, 0, 18, false},    // 324: just too far
      {10, 11, 17, 1, true},   // 290
      {12, 13, 12, 13, true},  // 313
      {14, 15, 13, 13, false}, // 338
      {22, 1, 18, 0, false},   // 324 along x
      {16, 17, 0, 0, false},   // stacked
  };
  for (const Case& c : cases) {
    for (int b = 0; b < SIM_BODIES; b++) {
      PitchObject& body = simWorld.objects[b];
      body.x = (100 + 100 * b) * 1024;
      body.y = (b % 2 ? 1000 : 1500) * 1024;
      body.vx = body.vy = 0;
      body.combined = 100;
    }
    PitchObject& a = simWorld.objects[c.i];
    PitchObject& b = simWorld.objects[c.j];
    b.x = a.x + c.dx * 1024;
    b.y = a.y + c.dy * 1024;
    Match_SeparatePlayers();
    for (int k = 0; k < SIM_BODIES; k++) {
      const PitchObject& body = simWorld.objects[k];
      const bool moved = body.vx != 0 || body.vy != 0;
      EXPECT_EQ(moved, c.pushed && (k == c.i || k == c.j)) << "pair " << c.i << "-" << c.j << ", body " << k;
    }
    EXPECT_EQ(Match_NearestDistance(c.i), c.dx * c.dx + c.dy * c.dy) << c.i << "-" << c.j;
  }
}

// The distances are those of the positions the separation measured, not of later moves.
TEST_F(SimStepTest, DistancesStayAsMeasuredWhenBodiesMoveLater) {
  PitchObject* a = Sim_Player(0, 2);
  PitchObject* b = Sim_Player(1, 8);
  a->x = 0x100000;
  a->y = 0x100000;
  b->x = a->x + 30 * 1024;
  b->y = a->y;
  Match_SeparatePlayers();
  b->x = a->x;
  EXPECT_EQ(Match_CrossDistance(0, 2, 8), 900);
  EXPECT_LE(Match_NearestDistance(static_cast<int>(b - simWorld.objects)), 900);
  EXPECT_GT(Match_NearestDistance(static_cast<int>(b - simWorld.objects)), 0);
}

TEST_F(SimStepTest, CrossDistancesFollowTheBodyTablesAfterAChangeOfEnds) {
  std::swap(simWorld.players[0], simWorld.players[1]);
  PitchObject* a = Sim_Player(0, 2);
  PitchObject* b = Sim_Player(1, 8);
  a->x = 0x100000;
  a->y = 0x100000;
  b->x = a->x + 30 * 1024;
  b->y = a->y;
  Match_SeparatePlayers();
  EXPECT_EQ(Match_CrossDistance(0, 2, 8), 900);
  EXPECT_EQ(Match_CrossDistance(1, 8, 2), 900);
}

TEST_F(SimStepTest, DisplayInstancesFollowTheBodies) {
  simWorld.match.windStrength = 40;
  PitchObject* player = Sim_Player(0, 2);
  player->x = 0x123456;
  player->y = 0x98765;
  player->z = 6400;
  player->direction = DIR_RIGHT;
  Sim_Instance(player->instance)->angles[2] = 0;
  SimTest_PlaceBall(PITCH_CENTRE_X, PITCH_FAR_LINE + 0x2000, 5000);
  Match_SyncDisplayObjects();
  const SimInstance* instance = Sim_Instance(player->instance);
  EXPECT_EQ(instance->x, 0x123456 >> 6);
  EXPECT_EQ(instance->y, 0x98765 >> 6);
  EXPECT_EQ(instance->z, 100 + 620);
  EXPECT_EQ(instance->angles[2], 512 / 7);
  const SimInstance* ball = Sim_Instance(Sim_BallObject()->instance);
  EXPECT_EQ(ball->z, (5000 - 1023) >> 6);
  for (int index : simWorld.flagInstances) {
    const int heading = Sim_Instance(index)->angles[2];
    EXPECT_TRUE(heading <= 40 || heading >= 2048 - 40) << heading;
  }
  const int controlled = simWorld.measure.controlled[0];
  const SimInstance* marker = Sim_Instance(simWorld.markerInstances[0]);
  EXPECT_EQ(marker->x, Sim_Instance(Sim_Player(0, controlled)->instance)->x);
}

// A seventh of the way each step, the short way round; a heading exactly half a turn away
// goes without unwrapping. Worked by hand from (target + 6 x heading) / 7.
TEST_F(SimStepTest, DisplayHeadingsEaseTheShortWayRound) {
  struct Case {
    int16_t heading;
    int direction;
    int16_t eased;
  };
  const Case cases[] = {
      {700, DIR_UP, 600},           // (0 + 4200) / 7
      {2000, DIR_UP, 2006},         // target raised to 2048: (2048 + 12000) / 7
      {100, DIR_LEFT_UP, 49},       // heading raised to 2148: (1792 + 12888) / 7 = 2097, less a turn
      {1536, DIR_RIGHT, 1389},      // half a turn apart: (512 + 9216) / 7
      {1537, DIR_RIGHT, 1683},      // just over: target raised to 2560: (2560 + 9222) / 7
      {-1, DIR_UP, 2047},           // only the low eleven bits count: 2047, target 2048
  };
  PitchObject* bodies[] = {Sim_Player(0, 2), Sim_Player(1, 9), Sim_Official(1)};
  for (const Case& c : cases)
    for (PitchObject* body : bodies) {
      body->direction = static_cast<uint8_t>(c.direction);
      Sim_Instance(body->instance)->angles[2] = c.heading;
      Match_SyncDisplayObjects();
      EXPECT_EQ(Sim_Instance(body->instance)->angles[2], c.eased) << c.heading << " towards " << c.direction;
    }
}

void QuitAtOnce() { Sim_RequestQuit(); }

TEST_F(SimStepTest, APeriodEndedByQuitIsNotFullTime) {
  Sim_SetHook(HOOK_FRAME, QuitAtOnce);
  EXPECT_EQ(Match_RunLoop(), 0);
  EXPECT_EQ(simWorld.phase.phase, PHASE_FULL_TIME);
}

}  // namespace
