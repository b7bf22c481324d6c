/*
 * Runs the ball and the players' bodies through single simulation steps and compares the integer
 * results with values worked out beforehand. Each test writes fields straight into the shared
 * simWorld, calls Ball_Update or Match_MoveObjects, and reads positions, speeds, score and phase
 * back from the same records. The fixture starts each test in open play with the ball at the
 * centre of the pitch. Sounds are caught by a hook in a list that is emptied before each test. The
 * expected values repeat the rules' divisions in their order, because integer division loses a
 * little at each one.
 */
#include <gtest/gtest.h>

#include <vector>

#include "SimBall.h"
#include "SimHooks.h"
#include "SimPhase.h"
#include "SimTestSupport.h"
#include "SimWorld.h"

namespace {

struct Sound {
  int sample, value;
};
// Kept outside the fixture because the hook is a plain function and has no test object to write
// to.
std::vector<Sound> sounds;

int RecordSound(int sample, int value) {
  sounds.push_back({sample, value});
  return 0;
}

class SimBallTest : public SimOpenPlayTest {
 protected:
  void SetUp() override {
    SimOpenPlayTest::SetUp();
    sounds.clear();
    Sim_SetHook(HOOK_PLAY_SAMPLE, RecordSound);
    ball = Sim_BallObject();
    SimTest_PlaceBall(PITCH_CENTRE_X, PITCH_HALFWAY, 0);
  }
  PitchObject* ball = nullptr;
};

// A speed of 16 squares to 256, above 250, so it is cut to 15, whose square is 225. The move must
// use the cut speed: y advances by 15 * 1024 in the same step, not by 16 * 1024. The second half
// gives 144 + 144 = 288 over two axes, so each is shrunk, and vx lands between 10 and 12 units.
TEST_F(SimBallTest, SpeedIsCutBackToTheCapInTheSameStep) {
  ball->vy = 16 * 1024;  // speed^2 256 > 250
  const int32_t y = ball->y;
  Ball_Update();
  EXPECT_EQ(ball->y - y, 15 * 1024);
  EXPECT_EQ(simWorld.measure.ballSpeed2, 225);
  ball->vx = 12 * 1024;
  ball->vy = -12 * 1024;
  ball->vz = 9000;
  const int32_t x = ball->x;
  Ball_Update();
  EXPECT_LT(ball->x - x, 12 * 1024);
  EXPECT_GT(ball->x - x, 10 * 1024);
  EXPECT_EQ(ball->z, 4500);  // vz was capped before the move
}

// The bounce is recognised by vz turning positive, so the speeds from before each step are kept:
// the formulas start from those. An impact of -1200 would give back 600, less 80 for gravity,
// which is 520, and a sound value of 600 / 80 = 7. A vx of 2048 at impact would drop to 2032 and
// then to 1996.
TEST_F(SimBallTest, ADroppedBallRebounds) {
  ball->z = 10000;
  ball->vx = 2048;
  int32_t impact = 0;
  while (true) {
    const int32_t vz = ball->vz;
    const int32_t vx = ball->vx;
    Ball_Update();
    if (ball->vz > 0) {
      impact = vz;
      // Half the vertical speed back, then gravity; 8/1024 of the ground speed lost, then friction.
      EXPECT_EQ(ball->vz, -(512 * impact) / 1024 - 80);
      EXPECT_EQ(ball->vx, 1006 * (vx * 1016 / 1024) / 1024);
      break;
    }
    // Ends the test if the ball reaches the ground without rebounding, which would otherwise keep
    // the loop running forever.
    ASSERT_GT(ball->z, 0);
  }
  EXPECT_LT(impact, -1000);
  ASSERT_FALSE(sounds.empty());
  EXPECT_EQ(sounds.back().sample, SAMPLE_BOUNCE);
  EXPECT_EQ(sounds.back().value, (-(512 * impact) / 1024) / 80);
}

// The same speed of 10240 is tried twice: high up it drops to 10165 in one step, and in a step
// that starts on the ground to 10060.
TEST_F(SimBallTest, FrictionOnTheGroundAndInTheAir) {
  ball->z = 20000;
  ball->vz = 500;
  ball->vx = 10240;
  Ball_Update();
  EXPECT_EQ(ball->vx, 10240 * 10165 / 10240);
  SimTest_PlaceBall(PITCH_CENTRE_X, PITCH_HALFWAY, 0);
  ball->vz = 1;  // stays above ground this step, no bounce
  ball->vx = 10240;
  Ball_Update();
  EXPECT_EQ(ball->vx, 1006 * 10240 / 1024);
}

// The wind is added before friction, and both divisions cut towards zero. At 35555 a wind of 20
// gives 20 and then 19 after friction, and -10 gives -9. At 200000 the height counts as 51200, so
// 20 becomes 28 and then 27.
TEST_F(SimBallTest, WindGrowsWithHeight) {
  simWorld.match.windX = 20;
  simWorld.match.windY = -10;
  ball->z = 0;
  ball->vz = 100;
  Ball_Update();
  EXPECT_EQ(ball->vx, 0);
  ball->z = 35555;
  ball->vz = 100;
  // The speeds are cleared so that each check sees one step of wind and not the sum of two.
  ball->vx = ball->vy = 0;
  Ball_Update();
  EXPECT_EQ(ball->vx, 20 * 10165 / 10240);
  EXPECT_EQ(ball->vy, -10 * 10165 / 10240);
  ball->z = 200000;  // above the limit the wind is that of 51200
  ball->vz = 100;
  ball->vx = ball->vy = 0;
  Ball_Update();
  EXPECT_EQ(ball->vx, (20 * 51200 / 35555) * 10165 / 10240);
}

// The first step only brings the ball near the wall, from 5000 inside to 1000 inside, and leaves
// 3970 as the remembered speed. The second step carries it 2970 past. It comes back with 3970 >> 2
// = 992, which friction makes 984. Its vy goes from 794 to 198 and then to 196.
TEST_F(SimBallTest, OuterWallsUseLastStepsSpeeds) {
  ball->x = BALL_WALL_LEFT + 5000;
  ball->z = 20000;
  ball->vx = -4000;
  ball->vy = 800;
  Ball_Update();
  const int32_t lastSpeed = simWorld.ball.absVX;
  EXPECT_EQ(lastSpeed, 4000 * 10165 / 10240);
  const int32_t vy = ball->vy;
  Ball_Update();  // now past the wall: sent back with a quarter of last step's speed
  EXPECT_LT(ball->x, BALL_WALL_LEFT);
  EXPECT_EQ(ball->vx, (lastSpeed >> 2) * 10165 / 10240);
  EXPECT_EQ(ball->vy, (vy / 4) * 10165 / 10240);
}

TEST_F(SimBallTest, BallInTheFarGoalScoresForSlotZero) {
  simWorld.phase.possession = 0;
  simWorld.phase.lastToucher = 9;
  // The ball is placed beyond the line without any speed, so its position alone makes the goal.
  ball->y = PITCH_FAR_LINE + 4000;
  Ball_Update();
  EXPECT_EQ(simWorld.score[0], 1);
  EXPECT_EQ(simWorld.phase.subPhase, 2);
  EXPECT_EQ(simWorld.teams[0].persons[9].goalsMatch, 1);
  EXPECT_EQ(simWorld.teams[0].persons[9].goalsTotal, 1);
}

TEST_F(SimBallTest, GoalsAfterAKeepersTouchAndOwnGoals) {
  // Slot 1's keeper touched last: slot 0's remembered attacker is credited.
  simWorld.phase.possession = 1;
  simWorld.phase.lastToucher = 0;
  simWorld.play.rememberedAttacker = 8;
  ball->y = PITCH_FAR_LINE + 4000;
  Ball_Update();
  EXPECT_EQ(simWorld.score[0], 1);
  // Possession moves to the team the goal counts for, even though the other team touched the ball
  // last.
  EXPECT_EQ(simWorld.phase.possession, 0);
  EXPECT_EQ(simWorld.teams[0].persons[8].goalsMatch, 1);

  // A defender of slot 0 puts it into his own (near) goal: nobody is credited.
  simWorld.phase.subPhase = 1;
  simWorld.phase.possession = 0;
  simWorld.phase.lastToucher = 4;
  SimTest_PlaceBall(PITCH_CENTRE_X, PITCH_NEAR_LINE - 4000, 0);
  Ball_Update();
  EXPECT_EQ(simWorld.score[1], 1);
  EXPECT_EQ(simWorld.phase.possession, 1);
  // Person 8 of slot 0 is left out because he still holds the goal credited in the first half of
  // the test. Every other person must have none, the defender who scored the own goal included.
  for (const TeamRecord& team : simWorld.teams)
    for (int n = 0; n < 16; n++)
      if (&team != &simWorld.teams[0] || n != 8) {
        EXPECT_EQ(team.persons[n].goalsMatch, 0);
      }
}

TEST_F(SimBallTest, BallOffTheFrameComesBackWithThePostSound) {
  ball->x = GOAL_RIGHT_POST + 4000;  // outside the post, inside the widened frame
  ball->y = PITCH_FAR_LINE + 4000;
  ball->vy = 6000;
  ball->vz = 1000;
  ball->z = 1000;
  Ball_Update();
  EXPECT_EQ(simWorld.score[0], 0);
  EXPECT_EQ(simWorld.phase.phase, PHASE_OPEN_PLAY);
  // Put back exactly on the line, the ball is still in play, so the phase does not change and
  // there is no score.
  EXPECT_EQ(ball->y, PITCH_FAR_LINE);
  ASSERT_FALSE(sounds.empty());
  // The first sound is checked, so a later one in the same step would not disturb the test.
  EXPECT_EQ(sounds.front().sample, SAMPLE_POST);
  EXPECT_EQ(sounds.front().value, 28);
  EXPECT_LT(ball->vy, 0);
}

TEST_F(SimBallTest, BallsOutOfPlay) {
  // At the far end possession 0 gives a goal kick and possession 1 a corner; at the near end it is
  // the other way round. The centre cases need the height of 200000 to miss the goal, while the
  // others on the near line are wide of it. The side cases show that the line is not the limit:
  // 3000 past it is still in, 3073 is out.
  struct Case {
    int32_t x, y, z;
    int possession;
    int phase;
  } cases[] = {
      {PITCH_CENTRE_X, PITCH_FAR_LINE + 4000, 200000, 0, PHASE_GOAL_KICK},  // over the bar
      {PITCH_CENTRE_X, PITCH_FAR_LINE + 4000, 200000, 1, PHASE_CORNER},
      {PITCH_LEFT + 0x20000, PITCH_NEAR_LINE - 4000, 0, 1, PHASE_GOAL_KICK},
      {PITCH_LEFT + 0x20000, PITCH_NEAR_LINE - 4000, 0, 0, PHASE_CORNER},
      {PITCH_LEFT - 3073, PITCH_HALFWAY, 90000, 0, PHASE_THROW_IN},  // in the air, past the radius
      {PITCH_RIGHT + 3073, PITCH_HALFWAY, 0, 1, PHASE_THROW_IN},
      {PITCH_LEFT - 3000, PITCH_HALFWAY, 0, 1, PHASE_OPEN_PLAY},  // on the line: still in
  };
  for (const Case& c : cases) {
    // Phase and sub-phase are set again because the case before has usually left the ball out of
    // play.
    simWorld.phase.phase = PHASE_OPEN_PLAY;
    simWorld.phase.subPhase = 1;
    simWorld.phase.possession = c.possession;
    SimTest_PlaceBall(c.x, c.y, c.z);
    Ball_Update();
    EXPECT_EQ(simWorld.phase.phase, c.phase) << c.x << "," << c.y;
    EXPECT_EQ(simWorld.score[0] + simWorld.score[1], 0);
  }
}

// Slot 0's timer falls by 3 a step, so 9 lasts for three steps. During these slot 1's timer must
// stand at 100 and its pull to the left must not show in vx. In the fourth step slot 1 takes over
// and its timer drops to 97. Its lift of 10000 / 61 = 163 outweighs the gravity of 80, so vz
// rises.
TEST_F(SimBallTest, OnlySlotZerosAftertouchActsWhileItRuns) {
  TeamController& zero = simWorld.controllers[0];
  TeamController& one = simWorld.controllers[1];
  zero.aftertouchTimer = 9;
  zero.direction = DIR_RIGHT;
  one.aftertouchTimer = 100;
  one.direction = DIR_LEFT;
  one.aHeld = 1;
  ball->vy = 8000;
  ball->z = 30000;
  ball->vz = 200;
  for (int step = 0; step < 3; step++) {
    Ball_Update();
    EXPECT_GE(ball->vx, 0) << step;
    EXPECT_EQ(one.aftertouchTimer, 100);
  }
  EXPECT_EQ(zero.aftertouchTimer, 0);
  const int32_t vz = ball->vz;
  Ball_Update();
  EXPECT_EQ(one.aftertouchTimer, 97);
  EXPECT_GT(ball->vz, vz);  // the lift: 100^2 / 61 more, less gravity
}

TEST_F(SimBallTest, AftertouchTurnsTheBallWithoutSpeedingItUp) {
  TeamController& zero = simWorld.controllers[0];
  zero.aftertouchTimer = 120;
  zero.direction = DIR_RIGHT;
  ball->vy = 10000;
  ball->z = 30000;
  ball->vz = 200;
  Ball_Update();
  EXPECT_GT(ball->vx, 0);
  // The square of the new ground speed may not pass that of the old one: the sideways part is
  // taken from the forward part, not added to it.
  const int64_t speed2 = static_cast<int64_t>(ball->vx) * ball->vx + static_cast<int64_t>(ball->vy) * ball->vy;
  EXPECT_LE(speed2, 10000ll * 10000);
  EXPECT_EQ(zero.aftertouchTimer, 117);
}

TEST_F(SimBallTest, TheNetHoldsTheBallDuringTheCelebration) {
  // Sub-phase 2 is the one a goal leaves behind. The ball starts outside the post, above the
  // crossbar and deep behind the line, moving outwards on all three axes, so each of the three
  // speeds has to be reversed.
  simWorld.phase.subPhase = 2;
  ball->x = GOAL_RIGHT_POST + 10;
  ball->y = PITCH_FAR_LINE + 0x9000;
  ball->vx = 3000;
  ball->vy = 7000;
  ball->z = GOAL_CROSSBAR + 10;
  ball->vz = 300;
  Ball_Update();
  EXPECT_LE(ball->x, GOAL_RIGHT_POST);
  EXPECT_LT(ball->vx, 0);
  EXPECT_EQ(ball->y, NET_FAR_BALL_LIMIT);
  EXPECT_LT(ball->vy, 0);
  EXPECT_LT(ball->vz, 0);
}

TEST_F(SimBallTest, OutsideOpenPlayTheGoalMouthTurnsTheBallBack) {
  simWorld.phase.phase = PHASE_CORNER;
  ball->x = PITCH_CENTRE_X - 0x8000;
  ball->y = PITCH_NEAR_LINE - 0x1000;
  ball->vx = 2000;
  ball->vy = -3000;
  // A vz of 1 keeps the ball from bouncing in this step, so only the goal mouth changes its
  // direction.
  ball->vz = 1;
  Ball_Update();
  EXPECT_LT(ball->vx, 0);  // left of the centre: pushed out to the left
  EXPECT_LT(ball->vy, 0);  // near half: pushed on into the net
  EXPECT_EQ(simWorld.score[1], 0);
}

// From 50 high a fall of 60 reaches the ground within one step. The speed goes from 8000 to 8400,
// then to 1050 on landing and to 840 because run is 0. Cutting in another order could give another
// result.
TEST_F(SimBallTest, ALandingBodyKeepsAnEighthOfItsSpeed) {
  PitchObject* body = Sim_Player(0, 3);
  body->vx = 8000;
  body->vy = 0;
  body->z = 50;
  body->vz = -60;
  body->run = 0;
  Match_MoveObjects();
  EXPECT_EQ(body->z, 0);
  EXPECT_EQ(body->vz, 0);
  // x 105 / 100 in the air, / 8 on landing, then 4 / 5 for a body that does not run.
  EXPECT_EQ(body->vx, (8000 * 105 / 100 / 8) * 4 / 5);
}

// A running body's velocity moves a quarter of the way to speed x run vector / the state's
// divisor, the division cut towards zero and the quarter floored. Worked by hand.
TEST_F(SimBallTest, ARunPushesByTheStatesSpeedDivisor) {
  struct Case {
    int state;
    int direction;
    int32_t vx, vy;
  };
  const Case cases[] = {
      {STATE_NORMAL, DIR_RIGHT_DOWN, 612, 612},     // 77 x 3182 / 100 = 2450; 2450 >> 2
      {STATE_NORMAL, DIR_LEFT_UP, -613, -613},      // -2450 >> 2 floors
      {STATE_NORMAL, DIR_DOWN, 0, 866},             // 77 x 4500 / 100 = 3465; >> 2
      {STATE_TACKLE, DIR_LEFT, -1155, 0},           // divisor 75: -4620 >> 2
      {STATE_FALLEN, DIR_RIGHT_DOWN, 61, 61},       // divisor 1000: 245014 / 1000 = 245; >> 2
  };
  PitchObject* body = Sim_Player(0, 6);
  for (const Case& c : cases) {
    body->state = c.state;
    body->frame = 0;
    body->frameStep = 0;
    // Each case starts from rest, so a quarter of the target speed is the whole result. With speed
    // left over from the case before, only a quarter of the remaining gap would be added.
    body->z = body->vz = body->vx = body->vy = 0;
    body->speed = 77;
    body->run = 1;
    body->direction = static_cast<uint8_t>(c.direction);
    Match_MoveObjects();
    EXPECT_EQ(body->vx, c.vx) << c.state << " " << c.direction;
    EXPECT_EQ(body->vy, c.vy) << c.state << " " << c.direction;
  }
}

// Stepping past the last frame turns the end mode 30 into frame -30, and a negative frame counts
// the hold up towards zero. After 14 steps it stands at -16, where run is cleared. After 30 the
// hold is over, and the body is back in the normal state at frame 1.
TEST_F(SimBallTest, AHoldReturnsTheBodyToNormalAfterItsSteps) {
  PitchObject* body = Sim_Player(1, 5);
  body->state = STATE_TACKLE;  // end mode 30, run-stop 16
  body->frame = 56;
  body->frameStep = 1;
  body->run = 1;
  body->direction = DIR_DOWN;
  Match_MoveObjects();
  EXPECT_EQ(body->frame, -30);
  int steps = 0;
  // The bound of 100 steps stops the loop if the hold never ends.
  while (body->state == STATE_TACKLE && steps < 100) {
    Match_MoveObjects();
    steps++;
    if (body->frame < 0 && body->frame < -16) {
      EXPECT_EQ(body->run, 1) << body->frame;
    }
    if (body->frame < 0 && body->frame >= -16) {
      EXPECT_EQ(body->run, 0) << body->frame;
    }
  }
  EXPECT_EQ(steps, 30);
  EXPECT_EQ(body->state, STATE_NORMAL);
  EXPECT_EQ(body->frame, 1);
}

TEST_F(SimBallTest, RunningBodiesApproachTheirSpeed) {
  PitchObject* body = Sim_Player(0, 2);
  body->speed = 115;
  body->run = 1;
  body->direction = DIR_DOWN;
  for (int step = 0; step < 60; step++) Match_MoveObjects();
  // The target is 115 x 4500 / 100 = 5175, and each step closes a quarter of the gap, floored.
  // Coming from below, a gap of 3 gives 3 >> 2 = 0, so the speed can settle up to 3 short. This is
  // why a tolerance of 4 is needed. The diagonal target is 115 x 3182 / 100 = 3659.
  EXPECT_NEAR(body->vy, 5175, 4);
  body->direction = DIR_RIGHT_DOWN;
  body->vx = body->vy = 0;
  for (int step = 0; step < 60; step++) Match_MoveObjects();
  EXPECT_NEAR(body->vx, 3659, 4);
  const int32_t x = Sim_BallObject()->x;
  Match_MoveObjects();
  EXPECT_EQ(Sim_BallObject()->x, x);  // the ball is not a body
}

TEST_F(SimBallTest, AnimationEndModes) {
  PitchObject* body = Sim_Player(0, 6);
  body->run = 1;
  body->direction = DIR_UP;
  body->frame = 42;  // normal: loop
  Match_MoveObjects();
  EXPECT_EQ(body->frame, 1);
  // The end mode belongs to the table entry for the set and the state, not to this body, so the
  // change holds for whatever else uses that entry.
  simWorld.tables.animTables[ANIMSET_OUTFIELD][STATE_NORMAL].endMode = -1;  // ping-pong
  body->frame = 42;
  Match_MoveObjects();
  EXPECT_EQ(body->frame, 42);
  // Only the step is reversed when the end is reached. The frame stays at 42 for that step and
  // moves to 41 in the next.
  EXPECT_EQ(body->frameStep, -1);
  Match_MoveObjects();
  EXPECT_EQ(body->frame, 41);
  body->run = 0;
  body->frameStep = 1;
  Match_MoveObjects();
  EXPECT_EQ(body->frame, 35);  // a standing body rests, then steps on
}

}  // namespace
