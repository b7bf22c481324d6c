#include <gtest/gtest.h>

#include <vector>

#include "SimHooks.h"
#include "SimPhase.h"
#include "SimPlayer.h"
#include "SimStep.h"
#include "SimTestSupport.h"
#include "SimWorld.h"

namespace {

constexpr int32_t U = SIM_UNIT;
constexpr int CONTROL_NONE = 3;  // a controller type that reads nothing: the test writes the bytes

// The first raw draws of the generator seeded with 1.
constexpr int SEED1_DRAWS[] = {41, 18467, 6334, 26500, 19169};

int passes = 0;
void CountPass(int, int, PitchObject*) { passes++; }

class SimPlayerTest : public SimOpenPlayTest {
 protected:
  void SetUp() override {
    SimOpenPlayTest::SetUp();
    for (TeamController& controller : simWorld.controllers) controller.type = CONTROL_NONE;
    passes = 0;
    Sim_SetHook(HOOK_PASS, CountPass);
    sounds = &SimTest_RecordSounds();
    ball = Sim_BallObject();
    SimTest_PlaceBall(PITCH_CENTRE_X, PITCH_HALFWAY, 0);
  }

  // A player standing at (dx, dy) units from the ball.
  PitchObject* Place(int team, int number, int dx, int dy) {
    return SimTest_PlacePlayer(team, number, ball->x + dx * U, ball->y + dy * U);
  }

  PitchObject* ball = nullptr;
  std::vector<SimTestSound>* sounds = nullptr;
};

// ---- Direction rules and sector tests ----

TEST(SimSteerTest, DirectionRules) {
  struct Case {
    int (*rule)(int32_t, int32_t, int32_t, int32_t);
    int32_t dx, dy;
    int expected;
  } cases[] = {
      {Steer_Direction, 8192, 20000, DIR_DOWN},       // y exceeds x by more than the dead zone
      {Steer_Direction, 9000, 8000, DIR_RIGHT},       // x alone beyond the dead zone
      {Steer_Direction, 9000, 9000, DIR_RIGHT_DOWN},
      {Steer_Direction, -9000, -9000, DIR_LEFT_UP},
      {Steer_Direction, 8192, 8192, DIR_NONE},        // inside the dead zone
      {Steer_Direction, 8193, 8192, DIR_RIGHT},
      {Steer_Direction, 0, 0, DIR_NONE},
      {Steer_Direction, 0, -9000, DIR_UP},
      {Steer_Direction, 0, 8193, DIR_DOWN},           // y beyond x by one more than the dead zone
      {Steer_Direction, 0, 8192, DIR_NONE},
      {Steer_Direction, -1, 8193, DIR_DOWN},          // not straight along: y part alone
      {Steer_Direction, -9000, -8191, DIR_LEFT},      // straight across
      {Steer_Direction, -9000, -8192, DIR_LEFT},      // the y part still inside the dead zone
      {Steer_Direction, -9000, -8193, DIR_LEFT_UP},
      {Steer_Direction, 8192, 16384, DIR_DOWN},       // x part inside, y part beyond
      {Steer_Direction, 9000, -8193, DIR_RIGHT_UP},
      {Steer_DirectionNear, 0, 0, DIR_UP},            // never 0
      {Steer_DirectionNear, 3072, 0, DIR_UP},
      {Steer_DirectionNear, 3073, 0, DIR_RIGHT},
      {Steer_DirectionNear, 4000, 4000, DIR_RIGHT_DOWN},
      {Steer_DirectionNear, -1000, 4000, DIR_DOWN},   // 3|dx| < |dy|: y alone
      {Steer_DirectionNear, -9000, 2000, DIR_LEFT},
      {Steer_KeeperDirection, 4096, 0, DIR_NONE},
      {Steer_KeeperDirection, 4097, 0, DIR_RIGHT},
      {Steer_KeeperDirection, 5000, -5000, DIR_RIGHT_UP},
      {Steer_KeeperDirection, 1000, 5000, DIR_DOWN},
      {Steer_KeeperDirection, 0, 0, DIR_NONE},
      {Steer_DirectionBySlope, 0, 5, DIR_DOWN},       // straight below
      {Steer_DirectionBySlope, 0, 0, DIR_RIGHT},      // never 0
      {Steer_DirectionBySlope, -5, 0, DIR_LEFT},
      {Steer_DirectionBySlope, 2415, 1000, DIR_RIGHT},
      {Steer_DirectionBySlope, 2414, 1000, DIR_RIGHT_DOWN},
      {Steer_DirectionBySlope, -415, -1000, DIR_LEFT_UP},
      {Steer_DirectionBySlope, -414, -1000, DIR_UP},
      {Steer_DirectionBySlope, -1000, 1000, DIR_LEFT_DOWN},
  };
  const int32_t x = 0x100000, y = 0x180000;
  for (const Case& c : cases) EXPECT_EQ(c.rule(x, y, x + c.dx, y + c.dy), c.expected) << c.dx << ", " << c.dy;
  // Offsets past 32 bits: from one end of the range to the other, straight across and along.
  EXPECT_EQ(Steer_Direction(INT32_MIN, 0, INT32_MAX, 0), DIR_RIGHT);
  EXPECT_EQ(Steer_Direction(0, INT32_MAX, 0, INT32_MIN), DIR_UP);
}

TEST(SimSteerTest, SectorTests) {
  struct Case {
    bool (*test)(int32_t, int32_t, int32_t, int32_t, int);
    int32_t dx, dy;
    int direction;
    bool expected;
  } cases[] = {
      {Steer_InSector, 99, 100, DIR_DOWN, true},        // a 90 degree cone
      {Steer_InSector, 100, 100, DIR_DOWN, false},
      {Steer_InSector, -99, 100, DIR_DOWN, true},
      {Steer_InSector, 100, -99, DIR_RIGHT, true},
      {Steer_InSector, -100, 99, DIR_LEFT, true},
      {Steer_InSector, 0, -1, DIR_UP, true},
      {Steer_InSector, 0, 1, DIR_UP, false},
      {Steer_InSector, 1000, -5, DIR_RIGHT_UP, true},   // the quadrant, whatever the slope
      {Steer_InSector, 1000, 5, DIR_RIGHT_UP, false},
      {Steer_InSector, -5, 5, DIR_LEFT_DOWN, true},
      {Steer_InSector, 5, -5, DIR_NONE, true},          // no direction: always
      {Steer_InSectorSlope, 99, 100, DIR_DOWN, true},
      {Steer_InSectorSlope, 1000, -5, DIR_RIGHT_UP, true},
      {Steer_InSectorNarrow, 39, 100, DIR_DOWN, true},  // 5|dx| < 2dy
      {Steer_InSectorNarrow, 40, 100, DIR_DOWN, false},
      {Steer_InSectorNarrow, 429, 1000, DIR_RIGHT_DOWN, true},
      {Steer_InSectorNarrow, 428, 1000, DIR_RIGHT_DOWN, false},
      {Steer_InSectorNarrow, 2332, -1000, DIR_RIGHT_UP, true},
      {Steer_InSectorNarrow, 2333, -1000, DIR_RIGHT_UP, false},
      {Steer_InSectorTan, 414, 1000, DIR_DOWN, true},   // 2414|dx| < 1000dy
      {Steer_InSectorTan, 415, 1000, DIR_DOWN, false},
      {Steer_InSectorTan, -415, -1000, DIR_LEFT_UP, true},
      {Steer_InSectorTan, -2414, -1000, DIR_LEFT_UP, false},
      {Steer_InSectorWide, 59, 100, DIR_DOWN, true},    // 10|dx| < 6dy
      {Steer_InSectorWide, 60, 100, DIR_DOWN, false},
      {Steer_InSectorWide, -268, 1000, DIR_LEFT_DOWN, true},
      {Steer_InSectorWide, -267, 1000, DIR_LEFT_DOWN, false},
      {Steer_InSectorWide, 3731, 1000, DIR_RIGHT_DOWN, true},
      {Steer_InSectorWide, 1000, 0, DIR_RIGHT_DOWN, false},  // slope 65535 across
      {Steer_InHalfPlane, 1000, 0, DIR_DOWN, true},     // dy >= 0
      {Steer_InHalfPlane, 1000, -1, DIR_DOWN, false},
      {Steer_InHalfPlane, 10, -9, DIR_RIGHT_UP, true},
      {Steer_InHalfPlane, -10, -9, DIR_RIGHT_DOWN, false},
      {Steer_InHalfPlane, 0, 0, DIR_NONE, false},       // no direction: never
  };
  const int32_t x = 0x100000, y = 0x180000;
  for (const Case& c : cases)
    EXPECT_EQ(c.test(x, y, x + c.dx, y + c.dy, c.direction), c.expected) << c.dx << ", " << c.dy << " dir " << c.direction;
}

TEST(SimSteerTest, EitherSideWidensTheConeBy96UnitsEachWay) {
  const int32_t x = 0x100000, y = 0x180000;
  // 200 units ahead and 250 across lies outside the cone; 96 units nearer the middle, inside.
  EXPECT_FALSE(Steer_InSector(x, y, x + 250 * U, y + 200 * U, DIR_DOWN));
  EXPECT_TRUE(Steer_InSectorEitherSide(x, y, x + 250 * U, y + 200 * U, DIR_DOWN));
  EXPECT_TRUE(Steer_InSectorEitherSide(x, y, x - 250 * U, y + 200 * U, DIR_DOWN));
  EXPECT_FALSE(Steer_InSectorEitherSide(x, y, x + 400 * U, y + 200 * U, DIR_DOWN));
}

// ---- Steering one player ----

TEST_F(SimPlayerTest, SteeringRunsToAPointAndFacesTheBallOnArrival) {
  PitchObject* player = Place(0, 4, -100, -100);
  Player_SteerTo(0, 4, player->x + 50 * U, player->y);
  EXPECT_EQ(player->direction, DIR_RIGHT);
  EXPECT_EQ(player->run, 1);
  Player_SteerTo(0, 4, player->x + 4 * U, player->y);  // arrived: he faces the ball, down and right
  EXPECT_EQ(player->direction, DIR_RIGHT_DOWN);
  EXPECT_EQ(player->run, 0);

  Player_SteerToBall(0, 4);
  EXPECT_EQ(player->direction, DIR_RIGHT_DOWN);
  EXPECT_EQ(player->run, 1);

  // A busy player and one who is not in STATE_NORMAL are left alone.
  player->run = 0;
  player->busy = 1;
  Player_SteerToBall(0, 4);
  EXPECT_EQ(player->run, 0);
  player->busy = 0;
  player->state = STATE_FALLEN;
  Player_SteerToBall(0, 4);
  EXPECT_EQ(player->run, 0);
}

TEST_F(SimPlayerTest, SteeringToAMateIgnoresBusyButNeedsStateNormal) {
  PitchObject* player = Place(1, 2, 0, 0);
  Place(1, 3, 0, -40);
  player->busy = 1;
  Player_SteerToMate(1, 2, 3);
  EXPECT_EQ(player->direction, DIR_UP);
  EXPECT_EQ(player->run, 1);
  Place(1, 3, 2, 2);
  Player_SteerToMate(1, 2, 3);  // close: he faces the mate and stops
  EXPECT_EQ(player->run, 0);
  player->state = STATE_THROW_IN;
  player->direction = DIR_LEFT;
  Place(1, 3, 0, 60);
  Player_SteerToMate(1, 2, 3);
  EXPECT_EQ(player->direction, DIR_LEFT);
}

TEST_F(SimPlayerTest, TheKeeperSteersByHisOwnRule) {
  PitchObject* keeper = Place(0, 0, 0, -300);
  Player_SteerKeeper(0, keeper->x + 5 * U, keeper->y + 1 * U);  // 3|dy| < |dx|: across only
  EXPECT_EQ(keeper->direction, DIR_RIGHT);
  EXPECT_EQ(keeper->run, 1);
  Player_SteerKeeper(0, keeper->x + 3 * U, keeper->y - 3 * U);  // inside 4 units: faces the ball
  EXPECT_EQ(keeper->direction, DIR_DOWN);
  EXPECT_EQ(keeper->run, 0);
}

// ---- Team shape and offside ----

class SimShapeTest : public SimPlayerTest {
 protected:
  void SetUp() override {
    SimPlayerTest::SetUp();
    // Slot 1's outfield players stand on one line; slot 0's deepest player at halfway.
    for (int n = 1; n < SIM_PLAYERS; n++) {
      Place(1, n, -700 + 70 * n, 200);
      Place(0, n, -700 + 70 * n, 0);
    }
  }
  // Every place of a player, whoever has the ball and whatever the situation.
  void SetPlace(int team, int number, int32_t x, int32_t y) {
    for (auto& block : simWorld.tables.tactics[team])
      for (SimPoint& place : block[number]) place = {x, y};
  }
};

TEST_F(SimShapeTest, OffsideLinesFollowTheDeepestDefenderOrTheBall) {
  Match_ComputeDistances();
  SimTeam_UpdateShape(TACTICS_KICK_OFF);
  EXPECT_EQ(simWorld.play.offsideLine[0], ball->y + 200 * U - 0x6000);
  EXPECT_EQ(simWorld.play.offsideLine[1], ball->y + 0x6000);  // slot 0's deepest, at most halfway

  // The ball beyond the deepest defender draws the line past it.
  SimTest_PlaceBall(PITCH_CENTRE_X, PITCH_HALFWAY + 300 * U, 0);
  Match_ComputeDistances();
  SimTeam_UpdateShape(TACTICS_KICK_OFF);
  EXPECT_EQ(simWorld.play.offsideLine[0], ball->y + 0xC000 - 0x6000);
  // A moving ball: the predicted point when it lies beyond.
  ball->vy = 7 * U;
  Match_ComputeDistances();
  SimTeam_UpdateShape(TACTICS_KICK_OFF);
  EXPECT_EQ(simWorld.play.offsideLine[0], simWorld.measure.predicted.y - 0x6000);
}

TEST_F(SimShapeTest, OffsideStripsTheForwardPartOrSendsBack) {
  // Outside open play the places are taken as they stand, without the pull to the ball.
  simWorld.phase.phase = PHASE_KICK_OFF;
  const int32_t line0 = ball->y + 200 * U - 0x6000;
  PitchObject* beyond = Place(0, 3, -300, 0);
  beyond->y = line0 + 1;
  SetPlace(0, 3, beyond->x, 0x2C0000);
  PitchObject* onBand = Place(0, 4, -200, 0);
  onBand->y = line0;
  SetPlace(0, 4, onBand->x + 200 * U, line0 + 200 * U);  // down and right to his place
  PitchObject* straight = Place(0, 5, -100, 0);
  straight->y = line0 - 0x6000 + 1;
  SetPlace(0, 5, straight->x, line0 + 300 * U);            // straight up the pitch: nothing left
  PitchObject* behind = Place(0, 6, 0, -300);
  SetPlace(0, 6, behind->x, line0 + 300 * U);
  Match_ComputeDistances();
  SimTeam_UpdateShape(TACTICS_KICK_OFF);
  EXPECT_EQ(simWorld.play.offsideLine[0], line0);
  EXPECT_EQ(beyond->direction, DIR_UP);
  EXPECT_EQ(beyond->run, 1);
  EXPECT_EQ(onBand->direction, DIR_RIGHT);
  EXPECT_EQ(onBand->run, 1);
  EXPECT_EQ(straight->direction, DIR_NONE);
  EXPECT_EQ(straight->run, 0);
  EXPECT_EQ(behind->direction, DIR_DOWN);  // well behind the line he runs to his place
  EXPECT_EQ(behind->run, 1);

  // Slot 1 mirrored: on its side the line itself lies on the band.
  const int32_t line1 = simWorld.play.offsideLine[1];
  EXPECT_EQ(line1, ball->y - 300 * U + 0x6000);
  PitchObject* mirrored = Place(1, 6, 100, 0);
  mirrored->y = line1;
  SetPlace(1, 6, mirrored->x, 0x40000);
  SimTeam_UpdateShape(TACTICS_KICK_OFF);
  EXPECT_EQ(mirrored->direction, DIR_NONE);
  EXPECT_EQ(mirrored->run, 0);
  mirrored->y = line1 - 1;
  SimTeam_UpdateShape(TACTICS_KICK_OFF);
  EXPECT_EQ(mirrored->direction, DIR_DOWN);
  EXPECT_EQ(mirrored->run, 1);
}

TEST_F(SimShapeTest, TheKeeperNearHisGoalIsLeftToHimself) {
  PitchObject* keeper = Place(0, 0, 0, 0);
  SimTest_PlaceBall(PITCH_CENTRE_X, PITCH_NEAR_LINE + 500 * U, 0);  // 308 units from the goal mouth
  keeper->x = PITCH_CENTRE_X - 200 * U;
  keeper->y = PITCH_NEAR_LINE + 100 * U;
  keeper->direction = DIR_NONE;
  Match_ComputeDistances();
  ASSERT_LT(simWorld.measure.goalDistance[0], 0x6E400);
  SimTeam_UpdateShape(Pitch_ZoneOf(ball->x, ball->y, nullptr));
  EXPECT_EQ(keeper->direction, DIR_NONE);
  EXPECT_EQ(keeper->run, 0);
  // Further from goal, and outside open play, the shape places him too.
  SimTest_PlaceBall(PITCH_CENTRE_X, PITCH_NEAR_LINE + 700 * U, 0);
  Match_ComputeDistances();
  SimTeam_UpdateShape(Pitch_ZoneOf(ball->x, ball->y, nullptr));
  EXPECT_NE(keeper->direction, DIR_NONE);
  keeper->direction = DIR_NONE;
  simWorld.phase.phase = PHASE_CORNER;
  SimTeam_UpdateShape(TACTICS_CORNER_LEFT);
  EXPECT_NE(keeper->direction, DIR_NONE);
}

// ---- The controlled players ----

// Two controlled players at the ball: team 0's player 5 tackling, team 1's player 5.
class SimTackleTest : public SimPlayerTest {
 protected:
  void SetUp() override {
    SimPlayerTest::SetUp();
    tackler = Place(0, 5, 11, 0);  // d2 122, beyond a tackle of 40 (110)
    tackler->tackling = 40;
    tackler->state = STATE_TACKLE;
    tackler->run = 1;
    victim = Place(1, 5, 11, 5);
    simWorld.controllers[1].direction = DIR_LEFT;
    simWorld.match.strictness = 115;
    simWorld.match.referee.fitness = 34;
  }
  void Tackle(int32_t timer) {
    simWorld.play.tackleTimer = timer;
    Match_ComputeDistances();
    ASSERT_EQ(simWorld.measure.controlled[0], 5);
    ASSERT_EQ(simWorld.measure.controlled[1], 5);
    Sim_SeedRandom(1);
    Match_UpdatePlayers();
  }
  PitchObject* tackler = nullptr;
  PitchObject* victim = nullptr;
};

TEST_F(SimTackleTest, AFoulNeedsAHundredAndTwentyStepsWithoutAWonTackle) {
  Tackle(-10);  // the team won the ball 10 steps ago: he falls, no free kick
  EXPECT_EQ(victim->state, STATE_FALLEN);
  EXPECT_EQ(victim->direction, DIR_LEFT);
  EXPECT_EQ(victim->frame, Sim_AnimRow(ANIMSET_OUTFIELD, STATE_FALLEN)->first);
  EXPECT_EQ(simWorld.phase.phase, PHASE_OPEN_PLAY);

  victim->state = STATE_NORMAL;
  Tackle(-30);  // between 15 and 60 steps the tackle does not knock him over
  EXPECT_EQ(victim->state, STATE_NORMAL);

  Tackle(-121);
  EXPECT_EQ(victim->state, STATE_FALLEN);
  EXPECT_EQ(simWorld.phase.phase, PHASE_FREE_KICK);
  EXPECT_EQ(simWorld.phase.possession, 1);
  EXPECT_EQ(simWorld.phase.lastToucher, 5);
}

TEST_F(SimTackleTest, ATackleThatMeetsTheBallWinsItAndIsNoFoul) {
  tackler->tackling = 60;  // reach 190
  ball->vx = 2000;
  Tackle(-200);
  EXPECT_EQ(simWorld.play.tackleTimer, 0);
  EXPECT_EQ(simWorld.phase.possession, 0);
  EXPECT_EQ(simWorld.phase.lastToucher, 5);
  EXPECT_EQ(ball->vx, 1200 + tackler->vx / 3);
  EXPECT_EQ(ball->vz, 450 / 4);
  EXPECT_EQ(victim->state, STATE_FALLEN);  // knocked over all the same
  EXPECT_EQ(simWorld.phase.phase, PHASE_OPEN_PLAY);
}

TEST_F(SimTackleTest, TheCardDrawsComeInTheirOrder) {
  // Seed 1: the team order draw, then 18467 mod 20 = 7 for the leniency, then 6334 mod 100
  // = 34 against the card rate, then the crowd's draw. With the two card draws the other way
  // round the leniency would be 6334 mod 20 = 14 and the rate draw 67.
  struct Case {
    int rate, strictness;
    bool close;  // the two players within 5 units of each other
    int pending;
  } cases[] = {
      {34, 115, false, 5},  // (7 + 115 - 115)^2 = 49 < 122, and 34 <= 34: a card
      {33, 115, false, 0},  // the rate draw over the card rate
      {34, 112, false, 5},  // (7 + 3)^2 = 100 < 122
      {34, 110, false, 0},  // (7 + 5)^2 = 144: not serious
      {34, 100, true, 5},   // serious by being so close
      {33, 100, true, 0},   // ... but the card rate still decides
  };
  for (const Case& c : cases) {
    SetUp();
    simWorld.match.referee.fitness = static_cast<uint8_t>(c.rate);
    simWorld.match.strictness = c.strictness;
    if (c.close) Place(1, 5, 8, 2);
    Tackle(-121);
    EXPECT_EQ(simWorld.phase.phase, PHASE_FREE_KICK);
    EXPECT_EQ(simWorld.phase.pendingCard, c.pending) << "rate " << c.rate << " strictness " << c.strictness;
    // Four draws were made: the team order, the two card draws and the crowd's.
    EXPECT_EQ(Sim_Random(32767), SEED1_DRAWS[4]);
  }
}

TEST_F(SimPlayerTest, AHumanPassEndsTheStepBeforeTheOtherTeam) {
  PitchObject* passer = Place(0, 5, 0, -5);
  Place(0, 6, 0, 200);  // a team-mate ahead
  PitchObject* other = Place(1, 5, 60, 0);
  TeamController& pad = simWorld.controllers[0];
  pad.direction = DIR_DOWN;
  pad.bPressed = pad.bHeld = 1;
  simWorld.controllers[1].direction = DIR_LEFT;
  simWorld.play.stepsSincePass = 50;
  Match_ComputeDistances();
  Sim_SeedRandom(1);  // 41: team 0 is handled first
  Match_UpdatePlayers();
  EXPECT_EQ(passes, 1);
  EXPECT_EQ(simWorld.phase.passReceiverTeam, 0);
  EXPECT_EQ(simWorld.phase.passReceiverNumber, 6);
  EXPECT_EQ(passer->run, 1);
  EXPECT_EQ(other->run, 0);  // not handled this step
  EXPECT_NE(other->direction, DIR_LEFT);

  // With team 1 handled first (seed 3 draws 48 first), it is.
  SetUp();
  Place(0, 5, 0, -5);
  Place(0, 6, 0, 200);
  other = Place(1, 5, 60, 0);
  simWorld.controllers[0].direction = DIR_DOWN;
  simWorld.controllers[0].bPressed = simWorld.controllers[0].bHeld = 1;
  simWorld.controllers[1].direction = DIR_LEFT;
  simWorld.play.stepsSincePass = 50;
  Match_ComputeDistances();
  Sim_SeedRandom(3);
  ASSERT_EQ(Sim_Random(2), 0);
  Sim_SeedRandom(3);
  Match_UpdatePlayers();
  EXPECT_EQ(passes, 1);
  EXPECT_EQ(other->direction, DIR_LEFT);
  EXPECT_EQ(other->run, 1);
}

TEST_F(SimPlayerTest, ASlideNeedsAPadDirectionTowardsTheBall) {
  struct Case {
    int direction;
    bool slides;
  } cases[] = {{DIR_RIGHT, true}, {DIR_RIGHT_UP, true}, {DIR_LEFT, false}, {DIR_NONE, false}};
  for (const Case& c : cases) {
    SetUp();
    PitchObject* player = Place(0, 5, -40, 0);  // 40 units left of the ball
    TeamController& pad = simWorld.controllers[0];
    pad.direction = static_cast<uint8_t>(c.direction);
    pad.aPressed = pad.aHeld = 1;
    Match_ComputeDistances();
    Match_UpdatePlayers();
    EXPECT_EQ(player->state == STATE_TACKLE, c.slides) << "direction " << c.direction;
    if (c.slides) {
      EXPECT_EQ(player->frame, Sim_AnimRow(ANIMSET_OUTFIELD, STATE_TACKLE)->first);
    }
  }
}

TEST_F(SimPlayerTest, AHighBallMakesTheRunningPlayerJump) {
  PitchObject* player = Place(0, 5, -40, 0);
  ball->z = 40000;
  TeamController& pad = simWorld.controllers[0];
  pad.direction = DIR_RIGHT;
  pad.aPressed = 1;
  Match_ComputeDistances();
  Match_UpdatePlayers();
  EXPECT_EQ(player->vz, 1799);
  EXPECT_EQ(pad.plannedDirection, DIR_RIGHT);
  EXPECT_EQ(player->state, STATE_NORMAL);
}

TEST_F(SimPlayerTest, AHeaderMovesTheHeaderAThirdOfTheWayToTheBall) {
  PitchObject* player = Place(0, 5, -12, -9);
  player->z = 20000;
  player->vz = 300;
  ball->z = 40000;
  TeamController& pad = simWorld.controllers[0];
  pad.direction = DIR_RIGHT;
  Match_ComputeDistances();
  const int32_t x = player->x, y = player->y;
  Match_UpdatePlayers();
  EXPECT_EQ(player->x, (ball->x + 2 * x) / 3);
  EXPECT_EQ(player->y, (ball->y + 2 * y) / 3);
  EXPECT_EQ(player->vz, -1001);
  EXPECT_EQ(simWorld.phase.lastToucher, 5);
  EXPECT_EQ(simWorld.play.lifted, 1);
  // Far from goal: the ball is headed along the pad with a little random spread.
  EXPECT_GT(ball->vx, 0);
  EXPECT_LE(ball->vy < 0 ? -ball->vy : ball->vy, 1024);
  ASSERT_FALSE(sounds->empty());
  EXPECT_EQ(sounds->back().sample, SAMPLE_FIRST_KICK);
}

TEST_F(SimPlayerTest, RunningWithTheBallKeepsItAhead) {
  PitchObject* player = Place(0, 5, -6, -6);
  player->vx = 4000;  // running
  player->speed = 100;
  player->skill = 80;
  TeamController& pad = simWorld.controllers[0];
  pad.direction = DIR_RIGHT;
  pad.dribbleEnable = 1;
  simWorld.play.stepsSincePass = 50;
  simWorld.phase.possession = 1;
  Match_ComputeDistances();
  Match_UpdatePlayers();
  EXPECT_EQ(simWorld.phase.possession, 0);
  EXPECT_EQ(pad.dribble, 1);
  EXPECT_EQ(pad.lastRunDirection, DIR_RIGHT);
  EXPECT_GT(ball->x, PITCH_CENTRE_X);  // drawn towards the point ahead of him
  EXPECT_LT(ball->y, PITCH_HALFWAY);
  EXPECT_GT(ball->vx, 0);

  // Standing still, the ball is stopped gently.
  pad.direction = DIR_NONE;
  ball->vx = 1000;
  Match_ComputeDistances();
  Match_UpdatePlayers();
  EXPECT_EQ(player->run, 0);
  EXPECT_EQ(ball->vx, 830);
}

TEST_F(SimPlayerTest, TheKickButtonLatchesWhileDribbling) {
  PitchObject* player = Place(0, 5, -10, 0);
  TeamController& pad = simWorld.controllers[0];
  pad.aPressed = 1;
  EXPECT_TRUE(Player_Dribble(&pad, player, 101, 5000, DIR_DOWN));
  EXPECT_EQ(pad.kickLatched, 1);
  EXPECT_EQ(player->direction, DIR_DOWN);  // in reach: along the pad
  pad.aPressed = 0;
  EXPECT_TRUE(Player_Dribble(&pad, player, 500, 5000, DIR_DOWN));
  EXPECT_EQ(pad.aPressed, 1);
  EXPECT_EQ(player->direction, DIR_RIGHT);  // out of reach: towards the ball

  pad.kickLatched = 0;
  pad.aPressed = 0;
  EXPECT_TRUE(Player_Dribble(&pad, player, 500, 5000, DIR_NONE));
  // Leading a ball that is not yet in reach ends the team's handling.
  EXPECT_FALSE(Player_Dribble(&pad, player, 900, 5000, DIR_LEFT));
  EXPECT_EQ(player->run, 1);
}

}  // namespace
