#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "SimBall.h"
#include "SimHooks.h"
#include "SimPhase.h"
#include "SimStep.h"
#include "SimTestSupport.h"
#include "SimWorld.h"

namespace {

constexpr int32_t U = SIM_UNIT;
constexpr int CONTROL_NONE = 3;  // a controller type that reads nothing: the test writes the bytes

class SimPhaseTest : public SimOpenPlayTest {
 protected:
  void SetUp() override {
    SimOpenPlayTest::SetUp();
    for (TeamController& controller : simWorld.controllers) controller.type = CONTROL_NONE;
    sounds = &SimTest_RecordSounds();
    ball = Sim_BallObject();
  }

  void Enter(int phase, int sub, int32_t step) {
    simWorld.phase.phase = static_cast<uint8_t>(phase);
    simWorld.phase.subPhase = static_cast<uint8_t>(sub);
    simWorld.phase.stepCounter = step;
  }

  // One step of the phase machine on fresh measurements.
  void Step() {
    Match_ComputeDistances();
    Match_UpdatePhase();
  }

  // The same, with the players moving as they were steered.
  void StepAndMove() {
    Step();
    Match_MoveObjects();
  }

  // A free kick's taker, number 5 of team p, standing at a spot with the ball.
  PitchObject* FreeKickAt(int p, int32_t x, int32_t y) {
    simWorld.phase.possession = p;
    simWorld.phase.lastToucher = 5;
    SimTest_PlaceBall(x, y, 0);
    return SimTest_PlacePlayer(p, 5, x, y);
  }

  double Speed() const { return std::hypot(static_cast<double>(ball->vx), static_cast<double>(ball->vy)); }
  int LastSound() const { return sounds->empty() ? -1 : sounds->back().sample; }

  PitchObject* ball = nullptr;
  std::vector<SimTestSound>* sounds = nullptr;
};

// ---- Free kick, penalty, injury ----

TEST_F(SimPhaseTest, AFreeKickInTheAttackedAreaBecomesAPenalty) {
  struct Case {
    int p;
    int32_t x, y;
    int phase;
    int32_t wall;  // the restart word: the wall side, 0 without one
  } cases[] = {
      {1, PITCH_CENTRE_X, 0x60000, PHASE_PENALTY, 1},
      {0, PITCH_CENTRE_X + 200 * U, PENALTY_AREA_FAR_END + 1024, PHASE_PENALTY, -1},
      {1, PITCH_CENTRE_X, PENALTY_AREA_NEAR_END + 1024, PHASE_FREE_KICK, 1},       // just outside
      {1, PENALTY_AREA_LEFT - 1024, 0x60000, PHASE_FREE_KICK, 1},                  // beside the area
      {0, PITCH_CENTRE_X, 0x60000, PHASE_FREE_KICK, 0},                            // in its own area
      {1, PITCH_CENTRE_X, PITCH_HALFWAY, PHASE_FREE_KICK, 0},                      // far from goal
  };
  for (const Case& c : cases) {
    SetUp();
    FreeKickAt(c.p, c.x, c.y);
    Enter(PHASE_FREE_KICK, 0, 0);
    Step();
    EXPECT_EQ(simWorld.phase.phase, c.phase) << c.x << ", " << c.y;
    EXPECT_EQ(simWorld.phase.restartWord, c.wall) << c.x << ", " << c.y;
    EXPECT_EQ(simWorld.phase.restartDirection, 2 - c.p);
    if (c.phase == PHASE_PENALTY) {
      EXPECT_EQ(simWorld.phase.stepCounter, 0);  // the step ended without counting
      EXPECT_EQ(LastSound(), SAMPLE_SECOND_WHISTLE);
    }
  }
}

TEST_F(SimPhaseTest, TheWallTargetLiesTowardsTheNearPost) {
  FreeKickAt(1, PITCH_CENTRE_X + 300 * U, PENALTY_AREA_NEAR_END + 100 * U);
  Enter(PHASE_FREE_KICK, 0, 0);
  Step();
  const SimPoint v = simWorld.phase.wallTarget;
  EXPECT_NEAR(std::hypot(double(v.x), double(v.y)), 0x6000, 0x6000 / 50);
  EXPECT_LT(v.x, 0);  // from the right towards the right post
  EXPECT_LT(v.y, 0);  // and towards the near goal line
  const double expected = std::atan2(double(PITCH_NEAR_LINE - simWorld.phase.restartSpot.y),
                                     double(GOAL_RIGHT_POST - simWorld.phase.restartSpot.x));
  EXPECT_NEAR(std::atan2(double(v.y), double(v.x)), expected, 0.02);
}

TEST_F(SimPhaseTest, FreeKickShotsOverTheWallAndLongKicks) {
  // Far from goal: a long kick up the pitch along the restart direction.
  PitchObject* taker = FreeKickAt(0, PITCH_CENTRE_X, PITCH_HALFWAY);
  simWorld.phase.restartWord = 0;
  simWorld.phase.restartDirection = DIR_DOWN;
  SimTest_PlacePlayer(1, 4, PITCH_CENTRE_X, PITCH_HALFWAY + 40 * U)->run = 1;
  Enter(PHASE_FREE_KICK, 2, 10);
  Step();
  EXPECT_EQ(simWorld.phase.stepCounter, 991);
  EXPECT_EQ(ball->vz, 250);
  EXPECT_GE(ball->vy, 4500 * 270 / 100 - 1024);
  EXPECT_LT(ball->vy, 4500 * 270 / 100 + 1024);
  EXPECT_GE(ball->vx, -1024);
  EXPECT_LT(ball->vx, 1024);
  EXPECT_EQ(simWorld.controllers[0].aftertouchTimer, Player_SkillFactor(taker->skill));
  EXPECT_EQ(Sim_Player(1, 4)->run, 0);  // the wall stands
  for (int i = 0; i < 4; i++) Step();
  EXPECT_EQ(simWorld.phase.phase, PHASE_FREE_KICK);
  Step();  // step 995
  EXPECT_EQ(simWorld.phase.phase, PHASE_OPEN_PLAY);

  // With a wall, a shot: where it crosses the goal line, and its pace.
  struct Shot {
    double crossX, speed;
  };
  auto shoot = [this](int direction) {
    SetUp();
    FreeKickAt(0, PITCH_CENTRE_X - 100 * U, PENALTY_AREA_FAR_END - 100 * U);
    simWorld.phase.restartWord = -1;
    simWorld.phase.restartDirection = static_cast<uint8_t>(direction);
    Enter(PHASE_FREE_KICK, 2, 10);
    Step();
    EXPECT_EQ(ball->vz, 50);
    return Shot{ball->x + double(ball->vx) * (PITCH_FAR_LINE - ball->y) / ball->vy, Speed()};
  };
  // Down: the goal's middle at 17 x 875.
  const Shot straight = shoot(DIR_DOWN);
  EXPECT_NEAR(straight.crossX, PITCH_CENTRE_X, 2 * U);
  EXPECT_NEAR(straight.speed, 17 * 875, 17 * 875 / 50);
  // The pad bends it towards a post (k = -1 for a left part) and slows it (a = 0 for up).
  const Shot bent = shoot(DIR_LEFT_UP);
  EXPECT_NEAR(bent.crossX, PITCH_CENTRE_X - 45 * 0x6000 / 10, 2 * U);
  EXPECT_NEAR(bent.speed, 13 * 875, 13 * 875 / 50);
}

TEST_F(SimPhaseTest, AFreeKickPassIsChosenWithTheCounterPastAThousand) {
  FreeKickAt(0, PITCH_CENTRE_X, PITCH_HALFWAY);
  SimTest_PlacePlayer(0, 6, PITCH_CENTRE_X, PITCH_HALFWAY + 150 * U);
  simWorld.phase.restartWord = 0;
  simWorld.phase.restartDirection = DIR_DOWN;
  Enter(PHASE_FREE_KICK, 2, 1001);
  Step();
  EXPECT_EQ(simWorld.phase.phase, PHASE_OPEN_PLAY);
  EXPECT_EQ(simWorld.phase.passReceiverTeam, 0);
  EXPECT_EQ(simWorld.phase.passReceiverNumber, 6);
}

TEST_F(SimPhaseTest, WithItsInjuriesUsedUpAFreeKickNeverTurnsIntoAnInjury) {
  int injuries[2] = {0, 0};
  for (int left = 0; left <= 1; left++) {
    for (uint32_t seed = 1; seed <= 300; seed++) {
      SetUp();
      FreeKickAt(1, PITCH_CENTRE_X, PITCH_HALFWAY);
      simWorld.phase.restartSpot = {PITCH_CENTRE_X, PITCH_HALFWAY};
      simWorld.phase.restartWord = 0;
      simWorld.match.injuriesLeft[1] = static_cast<uint8_t>(left * 3);
      Enter(PHASE_FREE_KICK, 0, 5);
      Sim_SeedRandom(seed);
      Step();
      const bool injured = simWorld.phase.phase == PHASE_INJURY;
      ASSERT_TRUE(injured || simWorld.phase.subPhase == 1);  // the taker was on the spot
      if (injured) injuries[left]++;
    }
  }
  EXPECT_EQ(injuries[0], 0);
  EXPECT_GT(injuries[1], 5);   // 7.5 %
  EXPECT_LT(injuries[1], 45);
}

TEST_F(SimPhaseTest, AnInjuredPlayerOfAComputerTeamIsReplacedBesideThePitch) {
  simWorld.controllers[1].type = CONTROL_COMPUTER;
  PitchObject* injured = FreeKickAt(1, PITCH_CENTRE_X, PITCH_HALFWAY);
  simWorld.phase.restartSpot = {PITCH_CENTRE_X, PITCH_HALFWAY};
  simWorld.phase.restartWord = 0;
  simWorld.match.injuriesLeft[1] = 3;
  char name[23];
  std::memcpy(name, simWorld.teams[1].persons[5].name, sizeof name);
  Enter(PHASE_INJURY, 0, 0);
  Step();
  EXPECT_EQ(simWorld.match.injuriesLeft[1], 2);
  const int fitness = simWorld.teams[1].persons[5].fitness;
  EXPECT_GE(fitness, 40);
  EXPECT_LT(fitness, 55);
  EXPECT_EQ(injured->speed, (fitness / 2 + 65) * simWorld.teams[1].strength / 100);
  // He walks off beside the halfway line; there the bench sends a replacement.
  for (int step = 0; step < 2000 && simWorld.phase.subPhase == 0; step++) StepAndMove();
  ASSERT_EQ(simWorld.phase.subPhase, 1);
  EXPECT_LT(injured->x, PITCH_LEFT);
  EXPECT_NE(std::string(simWorld.teams[1].persons[5].name), std::string(name));
  // And the replacement walks back to the spot for the free kick.
  for (int step = 0; step < 3000 && simWorld.phase.phase == PHASE_INJURY; step++) StepAndMove();
  EXPECT_EQ(simWorld.phase.phase, PHASE_FREE_KICK);
  EXPECT_EQ(simWorld.phase.subPhase, 1);
}

// Two team-mates stand face to face across the injured player's path off the pitch, and
// the pair keeps running the other way (they are held there every step). Separation must not
// hold him between them: he walks through, off the pitch, and his replacement walks back
// through them to the spot, each within a bound in steps.
TEST_F(SimPhaseTest, AnInjuredPlayerAndHisReplacementWalkThroughBodiesInTheirPath) {
  simWorld.controllers[1].type = CONTROL_COMPUTER;
  FreeKickAt(1, PITCH_CENTRE_X, PITCH_HALFWAY);
  simWorld.phase.restartSpot = {PITCH_CENTRE_X, PITCH_HALFWAY};
  simWorld.phase.restartWord = 0;
  simWorld.match.injuriesLeft[1] = 3;
  const int32_t pairX = PITCH_CENTRE_X - 300 * U;
  auto holdThePair = [&] {
    for (int k = 0; k < 2; k++) {
      PitchObject* mate = SimTest_PlacePlayer(1, 3 + k, pairX, PITCH_HALFWAY + (2 * k - 1) * 5 * U);
      mate->direction = k == 0 ? DIR_DOWN : DIR_UP;
      mate->vx = 3000;  // running toward the spot
    }
  };
  auto stepWithSeparation = [&] {
    holdThePair();
    Match_ComputeDistances();
    Match_SeparatePlayers();
    Match_UpdatePhase();
    Match_MoveObjects();
  };
  Enter(PHASE_INJURY, 0, 0);
  // About 1000 units at the injured player's walking speed (about 3700 a step) take some 280
  // steps; the bound allows twice that.
  constexpr int BOUND = 600;
  int steps = 0;
  for (; steps < BOUND && simWorld.phase.subPhase == 0; steps++) stepWithSeparation();
  ASSERT_EQ(simWorld.phase.subPhase, 1) << "still walking off after " << BOUND << " steps";
  EXPECT_LT(Sim_Player(1, 5)->x, PITCH_LEFT);
  for (steps = 0; steps < BOUND && simWorld.phase.phase == PHASE_INJURY; steps++) stepWithSeparation();
  EXPECT_EQ(simWorld.phase.phase, PHASE_FREE_KICK) << "still walking on after " << BOUND << " steps";
}

// Outside those walks, bodies are pushed apart as always: the taker beside a mate is pushed
// away from him at every other time, and during the walks the other bodies still are.
TEST_F(SimPhaseTest, OnlyAPlayerWalkingToARestartPassesThroughOtherBodies) {
  struct Case {
    int phase, sub;
    bool takerPushed;
  };
  const Case cases[] = {{PHASE_OPEN_PLAY, 1, true}, {PHASE_FREE_KICK, 1, true}, {PHASE_CORNER, 0, true},
                        {PHASE_THROW_IN, 1, true},  {PHASE_INJURY, 0, false},   {PHASE_INJURY, 1, false},
                        {PHASE_THROW_IN, 0, false}};
  for (const Case& c : cases) {
    SetUp();
    FreeKickAt(1, PITCH_CENTRE_X, PITCH_HALFWAY);
    PitchObject* taker = Sim_Player(1, 5);
    PitchObject* mate = SimTest_PlacePlayer(1, 3, PITCH_CENTRE_X - 10 * U, PITCH_HALFWAY);
    PitchObject* a = SimTest_PlacePlayer(0, 7, PITCH_CENTRE_X, PITCH_HALFWAY + 400 * U);
    PitchObject* b = SimTest_PlacePlayer(0, 8, PITCH_CENTRE_X - 10 * U, PITCH_HALFWAY + 400 * U);
    Enter(c.phase, c.sub, 10);
    Match_SeparatePlayers();
    EXPECT_EQ(taker->vx > 0, c.takerPushed) << c.phase << "." << c.sub;
    EXPECT_EQ(mate->vx < 0, c.takerPushed) << c.phase << "." << c.sub;
    EXPECT_GT(a->vx, 0) << c.phase << "." << c.sub;
    EXPECT_LT(b->vx, 0) << c.phase << "." << c.sub;
  }
}

// Two opponents running back to their places stand face to face between the throw-in taker
// and the ball (they are held there every step): the taker still reaches the ball.
TEST_F(SimPhaseTest, AThrowInTakerWalksThroughBodiesInHisPath) {
  simWorld.phase.possession = 1;  // the throw goes to team 0
  SimTest_PlaceBall(0x1E4000, PITCH_HALFWAY + 100 * U, 0);
  SimTest_PlacePlayer(0, 6, 0x1E2000 - 80 * U, PITCH_HALFWAY + 100 * U);
  simWorld.measure.controlled[0] = 6;
  Enter(PHASE_THROW_IN, 0, 0);
  int steps = 0;
  for (; steps < 400 && simWorld.phase.subPhase == 0; steps++) {
    for (int k = 0; k < 2; k++) {
      PitchObject* opponent = SimTest_PlacePlayer(1, 3 + k, 0x1E2000 - 40 * U, PITCH_HALFWAY + (100 + 10 * k - 5) * U);
      opponent->direction = k == 0 ? DIR_DOWN : DIR_UP;
      opponent->vx = -3000;
    }
    Match_ComputeDistances();
    Match_SeparatePlayers();
    Match_UpdatePhase();
    Match_MoveObjects();
  }
  EXPECT_EQ(simWorld.phase.subPhase, 1) << "still fetching the ball after " << steps << " steps";
}

TEST_F(SimPhaseTest, APenaltyIsTakenWhereTheMarkerStood) {
  PitchObject* taker = FreeKickAt(1, PITCH_CENTRE_X, PENALTY_SPOT_NEAR_Y + 4 * 0x6000);
  simWorld.phase.restartWord = 1;
  Enter(PHASE_PENALTY, 0, 0);
  Step();  // the taker stands behind the spot
  ASSERT_EQ(simWorld.phase.subPhase, 1);
  EXPECT_EQ(ball->y, PENALTY_SPOT_NEAR_Y);
  const PitchObject* marker = Sim_AimMarker();
  EXPECT_EQ(marker->y, PENALTY_SPOT_NEAR_Y - 5 * 0x6000);
  // The marker swings across the goal and back.
  int32_t low = marker->x, high = marker->x;
  for (int step = 0; step < 60; step++) {
    Step();
    low = std::min(low, marker->x);
    high = std::max(high, marker->x);
  }
  EXPECT_LT(low, PITCH_CENTRE_X - 60 * U);
  EXPECT_GT(high, PITCH_CENTRE_X + 60 * U);
  // The shoot button takes it: the aim is the marker's x of the next step.
  simWorld.controllers[1].aPressed = 1;
  Step();
  ASSERT_EQ(simWorld.phase.subPhase, 2);
  simWorld.controllers[1].aPressed = 0;
  const int32_t aim = marker->x;
  SimTest_PlacePlayer(1, 5, PITCH_CENTRE_X, PENALTY_SPOT_NEAR_Y + 4 * U);
  Step();
  EXPECT_EQ(Sim_AimMarker()->x, 0);
  EXPECT_EQ(simWorld.phase.phase, PHASE_OPEN_PLAY);
  EXPECT_EQ(ball->vz, 1100);
  EXPECT_GE(Speed(), 12950 - 2);
  EXPECT_LT(Speed(), 14000 + 2);
  // Along the line from the ball to the marker.
  const double crossX = ball->x + double(ball->vx) * (marker->y - ball->y) / ball->vy;
  EXPECT_NEAR(crossX, aim, 3 * U);
  EXPECT_EQ(simWorld.controllers[1].aftertouchTimer, Player_SkillFactor(taker->skill));
}

// ---- Shoot-out ----

class SimShootOutTest : public SimPhaseTest {
 protected:
  // The first step of a kick with the kick counter before it and the slots' scores as they
  // stand after the change of ends that the step makes.
  void NextKick(int32_t before, int s0, int s1) {
    simWorld.score[0] = s1;
    simWorld.score[1] = s0;
    simWorld.phase.restartWord = before;
    Enter(PHASE_SHOOT_OUT, 0, 0);
    Step();
  }
};

TEST_F(SimShootOutTest, TheDecisionTable) {
  struct Case {
    int32_t before;
    int s0, s1;
    bool decided;
  } cases[] = {
      {0, 0, 0, false},   // W 1
      {3, 3, 0, false},   // W -3: slot 1 has three kicks left to slot 0's two
      {3, 4, 0, true},
      {3, 0, 2, false},
      {3, 0, 3, true},    // slot 1 three up, slot 0 with two kicks left
      {-3, 3, 0, true},   // W 4: three kicks each at 3-0
      {-3, 0, 3, true},
      {-3, 2, 0, false},
      {-5, 4, 4, false},  // W 6: level after five rounds each
      {-5, 5, 4, true},
      {6, 5, 4, false},   // W -6: sudden death is only decided at the end of a round
      {-6, 6, 7, true},   // W 7
  };
  for (const Case& c : cases) {
    SetUp();
    simWorld.match.shootOut = 1;
    const uint8_t ends = simWorld.present.endsSwapped;
    NextKick(c.before, c.s0, c.s1);
    const int32_t w = c.before > 0 ? -c.before : 1 - c.before;
    EXPECT_EQ(simWorld.phase.restartWord, w);
    if (c.decided) {
      EXPECT_EQ(simWorld.phase.phase, PHASE_FULL_TIME) << "before " << c.before << " at " << c.s0 << "-" << c.s1;
      EXPECT_EQ(simWorld.phase.stepCounter, 0);
      EXPECT_EQ(simWorld.clock.half, 1);
      // Decided before slot 1's kick, the ends are changed back.
      EXPECT_EQ(simWorld.present.endsSwapped, w < 0 ? ends : !ends);
    } else {
      EXPECT_EQ(simWorld.phase.phase, PHASE_SHOOT_OUT) << "before " << c.before << " at " << c.s0 << "-" << c.s1;
      EXPECT_EQ(simWorld.phase.stepCounter, 3);
      EXPECT_EQ(simWorld.phase.possession, 1);
      EXPECT_EQ(ball->x, PITCH_CENTRE_X);
      EXPECT_EQ(ball->y, PENALTY_SPOT_NEAR_Y);
    }
  }
}

TEST_F(SimShootOutTest, TakersRunDownFromTenSkippingThoseSentOff) {
  const int plain[12] = {10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 10};
  const int without8[12] = {10, 9, 7, 6, 5, 4, 3, 2, 1, 0, 10, 9};
  for (int sentOff = 0; sentOff <= 1; sentOff++) {
    for (int round = 1; round <= 12; round++) {
      SetUp();
      if (sentOff)
        for (int t = 0; t < 2; t++) Sim_Player(t, 8)->state = STATE_OFF_PITCH;
      NextKick(-(round - 1), 2, 2);
      EXPECT_EQ(simWorld.phase.lastToucher, (sentOff ? without8 : plain)[round - 1]) << "round " << round;
    }
  }
}

TEST_F(SimShootOutTest, AKickInTheNetCountsForSlotOneAndTheNextKickFollows) {
  simWorld.match.shootOut = 1;
  simWorld.phase.possession = 1;
  simWorld.phase.lastToucher = 7;
  simWorld.phase.restartWord = 2;
  Enter(PHASE_SHOOT_OUT, 2, 5010);
  SimTest_PlaceBall(PITCH_CENTRE_X + 20 * U, PITCH_NEAR_LINE - BALL_RADIUS - 10, 30000);
  ball->vy = -3000;
  Step();
  EXPECT_EQ(simWorld.score[1], 1);
  EXPECT_EQ(simWorld.score[0], 0);
  EXPECT_EQ(simWorld.phase.kickResult, 1);
  EXPECT_EQ(simWorld.phase.stepCounter, 10001);
  EXPECT_EQ(LastSound(), SAMPLE_SECOND_WHISTLE);

  // Wide of the post it is a miss.
  SetUp();
  simWorld.phase.lastToucher = 7;
  Enter(PHASE_SHOOT_OUT, 2, 5010);
  SimTest_PlaceBall(GOAL_RIGHT_POST + 30 * U, PITCH_NEAR_LINE - BALL_RADIUS - 10, 0);
  Step();
  EXPECT_EQ(simWorld.score[1], 0);
  EXPECT_EQ(simWorld.phase.stepCounter, 10001);
  // Once the ball has settled, the next kick.
  SimTest_PlaceBall(GOAL_RIGHT_POST + 30 * U, PITCH_NEAR_LINE - 20 * U, 0);
  int steps = 0;
  for (; steps < 200 && simWorld.phase.subPhase == 2; steps++) StepAndMove();
  EXPECT_EQ(simWorld.phase.subPhase, 0);
  EXPECT_EQ(steps, 81);  // past step 10080
}

// ---- Half time and full time ----

TEST_F(SimPhaseTest, HalfTimeRestartsUnlessAGoldenGoalWasScored) {
  struct Case {
    uint8_t golden, extra;
    int score0, score1;
    bool restarts;
  } cases[] = {
      {0, 0, 1, 0, true},
      {1, 0, 0, 0, true},   // golden goal, still level
      {1, 0, 1, 0, false},  // golden goal scored: the period ends
      {1, 1, 0, 2, false},
      {0, 1, 2, 2, true},
  };
  for (const Case& c : cases) {
    SetUp();
    simWorld.match.goldenGoal = c.golden;
    simWorld.match.extraTime = c.extra;
    simWorld.score[0] = c.score0;
    simWorld.score[1] = c.score1;
    simWorld.clock.half = 0;
    Enter(PHASE_HALF_TIME, 0, 0);
    bool kickedOff = false;
    int steps = 0;
    while (!simWorld.clock.matchOver && !kickedOff && steps < 1000) {
      Step();
      steps++;
      kickedOff = simWorld.phase.phase == PHASE_KICK_OFF;
    }
    EXPECT_EQ(kickedOff, c.restarts);
    EXPECT_EQ(simWorld.clock.half, 1);
    EXPECT_STREQ(simWorld.clock.text, c.extra ? "15:00" : "45:00");
    if (c.restarts) {
      EXPECT_EQ(steps, 101 + 250);
      EXPECT_EQ(simWorld.phase.possession, 1);
      EXPECT_EQ(simWorld.clock.matchOver, 0);
    } else {
      EXPECT_EQ(steps, 101 + 300);
      EXPECT_EQ(simWorld.clock.matchOver, 1);
    }
  }
}

TEST_F(SimPhaseTest, FullTimeOfTheSecondHalfEndsThePeriodWithItsWhistles) {
  simWorld.clock.half = 1;
  Enter(PHASE_FULL_TIME, 0, 0);
  int steps = 0;
  while (!simWorld.clock.matchOver && steps < 1000) {
    Step();
    steps++;
  }
  EXPECT_EQ(steps, 401);
  EXPECT_EQ(simWorld.clock.half, 2);
  EXPECT_EQ(simWorld.phase.phase, PHASE_FULL_TIME);
  ASSERT_GE(sounds->size(), 3u);
  std::vector<int> whistles;
  for (int i = 0; i < 3; i++) whistles.push_back((*sounds)[i].sample);
  EXPECT_EQ(whistles, (std::vector<int>{SAMPLE_FIRST_WHISTLE, SAMPLE_FIRST_WHISTLE, SAMPLE_FINAL_WHISTLE}));
}

// ---- Throw-in, goal kick, corner ----

class SimThrowInTest : public SimPhaseTest {
 protected:
  // Team 0's player 5 holds the ball over his head at a touch line.
  PitchObject* Thrower(bool leftLine) {
    simWorld.phase.possession = 0;
    simWorld.phase.lastToucher = 5;
    simWorld.phase.restartWord = leftLine ? 0x5000 : -0x5000;
    simWorld.phase.restartDirection = leftLine ? DIR_RIGHT : DIR_LEFT;
    const int32_t x = leftLine ? 0x2E000 : 0x1E2000;
    SimTest_PlaceBall(x, PITCH_HALFWAY, 0);
    PitchObject* thrower = SimTest_PlacePlayer(0, 5, x, PITCH_HALFWAY);
    thrower->state = STATE_THROW_IN;
    Enter(PHASE_THROW_IN, 1, 10);
    return thrower;
  }
};

TEST_F(SimThrowInTest, TheDirectionIsKeptPointingIntoThePitch) {
  struct Case {
    bool left;
    int pad, kept;
  } cases[] = {
      {true, DIR_LEFT, DIR_RIGHT},  {true, DIR_LEFT_UP, DIR_UP},     {true, DIR_LEFT_DOWN, DIR_DOWN},
      {true, DIR_RIGHT_UP, DIR_RIGHT_UP}, {true, DIR_DOWN, DIR_DOWN},
      {false, DIR_RIGHT, DIR_LEFT}, {false, DIR_RIGHT_DOWN, DIR_DOWN}, {false, DIR_LEFT_UP, DIR_LEFT_UP},
      {false, DIR_UP, DIR_UP},
  };
  for (const Case& c : cases) {
    SetUp();
    PitchObject* thrower = Thrower(c.left);
    simWorld.controllers[0].direction = static_cast<uint8_t>(c.pad);
    Step();
    EXPECT_EQ(simWorld.phase.restartDirection, c.kept) << "pad " << c.pad;
    EXPECT_EQ(thrower->direction, c.kept);
    EXPECT_EQ(ball->z, 51200);
    EXPECT_EQ(simWorld.phase.subPhase, 1);  // a human thrower waits for his button
  }
}

TEST_F(SimThrowInTest, ALongThrowWithThePadPressedLeftAtTheLeftLineGoesStraightIn) {
  Thrower(true);
  simWorld.controllers[0].direction = DIR_LEFT;
  Step();
  simWorld.controllers[0].aPressed = 1;
  Step();
  EXPECT_EQ(simWorld.phase.subPhase, 2);
  EXPECT_EQ(ball->vx, 0x5000 / 8 + 4500 * 2);
  EXPECT_GE(ball->vy, -1536);
  EXPECT_LT(ball->vy, 1536);
  EXPECT_EQ(ball->vz, 1350);
  EXPECT_EQ(simWorld.controllers[0].aftertouchTimer, 75);
  // Open play once the ball is wholly inside the touch line.
  ball->x = PITCH_LEFT + BALL_RADIUS + 1;
  Step();
  EXPECT_EQ(simWorld.phase.phase, PHASE_OPEN_PLAY);
}

TEST_F(SimPhaseTest, AThrowInGoesToTheOtherTeamAtTheBallsPlace) {
  simWorld.phase.possession = 1;
  SimTest_PlaceBall(0x2C000, PITCH_HALFWAY + 100 * U, 0);
  PitchObject* taker = SimTest_PlacePlayer(0, 3, 0x40000, PITCH_HALFWAY + 100 * U);
  Enter(PHASE_THROW_IN, 0, 0);
  Step();
  EXPECT_EQ(simWorld.phase.possession, 0);
  EXPECT_EQ(simWorld.phase.lastToucher, 3);
  EXPECT_EQ(simWorld.phase.restartSpot.x, 0x2E000);
  EXPECT_EQ(simWorld.phase.restartSpot.y, PITCH_HALFWAY + 100 * U);
  // He fetches the ball; it is placed on the spot at step 40 at the latest.
  for (int step = 0; step < 600 && simWorld.phase.subPhase == 0; step++) StepAndMove();
  ASSERT_EQ(simWorld.phase.subPhase, 1);
  EXPECT_EQ(ball->x, 0x2E000);
  EXPECT_EQ(taker->state, STATE_THROW_IN);
  EXPECT_EQ(taker->frameStep, 0);
}

// Steering stops a player up to 8 units from the ball on each axis, which can be outside the
// throw's reach (d2 72). A taker who comes to rest there takes the throw from where he stands,
// instead of waiting for ever; one within reach takes it at once as before.
TEST_F(SimPhaseTest, AThrowInTakerAtRestJustOutOfReachStillTakesIt) {
  struct Case {
    int32_t dx, dy;  // the taker's offset from the spot, in units
  } cases[] = {{-3, 8}, {-8, 8}, {-1, 8}, {-4, 4}};
  for (const Case& c : cases) {
    SetUp();
    simWorld.phase.possession = 1;  // the throw goes to team 0
    SimTest_PlaceBall(0x2C000, PITCH_HALFWAY + 100 * U, 0);
    PitchObject* taker = SimTest_PlacePlayer(0, 3, 0x2E000 + c.dx * U, PITCH_HALFWAY + (100 + c.dy) * U);
    Enter(PHASE_THROW_IN, 0, 0);
    int steps = 0;
    for (; steps < 200 && simWorld.phase.subPhase == 0; steps++) StepAndMove();
    EXPECT_EQ(simWorld.phase.subPhase, 1) << c.dx << "," << c.dy;
    EXPECT_EQ(taker->state, STATE_THROW_IN) << c.dx << "," << c.dy;
    EXPECT_LE(steps, 60) << c.dx << "," << c.dy;
  }
}

TEST_F(SimPhaseTest, GoalKickSpeeds) {
  struct Case {
    int p, pad;
    int32_t vy;
  } cases[] = {
      {0, DIR_NONE, 8775},   // by default back towards the keeper's goal: a shorter kick
      {0, DIR_DOWN, 14625},  // the pad forward
      {1, DIR_NONE, -8775},
      {1, DIR_UP, -14625},
  };
  for (const Case& c : cases) {
    SetUp();
    simWorld.phase.possession = c.p;
    simWorld.phase.restartDirection = c.p == 0 ? DIR_UP : DIR_DOWN;
    const int32_t y = c.p == 0 ? GOAL_AREA_NEAR_LINE : GOAL_AREA_FAR_LINE;
    const int ahead = c.p == 0 ? 1 : -1;
    PitchObject* keeper = SimTest_PlacePlayer(c.p, 0, GOAL_AREA_LEFT + 0x6000, y - ahead * 5 * U);
    SimTest_PlaceBall(GOAL_AREA_LEFT + 0x6000, y, 0);
    simWorld.controllers[c.p].direction = static_cast<uint8_t>(c.pad);
    Enter(PHASE_GOAL_KICK, 2, 10);
    Step();
    EXPECT_EQ(simWorld.phase.phase, PHASE_OPEN_PLAY);
    EXPECT_EQ(ball->vx, 0);
    EXPECT_EQ(ball->vy, c.vy);
    EXPECT_EQ(ball->vz, Sim_Sqrt(static_cast<uint32_t>(c.vy * c.vy + 1)) * 100 / 400);
    EXPECT_EQ(simWorld.controllers[c.p].aftertouchTimer, Player_SkillFactor(keeper->skill) * 4 / 5);
    EXPECT_EQ(simWorld.controllers[c.p].direction, DIR_NONE);
    EXPECT_EQ(LastSound(), SAMPLE_FIRST_KICK);
  }
}

TEST_F(SimPhaseTest, AGoalKickIsSetUpInTheGoalAreaOfTheBallsHalf) {
  SimTest_PlaceBall(PITCH_CENTRE_X + 300 * U, PITCH_FAR_LINE + 10 * U, 0);
  Enter(PHASE_GOAL_KICK, 0, 0);
  Step();
  EXPECT_EQ(simWorld.phase.possession, 1);
  EXPECT_EQ(simWorld.phase.restartWord, 0x1E000);
  EXPECT_EQ(simWorld.phase.restartSpot.x, GOAL_AREA_RIGHT - 0x6000);
  EXPECT_EQ(simWorld.phase.restartSpot.y, GOAL_AREA_FAR_LINE + BALL_RADIUS);
  int steps = 1;
  for (; steps < 100 && simWorld.phase.subPhase == 0; steps++) Step();
  EXPECT_EQ(steps, 52);  // past step 50
  EXPECT_EQ(simWorld.phase.subPhase, 1);
  EXPECT_EQ(ball->x, GOAL_AREA_RIGHT - 0x6000);
  EXPECT_EQ(ball->y, GOAL_AREA_FAR_LINE + BALL_RADIUS);
  EXPECT_EQ(simWorld.phase.restartDirection, DIR_DOWN);
  EXPECT_EQ(simWorld.phase.restartSpot.y, GOAL_AREA_FAR_LINE + BALL_RADIUS + 0x1E000);  // the run-up
}

TEST_F(SimPhaseTest, ACornerIsCrossedIntoTheMiddle) {
  struct Case {
    bool left, nearHalf;
    int32_t vx, vy;
  } cases[] = {
      {true, true, 9 * 1550, 9 * 400},
      {false, true, -9 * 1550, 9 * 400},
      {true, false, 9 * 1550, -9 * 400},
      {false, false, -9 * 1550, -9 * 400},
  };
  for (const Case& c : cases) {
    SetUp();
    const int p = c.nearHalf ? 1 : 0;
    simWorld.phase.possession = p;
    simWorld.phase.lastToucher = 5;
    simWorld.phase.restartWord = c.left ? TACTICS_CORNER_LEFT : TACTICS_CORNER_RIGHT;
    simWorld.phase.restartDirection = DIR_NONE;
    const int32_t x = c.left ? PITCH_LEFT : PITCH_RIGHT;
    const int32_t y = c.nearHalf ? PITCH_NEAR_LINE : PITCH_FAR_LINE;
    SimTest_PlaceBall(x, y, 0);
    SimTest_PlacePlayer(p, 5, x + (c.left ? -4 : 4) * U, y + (c.nearHalf ? -4 : 4) * U);
    Enter(PHASE_CORNER, 2, 10);
    Step();
    EXPECT_EQ(ball->vx, c.vx);
    EXPECT_EQ(ball->vy, c.vy);
    EXPECT_EQ(ball->vz, 7 * (13 * 13 + 3 * 3));
    EXPECT_EQ(simWorld.phase.stepCounter, 101);
    for (int step = 0; step < 4; step++) Step();
    EXPECT_EQ(simWorld.phase.phase, PHASE_CORNER);  // kicked once only
    Step();
    EXPECT_EQ(simWorld.phase.phase, PHASE_OPEN_PLAY);
  }
}

// ---- Kick-off and open play ----

TEST_F(SimPhaseTest, TheKickOffPlaysTheBallSidewaysToThePartner) {
  simWorld.phase.possession = 1;
  SimTest_PlaceBall(PITCH_CENTRE_X, PITCH_HALFWAY, 0);
  SimTest_PlacePlayer(1, 10, PITCH_CENTRE_X + 4 * U, PITCH_HALFWAY);
  PitchObject* partner = SimTest_PlacePlayer(1, 9, 0xFF000, PITCH_HALFWAY - 2048);
  Enter(PHASE_KICK_OFF, 2, 0);
  Step();
  EXPECT_EQ(simWorld.phase.phase, PHASE_OPEN_PLAY);
  EXPECT_EQ(ball->vx, -4500);
  EXPECT_EQ(ball->vz, 500);
  EXPECT_EQ(simWorld.phase.passTarget.x, partner->x + 0x6000);
  EXPECT_EQ(simWorld.controllers[1].holdCounter, -30);
  EXPECT_EQ(simWorld.controllers[0].plannedDirection, DIR_UP);
  EXPECT_EQ(simWorld.controllers[1].plannedDirection, DIR_DOWN);
  EXPECT_EQ(sounds->front().sample, SAMPLE_FIRST_WHISTLE);
}

TEST_F(SimPhaseTest, APassInFlightIsFollowedOnlyWithAReceivingTeam) {
  SimTest_PlaceBall(PITCH_CENTRE_X, PITCH_HALFWAY, 0);
  ball->vy = 8 * U;
  SimTest_PlacePlayer(0, 5, PITCH_CENTRE_X - 30 * U, PITCH_HALFWAY);  // controlled, out of reach
  // The receiver is off the ground, so that only the pass steers him.
  PitchObject* receiver = SimTest_PlacePlayer(0, 6, PITCH_CENTRE_X + 100 * U, PITCH_HALFWAY + 200 * U);
  receiver->z = 1000;
  receiver->direction = DIR_LEFT;
  simWorld.play.stepsSincePass = 20;
  simWorld.play.passTimer = 50;
  simWorld.phase.passReceiverTeam = -1;
  simWorld.phase.passReceiverNumber = 6;
  simWorld.phase.passTarget = {PITCH_CENTRE_X, PITCH_HALFWAY + 250 * U};
  simWorld.phase.passLastDistance = 1;
  Enter(PHASE_OPEN_PLAY, 1, 10);
  Step();
  EXPECT_EQ(receiver->direction, DIR_LEFT);  // no receiving team: nothing follows

  // A receiver on his way runs to the target.
  simWorld.phase.passReceiverTeam = 0;
  simWorld.phase.passLastDistance = 100000;
  Step();
  EXPECT_EQ(simWorld.phase.passReceiverTeam, 0);
  EXPECT_EQ(simWorld.phase.passLastDistance, (50001 + 100000) >> 1);
  EXPECT_EQ(receiver->direction, DIR_LEFT_DOWN);
  EXPECT_EQ(receiver->run, 1);

  // Falling behind a low ball gives the pass up.
  simWorld.phase.passLastDistance = 10;
  Step();
  EXPECT_EQ(simWorld.phase.passReceiverTeam, -1);
  EXPECT_EQ(simWorld.play.passTimer, -1);  // set to 0, then counted down with the step

  // Reaching the ball ends it, and takes the pace off a low ball.
  receiver->z = 0;
  SimTest_PlaceBall(receiver->x, receiver->y - 5 * U, 0);
  ball->vy = 5000;
  simWorld.phase.passReceiverTeam = 0;
  simWorld.phase.passLastDistance = 100000;
  simWorld.play.passTimer = 50;
  Step();
  EXPECT_EQ(simWorld.phase.passReceiverTeam, -1);
  EXPECT_EQ(simWorld.play.passTimer, -1);  // set to 0, then counted down with the step
  EXPECT_LE(ball->vy, 5000 * 3 / 5);
}

}  // namespace
