// The match as the game shows it: pacing, the camera rig, keys and controllers, and the
// display hooks on the stock player, in a real window and 3D device.
#include <SDL2/SDL.h>

#include <cmath>
#include <cstring>

#include "3DSound.h"
#include "Input.h"
#include "KeyCodes.h"
#include "Language.h"
#include "Lws.h"
#include "SimHooks.h"
#include "SimPhase.h"
#include "SimWorld.h"
#include "VEXO.h"
#include "containers/ContainerTestSupport.h"

namespace {

using containertest::ContainerTest;
namespace fs = std::filesystem;

class Match : public ContainerTest {
 protected:
  void SetUp() override {
    ContainerTest::SetUp();
    for (const char* folder : {"test_player", "Shared"})
      fs::copy(fs::path(VEXO_STAGE_DIR) / "Data" / folder, root_ / "Data" / folder, fs::copy_options::recursive);
    Mesh_Initialise("Shared");
    Lws_Initialise("Shared", nullptr, nullptr, nullptr);
    Sim_ResetState();
    vexoGame = VexoGame{};
    VexoGame& g = vexoGame;
    g.root = root;
    g.yaw = Container_Create(root);
    g.tilt = Container_Create(g.yaw);
    g.camera = Container_Create(g.tilt);
    g.halfWidth = -119.840034f;
    g.halfLength = -173.88083f;
    g.pitchWidth = 239.68007f;
    g.pitchLength = 347.76166f;
    g.flags = GAMEFLAG_AUTOCAMERA | GAMEFLAG_FOLLOWTARGET;
    g.currentDistance = g.wantedDistance = 50.0f;
    g.followTilt = -0.75f;
    g.fieldOfView = 0.7f;
    g.throwerTeam = g.releasedThrowTeam = -1;
    g.frameTime = 1.0f;
    VEXO_InitControls();
    std::memset(Input_KeyState, 0, sizeof Input_KeyState);
    std::memset(Input_PreviousKeyState, 0, sizeof Input_PreviousKeyState);
  }
  void TearDown() override {
    std::memset(Input_KeyState, 0, sizeof Input_KeyState);
    std::memset(Input_PreviousKeyState, 0, sizeof Input_PreviousKeyState);
    Sim_ResetState();
    Stderr([] { Container_Shutdown(); });
    Lws_Shutdown();
    Mesh_Shutdown();
    vexoGame = VexoGame{};
    ContainerTest::TearDown();
  }
  // Turns the yaw frame so that its up vector is (x, y, 0).
  static void FaceUp(float x, float y) { Container_SetOrientation(vexoGame.yaw, nullptr, 0, 0, 1, x, y, 0); }
  static void Hold(int key) { Input_KeyState[key] = 0x80; }
};

// ---- Pacing ----------------------------------------------------------------------------------

TEST_F(Match, PacingStartsAtThreeAndAStallLeavesAtMostTenUndrawnSteps) {
  VexoGame& g = vexoGame;
  // Elapsed milliseconds to frame time: 1/40 per ms, capped at 3.
  const struct {
    uint32_t elapsed;
    float frameTime;
  } times[] = {{0, 0.0f}, {40, 1.0f}, {20, 0.5f}, {120, 3.0f}, {121, 3.0f}, {100000, 3.0f}};
  for (const auto& t : times) EXPECT_FLOAT_EQ(VEXO_FrameTimeFromElapsed(t.elapsed), t.frameTime) << t.elapsed;

  // The first drawn step (last drawn time 0) has frame time 3.0: 7.5 steps bought.
  VEXO_PaceDrawnStep(5000);
  EXPECT_FLOAT_EQ(g.frameTime, 3.0f);
  EXPECT_FLOAT_EQ(g.skipCounter, 7.5f);
  // A fake clock: the simulation's steps each spend one, a drawn step after a stall of a
  // second buys 7.5, capped at 10. Count the undrawn steps that follow the stalled one.
  g.skipCounter = 2.0f;
  uint32_t now = 5000;
  int undrawnAfterStall = -1;
  for (int step = 0; step < 40; step++) {
    if (g.skipCounter <= 0.0f) {
      now += (step == 10) ? 1000 : 16;
      VEXO_PaceDrawnStep(now);
      if (undrawnAfterStall < 0 && now > 6000) undrawnAfterStall = 0;
      else if (undrawnAfterStall > 0) break;
    } else if (undrawnAfterStall >= 0) {
      undrawnAfterStall++;
    }
    g.skipCounter -= 1.0f;
  }
  // A drawn step comes at a counter between -1 and 0: 7.5 more is at most 7.5, less the
  // stalled step's own 1: seven undrawn steps, never more than ten.
  EXPECT_EQ(undrawnAfterStall, 7);
  // Whatever the counter held, it is capped at 10 and at -1.
  g.skipCounter = 5.0f;
  g.lastDrawnTime = 0;
  VEXO_PaceDrawnStep(1000);
  EXPECT_FLOAT_EQ(g.skipCounter, 10.0f);
  g.skipCounter = -3.0f;
  g.lastDrawnTime = 1000;
  VEXO_PaceDrawnStep(1000);
  EXPECT_FLOAT_EQ(g.skipCounter, -1.0f);
  // A fast frame (16 ms) buys 1.0 step: every step is drawn.
  g.skipCounter = 0.0f;
  g.lastDrawnTime = 0;
  VEXO_PaceDrawnStep(16);
  EXPECT_FLOAT_EQ(g.skipCounter, 1.0f);
}

TEST_F(Match, ACornerRayPointingUpStillMeetsTheGround) {
  Viewport* view = Viewport_Create(0, 0, 1, 1, vexoGame.camera);
  ASSERT_NE(view, nullptr);
  // The camera above the ground (up is -z) looking straight up: every corner ray rises.
  Container_SetPosition(vexoGame.yaw, nullptr, 0, 0, 0);
  Container_SetOrientation(vexoGame.camera, nullptr, 0, 0, -1, 0, 1, 0);
  Container_SetPosition(vexoGame.camera, nullptr, 3, 4, -10);
  Vec2 quad[5];
  VEXO_ViewQuad(view, kWidth, kHeight, quad);
  for (int i = 0; i < 5; i++) {
    EXPECT_TRUE(std::isfinite(quad[i].x) && std::isfinite(quad[i].y)) << i;
    // The forced ray z of 0.1 carries the near point 10 / 0.1 = 100 times its xy step:
    // the ground points lie far from the camera's foot, never on it.
    EXPECT_GT(std::hypot(quad[i].x - 3, quad[i].y - 4), 1.0f) << i;
  }
  EXPECT_EQ(quad[4].x, quad[0].x);
  EXPECT_EQ(quad[4].y, quad[0].y);
  Viewport_Remove(view);
}

// ---- Camera ----------------------------------------------------------------------------------

TEST_F(Match, SmoothingWeighsTheCurrentValueByFiveTimesTheFrameTime) {
  // From 50 to 70: dt 0 jumps, dt 1 moves a sixth, dt 3 a sixteenth (worked by hand).
  const struct {
    float dt, want;
  } cases[] = {{0.0f, 70.0f}, {1.0f, 50.0f + 20.0f / 6.0f}, {3.0f, 50.0f + 20.0f / 16.0f}, {0.2f, 60.0f}};
  for (const auto& c : cases) {
    vexoGame.currentDistance = 50.0f;
    VEXO_SetCameraDistance(70.0f, 1, 1);
    VEXO_UpdateCamera(c.dt);
    EXPECT_NEAR(vexoGame.currentDistance, c.want, 1e-4f) << c.dt;
  }
  // Without smoothing (keys I and O) the distance jumps at once, relative to the wanted one.
  vexoGame.currentDistance = 50.0f;
  VEXO_SetCameraDistance(4.0f, 0, 0);
  VEXO_UpdateCamera(1.0f);
  EXPECT_FLOAT_EQ(vexoGame.currentDistance, 74.0f);
  EXPECT_FALSE(vexoGame.flags & GAMEFLAG_SMOOTHDISTANCE);
}

TEST_F(Match, ThePanYawStopsExactlyAtItsLimits) {
  VexoGame& g = vexoGame;
  g.frameTime = 3.0f;  // 0.12 a frame: the limits fall between two steps
  for (int swapped = 0; swapped < 2; swapped++) {
    g.endsSwapped = swapped;
    g.panYaw = 0.0f;
    const float limit = swapped ? 3.14159265f - 0.2f : -0.2f;
    for (int i = 0; i < 60; i++) {
      VEXO_CameraPanToEnd();
      if (swapped) ASSERT_LE(g.panYaw, limit) << i;
      else ASSERT_GE(g.panYaw, limit) << i;
    }
    EXPECT_EQ(g.panYaw, limit) << swapped;
  }
  EXPECT_FLOAT_EQ(g.cameraOffset.x, 0.0f);
}

TEST_F(Match, TheCameraQuadrantFollowsTheYawFramesUpVector) {
  const struct {
    float x, y;
    int quadrant;
  } cases[] = {{0, 1, 0}, {1, 0, 1}, {0, -1, 2}, {-1, 0, 3},
               // |x| = |y| goes to the y side.
               {1, 1, 0}, {-1, 1, 0}, {1, -1, 2}, {-1, -1, 2},
               {0.9f, 0.5f, 1}, {-0.9f, -0.5f, 3}};
  for (const auto& c : cases) {
    FaceUp(c.x, c.y);
    EXPECT_EQ(VEXO_GetCameraQuadrant(), c.quadrant) << c.x << "," << c.y;
  }
}

TEST_F(Match, KeyEThreeTimesReturnsToTheFirstMode) {
  const int start = GAMEFLAG_AUTOCAMERA | GAMEFLAG_FOLLOWTARGET;
  const int first = VEXO_NextCameraMode(start);
  const int second = VEXO_NextCameraMode(first);
  const int third = VEXO_NextCameraMode(second);
  EXPECT_EQ(first, GAMEFLAG_AUTOCAMERA);                       // follow -> none
  EXPECT_EQ(second, GAMEFLAG_AUTOCAMERA | GAMEFLAG_PANTOEND);  // none -> pan to end
  EXPECT_EQ(third, start);                                     // pan to end -> follow
}

TEST_F(Match, ThePlayerTargetTiltsFurtherAndTheZoomFollowsTheNearerGoal) {
  VexoGame& g = vexoGame;
  VEXO_CameraFollowTarget(0.0f, 1, 0.0f);
  EXPECT_FLOAT_EQ(g.followTilt, -1.3f);
  VEXO_CameraFollowTarget(0.0f, 0, 1.0f);
  EXPECT_NEAR(g.followTilt, (5 * -1.3f + -0.75f) / 6, 1e-6f);
  EXPECT_FLOAT_EQ(g.cameraOffset.x, -2.0f);
  // A ball 30 from the nearer goal point (y 130.41): 50 + 20 x (1 - 30 / 200) = 67.
  const Vec3 goals[2] = {{0, 0.75f * g.halfLength, 0}, {0, -0.75f * g.halfLength, 0}};
  const Vec3 ball = {0, 130.410622f - 30.0f, 0};
  VEXO_ZoomByNearest(&ball, 50, 70, 200, goals, 2);
  EXPECT_NEAR(g.wantedDistance, 67.0f, 1e-3f);
  EXPECT_TRUE(g.flags & GAMEFLAG_SMOOTHDISTANCE);
}

// ---- Controls --------------------------------------------------------------------------------

struct DirectionCase {
  int quadrant;
  std::vector<int> keys;
  int direction;
};

TEST_F(Match, KeysGiveDirectionsByCameraQuadrant) {
  const float ups[4][2] = {{0, 1}, {1, 0}, {0, -1}, {-1, 0}};
  const DirectionCase cases[] = {
      // One key per quadrant, from the direction table.
      {0, {KEY_CURSORLEFT}, 6}, {0, {KEY_CURSORRIGHT}, 3}, {0, {KEY_CURSORUP}, 2}, {0, {KEY_CURSORDOWN}, 1},
      {1, {KEY_CURSORLEFT}, 2}, {1, {KEY_CURSORRIGHT}, 1}, {1, {KEY_CURSORUP}, 3}, {1, {KEY_CURSORDOWN}, 6},
      {2, {KEY_CURSORLEFT}, 3}, {2, {KEY_CURSORRIGHT}, 6}, {2, {KEY_CURSORUP}, 1}, {2, {KEY_CURSORDOWN}, 2},
      {3, {KEY_CURSORLEFT}, 1}, {3, {KEY_CURSORRIGHT}, 2}, {3, {KEY_CURSORUP}, 6}, {3, {KEY_CURSORDOWN}, 3},
      // Opposite keys: left wins over right, down over up.
      {0, {KEY_CURSORLEFT, KEY_CURSORRIGHT}, 6}, {0, {KEY_CURSORUP, KEY_CURSORDOWN}, 1},
      // Diagonals are sums: 6 + 1 = 7, 3 + 2 = 5, 6 + 2 = 8, 3 + 1 = 4.
      {0, {KEY_CURSORLEFT, KEY_CURSORDOWN}, 7}, {0, {KEY_CURSORRIGHT, KEY_CURSORUP}, 5},
      {0, {KEY_CURSORLEFT, KEY_CURSORUP}, 8}, {0, {KEY_CURSORRIGHT, KEY_CURSORDOWN}, 4},
      {0, {}, 0}};
  for (const DirectionCase& c : cases) {
    std::memset(Input_KeyState, 0, sizeof Input_KeyState);
    for (int key : c.keys) Hold(key);
    FaceUp(ups[c.quadrant][0], ups[c.quadrant][1]);
    TeamController controller = {};
    controller.direction = 99;
    VEXO_ReadController(0, &controller);
    EXPECT_EQ(controller.direction, c.direction) << "quadrant " << c.quadrant << " keys " << c.keys.size();
    EXPECT_EQ(controller.cameraQuadrant, c.quadrant);
  }
}

TEST_F(Match, ButtonsArePressedOnceThenHeld) {
  TeamController controller = {};
  Hold(KEY_RIGHTSHIFT);  // shoot: button A
  VEXO_ReadController(0, &controller);
  EXPECT_EQ(controller.aPressed, 1);
  EXPECT_EQ(controller.aHeld, 1);
  VEXO_ReadController(0, &controller);
  EXPECT_EQ(controller.aPressed, 0);
  EXPECT_EQ(controller.aHeld, 1);
  Input_KeyState[KEY_RIGHTSHIFT] = 0;
  Hold(KEY_RIGHTCTRL);  // pass: button B
  VEXO_ReadController(0, &controller);
  EXPECT_EQ(controller.aHeld, 0);
  EXPECT_EQ(controller.bPressed, 1);
}

TEST_F(Match, UndrawnStepsKeepTheControllerRecord) {
  TeamController controller = {};
  controller.direction = 5;
  controller.aPressed = 1;
  controller.aHeld = 1;
  controller.cameraQuadrant = 3;
  const TeamController before = controller;
  Hold(KEY_CURSORLEFT);
  vexoGame.skipCounter = 0.5f;  // the step will not be drawn
  VEXO_ReadController(0, &controller);
  EXPECT_EQ(std::memcmp(&controller, &before, sizeof controller), 0);
  vexoGame.skipCounter = 0.0f;
  VEXO_ReadController(0, &controller);
  EXPECT_EQ(controller.direction, 6);
  EXPECT_EQ(controller.aPressed, 0);
}

TEST_F(Match, PlayerTwoReadsItsOwnKeys) {
  vexoGame.controls[1].device = 0;
  const struct {
    int key, direction;
  } cases[] = {{KEY_Z, 6}, {KEY_X, 3}, {KEY_F, 2}, {KEY_C, 1}};
  for (const auto& c : cases) {
    std::memset(Input_KeyState, 0, sizeof Input_KeyState);
    Hold(c.key);
    Hold(KEY_CURSORLEFT);  // player 1's key, not player 2's
    TeamController controller = {};
    VEXO_ReadController(1, &controller);
    EXPECT_EQ(controller.direction, c.direction) << c.key;
  }
  TeamController controller = {};
  std::memset(Input_KeyState, 0, sizeof Input_KeyState);
  Hold(KEY_G);
  VEXO_ReadController(1, &controller);
  EXPECT_EQ(controller.aPressed, 1);
  // A pad beyond the two players is not read.
  TeamController untouched = {};
  untouched.direction = 9;
  VEXO_ReadController(2, &untouched);
  EXPECT_EQ(untouched.direction, 9);
}

TEST_F(Match, PlayerTwoSteersWithAJoystick) {
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_EVENTS), 0) << SDL_GetError();
  const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 2, 2, 0);
  ASSERT_GE(index, 0) << SDL_GetError();
  SDL_Joystick* handle = SDL_JoystickOpen(index);
  ASSERT_NE(handle, nullptr);
  ASSERT_EQ(Input_InitKeys(), 1);
  SDL_Event focus = {};
  focus.type = SDL_WINDOWEVENT;
  focus.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
  SDL_PushEvent(&focus);
  VEXO_InitControls();
  EXPECT_EQ(vexoGame.controls[1].device, 1);
  // SDL's y runs down; the engine's up is positive, read as the up key.
  const struct {
    int16_t x, y;
    bool b1, b2;
    int direction, aPressed, bPressed;
  } cases[] = {{-32768, 0, false, false, 6, 0, 0}, {32767, 0, false, false, 3, 0, 0},
               {0, -32768, false, false, 2, 0, 0}, {0, 32767, false, false, 1, 0, 0},
               {-32768, 32767, true, false, 7, 1, 0}, {0, 0, false, true, 0, 0, 1},
               {3000, -3000, false, false, 0, 0, 0}};
  TeamController controller = {};
  for (const auto& c : cases) {
    SDL_JoystickSetVirtualAxis(handle, 0, c.x);
    SDL_JoystickSetVirtualAxis(handle, 1, c.y);
    SDL_JoystickSetVirtualButton(handle, 0, c.b1);
    SDL_JoystickSetVirtualButton(handle, 1, c.b2);
    controller.aHeld = controller.bHeld = 0;
    VEXO_ReadController(1, &controller);
    EXPECT_EQ(controller.direction, c.direction) << c.x << "," << c.y;
    EXPECT_EQ(controller.aPressed, c.aPressed) << c.x << "," << c.y;
    EXPECT_EQ(controller.bPressed, c.bPressed) << c.x << "," << c.y;
  }
  Input_ReleaseJoystick(&vexoGame.controls[1].joystick);
  Input_ReleaseKeys();
  SDL_JoystickClose(handle);
  SDL_JoystickDetachVirtual(index);
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_EVENTS);
}

TEST_F(Match, ControlMutesTheOtherMatchKeys) {
  VexoGame& g = vexoGame;
  const int keys[] = {KEY_Q, KEY_W, KEY_H, KEY_J};
  const int bits[] = {GAMEFLAG_AUTOCAMERA, GAMEFLAG_AUTOROTATE, GAMEFLAG_DEBUG, GAMEFLAG_OUTLINES};
  for (int withControl = 1; withControl >= 0; withControl--) {
    for (int i = 0; i < 4; i++) {
      std::memset(Input_KeyState, 0, sizeof Input_KeyState);
      if (withControl) Hold(KEY_LEFTCTRL);
      Hold(keys[i]);
      Hold(KEY_I);
      const int flags = g.flags;
      g.wantedDistance = 50.0f;
      VEXO_HandleKeys(1.0f);
      EXPECT_EQ((g.flags ^ flags) & bits[i], withControl ? 0 : bits[i]) << i;
      if (!withControl) g.flags = flags;  // put the switch back
      if (withControl) EXPECT_FLOAT_EQ(g.wantedDistance, 50.0f);
    }
  }
}

TEST_F(Match, AComputerThrowInIsHeldUntilTheBallLeavesTheHands) {
  VexoGame& g = vexoGame;
  simWorld.phase.phase = PHASE_THROW_IN;
  TeamController controller = {};
  controller.aPressed = 1;
  VEXO_RelayButtons(&controller);
  EXPECT_EQ(controller.aPressed, 0);  // held back ...
  EXPECT_TRUE(g.flags & GAMEFLAG_THROWBUTTON1);
  VEXO_RelayButtons(&controller);
  EXPECT_EQ(controller.aPressed, 0);
  g.releasedThrowTeam = 1;  // ... until the trigger frame lets the ball go
  controller.bPressed = 1;
  VEXO_RelayButtons(&controller);
  EXPECT_EQ(controller.aPressed, 1);
  EXPECT_EQ(controller.bPressed, 0);
  // Outside a throw-in the computer's presses pass untouched.
  simWorld.phase.phase = PHASE_OPEN_PLAY;
  g.flags &= ~GAMEFLAG_THROWBUTTON1;
  g.releasedThrowTeam = -1;
  TeamController other = {};
  other.bPressed = 1;
  VEXO_RelayButtons(&other);
  EXPECT_EQ(other.bPressed, 1);
  EXPECT_FALSE(g.flags & GAMEFLAG_THROWBUTTON2);
}

TEST_F(Match, AHumanThrowerPressesTheThrowButtonNotTheSimulations) {
  VexoGame& g = vexoGame;
  g.throwerTeam = 0;
  Hold(KEY_RIGHTCTRL);
  TeamController controller = {};
  VEXO_ReadController(0, &controller);
  EXPECT_TRUE(g.flags & GAMEFLAG_THROWBUTTON2);
  EXPECT_EQ(controller.bPressed, 0);
  g.releasedThrowTeam = 0;  // released: the press reaches the simulation
  Input_KeyState[KEY_RIGHTCTRL] = 0;
  VEXO_ReadController(0, &controller);
  EXPECT_EQ(controller.bPressed, 1);
}

TEST_F(Match, PlayerOnesKeysReachTheSimulationsController) {
  Sim_SetHook(HOOK_READ_PAD, VEXO_ReadController);
  simWorld.controllers[0].type = CONTROL_PAD1;
  simWorld.controllers[1].type = CONTROL_PAD2;
  vexoGame.controls[1].device = 7;  // player 2 not read
  simWorld.controllers[1].direction = 4;
  Hold(KEY_CURSORLEFT);
  Hold(KEY_CURSORDOWN);
  Hold(KEY_RIGHTSHIFT);
  Sim_ReadControls();
  EXPECT_EQ(simWorld.controllers[0].direction, 7);  // 6 + 1: left and the down key
  EXPECT_EQ(simWorld.controllers[0].aPressed, 1);
  EXPECT_EQ(simWorld.controllers[1].direction, 4);
}

// ---- Display hooks ---------------------------------------------------------------------------

class MatchDisplay : public Match {
 protected:
  void SetUp() override {
    Match::SetUp();
    log += Stderr([&] { player = Container_Load(root, "test_player", "ACT", 0); });
    ASSERT_NE(player, nullptr) << log;
    Container_Hide(player, 1);
    VexoGame& g = vexoGame;
    for (int team = 0; team < 2; team++)
      for (int n = 0; n < VEXO_TEAMSIZE; n++) {
        PlayerDisplay& record = g.players[team][n];
        record.number = n;
        record.model = Container_Clone(player);
        ASSERT_NE(record.model, nullptr);
        Container_SetUserData(record.model, &record);
      }
    g.redMarker = Container_Create(root);
    g.blueMarker = Container_Create(root);
    g.ball = Container_Create(root);
    g.ballSize = 2.0f;
    g.frameTime = 1.0f;
    Container_SetTriggerFrameCallback(VEXO_OnTriggerFrame, nullptr);
  }
  void Place(int team, int number, float x, float y, int state) {
    float position[3] = {x, y, 0};
    float facing[3] = {0, 1, 0};
    PitchObject* body = Sim_Player(team, number);
    body->state = state;
    VEXO_PlacePlayer(team, number, position, facing, body);
  }
  static Vec3 At(Container* c) {
    platform::scene::Vector3 p;
    Container_GetPosition(c, nullptr, &p);
    return {p.x, p.y, p.z};
  }
  Container* player = nullptr;
  std::string log;
};

TEST_F(MatchDisplay, PlayerNumberZeroNeverShowsASpecialAnimation) {
  for (int state : {STATE_TACKLE, STATE_PASS, STATE_SHOOT, STATE_FALLEN, STATE_THROW_IN}) {
    Place(0, 0, 0, 0, state);  // where the clone stands
    EXPECT_EQ(vexoGame.players[0][0].activity, ACTIVITY_STAND) << state;
    EXPECT_EQ(vexoGame.players[0][0].stateFlags & ~PLAYER_STANDING, 0) << state;
  }
  EXPECT_EQ(vexoGame.throwerTeam, -1);
}

TEST_F(MatchDisplay, AStandingPlayerIsSetToStandOnce) {
  PlayerDisplay& record = vexoGame.players[0][4];
  Place(0, 4, 0, 0, 0);  // where the clone stands
  ASSERT_EQ(record.activity, ACTIVITY_STAND);
  const float first = record.animationTime;
  Place(0, 4, 0.03f, 0, 0);  // 0.03: still standing
  EXPECT_EQ(record.activity, ACTIVITY_STAND);
  EXPECT_TRUE(record.stateFlags & PLAYER_STANDING);
  // Not restarted: the animation time went on from where it was.
  EXPECT_GT(record.animationTime, first);
  Place(0, 4, 25, 0, 0);  // moved 5: runs again
  EXPECT_EQ(record.activity, ACTIVITY_RUN);
  EXPECT_FALSE(record.stateFlags & PLAYER_STANDING);
}

TEST_F(MatchDisplay, WithEndsSwappedTeamZeroIsDrawnAsDisplayTeamOneWithTheRedMarker) {
  VexoGame& g = vexoGame;
  g.endsSwapped = 1;
  simWorld.measure.controlled[0] = 7;
  Place(0, 7, 30, -40, 0);
  const Vec3 model = At(g.players[1][7].model);
  EXPECT_FLOAT_EQ(model.x, 30.0f);
  EXPECT_FLOAT_EQ(model.y, -40.0f);
  const Vec3 red = At(g.redMarker);
  EXPECT_FLOAT_EQ(red.x, 30.0f);
  EXPECT_FLOAT_EQ(red.z, -0.1f);
  EXPECT_FLOAT_EQ(At(g.blueMarker).x, 0.0f);  // untouched
  EXPECT_FLOAT_EQ(At(g.players[0][7].model).x, 0.0f);
  EXPECT_EQ(VEXO_DisplayTeam(2), 2);  // officials are never exchanged
}

TEST_F(MatchDisplay, ASpecialAnimationIsSetOnceReportedAndDone) {
  PlayerDisplay& record = vexoGame.players[0][3];
  Place(0, 3, 5, 5, STATE_TACKLE);
  EXPECT_EQ(record.activity, ACTIVITY_SLIDINGTACKLE);
  EXPECT_TRUE(record.stateFlags & PLAYER_TACKLESHOWN);
  EXPECT_EQ(simWorld.present.special[0][3].recordedState, STATE_TACKLE);  // reported running
  float last = record.animationTime;
  int steps = 0;
  while (record.animationOverrun == 0.0f && steps < 500) {
    Place(0, 3, 5, 5, STATE_TACKLE);
    ASSERT_EQ(record.activity, ACTIVITY_SLIDINGTACKLE);
    ASSERT_GT(record.animationTime, last) << "set again at step " << steps;
    last = record.animationTime;
    steps++;
  }
  ASSERT_LT(steps, 500);
  // The next drawn step reports it done: the simulation forgets the recorded state.
  Place(0, 3, 5, 5, STATE_TACKLE);
  EXPECT_EQ(simWorld.present.special[0][3].recordedState, -1);
  // Leaving the state, the player runs or stands again.
  Place(0, 3, 10, 5, 0);
  EXPECT_EQ(record.activity, ACTIVITY_RUN);
  EXPECT_FALSE(record.stateFlags & PLAYER_TACKLESHOWN);
}

TEST_F(MatchDisplay, TheBallSitsInTheThrowersHands) {
  VexoGame& g = vexoGame;
  Place(1, 2, 100, 50, STATE_THROW_IN);
  PlayerDisplay& record = g.players[1][2];
  EXPECT_EQ(record.activity, ACTIVITY_STANDHOLDING);
  EXPECT_EQ(g.throwerTeam, 1);
  ASSERT_NE(g.ballNull, nullptr) << "no Ball_Null in the holding activity";
  float ball[3] = {0, 0, 0};
  VEXO_PlaceBall(ball);
  const Vec3 hands = At(g.ballNull);
  const Vec3 at = At(g.ball);
  EXPECT_NEAR(at.x, hands.x, 1e-3f);
  EXPECT_NEAR(at.y, hands.y, 1e-3f);
  EXPECT_NEAR(at.z, hands.z, 1e-3f);
  // Near the thrower, above the ground (up is -z).
  EXPECT_NEAR(at.x, 100.0f, 5.0f);
  EXPECT_LT(at.z, -1.0f);
}

TEST_F(MatchDisplay, SamplesAndActivitiesOutsideTheirRangesDoNothing) {
  PlayerDisplay& record = vexoGame.players[0][1];
  record.activity = ACTIVITY_PASS;
  VEXO_SetPlayerActivity(&record, 8, 0, 1);
  VEXO_SetPlayerActivity(&record, -1, 0, 1);
  EXPECT_EQ(record.activity, ACTIVITY_PASS);
  EXPECT_EQ(VEXO_PlaySample(15, 0), 0);
  EXPECT_EQ(VEXO_PlaySample(-1, 0), 0);
}

TEST_F(MatchDisplay, TheGoalEffectStartsOncePerSecondOfRequests) {
  // Requests every half second: only the first one changes the field of view.
  MainServices* services = Main_GetServices();
  static uint32_t clock = 0;
  services->getTime = [] { return clock; };
  VexoGame& g = vexoGame;
  clock = 5000;
  VEXO_TriggerGoalEffect();
  EXPECT_FLOAT_EQ(g.fieldOfView, 0.55f);
  g.fieldOfView = 0.7f;
  for (int i = 1; i <= 4; i++) {
    clock = 5000 + 500 * i;
    VEXO_TriggerGoalEffect();
    EXPECT_FLOAT_EQ(g.fieldOfView, 0.7f) << i;
  }
  clock += 1001;
  VEXO_TriggerGoalEffect();
  EXPECT_FLOAT_EQ(g.fieldOfView, 0.55f);
  Main_ResetServices();
}

}  // namespace

namespace {

TEST_F(MatchDisplay, AMatchCutShortDuringAThrowInLeavesNothingBehind) {
  VexoGame& g = vexoGame;
  g.countries[0] = LS_Spain;
  g.countries[1] = LS_Norway;
  Language_RegisterKeys();
  Language_SetText(LS_Spain, "SPAIN");
  Language_SetText(LS_Norway, "NORWAY");
  Place(0, 5, 0, 0, STATE_THROW_IN);
  ASSERT_EQ(g.throwerTeam, 0);
  ASSERT_NE(g.ballNull, nullptr);
  g.flags = GAMEFLAG_AUTOCAMERA | GAMEFLAG_PANTOEND | GAMEFLAG_THROWBUTTON1 | GAMEFLAG_DEBUG;
  g.releasedThrowTeam = 0;
  g.cameraTarget = g.players[0][5].model;
  g.matchSteps = 1200;
  g.matchDrawnFrames = 480;
  const uint8_t result[5] = {1, 1, 1, 3, 0};
  const std::string line = Stderr([&] { VEXO_OnMatchResult(result); });
  EXPECT_EQ(line, "Result: SPAIN 3 - 0 NORWAY (1200 steps, 480 frames drawn)\n");
  EXPECT_EQ(g.throwerTeam, -1);
  EXPECT_EQ(g.releasedThrowTeam, -1);
  EXPECT_EQ(g.ballNull, nullptr);
  EXPECT_EQ(g.cameraTarget, g.ball);
  // The camera in its first mode, player 1's buttons free; the other switches kept.
  EXPECT_EQ(g.flags, GAMEFLAG_AUTOCAMERA | GAMEFLAG_FOLLOWTARGET | GAMEFLAG_DEBUG);
  EXPECT_EQ(g.players[0][5].stateFlags & ~PLAYER_PATHFLAGS, 0);
  EXPECT_EQ(g.matchSteps, 0u);
  // Player 1's shoot key reaches the simulation again.
  Hold(KEY_RIGHTSHIFT);
  TeamController controller = {};
  VEXO_ReadController(0, &controller);
  EXPECT_EQ(controller.aPressed, 1);
}

}  // namespace
