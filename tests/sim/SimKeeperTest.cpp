/*
 * Puts the ball and some players on chosen spots, runs a keeper update or a positioning call, and
 * compares what the shared simWorld then holds with the expected values. The fixtures build on
 * each other: the base one prepares slot 0's keeper and the ball, and the derived ones add a shot
 * for the dives and a wall for the free kicks. Positions count 1024 to a unit; slot 0 guards the
 * goal at low y, slot 1 the one at high y. Where a test computes distances, the bodies have to be
 * in place first.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "SimBall.h"
#include "SimKeeper.h"
#include "SimPhase.h"
#include "SimStep.h"
#include "SimTestSupport.h"
#include "SimWorld.h"

namespace {

constexpr SimPoint KEEPER_SPOT = {PITCH_CENTRE_X, 0x40000};  // slot 0's keeper before his goal

class SimKeeperTest : public SimOpenPlayTest {
 protected:
  void SetUp() override {
    SimOpenPlayTest::SetUp();
    simWorld.play.keeperReactionDivisor = 9;
    // Enough for a dive; 40 are too few, as NoDiveWithoutTheKickSteps shows.
    simWorld.play.keeperKickSteps = 100;
    keeper = Sim_Player(0, 0);
    keeper->x = KEEPER_SPOT.x;
    keeper->y = KEEPER_SPOT.y;
    keeper->skill = 100;
    keeper->speed = 80;
    ball = Sim_BallObject();
  }

  // The ball near the keeper, as the history of the last steps saw it too.
  void PlaceBall(int32_t x, int32_t y, int32_t vx, int32_t vy) {
    // The velocity is written after the helper has placed the ball, so the values given here are
    // the ones that stand.
    SimTest_PlaceBall(x, y, 0);
    ball->vx = vx;
    ball->vy = vy;
    SimBallState& history = simWorld.ball;
    for (int i = 0; i < BALL_HISTORY; i++) {
      history.historyPosition[i] = {x, y};
      history.historyVelocity[i][0] = vx;
      history.historyVelocity[i][1] = vy;
      history.historyVelocity[i][2] = 0;
    }
    history.absVX = vx < 0 ? -vx : vx;
    history.absVY = vy < 0 ? -vy : vy;
    history.absVZ = 0;
    // This takes the keeper where he is now, so a test has to move him before it calls PlaceBall,
    // or measure.D describes his old place.
    Match_ComputeDistances();
  }

  // A slow ball at the feet of slot 0's keeper, last touched by player `toucher` of `team`.
  void BallAtFeet(int team, int toucher) {
    simWorld.phase.possession = team;
    simWorld.phase.lastToucher = toucher;
    simWorld.play.lifted = 0;
    // 0x2000 / 1024 = 8 units in front of him, rolling at one unit a step; the negative vy leads
    // towards his own goal.
    PlaceBall(keeper->x, keeper->y + 0x2000, 0, -1024);
  }

  PitchObject* keeper = nullptr;
  PitchObject* ball = nullptr;
};

TEST_F(SimKeeperTest, ReactionTimeFollowsHandling) {
  struct Case {
    int divisor, handling, low, high;
  };
  // A divisor of 0: a match not started by the match runner, whose keepers react as its do.
  for (const Case c : {Case{9, 100, 2, 4}, Case{9, 40, 8, 12}, Case{0, 100, 2, 4}, Case{0, 40, 8, 12}}) {
    simWorld.play.keeperReactionDivisor = c.divisor;
    // Both start outside the possible range, so the first draw replaces them. The test wants the
    // exact ends of the range, hence the many draws.
    int lowest = 100, highest = -1;
    for (int i = 0; i < 400; i++) {
      const int r = Keeper_ReactionTime(c.handling);
      lowest = std::min(lowest, r);
      highest = std::max(highest, r);
    }
    EXPECT_EQ(lowest, c.low) << c.divisor << " " << c.handling;
    EXPECT_EQ(highest, c.high) << c.divisor << " " << c.handling;
  }
}

TEST_F(SimKeeperTest, AKeeperFarFromTheBallDoesNothingAtAll) {
  keeper->x = 0x1E0000;
  keeper->y = 0x180000;
  keeper->direction = DIR_UP;
  keeper->run = 0;
  PlaceBall(PITCH_CENTRE_X, 0x80000, 0, -3000);
  // Preconditions of the case: the ball is close to the goal but the keeper is far from the ball,
  // 1024 units in y alone. The distances behave as squares of whole units: 1024 * 1024 = 1048576
  // lies above 0xE1000 = 921600.
  ASSERT_LE(simWorld.measure.goalDistance[0], 0x6E400);
  ASSERT_GT(simWorld.measure.D[0][0], 0xE1000);
  // Copies, not pointers, because the update works on the live objects.
  const PitchObject before = *keeper;
  const PitchObject ballBefore = *ball;
  Keeper_Update();
  EXPECT_EQ(keeper->direction, before.direction);
  EXPECT_EQ(keeper->run, before.run);
  EXPECT_EQ(keeper->state, before.state);
  EXPECT_EQ(ball->vx, ballBefore.vx);
  EXPECT_EQ(ball->vy, ballBefore.vy);
  EXPECT_EQ(simWorld.phase.phase, PHASE_OPEN_PLAY);
}

TEST_F(SimKeeperTest, BallsHeMayNotCatchAreKickedAwayOrBlocked) {
  struct Case {
    const char* name;
    int32_t keeperY;
    int team, toucher;
    int phase;
    bool blocked;  // else kicked away
  };
  const Case cases[] = {
      {"a ground pass from a team-mate", KEEPER_SPOT.y, 0, 4, PHASE_OPEN_PLAY, false},
      {"a ball outside his area", PENALTY_AREA_NEAR_END + 0x4000, 1, 9, PHASE_OPEN_PLAY, false},
      {"a shoot-out kick", KEEPER_SPOT.y, 1, 9, PHASE_SHOOT_OUT, true},
  };
  for (const Case& c : cases)
    for (uint32_t seed = 1; seed <= 20; seed++) {
      Sim_SeedRandom(seed);
      // The update changes the phase state and the kick steps, so each round sets them again. The
      // keeper moves before BallAtFeet, which places the ball relative to him.
      keeper->y = c.keeperY;
      simWorld.phase.phase = static_cast<uint8_t>(c.phase);
      simWorld.play.keeperKickSteps = 100;
      BallAtFeet(c.team, c.toucher);
      Keeper_Update();
      EXPECT_EQ(simWorld.phase.phase, c.phase) << c.name;
      EXPECT_EQ(simWorld.phase.possession, 0) << c.name;
      if (c.blocked) {
        // A block turns the ball round at a quarter of its speed: -1024 becomes 256.
        EXPECT_EQ(ball->vy, 1024 / 4) << c.name;
        EXPECT_EQ(simWorld.play.keeperKickSteps, 30) << c.name;
      } else {
        EXPECT_EQ(ball->vz, 3650) << c.name;  // cleared high up the pitch
        // A team-mate's pass keeps its toucher, 4, through the clearance; an opponent's ball goes
        // from 9 to 0, the keeper himself.
        EXPECT_EQ(simWorld.phase.lastToucher, c.team == 0 ? c.toucher : 0) << c.name;
      }
    }
}

TEST_F(SimKeeperTest, ADivingKeeperParriesAGroundPassFromATeamMate) {
  for (uint32_t seed = 1; seed <= 20; seed++) {
    Sim_SeedRandom(seed);
    simWorld.phase.phase = PHASE_OPEN_PLAY;
    // The parry sets this timer to 10, so it is cleared for each seed.
    simWorld.play.diveTimer = 0;
    keeper->state = STATE_FALLEN;
    keeper->direction = DIR_RIGHT;
    BallAtFeet(0, 4);
    // He must be within reach before the call: 8 units away gives 64, below 169.
    ASSERT_LT(simWorld.measure.D[0][0], 169);
    Keeper_Update();
    EXPECT_EQ(simWorld.phase.phase, PHASE_OPEN_PLAY);
    EXPECT_EQ(simWorld.play.diveTimer, 10);
    EXPECT_EQ(simWorld.play.keeperKickSteps, 30);
    EXPECT_GT(ball->vy, 0);  // pushed back out, away from his goal
  }
}

// The same slow ball as in the cases above, but from an opponent, in open play and in his area:
// the phase, possession and last toucher all pass to the keeper, and the ball stops dead in his
// hands at 25600 / 3 = 8533, about 8 units up.
TEST_F(SimKeeperTest, AnOpponentsSlowBallInHisAreaIsCaught) {
  BallAtFeet(1, 9);
  Keeper_Update();
  EXPECT_EQ(simWorld.phase.phase, PHASE_KEEPER_HOLDS);
  EXPECT_EQ(simWorld.phase.possession, 0);
  EXPECT_EQ(simWorld.phase.lastToucher, 0);
  EXPECT_EQ(simWorld.phase.restartWord, 0);
  EXPECT_EQ(ball->vx, 0);
  EXPECT_EQ(ball->vy, 0);
  EXPECT_EQ(ball->z, 25600 / 3);
}

class SimKeeperDiveTest : public SimKeeperTest {
 protected:
  // A ground shot passing 68 units to his right, five steps from his line.
  void ShootPast() { PlaceBall(KEEPER_SPOT.x + 70000, KEEPER_SPOT.y + 30000, 0, -6000); }
};

TEST_F(SimKeeperDiveTest, TheDiveRowFitsHisReach) {
  struct Case {
    int divisor;
    int frames;  // the dive's length in frames
  };
  for (const Case c : {Case{9, 9}, Case{20, 12}, Case{0, 9}}) {
    // The previous dive left the keeper fallen and his kick steps at 0, so each case starts from a
    // new set-up. That also puts the divisor back to 9, which is why the case's own divisor is
    // written afterwards.
    SetUp();
    simWorld.play.keeperReactionDivisor = c.divisor;
    ShootPast();
    Keeper_Update();
    ASSERT_EQ(keeper->state, STATE_FALLEN) << c.divisor;
    // The dive writes its length into this shared table row, so the row is read only after the
    // update. For 12 frames the end mode is 22 and the run stop 12 / 2 + 8 = 14; for 9 frames they
    // are 19 and 9 / 2 + 8 = 12, the half rounded down.
    const StateAnimRow& row = simWorld.tables.animTables[ANIMSET_KEEPER][STATE_FALLEN];
    EXPECT_EQ(keeper->frame, row.first);
    EXPECT_EQ(keeper->direction, DIR_RIGHT);
    EXPECT_EQ(keeper->run, 1);
    EXPECT_EQ(keeper->vx, 0);
    EXPECT_EQ(row.last, row.first + c.frames);
    EXPECT_EQ(row.rest, row.last);
    EXPECT_EQ(row.endMode, c.frames + 10);
    EXPECT_EQ(row.runStop, c.frames / 2 + 8);
    EXPECT_EQ(simWorld.play.keeperKickSteps, 0);
  }
}

TEST_F(SimKeeperDiveTest, ALongDiveHoldsHimDownAndHeStillSlidesAWhile) {
  simWorld.play.keeperReactionDivisor = 20;
  ShootPast();
  Keeper_Update();
  ASSERT_EQ(keeper->state, STATE_FALLEN);
  int runUntil = 0, downUntil = 0;
  // Each variable keeps the last step at which its condition held. 60 steps reach well past the
  // expected 34, so a keeper who never got up would show as 60.
  for (int step = 1; step <= 60; step++) {
    Match_MoveObjects();
    if (keeper->run) runUntil = step;
    if (keeper->state != STATE_NORMAL) downUntil = step;
  }
  // 12 frames of the dive, then a hold of 22 steps; the run stops 8 steps into the hold.
  EXPECT_EQ(downUntil, 13 + 22 - 1);
  // The hold counts from 22 down to the run stop of 14, which gives 8 sliding steps, 13 to 20.
  EXPECT_EQ(runUntil, 13 + 7);
}

TEST_F(SimKeeperDiveTest, NoDiveWithoutTheKickSteps) {
  simWorld.play.keeperKickSteps = 40;
  ShootPast();
  Keeper_Update();
  EXPECT_EQ(keeper->state, STATE_NORMAL);
}

class SimSetPieceTest : public SimKeeperTest {
 protected:
  // Players 4..7 of slot 1 stand on the given points; each is steered from there.
  void StandWall(const SimPoint points[4]) {
    for (int i = 4; i <= 7; i++) {
      PitchObject* body = Sim_Player(1, i);
      body->x = points[i - 4].x;
      body->y = points[i - 4].y;
      // Set running on purpose: a run of 0 afterwards then proves that the positioning found him
      // on his place and stopped him.
      body->run = 1;
      body->state = STATE_NORMAL;
    }
    Match_ComputeDistances();
    Match_PositionFreeKick();
  }
};

TEST_F(SimSetPieceTest, TheWallStandsStraightAcrossFromTheCentreLine) {
  simWorld.phase.possession = 0;
  simWorld.phase.restartWord = -1;
  simWorld.phase.restartSpot = {PITCH_CENTRE_X, 0x250000};
  // The wall stands nine of these steps from the ball, 9 * 0x6000 or 216 units, on the side of
  // slot 1's goal because slot 0 has the kick. Its players are 0x6000, or 24 units, apart.
  simWorld.phase.wallTarget = {0, 0x6000};
  SimTest_PlaceBall(PITCH_CENTRE_X, 0x250000, 0);
  SimPoint line[4];
  for (int i = 0; i < 4; i++) line[i] = {PITCH_CENTRE_X + i * 0x6000, 0x250000 + 9 * 0x6000};
  StandWall(line);
  for (int i = 4; i <= 7; i++) EXPECT_EQ(Sim_Player(1, i)->run, 0) << i;  // each on his place
}

TEST_F(SimSetPieceTest, AWallOffTheCentreIsSlanted) {
  simWorld.phase.possession = 0;
  simWorld.phase.restartWord = -1;
  const SimPoint spot = {0xC0000, 0x250000};
  simWorld.phase.restartSpot = spot;
  simWorld.phase.wallTarget = {0x2000, 0x5000};
  SimTest_PlaceBall(spot.x, spot.y, 0);
  const int32_t c = -((PITCH_CENTRE_X - spot.x) / 32);  // far half: negated
  SimPoint slanted[4], straight[4];
  for (int i = 0; i < 4; i++) {
    // Each place along the wall shifts y by c once more, so player 4 stands the same in both
    // arrays and player 7 differs by 3 * c.
    slanted[i] = {spot.x + 9 * 0x2000 + i * 0x6000, spot.y + 9 * 0x5000 + c * i};
    straight[i] = {slanted[i].x, spot.y + 9 * 0x5000};
  }
  StandWall(slanted);
  for (int i = 4; i <= 7; i++) EXPECT_EQ(Sim_Player(1, i)->run, 0) << i;
  StandWall(straight);
  EXPECT_EQ(Sim_Player(1, 7)->run, 1);  // three places along, 27 units off his slanted place
  // c is negative, so his slanted place has the lower y, and up is the way to it from the straight
  // line.
  EXPECT_EQ(Sim_Player(1, 7)->direction, DIR_UP);
}

TEST_F(SimSetPieceTest, DefendersNearTheBallRunGoalSide) {
  simWorld.phase.possession = 0;
  simWorld.phase.restartWord = 0;
  SimTest_PlaceBall(PITCH_CENTRE_X, 0x200000, 0);
  PitchObject* near = Sim_Player(1, 2);
  near->x = PITCH_CENTRE_X;
  near->y = 0x200000 - 0x20000;  // 128 units nearer halfway
  PitchObject* middle = Sim_Player(1, 3);
  middle->x = PITCH_CENTRE_X + 0x40000;
  middle->y = 0x200000 + 0x20000;  // about 280 units away
  // He starts running so that the stop can be seen. At 256 units across and 128 along he is left
  // alone, while the defender 128 units away has to move.
  middle->run = 1;
  Match_ComputeDistances();
  Match_PositionFreeKick();
  EXPECT_EQ(near->direction, DIR_DOWN);  // towards slot 1's goal at the far end
  EXPECT_EQ(near->run, 1);
  EXPECT_EQ(middle->run, 0);
}

TEST_F(SimSetPieceTest, APenaltyClearsTheAreaAndPlacesTheKeepers) {
  simWorld.phase.possession = 1;  // at the near goal
  SimTest_PlaceBall(PITCH_CENTRE_X, PENALTY_SPOT_NEAR_Y, 0);
  keeper->x = PITCH_CENTRE_X;
  keeper->y = PITCH_NEAR_LINE;
  PitchObject* other = Sim_Player(1, 0);
  other->x = PITCH_CENTRE_X;
  other->y = PITCH_HALFWAY;
  // A team-mate of the keeper has to leave the area too, downwards and away from the near goal;
  // the player already outside only turns to face it and stops.
  PitchObject* inArea = Sim_Player(0, 3);
  inArea->x = 0xC0000;
  inArea->y = 0x90000;
  PitchObject* outside = Sim_Player(1, 6);
  outside->x = 0x140000;
  outside->y = 0x150000;
  outside->run = 1;
  Match_ComputeDistances();
  Match_PositionPenalty();
  EXPECT_EQ(keeper->run, 0);  // already on his line
  EXPECT_EQ(other->direction, DIR_DOWN);  // the other keeper walks to the edge of his own area
  EXPECT_EQ(other->run, 1);
  EXPECT_EQ(inArea->direction, DIR_DOWN);
  EXPECT_EQ(inArea->run, 1);
  EXPECT_EQ(outside->direction, DIR_UP);
  EXPECT_EQ(outside->run, 0);
}

TEST_F(SimSetPieceTest, TheShootOutLinesBothTeamsUpOnHalfway) {
  simWorld.phase.restartWord = -1;
  simWorld.phase.lastToucher = 10;
  for (int i = 0; i < 2; i++)
    for (int j = 1; j < SIM_PLAYERS; j++) {
      PitchObject* body = Sim_Player(i, j);
      // The factor 2 * i - 1 is -1 for slot 0 and 1 for slot 1, so the teams line up on opposite
      // sides of the centre, 32 units between neighbours: player 9 of slot 1 stands 288 units to
      // the right.
      body->x = PITCH_CENTRE_X + j * (2 * i - 1) * 0x8000;
      body->y = PITCH_HALFWAY;
      body->run = 1;
    }
  Match_PositionShootOut();
  for (int i = 0; i < 2; i++)
    for (int j = 1; j < 10; j++) EXPECT_EQ(Sim_Player(i, j)->run, 0) << i << " " << j;
  EXPECT_EQ(Sim_Player(1, 10)->run, 1);  // the taker walks to the spot
  EXPECT_EQ(Sim_Player(1, 10)->direction, DIR_UP);
}

}  // namespace
