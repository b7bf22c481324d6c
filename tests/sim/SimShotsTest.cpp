/*
 * Drives the kicking code (shots, passes, throw-ins) and the officials' movement one call at a
 * time, checking the ball's velocity and the phase fields left behind. The fixture stands player 5
 * of team 0 just behind a still ball, and counting hooks record which kicks were reported. A test
 * then moves bodies, measures the distances again and calls Ball_Shoot or Ball_Pass, because those
 * kicks depend on the last measurement and not on later moves. The officials' tests build on the
 * same fixture but run whole steps, since their subject is where a man ends up.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "SimBall.h"
#include "SimHooks.h"
#include "SimPhase.h"
#include "SimShots.h"
#include "SimStep.h"
#include "SimTestSupport.h"
#include "SimWorld.h"

namespace {

constexpr SimPoint PASSER_SPOT = {0x100000, 0x180000};

// The hooks are plain functions with no context argument, so the counts live at file scope and
// SetUp has to zero them for each test.
int shots = 0, passes = 0;
void CountShot(int, int, PitchObject*) { shots++; }
void CountPass(int, int, PitchObject*) { passes++; }

class SimShotsTest : public SimOpenPlayTest {
 protected:
  // The base SetUp comes first, as the rest overrides parts of its world, and Measure comes last
  // so that it sees the placed passer and ball. Some tests call this again midway to start from a
  // fresh scene.
  void SetUp() override {
    SimOpenPlayTest::SetUp();
    shots = passes = 0;
    Sim_SetHook(HOOK_SHOT, CountShot);
    Sim_SetHook(HOOK_PASS, CountPass);
    passer = Sim_Player(0, 5);
    passer->x = PASSER_SPOT.x;
    passer->y = PASSER_SPOT.y;
    passer->run = 1;
    passer->direction = DIR_DOWN;
    passer->passing = 80;
    passer->skill = 75;
    ball = Sim_BallObject();
    // 0x2000 is 8 whole units of 1024, so the ball lies right in front of a passer facing down,
    // the way y grows.
    SimTest_PlaceBall(PASSER_SPOT.x, PASSER_SPOT.y + 0x2000, 0);
    simWorld.controllers[0].controlledPlayer = 5;
    simWorld.controllers[0].direction = DIR_DOWN;
    // Long run out, so a pass does not count as a quick one unless a test sets the timer after
    // SetUp.
    simWorld.play.passTimer = -100;
    Measure();
  }

  // Match_ComputeDistances picks the controlled player itself, by nearness to the ball, so player
  // 5 is put back afterwards. Call this after each move that a pass should take into account.
  void Measure() {
    Match_ComputeDistances();
    Match_SeparatePlayers();
    simWorld.controllers[0].controlledPlayer = 5;
  }

  // Where the ball's course meets the y of a line.
  double CrossingX(int32_t line) const {
    // Extends the present velocity as a straight line. It needs a vy other than 0, and a vy
    // pointing away from the line would give a crossing behind the ball.
    return ball->x + static_cast<double>(ball->vx) * (line - ball->y) / ball->vy;
  }

  // Widened before multiplying: the strongest kicks here reach about 770000, whose square is far
  // beyond 32 bits.
  double Speed() const { return std::sqrt(static_cast<double>(ball->vx) * ball->vx + static_cast<double>(ball->vy) * ball->vy); }

  PitchObject* passer = nullptr;
  PitchObject* ball = nullptr;
};

TEST_F(SimShotsTest, APadShotAimsInsideThePostOfItsSide) {
  PitchObject* keeper = Sim_Player(1, 0);
  keeper->x = PITCH_CENTRE_X;
  keeper->y = PITCH_FAR_LINE;
  passer->shooting = 100;  // no running-shot drift
  SimTest_PlaceBall(PITCH_CENTRE_X, 0x200000, 0);
  struct Case {
    int direction;
    double low, high;
  };
  // A diagonal must aim like the plain side direction. The left case's lower bound lies one unit
  // outside the post, so a shot on the post itself still passes.
  for (const Case c : {Case{DIR_RIGHT, PITCH_CENTRE_X, GOAL_RIGHT_POST}, Case{DIR_LEFT, GOAL_LEFT_POST - 1024, PITCH_CENTRE_X},
                       Case{DIR_RIGHT_DOWN, PITCH_CENTRE_X, GOAL_RIGHT_POST}}) {
    // Ten seeds vary the random part of the aim while keeping every run repeatable.
    for (uint32_t seed = 1; seed <= 10; seed++) {
      Sim_SeedRandom(seed);
      SimTest_PlaceBall(PITCH_CENTRE_X, 0x200000, 0);
      passer->direction = static_cast<uint8_t>(c.direction);
      Match_ComputeDistances();
      Ball_Shoot(0, 200);
      const double x = CrossingX(PITCH_FAR_LINE);
      EXPECT_GT(x, c.low) << c.direction;
      EXPECT_LT(x, c.high) << c.direction;
      // Expected 9400, give or take 188.
      EXPECT_NEAR(Speed(), 200 * 47, 200 * 47 / 50);  // scaled through the table's square roots
    }
  }
  // Three directions times ten seeds, each shot reported once.
  EXPECT_EQ(shots, 30);
  EXPECT_EQ(simWorld.play.stepsSinceShot, 0);
}

// The kick power table is held to +-2^14; a header hands on at most 2^14 and at least
// -(2^14 + 102). Shot by the worst shooter from 143 units before the goal, where the power
// grows most ((143 + 144) / 288 of it goes on), both keep their 32-bit products: the ball
// flies along the power's sign at its length, power x 287 / 288 x 47.
TEST_F(SimShotsTest, ShotsAtTheKickPowerBoundKeepTheirProductsInRange) {
  for (const int power : {16384, -16486}) {
    SimTest_PlaceBall(PITCH_CENTRE_X, PITCH_FAR_LINE - 143 * 1024, 0);
    passer->x = ball->x;
    passer->y = ball->y - 0x2000;
    passer->direction = DIR_DOWN;
    passer->shooting = 255;
    passer->vx = passer->vy = 0;
    Match_ComputeDistances();
    // Straight before the goal only the 143 units along the pitch count: 20449, plus the 1 these
    // measures add. The expected length below rests on this distance, hence the assert.
    ASSERT_EQ(simWorld.measure.goalDistance[1], 143 * 143 + 1);
    Ball_Shoot(0, power);
    // For 16384 this is about 767374, for -16486 about -772152; a product that wrapped would miss
    // the 2% band or turn the sign.
    const double length = static_cast<double>(power) * 287 / 288 * 47;
    EXPECT_GT(ball->vy * static_cast<double>(power), 0) << power;
    EXPECT_NEAR(Speed(), std::fabs(length), std::fabs(length) / 50) << power;
  }
}

TEST_F(SimShotsTest, AComputerShotWithTheKeeperLevelWithTheBallStillAims) {
  simWorld.controllers[0].type = CONTROL_COMPUTER;
  passer->skill = 200;  // always turns the aim away from the keeper
  passer->shooting = 100;
  PitchObject* keeper = Sim_Player(1, 0);
  SimTest_PlaceBall(0x0F0000, 0x280000, 0);
  keeper->x = 0x120000;
  // The same y leaves no distance along the pitch between keeper and ball, the edge case for an
  // aim worked out from his position.
  keeper->y = ball->y;
  passer->direction = DIR_DOWN;
  Match_ComputeDistances();
  Ball_Shoot(0, 150);
  EXPECT_GT(ball->vy, 0);
  // Away from the keeper, who stands right of the centre: into the left half of the goal.
  EXPECT_LT(CrossingX(PITCH_FAR_LINE), PITCH_CENTRE_X);
}

// A blind ball still records possession and the last toucher, but names no receiver and does not
// fire the pass hook. Its speed is 8100 to the right, within 1024 either way.
TEST_F(SimShotsTest, APassWithNobodyInTheDirectionIsABlindBall) {
  simWorld.controllers[0].direction = DIR_RIGHT;
  passer->direction = DIR_RIGHT;
  Measure();
  ASSERT_TRUE(Ball_Pass(0));
  EXPECT_EQ(ball->vz, 1260);
  EXPECT_GE(ball->vx, 4500 * 180 / 100 - 1024);
  EXPECT_LT(ball->vx, 4500 * 180 / 100 + 1024);
  EXPECT_GE(ball->vy, -1024);
  EXPECT_LT(ball->vy, 1024);
  EXPECT_EQ(simWorld.phase.passReceiverTeam, -1);
  EXPECT_EQ(simWorld.phase.possession, 0);
  EXPECT_EQ(simWorld.phase.lastToucher, 5);
  EXPECT_EQ(passes, 0);
}

// Each refusal is undone before the next is set up, so that one cause at a time is tested.
TEST_F(SimShotsTest, APassIsRefusedWhenItCannotBePlayed) {
  passer->run = 0;
  EXPECT_FALSE(Ball_Pass(0));
  passer->run = 1;
  ball->vy = 10 * 1024;  // too fast to pass
  Measure();
  EXPECT_FALSE(Ball_Pass(0));
  ball->vy = 0;
  PitchObject* opponent = Sim_Player(1, 4);
  // Both are 8 units from the ball: a tie is enough to refuse the pass.
  opponent->x = ball->x + 0x2000;  // an opponent as near the ball as the passer
  opponent->y = ball->y;
  Measure();
  EXPECT_FALSE(Ball_Pass(0));
}

TEST_F(SimShotsTest, APadPassLeadsTheReceiverAndIsNeverLongerThanTheClamp) {
  PitchObject* receiver = Sim_Player(0, 8);
  receiver->x = PASSER_SPOT.x;
  receiver->y = PASSER_SPOT.y + 800 * 1024;  // beyond the clamp of the length measure
  Measure();
  ASSERT_TRUE(Ball_Pass(0));
  EXPECT_EQ(simWorld.phase.passReceiverTeam, 0);
  EXPECT_EQ(simWorld.phase.passReceiverNumber, 8);
  // 451584 is 672 squared, so a mate 800 units away is played to as if he were 672 away.
  const int32_t longest = Sim_Sqrt(Sim_Sqrt(451584)) * 435;
  EXPECT_EQ(simWorld.play.passTimer, longest / 150);
  EXPECT_LE(Speed(), (longest + 2500) * 1.01);  // scaled through the table's square roots
  EXPECT_GT(ball->vy, 0);
  EXPECT_EQ(passes, 1);
  EXPECT_EQ(simWorld.play.stepsSincePass, 0);
}

TEST_F(SimShotsTest, AQuickPassIsShorter) {
  PitchObject* receiver = Sim_Player(0, 8);
  receiver->x = PASSER_SPOT.x;
  receiver->y = PASSER_SPOT.y + 500 * 1024;
  Measure();
  ASSERT_TRUE(Ball_Pass(0));
  const double slow = Speed();
  SetUp();
  receiver->x = PASSER_SPOT.x;
  receiver->y = PASSER_SPOT.y + 500 * 1024;
  // Must follow SetUp, which sets the timer back to -100.
  simWorld.play.passTimer = 20;  // 20 steps still to run on the last pass
  Measure();
  ASSERT_TRUE(Ball_Pass(0));
  EXPECT_LT(Speed(), slow - 500);
}

TEST_F(SimShotsTest, AComputerNeverPassesToAMarkedTeamMate) {
  simWorld.controllers[0].type = CONTROL_COMPUTER;
  PitchObject* receiver = Sim_Player(0, 8);
  PitchObject* marker = Sim_Player(1, 3);
  // Skill 75 gives 50 * 108 = 5400, whose root is 73.5. The markers at 63 and 78 units (3969 and
  // 6084 squared) fall either side of it.
  const int32_t limitUnits = static_cast<int32_t>(std::sqrt((passer->skill - 25) * 108.0));  // 73
  struct Case {
    int32_t markerUnits;
    bool passes;
  };
  // The refused case goes first: the ball is not placed again between rounds, and a played pass
  // would leave it moving.
  for (const Case c : {Case{limitUnits - 10, false}, Case{limitUnits + 5, true}}) {
    passer->run = 1;
    receiver->x = PASSER_SPOT.x;
    receiver->y = PASSER_SPOT.y + 300 * 1024;
    marker->x = receiver->x;
    marker->y = receiver->y + c.markerUnits * 1024;  // behind him, off the line of the pass
    Measure();
    EXPECT_EQ(Ball_Pass(0), c.passes) << c.markerUnits;
    if (c.passes) {
      EXPECT_EQ(simWorld.phase.passReceiverNumber, 8);
    }
  }
}

TEST_F(SimShotsTest, AThrowInGoesToTheMateInItsDirectionOrBlindToOneMuchNearer) {
  struct Case {
    int32_t mateUnits;  // the team-mate ahead (+) or behind (-) the passer, along the throw
    bool taken;
    int receiver;       // -1: a blind ball
  };
  // A mate 300 units ahead receives the throw, one 300 behind gets it refused, and one only 100
  // behind brings a blind ball.
  for (const Case c : {Case{300, true, 8}, Case{-300, false, -1}, Case{-100, true, -1}}) {
    // Resets the pass count and the receiver, so each case is judged on its own throw.
    SetUp();
    simWorld.phase.phase = PHASE_THROW_IN;
    PitchObject* mate = Sim_Player(0, 8);
    mate->x = PASSER_SPOT.x;
    mate->y = PASSER_SPOT.y + c.mateUnits * 1024;
    Measure();
    ASSERT_EQ(Ball_Pass(0), c.taken) << c.mateUnits;
    if (!c.taken) continue;
    EXPECT_EQ(simWorld.phase.passReceiverTeam, c.receiver < 0 ? -1 : 0) << c.mateUnits;
    EXPECT_EQ(passes, c.receiver < 0 ? 0 : 1) << c.mateUnits;
    if (c.receiver < 0)
      EXPECT_EQ(ball->vz, 1260) << c.mateUnits;
    else
      EXPECT_EQ(simWorld.phase.passReceiverNumber, c.receiver) << c.mateUnits;
  }
}

class SimOfficialsTest : public SimShotsTest {
 protected:
  // Measures first, so the officials act on where the ball is now, and moves last. Direction and
  // run read after a step therefore reflect the positions before that move.
  void Step(int steps) {
    for (int i = 0; i < steps; i++) {
      Match_ComputeDistances();
      Officials_Update();
      Match_MoveObjects();
    }
  }
};

TEST_F(SimOfficialsTest, AtAPenaltyTheRefereeStandsBesideTheSpot) {
  simWorld.phase.phase = PHASE_PENALTY;
  PitchObject* referee = Sim_Official(0);
  referee->x = 0x100000;
  referee->y = 0x120000;
  SimTest_PlaceBall(PITCH_CENTRE_X, PENALTY_SPOT_NEAR_Y, 0);
  // Enough steps for the walk to finish, so the checks see him standing.
  Step(400);
  EXPECT_NEAR(referee->x, 0xD8000, 0x800);
  EXPECT_NEAR(referee->y, PENALTY_SPOT_NEAR_Y, 0x800);
  EXPECT_EQ(referee->run, 0);
  EXPECT_EQ(referee->direction, DIR_RIGHT);
  SimTest_PlaceBall(0x180000, 0x200000, 0);  // he does not follow the ball
  Step(50);
  EXPECT_NEAR(referee->x, 0xD8000, 0x800);
  EXPECT_NEAR(referee->y, PENALTY_SPOT_NEAR_Y, 0x800);
}

TEST_F(SimOfficialsTest, TheRefereeFollowsPlayAndBacksAwayFromTheBall) {
  PitchObject* referee = Sim_Official(0);
  referee->x = PITCH_CENTRE_X;
  referee->y = PITCH_HALFWAY;
  // 512 units off, far enough that he runs towards it.
  SimTest_PlaceBall(PITCH_CENTRE_X, PITCH_HALFWAY + 0x80000, 0);
  Step(1);
  EXPECT_EQ(referee->direction, DIR_DOWN);
  EXPECT_EQ(referee->run, 1);
  // Placed from his present position, since the step before moved him.
  SimTest_PlaceBall(referee->x, referee->y + 0x20000, 0);  // 128 units: too close
  Step(1);
  EXPECT_EQ(referee->direction, DIR_UP);
  SimTest_PlaceBall(referee->x, referee->y + 0x100 * 1024, 0);  // 256 units: he watches
  Step(1);
  EXPECT_EQ(referee->run, 0);
  EXPECT_EQ(referee->direction, DIR_DOWN);
}

// The ball lies at 2560 units along the pitch. The near linesman stops following at about 1520,
// while the far one goes on to within 56 units of it.
TEST_F(SimOfficialsTest, EachLinesmanKeepsToHisHalf) {
  PitchObject* near = Sim_Official(1);
  PitchObject* far = Sim_Official(2);
  near->y = 0x100000;
  far->y = 0x200000;
  SimTest_PlaceBall(PITCH_CENTRE_X, 0x280000, 0);
  Step(400);
  EXPECT_EQ(near->x, 0x2A000);
  EXPECT_GT(near->y, 0x17C000);
  EXPECT_LT(near->y, 0x17C000 + 0x4000);  // the last steps of his walk slow down
  EXPECT_EQ(near->direction, DIR_RIGHT);
  EXPECT_EQ(near->run, 0);
  EXPECT_EQ(far->x, 0x1E6000);
  EXPECT_NEAR(far->y, 0x280000, 0xC000 + 0x2000);  // level with the ball
  EXPECT_EQ(far->direction, DIR_LEFT);
}

}  // namespace
