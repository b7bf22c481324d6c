// Effects: the pool, start, advance with completion; the path operations and the walker.
#include <gtest/gtest.h>

#include <cmath>

#include "Effects.h"
#include "VEXO.h"
#include "containers/ContainerTestSupport.h"

namespace {

using containertest::ContainerTest;
namespace fs = std::filesystem;

// Plain globals, because the callback is a bare function pointer that takes only an int. SetUp
// zeroes them, so counts do not leak from one test into the next.
int callbackCount = 0;
int callbackArgument = 0;
void CountCallback(int argument) {
  callbackCount++;
  callbackArgument = argument;
}

class EffectsTest : public ContainerTest {
 protected:
  // The base class goes first, since the copy needs its root_. The effect pool is global and
  // outlives a test, so it is emptied here and again in TearDown, there before the base takes down
  // the containers that the effects were created under.
  void SetUp() override {
    ContainerTest::SetUp();
    fs::copy(fs::path(VEXO_STAGE_DIR) / "Data" / "Effects", root_ / "Data" / "Effects", fs::copy_options::recursive);
    Effects_Reset();
    callbackCount = callbackArgument = 0;
  }
  void TearDown() override {
    Effects_Reset();
    ContainerTest::TearDown();
  }
  // Stderr output of the load is kept in log, so that a failed assertion can print why the scene
  // did not load. Each call replaces the previous text.
  Effect* CreateGoal() {
    Effect* effect = nullptr;
    log = Stderr([&] { effect = Effects_Create(root, "Effects\\Goal\\GOAL_Rev2", EFFECT_TYPE_LWS); });
    return effect;
  }
  std::string log;
};

TEST_F(EffectsTest, ACreatedEffectIsHiddenUntilStartedAndAStartedOneCannotRestart) {
  Effect* goal = CreateGoal();
  ASSERT_NE(goal, nullptr) << log;
  ASSERT_NE(goal->scene, nullptr);
  EXPECT_TRUE(Container_IsHidden(goal->scene));
  // A null effect is answered with 0, the same answer as a refused start.
  EXPECT_EQ(Effects_Start(nullptr, root, nullptr, CountCallback, 1), 0);

  const float offset[3] = {1.0f, 2.0f, 3.0f};
  ASSERT_EQ(Effects_Start(goal, root, offset, CountCallback, 7), 1);
  EXPECT_FALSE(Container_IsHidden(goal->scene));
  EXPECT_EQ(goal->flags & EFFECT_RUNNING, EFFECT_RUNNING);
  // Time is counted in frames: this single update of 10 is what the last check reads back as 10.
  // Had the refused start rewound the scene, it would read 0.
  Effects_Update(10.0f);

  // A second start while it runs is refused and keeps the first start's callback, place and time.
  const float elsewhere[3] = {9.0f, 9.0f, 9.0f};
  EXPECT_EQ(Effects_Start(goal, nullptr, elsewhere, nullptr, 99), 0);
  EXPECT_EQ(goal->argument, 7);
  EXPECT_EQ(goal->callback, &CountCallback);
  EXPECT_EQ(goal->position[0], 1.0f);
  EXPECT_FLOAT_EQ(Container_GetAnimationTime(goal->scene), 10.0f);
}

// Two seconds at 25 frames a second are 50 frames, so 100 steps of one frame run to twice the
// length. A count of exactly 1 shows that the updates after the end do not call back again.
TEST_F(EffectsTest, AnOverrunHidesTheEffectAndCallsBackOnce) {
  Effect* goal = CreateGoal();
  ASSERT_NE(goal, nullptr) << log;
  ASSERT_EQ(Effects_Start(goal, root, nullptr, CountCallback, 5), 1);
  // The goal scene is two seconds long: 1/25 s steps, well past its end.
  for (int step = 0; step < 100; step++) Effects_Update(1.0f);
  EXPECT_EQ(callbackCount, 1);
  EXPECT_EQ(callbackArgument, 5);
  EXPECT_EQ(goal->flags & EFFECT_RUNNING, 0);
  EXPECT_TRUE(Container_IsHidden(goal->scene));
  // Ended, it starts again from its first frame.
  ASSERT_EQ(Effects_Start(goal, root, nullptr, nullptr, 0), 1);
  EXPECT_FLOAT_EQ(Container_GetAnimationTime(goal->scene), 0.0f);
  for (int step = 0; step < 100; step++) Effects_Update(1.0f);
  // The second run was started with a null callback, which is accepted. The count is still the 1
  // left by the first run.
  EXPECT_EQ(callbackCount, 1);  // no callback this time
}

TEST_F(EffectsTest, TheGoalEffectAskedTwiceWithinASecondStartsOnce) {
  Effect* goal = CreateGoal();
  ASSERT_NE(goal, nullptr) << log;
  int starts = Effects_Start(goal, root, nullptr, CountCallback, 0);
  // 24 of the scene's 50 frames have passed, so the effect is still running and the second start
  // adds 0 to the sum.
  for (int step = 0; step < 24; step++) Effects_Update(1.0f);  // 24/25 s later
  starts += Effects_Start(goal, root, nullptr, CountCallback, 0);
  EXPECT_EQ(starts, 1);
}

TEST_F(EffectsTest, BothStockEffectScenesLoadAndEnd) {
  for (const char* scene : {"Effects\\Goal\\GOAL_Rev2", "Effects\\Replay_R\\replay_r1"}) {
    Effect* effect = nullptr;
    log = Stderr([&] { effect = Effects_Create(root, scene, EFFECT_TYPE_LWS); });
    ASSERT_NE(effect, nullptr) << scene;
    ASSERT_NE(effect->scene, nullptr) << scene << log;
    EXPECT_GT(Container_GetAnimationFrames(effect->scene), 1u) << scene;
    // Zeroed for each scene, so that the first effect's callback is not counted for the second.
    // 200 steps are 8 seconds at 25 frames a second.
    callbackCount = 0;
    ASSERT_EQ(Effects_Start(effect, root, nullptr, CountCallback, 0), 1);
    for (int step = 0; step < 200; step++) Effects_Update(1.0f);
    EXPECT_EQ(callbackCount, 1) << scene;
  }
}

TEST_F(EffectsTest, ThePoolHoldsTwentyAndAnotherTypeIsFatal) {
  platform::SetMessageBoxAnswerForTesting(platform::MessageBoxAnswer::Ignore);
  // The message box count runs on across tests, so the check compares it with its value before the
  // call. The Ignore answer set above lets Effects_Create return, here with null.
  const int before = platform::LastMessageBox().count;
  log = Stderr([&] { EXPECT_EQ(Effects_Create(root, "Effects\\Goal\\GOAL_Rev2", 2), nullptr); });
  EXPECT_EQ(platform::LastMessageBox().count, before + 1);
  EXPECT_NE(platform::LastMessageBox().text.find("TODO:"), std::string::npos);

  // The refused type took no record: twenty are still there, the 21st is not.
  for (int i = 0; i < EFFECT_MAX; i++) ASSERT_NE(CreateGoal(), nullptr) << i << log;
  // With the pool full, creation gives null, and asking for a slot directly gives null as well.
  EXPECT_EQ(CreateGoal(), nullptr);
  EXPECT_EQ(Effects_AllocSlot(), nullptr);
}

// ---- Path operations ----------------------------------------------------------------------

TEST(PathOperations, ABezierCurveRunsFromItsStartToItsEndThroughItsControlPoints) {
  // Control points P1 = (3, 0), P2 = (6, 3); at t = 1/2 the curve is (P0 + 3 P1 + 3 P2 + P3) / 8.
  const Vec2 p0{0, 0}, a{1, 0}, p3{6, 6}, b{0, 1};
  // P1 is P0 + 3a and P2 is P3 - 3b, so a and b are tangents, not control points. At t = 1/2, x =
  // (0 + 9 + 18 + 6) / 8 = 4.125 and y = (0 + 0 + 9 + 6) / 8 = 1.875.
  struct Case {
    float t, x, y;
  } cases[] = {{0.0f, 0.0f, 0.0f}, {0.5f, 4.125f, 1.875f}, {1.0f, 6.0f, 6.0f}};
  for (const Case& c : cases) {
    Vec2 point;
    Path_BezierPoint(&point, &p0, &a, &p3, &b, c.t);
    EXPECT_NEAR(point.x, c.x, 1e-5f) << c.t;
    EXPECT_NEAR(point.y, c.y, 1e-5f) << c.t;
  }
}

// Zero tangents put the inner control points on the ends, so the curve is the straight line from
// (0, 0) to (30, 40), of length 50 as a 3-4-5 triangle.
TEST(PathOperations, AStraightPathMeasuresItsLengthAndIsWalkedLinearly) {
  const Vec2 p0{0, 0}, none{0, 0}, p3{30, 40};
  EXPECT_NEAR(Path_EstimateLength(&p0, &none, &p3, &none, 7), 50.0f, 1e-3f);
  BezierPath path{};
  // 500 points are asked for, and the count is capped at PATH_MAXPOINTS. The last stored point
  // must still be the end of the curve, not a point part of the way along.
  Path_BuildFromBezier(&path, &p0, &none, &p3, &none, 500);
  EXPECT_EQ(path.count, PATH_MAXPOINTS);
  EXPECT_NEAR(Path_MeasurePolyline(&path), 50.0f, 1e-3f);
  EXPECT_EQ(path.lengths[0], 0.0f);
  EXPECT_EQ(path.points[PATH_MAXPOINTS - 1].x, 30.0f);

  // Distance 25 is half of 50 and must give the midpoint (15, 20), although points at even t crowd
  // towards both ends of this curve. A distance past the end gives the last point and its index.
  struct Case {
    float d, x, y;
    bool last;
  } cases[] = {{0.0f, 0, 0, false}, {25.0f, 15, 20, false}, {50.0f, 30, 40, false}, {1000.0f, 30, 40, true}};
  for (const Case& c : cases) {
    Vec2 out{-1, -1};
    const int segment = Path_PointAtDistance(&path, c.d, &out);
    EXPECT_NEAR(out.x, c.x, 1e-3f) << c.d;
    EXPECT_NEAR(out.y, c.y, 1e-3f) << c.d;
    // The index is checked only well past the end: at exactly 50, rounding in the summed lengths
    // may decide which segment is found.
    if (c.last) {
      EXPECT_EQ(segment, PATH_MAXPOINTS - 1);
    }
  }
}

TEST(PathOperations, OneAndZeroPointPathsGiveTheirPointOrNothing) {
  const Vec2 p0{3, 4}, none{0, 0}, p3{30, 40};
  BezierPath path{};
  // A single point is the start of the curve. The path then has length 0, and every distance gives
  // that point with index 0.
  Path_BuildFromBezier(&path, &p0, &none, &p3, &none, 1);
  ASSERT_EQ(path.count, 1);
  EXPECT_EQ(Path_MeasurePolyline(&path), 0.0f);
  Vec2 out{};
  EXPECT_EQ(Path_PointAtDistance(&path, 10.0f, &out), 0);
  EXPECT_EQ(out.x, 3.0f);
  EXPECT_EQ(out.y, 4.0f);

  BezierPath empty{};
  out = Vec2{7, 7};
  // An empty path answers -1 and leaves the output alone, which the 7 set beforehand shows.
  EXPECT_EQ(Path_PointAtDistance(&empty, 1.0f, &out), -1);
  EXPECT_EQ(out.x, 7.0f);

  Vec2 v{3, 4};
  Path_SetVectorLength(&v, 10.0f);
  // (3, 4) has length 5, so length 10 doubles it to (6, 8). A zero vector has no direction to
  // stretch and stays zero instead of turning into NaN.
  EXPECT_NEAR(v.x, 6.0f, 1e-5f);
  EXPECT_NEAR(v.y, 8.0f, 1e-5f);
  Vec2 zero{0, 0};
  Path_SetVectorLength(&zero, 10.0f);
  EXPECT_EQ(zero.x, 0.0f);
}

// ---- Walker -------------------------------------------------------------------------------

class WalkerTest : public ContainerTest {
 protected:
  // vexoGame is global, so it is saved before the pitch is set and put back in TearDown. The half
  // sizes are negative, being the low edges: x runs from -40 to -40 + 80 = 40, y from -60 to 60.
  // The fixed seed makes the randomly chosen path repeatable.
  void SetUp() override {
    ContainerTest::SetUp();
    model = Container_Create(root);
    ASSERT_NE(model, nullptr);
    walker.model = model;
    saved = vexoGame;
    vexoGame.halfWidth = -40.0f;
    vexoGame.halfLength = -60.0f;
    vexoGame.pitchWidth = 80.0f;
    vexoGame.pitchLength = 120.0f;
    Math_SeedRandom(1);
  }
  void TearDown() override {
    vexoGame = saved;
    Container_Remove(model);
    ContainerTest::TearDown();
  }
  Container* model = nullptr;
  PlayerDisplay walker{};
  VexoGame saved{};
};

TEST_F(WalkerTest, NoTimeOrAStopFlagTakesNoStep) {
  VEXO_WalkPlayer(&walker, 0.0f);
  EXPECT_EQ(walker.stateFlags, 0);
  EXPECT_EQ(walker.pathSpeed, 0.0f);
  // Each stop flag is tried alone, with time to spend, and must by itself keep a path from being
  // built.
  for (int stop : {WALKER_STOP_A, WALKER_STOP_B}) {
    walker.stateFlags = stop;
    VEXO_WalkPlayer(&walker, 1.0f);
    EXPECT_EQ(walker.stateFlags, stop);
    EXPECT_EQ(walker.path.count, 0);
  }
}

TEST_F(WalkerTest, AModelFacingNoWayGetsAPathIntoThePitchAndWalksIt) {
  // A fresh model faces along z: nothing in the pitch plane.
  Container_SetPosition(model, nullptr, 5.0f, 5.0f, 1.0f);
  VEXO_WalkPlayer(&walker, 1.0f);
  ASSERT_EQ(walker.stateFlags & WALKER_WALKING, WALKER_WALKING);
  ASSERT_EQ(walker.path.count, PATH_MAXPOINTS);
  const Vec2 start = walker.path.points[0], target = walker.path.points[PATH_MAXPOINTS - 1];
  EXPECT_EQ(start.x, 5.0f);
  EXPECT_EQ(start.y, 5.0f);
  EXPECT_TRUE(target.x >= -40.0f && target.x <= 40.0f) << target.x;
  EXPECT_TRUE(target.y >= -60.0f && target.y <= 60.0f) << target.y;
  EXPECT_GE(std::hypot(target.x - 5.0f, target.y - 5.0f), 30.0f);  // a quarter of the length
  EXPECT_TRUE(std::isfinite(walker.pathLength) && walker.pathLength > 0.0f);
  EXPECT_TRUE(walker.pathTargetSpeed >= 1.0f && walker.pathTargetSpeed <= 2.0f);

  // Walking: the model stays on the path, its height kept, until it arrives.
  int steps = 0;
  // The step limit turns a walker that never arrives into a failure of the flag check below,
  // instead of a test that hangs.
  while ((walker.stateFlags & WALKER_WALKING) && steps < 100000) {
    VEXO_WalkPlayer(&walker, 1.0f);
    steps++;
    platform::scene::Vector3 at;
    Container_GetPosition(model, nullptr, &at);
    ASSERT_TRUE(std::isfinite(at.x) && std::isfinite(at.y));
    ASSERT_EQ(at.z, 1.0f);
  }
  EXPECT_EQ(walker.stateFlags & WALKER_WALKING, 0);
  EXPECT_TRUE(walker.pathDistance >= 0.0f && walker.pathDistance < walker.pathLength);
  platform::scene::Vector3 at, direction, up;
  Container_GetPosition(model, nullptr, &at);
  // The walk goes in whole steps, so the model need not stop exactly on the target; 3 units are
  // allowed on each axis.
  EXPECT_NEAR(at.x, target.x, 3.0f);
  EXPECT_NEAR(at.y, target.y, 3.0f);
  Container_GetOrientation(model, nullptr, &direction, &up);
  // The model began with no direction in the pitch plane, where scaling to unit length could
  // divide by zero. Finite values show that no NaN reached its orientation.
  EXPECT_TRUE(std::isfinite(direction.x) && std::isfinite(direction.y));
}

}  // namespace
