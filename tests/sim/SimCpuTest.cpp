/*
 * Checks what a computer-controlled team decides by reading the input it leaves in its controller:
 * the direction, the A and B buttons and the aftertouch. The fixture gives both teams to the
 * computer at level 3 and places player 5 of slot 0 beside the ball, so that he is the controlled
 * one. The decisions rest on distances held in simWorld, not only on positions, so a test that
 * moves an object must measure again before it asks for a decision. Most tests are tables of cases
 * that share one world, and they set again whatever the case before has changed.
 */
#include <gtest/gtest.h>

#include "SimCpu.h"
#include "SimMatch.h"
#include "SimPhase.h"
#include "SimStep.h"
#include "SimTestSupport.h"
#include "SimWorld.h"

namespace {

constexpr SimPoint CP_SPOT = {0x100000, 0x180000};

class SimCpuTest : public SimOpenPlayTest {
 protected:
  void SetUp() override {
    SimOpenPlayTest::SetUp();
    for (TeamController& controller : simWorld.controllers) {
      controller.type = CONTROL_COMPUTER;
      Match_SetSkillLevel(&controller, 3);
    }
    cp = Sim_Player(0, 5);
    cp->x = CP_SPOT.x;
    cp->y = CP_SPOT.y;
    ball = Sim_BallObject();
    // The ball lies 0x8000, or 32 units of 1024, to the right of the controlled player.
    SimTest_PlaceBall(CP_SPOT.x + 0x8000, CP_SPOT.y, 0);
    Measure();
  }

  // Call this after moving a player or the ball by hand. Without it the next decision would still
  // see the old distances and the old controlled players.
  void Measure() {
    Match_ComputeDistances();
    Match_SeparatePlayers();
  }

  TeamController& Controller(int team) { return simWorld.controllers[team]; }

  PitchObject* cp = nullptr;
  PitchObject* ball = nullptr;
};

TEST_F(SimCpuTest, KickTowardTakesOnlyTheEightDirections) {
  // Direction 0 marks a target that fits none of the eight directions, so no kick is made. 4
  // across and 1 down is refused, while 10 across and 1 up is near enough to level to count as
  // left. 2 across and 5 up counts as straight up.
  struct Case {
    int dx, dy;  // units from the controlled player
    int direction;
  };
  const Case cases[] = {{3, 1, 0},  {-4, 1, 0}, {2, -5, 1}, {5, 0, 3},  {0, -4, 1},  {0, 4, 2},
                        {2, 2, 5},  {-2, -2, 7}, {2, -2, 4}, {-2, 2, 8}, {10, 1, 3}, {-10, -1, 6}};
  ASSERT_EQ(simWorld.measure.controlled[0], 5);
  for (const Case& c : cases) {
    TeamController& controller = Controller(0);
    // The buttons are cleared because a press left from the case before would spoil the check that
    // a refused kick presses nothing.
    controller.aPressed = controller.aHeld = 0;
    controller.direction = 0;
    cp->run = 0;
    // A refused kick must not use up a random number, since that would shift every later draw of
    // the match.
    const uint32_t randomBefore = simWorld.units.randomState;
    const bool kicked = Cpu_KickToward(0, cp->x + c.dx * 1024, cp->y + c.dy * 1024);
    EXPECT_EQ(kicked, c.direction != 0) << c.dx << "," << c.dy;
    if (c.direction == 0) {
      EXPECT_EQ(simWorld.units.randomState, randomBefore) << "no draw without a direction";
      EXPECT_EQ(controller.aPressed, 0);
      continue;
    }
    EXPECT_EQ(controller.direction, c.direction) << c.dx << "," << c.dy;
    EXPECT_EQ(controller.aPressed, 1);
    EXPECT_EQ(controller.aHeld, 1);
    EXPECT_EQ(cp->run, 1);
  }
}

// The opponent stands 24 units away on the line of the kick and the ball 32. With one draw in four
// letting the kick through, 400 tries give about 100. The limits of 60 and 140 leave wide room for
// chance.
TEST_F(SimCpuTest, AnOpponentInTheWayStopsMostKicks) {
  PitchObject* opponent = Sim_Player(1, 5);
  opponent->x = CP_SPOT.x + 0x6000;  // nearer to him than the ball is, straight ahead
  opponent->y = CP_SPOT.y;
  Measure();
  ASSERT_EQ(simWorld.measure.controlled[1], 5);
  int kicks = 0;
  for (int i = 0; i < 400; i++) kicks += Cpu_KickToward(0, CP_SPOT.x + 0x40000, CP_SPOT.y);
  EXPECT_GT(kicks, 60);  // one draw in four lets him kick anyway
  EXPECT_LT(kicks, 140);
}

TEST_F(SimCpuTest, RestartsAreTakenAtTheirStepsOnly) {
  struct Case {
    int phase, step;
    int32_t word;
    bool a, b;  // A pressed, B pressed; both false when nothing may happen
    bool either;
  };
  // Each restart is tied to an exact step: a free kick is taken at 100, but not at 99 or 101. A
  // throw-in has two such steps, with B at 50 and A at 100. Where either is set, the choice of
  // button is left open.
  const Case cases[] = {
      {PHASE_FREE_KICK, 99, 0, false, false, false}, {PHASE_FREE_KICK, 100, 0, false, true, false},
      {PHASE_FREE_KICK, 101, 0, false, false, false}, {PHASE_FREE_KICK, 100, 1, false, false, true},
      {PHASE_CORNER, 49, 0, false, false, false},     {PHASE_CORNER, 50, 0, false, false, true},
      {PHASE_THROW_IN, 49, 0, false, false, false},   {PHASE_THROW_IN, 50, 0, false, true, false},
      {PHASE_THROW_IN, 100, 0, true, false, false},   {PHASE_GOAL_KICK, 39, 0, false, false, false},
      {PHASE_GOAL_KICK, 40, 0, false, false, true},   {PHASE_KEEPER_HOLDS, 40, 0, false, false, true},
  };
  for (const Case& c : cases) {
    simWorld.phase.phase = static_cast<uint8_t>(c.phase);
    simWorld.phase.subPhase = 1;
    simWorld.phase.stepCounter = c.step;
    simWorld.phase.restartWord = c.word;
    simWorld.phase.possession = 0;
    Cpu_ControlTeam(0);
    // This is a reference to the live controller, so it also shows the result of the second call
    // below. That call has to clear the press made by the first.
    const TeamController& controller = Controller(0);
    const char* name = c.phase == PHASE_FREE_KICK ? "free kick" : c.phase == PHASE_CORNER ? "corner" : "other";
    if (c.either) {
      // A sum of 1 means that exactly one of the two buttons was pressed, whichever it was.
      EXPECT_EQ(controller.aPressed + controller.bPressed, 1) << name << " " << c.step;
    } else {
      EXPECT_EQ(controller.aPressed, c.a) << name << " " << c.step;
      EXPECT_EQ(controller.bPressed, c.b) << name << " " << c.step;
    }
    // The team without the ball never takes it.
    simWorld.phase.possession = 1;
    Cpu_ControlTeam(0);
    EXPECT_EQ(controller.aPressed + controller.bPressed, 0) << name << " " << c.step;
  }
}

TEST_F(SimCpuTest, AFreeKickWithoutAWallIsPassedAcross) {
  simWorld.phase.phase = PHASE_FREE_KICK;
  simWorld.phase.subPhase = 1;
  simWorld.phase.stepCounter = 100;
  simWorld.phase.restartWord = 0;
  simWorld.phase.possession = 0;
  Cpu_ControlTeam(0);
  EXPECT_EQ(Controller(0).direction, DIR_RIGHT);  // the ball lies left of the centre line
  EXPECT_EQ(Controller(0).bPressed, 1);
}

TEST_F(SimCpuTest, AftertouchBendsTheBallIntoALaneInsideAPost) {
  struct Case {
    int32_t crossing;
    int direction;
  };
  // No bend is needed where the ball crosses from 992871 to 1002701 or from 1159987 to 1169817,
  // both ends included. Elsewhere it is bent towards the nearer lane. 1081344 lies 78643 from both
  // lanes and gets no direction, while one step to either side decides it.
  const Case cases[] = {{900000, DIR_RIGHT},  {992871, DIR_NONE}, {1002701, DIR_NONE}, {1002702, DIR_LEFT},
                        {1081343, DIR_LEFT},  {1081344, DIR_NONE}, {1081345, DIR_RIGHT}, {1159987, DIR_NONE},
                        {1169817, DIR_NONE}, {1169818, DIR_LEFT}, {1250000, DIR_LEFT}};
  for (const Case& c : cases) {
    SimTest_PlaceBall(c.crossing, 0x280000, 0);
    ball->vy = 3000;  // straight at the far goal: it crosses the line where it is now
    Match_ComputeDistances();
    TeamController& controller = Controller(0);
    controller.aftertouchTimer = 200;
    // Set to a direction that no case expects, so a planned direction left unwritten would be
    // noticed, also where the answer is DIR_NONE.
    controller.plannedDirection = DIR_DOWN;
    EXPECT_TRUE(Cpu_Aftertouch(0));
    EXPECT_EQ(controller.direction, c.direction) << c.crossing;
    EXPECT_EQ(controller.plannedDirection, c.direction) << c.crossing;
  }
}

// 66 is the last value at which aftertouch still runs. At 65 the call returns false and lets go of
// A, which is why A is set again before the second call.
TEST_F(SimCpuTest, AftertouchEndsWhenTheTimerFallsBelow66) {
  TeamController& controller = Controller(0);
  controller.aHeld = 1;
  controller.aftertouchTimer = 66;
  SimTest_PlaceBall(PITCH_CENTRE_X, 0x280000, 0);
  ball->vy = 3000;
  Match_ComputeDistances();
  EXPECT_TRUE(Cpu_Aftertouch(0));
  controller.aHeld = 1;
  controller.aftertouchTimer = 65;
  EXPECT_FALSE(Cpu_Aftertouch(0));
  EXPECT_EQ(controller.aHeld, 0);
}

TEST_F(SimCpuTest, TheChaseTargetLagsByTheReactionSteps) {
  struct Case {
    int level;
    int lag;
  };
  for (const Case c : {Case{4, 1}, Case{1, 17}}) {
    // A full set-up for each level gives it a zeroed ring; otherwise the targets stored for the
    // first level would still be in it.
    SetUp();
    Match_SetSkillLevel(&Controller(0), c.level);
    cp->x = 0x100000;
    cp->y = 0x80000;
    SimTest_PlaceBall(0x160000, 0x200000, 0);  // far ahead: he chases
    simWorld.phase.possession = 1;
    // The loop runs one step past the lag, and only that last step may show the real ball. At
    // level 4 this is step 2, at level 1 step 18. From his place the ball lies 0x60000 across and
    // 0x180000 down, which counts as straight down.
    for (int step = 1; step <= c.lag + 1; step++) {
      Measure();
      Cpu_ControlTeam(0);
      // Until the ring has turned, the target is its zeroed start: up and to the left.
      const int expected = step <= c.lag ? DIR_LEFT_UP : DIR_DOWN;
      ASSERT_EQ(Controller(0).direction, expected) << "level " << c.level << " step " << step;
    }
  }
}

TEST_F(SimCpuTest, AtTheLowestLevelHeAttacksOnlyWhenFarFromOpponents) {
  // With the ball at his feet an attack dribbles on along the planned direction; without
  // one he goes for the ball by its slope.
  struct Case {
    int level;
    int32_t opponentUnits;  // the opponent's distance from the ball
    bool attacks;
  };
  for (const Case c : {Case{1, 20, false}, Case{1, 30, true}, Case{4, 20, true}}) {
    SetUp();
    Match_SetSkillLevel(&Controller(0), c.level);
    simWorld.phase.possession = 0;
    SimTest_PlaceBall(CP_SPOT.x + 0x2000, CP_SPOT.y + 0x2000, 0);
    PitchObject* opponent = Sim_Player(1, 5);
    opponent->x = ball->x;
    // Straight below the ball, the opponent is exactly the given number of units away. At level 1
    // a distance of 20 holds the attack back and 30 allows it, while at level 4 already 20 is
    // enough.
    opponent->y = ball->y + c.opponentUnits * 1024;
    Measure();
    Cpu_ControlTeam(0);
    // The two outcomes are told apart by direction alone: the ball lies 8 units right and 8 down,
    // so going for it gives DIR_RIGHT_DOWN.
    const bool dribbled = Controller(0).direction == Controller(0).plannedDirection;
    EXPECT_EQ(dribbled, c.attacks) << "level " << c.level << " at " << c.opponentUnits;
    if (!c.attacks) {
      EXPECT_EQ(Controller(0).direction, DIR_RIGHT_DOWN);
    }
  }
}

}  // namespace
