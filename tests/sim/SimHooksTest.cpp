/*
 * Tests the hook table, the match runner and the hand-over of positions to the display, using
 * hooks that count or record what they are given. Tests of a run install CountingFrame and a
 * script: Sim_RunMatches calls the hook at each frame, the script checks the world at chosen frame
 * numbers in the middle of the run, and its Sim_RequestQuit makes the run return. Other tests call
 * the notification, control and presentation functions directly on a prepared world. Counters and
 * script are globals that SetUp clears.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Keys.h"
#include "SimHooks.h"
#include "SimMatch.h"
#include "SimPhase.h"
#include "SimTestSupport.h"
#include "SimWorld.h"

namespace {

// What the hooks of a test saw.
struct Seen {
  int frames;
  int playersPlaced;
  int officialsPlaced;
  int ballsPlaced;
  int swaps;
  int pads[2];
  int afterComputer;
  TeamController* padController[2];
} seen;

using FrameScript = void (*)(int frame);
// Runs inside the frame hook, so it can change or stop a run that the test itself is waiting for;
// with null, frames are only counted.
FrameScript script;

void CountingFrame() {
  // Counted before the script runs, so the first frame a script sees is 1.
  seen.frames++;
  if (script != nullptr) script(seen.frames);
}

void CountingPlacePlayer(int team, int, float*, float*, PitchObject*) {
  if (team == 2)
    seen.officialsPlaced++;
  else
    seen.playersPlaced++;
}

void CountingPlaceBall(float*) { seen.ballsPlaced++; }
int CountingSwap() { return ++seen.swaps; }

class SimHooksTest : public SimWorldTest {
 protected:
  void SetUp() override {
    SimWorldTest::SetUp();
    seen = Seen{};
    script = nullptr;
  }
  void TearDown() override {
    // The key arrays are globals outside simWorld; without this, a key set by one test would still
    // be down in the next.
    std::memset(Input_KeyState, 0, sizeof Input_KeyState);
    std::memset(Input_PreviousKeyState, 0, sizeof Input_PreviousKeyState);
  }
};

TEST_F(SimHooksTest, SlotsTakeOnlyTheirOwnTypes) {
  EXPECT_EQ(Sim_SetHook(HOOK_FRAME, CountingFrame), 1);
  EXPECT_EQ(simHooks.frame, &CountingFrame);
  EXPECT_EQ(Sim_SetHook(HOOK_FRAME, CountingSwap), 0);
  EXPECT_EQ(simHooks.frame, &CountingFrame);
  EXPECT_EQ(Sim_SetHook(HOOK_SWAP_ENDS, CountingSwap), 1);
  EXPECT_EQ(Sim_SetHook(HOOK_POLL, CountingSwap), 1);
  EXPECT_EQ(Sim_SetHook(HOOK_PLACE_BALL, CountingPlacePlayer), 0);
  EXPECT_EQ(Sim_SetHook(HOOK_PLACE_PLAYER, CountingPlacePlayer), 1);
  EXPECT_EQ(Sim_SetHook(HOOK_PAUSED, 1), 1);
  EXPECT_EQ(simHooks.paused, 1);
  EXPECT_EQ(Sim_SetHook(HOOK_PAUSED, CountingFrame), 0);
  EXPECT_EQ(Sim_SetHook(HOOK_RUN_ACTIVE, 5), 1);
  EXPECT_EQ(simHooks.runActive, 5);
  EXPECT_EQ(Sim_SetHook(HOOK_FRAME, nullptr), 1);
  EXPECT_EQ(simHooks.frame, nullptr);
  // A plain 0 empties a function slot just as nullptr does.
  EXPECT_EQ(Sim_SetHook(HOOK_SWAP_ENDS, 0), 1);
  EXPECT_EQ(simHooks.swapEnds, nullptr);
  EXPECT_EQ(Sim_SetHook(HOOK_CAMERA_TARGET, 3), 0);
  EXPECT_EQ(Sim_SetHook(14, CountingFrame), 0);
  EXPECT_EQ(Sim_SetHook(-1, nullptr), 0);
}

TEST_F(SimHooksTest, AnEmptyTablePlaysAWholeMatch) {
  uint8_t result[5] = {9, 9, 9, 9, 9};
  EXPECT_EQ(Match_Play(1, 2, result, MATCH_FIRST, CONTROL_COMPUTER, CONTROL_COMPUTER, 3, 4, 16, 1, 1), 1);
  // The match plays to its end with no hook to drive it, and leaves the first result entry
  // untouched.
  EXPECT_EQ(result[0], 9);
}

// Pauses at frame 300 for six frames, then quits at frame 400.
struct PauseProbe {
  int32_t step;
  PitchObject ball;
} pauseProbe;

void PauseScript(int frame) {
  if (frame == 300) {
    Sim_SetPaused(1);
    pauseProbe = {simWorld.phase.stepCounter, *Sim_BallObject()};
    // The counts start again here, so at frame 306 they cover six paused rounds: no player, no
    // ball, and the officials six times.
    seen.playersPlaced = seen.officialsPlaced = seen.ballsPlaced = 0;
  } else if (frame > 300 && frame <= 306) {
    EXPECT_EQ(simWorld.phase.stepCounter, pauseProbe.step);
    EXPECT_EQ(std::memcmp(Sim_BallObject(), &pauseProbe.ball, sizeof(PitchObject)), 0);
    if (frame == 306) {
      EXPECT_EQ(seen.playersPlaced, 0);
      EXPECT_EQ(seen.ballsPlaced, 0);
      EXPECT_EQ(seen.officialsPlaced, 6 * SIM_OFFICIALS);
      Sim_SetPaused(0);
    }
  } else if (frame == 307) {
    // One step further, not seven: the time spent paused is not made up.
    EXPECT_EQ(simWorld.phase.stepCounter, pauseProbe.step + 1);
    EXPECT_EQ(seen.playersPlaced, 22);
    EXPECT_EQ(seen.ballsPlaced, 1);
  } else if (frame == 400) {
    Sim_RequestQuit();
  }
}

TEST_F(SimHooksTest, PausedFramesPlaceOnlyTheOfficialsAndStepNothing) {
  Sim_SetHook(HOOK_FRAME, CountingFrame);
  Sim_SetHook(HOOK_PLACE_PLAYER, CountingPlacePlayer);
  Sim_SetHook(HOOK_PLACE_BALL, CountingPlaceBall);
  script = PauseScript;
  Sim_RunMatches(0, 0);
  EXPECT_EQ(seen.frames, 400);
  // The run clears its active flag on return but leaves the quit request set; the next run clears
  // that at its start.
  EXPECT_EQ(simHooks.runActive, 0);
  EXPECT_EQ(simHooks.quitAsked, 1);
}

// A second run asked for during a run ends the period being played and starts nothing.
void ReentrantScript(int frame) {
  if (frame == 1000) {
    EXPECT_EQ(simWorld.phase.phase, PHASE_OPEN_PLAY);
    // Returns to the script instead of playing a nested match. The current match is marked over
    // and the arguments are dropped: controller 0 stays with the computer, though a first argument
    // of 1 would otherwise give it pad 1.
    Sim_RunMatches(1, 1);
    EXPECT_EQ(simWorld.clock.matchOver, 1);
    EXPECT_EQ(simHooks.runActive, 1);
    EXPECT_EQ(simWorld.controllers[0].type, CONTROL_COMPUTER);
  } else if (frame == 1001) {
    // The next match of the same run is already under way.
    EXPECT_EQ(simWorld.phase.phase, PHASE_LINE_UP);
    // Step 1 and a clock at 45.00 show the first frame of a new match, not a continuation of the
    // old one.
    EXPECT_EQ(simWorld.phase.stepCounter, 1);
    EXPECT_STREQ(simWorld.clock.text, "45.00");
    Sim_RequestQuit();
  }
}

TEST_F(SimHooksTest, RunMatchesDuringARunEndsThePeriodOnly) {
  Sim_SetHook(HOOK_FRAME, CountingFrame);
  script = ReentrantScript;
  Sim_RunMatches(0, 0);
  EXPECT_EQ(seen.frames, 1001);
  EXPECT_EQ(simHooks.runActive, 0);
}

void SwappedEndScript(int frame) {
  if (frame == 10) {
    // This swap still stands when the match is ended at frame 20. The runner has to undo it, which
    // is the second hook call seen at frame 21.
    Sim_SwapEnds();
    EXPECT_EQ(seen.swaps, 1);
  } else if (frame == 20) {
    Sim_RunMatches(0, 0);  // ends this match with the ends swapped
  } else if (frame == 21) {
    EXPECT_EQ(seen.swaps, 2);
    EXPECT_EQ(simWorld.present.endsSwapped, 0);
    Sim_RequestQuit();
  }
}

TEST_F(SimHooksTest, AMatchThatEndsSwappedIsSwappedBackBeforeTheNext) {
  Sim_SetHook(HOOK_FRAME, CountingFrame);
  Sim_SetHook(HOOK_SWAP_ENDS, CountingSwap);
  script = SwappedEndScript;
  Sim_RunMatches(0, 0);
  EXPECT_EQ(seen.frames, 21);
}

void SettingsScript(int frame) {
  if (frame != 1) return;
  EXPECT_STREQ(simWorld.teams[0].name, simWorld.tables.teamData[1].name);
  EXPECT_STREQ(simWorld.teams[1].name, simWorld.tables.teamData[2].name);
  EXPECT_EQ(simWorld.controllers[0].type, CONTROL_PAD1);
  EXPECT_EQ(simWorld.controllers[1].type, CONTROL_COMPUTER);
  EXPECT_EQ(simWorld.match.type, MATCH_KNOCKOUT);  // a first match is played as a knockout
  EXPECT_EQ(simWorld.match.length, 3);
  EXPECT_EQ(simWorld.match.clockStep, 22);
  EXPECT_EQ(simWorld.match.pitchCondition, 3);
  EXPECT_EQ(simWorld.match.skillLevel, 1);
  EXPECT_EQ(simWorld.play.keeperReactionDivisor, 9);
  ASSERT_NE(simWorld.match.result, nullptr);
  const uint8_t expected[5] = {1, 1, 1, 0, 0};
  EXPECT_EQ(std::memcmp(simWorld.match.result, expected, 5), 0);
  EXPECT_EQ(simHooks.runActive, 1);
  EXPECT_EQ(simHooks.quitAsked, 0);
  Sim_RequestQuit();
}

TEST_F(SimHooksTest, RunMatchesPlaysTheFixedSettings) {
  Sim_SetHook(HOOK_FRAME, CountingFrame);
  script = SettingsScript;
  simHooks.quitAsked = 1;  // cleared by the run
  Sim_RunMatches(1, 0);
  EXPECT_EQ(seen.frames, 1);
  // The run takes its result array out of the world before it returns.
  EXPECT_EQ(simWorld.match.result, nullptr);
}

TEST_F(SimHooksTest, TackleSlowsThePlayerAndGivesTheSpeedBack) {
  PitchObject* player = Sim_Player(0, 5);
  player->state = STATE_TACKLE;
  player->speed = 90;
  std::vector<int> speeds;
  for (int step = 0; step < 20; step++) {
    // The expected speeds fit a loss of a fifteenth, rounded down, at each call: 90 - 6 = 84, 84 -
    // 5 = 79, 79 - 5 = 74, 74 - 4 = 70.
    Sim_NotifyAnimation(0, 5, STATE_TACKLE, 0);
    speeds.push_back(player->speed);
    EXPECT_EQ(player->frame, 43);
  }
  EXPECT_EQ(speeds[0], 84);
  EXPECT_EQ(speeds[1], 79);
  EXPECT_EQ(speeds[2], 74);
  EXPECT_EQ(speeds[3], 70);
  for (size_t i = 1; i < speeds.size(); i++) EXPECT_LE(speeds[i], speeds[i - 1]);
  EXPECT_EQ(simWorld.present.special[0][5].recordedState, STATE_TACKLE);
  // A last argument of 1 ends the animation: all the speed taken so far comes back at once, and
  // the recorded state is cleared.
  Sim_NotifyAnimation(0, 5, STATE_TACKLE, 1);
  EXPECT_EQ(player->speed, 90);
  EXPECT_EQ(player->frame, -1);
  EXPECT_EQ(simWorld.present.special[0][5].speedLent, 0);
  EXPECT_EQ(simWorld.present.special[0][5].recordedState, -1);
}

TEST_F(SimHooksTest, NotificationsFollowTheShownTeamsAndTheCurrentState) {
  PitchObject* player = Sim_Player(0, 7);
  player->state = STATE_NORMAL;
  player->speed = 80;
  player->frame = 12;
  Sim_NotifyAnimation(0, 7, STATE_TACKLE, 0);  // a state the player has already left
  EXPECT_EQ(player->speed, 80);
  EXPECT_EQ(player->frame, 12);

  player->state = STATE_FALLEN;
  // With the ends swapped, shown team 1 is the simulation team 0 player set up above. The first
  // call below reaches the other team's body, so this one stays at frame 12.
  simWorld.present.endsSwapped = 1;
  Sim_NotifyAnimation(0, 7, STATE_FALLEN, 0);  // shown team 0 is simulation team 1 now
  EXPECT_EQ(player->frame, 12);
  Sim_NotifyAnimation(1, 7, STATE_FALLEN, 0);
  EXPECT_EQ(player->frame, 85);
  Sim_NotifyAnimation(1, 7, STATE_FALLEN, 1);
  EXPECT_EQ(player->frame, -1);

  Sim_NotifyAnimation(2, 0, STATE_FALLEN, 0);  // officials have no special animations
  Sim_NotifyAnimation(0, 11, STATE_FALLEN, 0);
  EXPECT_EQ(Sim_FinishAnimation(2, 0), 0);
}

TEST_F(SimHooksTest, FinishAnimationEndsWhatTheSimulationLeft) {
  PitchObject* player = Sim_Player(1, 3);
  player->state = STATE_TACKLE;
  player->speed = 60;
  Sim_NotifyAnimation(1, 3, STATE_TACKLE, 0);
  EXPECT_EQ(player->speed, 56);
  // The state still matches the recorded one, so there is nothing to finish.
  EXPECT_EQ(Sim_FinishAnimation(1, 3), -1);  // still tackling

  player->state = STATE_NORMAL;  // the simulation ended the tackle
  player->frame = 50;
  // State and record now differ: the call returns the state that was left and gives back the 4
  // points of speed, 56 + 4 = 60. Unlike an ending notification, it leaves the frame alone.
  EXPECT_EQ(Sim_FinishAnimation(1, 3), STATE_TACKLE);
  EXPECT_EQ(player->speed, 60);
  EXPECT_EQ(player->frame, 50);
  EXPECT_EQ(simWorld.present.special[1][3].recordedState, STATE_NORMAL);
  // The record was brought up to date by the first call, so the same ending is not reported twice.
  EXPECT_EQ(Sim_FinishAnimation(1, 3), -1);

  player->state = STATE_FALLEN;
  Sim_NotifyAnimation(1, 3, STATE_FALLEN, 0);
  player->state = STATE_NORMAL;
  EXPECT_EQ(Sim_FinishAnimation(1, 3), -1);  // only throw-ins, tackles and passes are finished here
}

void CountingPad(int pad, TeamController* controller) {
  seen.pads[pad]++;
  seen.padController[pad] = controller;
  controller->direction = DIR_RIGHT;
}

void CountingAfterComputer(TeamController*) { seen.afterComputer++; }

TEST_F(SimHooksTest, ControllersAreReadByTheirType) {
  Sim_SetHook(HOOK_READ_PAD, CountingPad);
  Sim_SetHook(HOOK_AFTER_COMPUTER_CONTROL, CountingAfterComputer);
  // The pad number comes from the type, not the slot: CONTROL_PAD2 in slot 0 calls the hook with
  // pad 1 and the address of controller 0.
  simWorld.controllers[0].type = CONTROL_PAD2;
  simWorld.controllers[1].type = CONTROL_COMPUTER;
  Sim_ReadControls();
  EXPECT_EQ(seen.pads[1], 1);
  EXPECT_EQ(seen.padController[1], &simWorld.controllers[0]);
  EXPECT_EQ(seen.afterComputer, 1);
  simWorld.controllers[0].type = CONTROL_COMPUTER;
  simWorld.controllers[1].type = CONTROL_PAD1;
  Sim_ReadControls();
  EXPECT_EQ(seen.pads[0], 1);
  EXPECT_EQ(seen.padController[0], &simWorld.controllers[1]);
  EXPECT_EQ(simWorld.controllers[1].direction, DIR_RIGHT);
  EXPECT_EQ(seen.afterComputer, 2);
  simWorld.controllers[0].type = 3;  // any other type reads nothing
  simWorld.controllers[1].type = 2;
  Sim_ReadControls();
  EXPECT_EQ(seen.pads[0] + seen.pads[1], 2);
  EXPECT_EQ(seen.afterComputer, 2);
}

TEST_F(SimHooksTest, ReleasingTFreezesAndFreesTeamZero) {
  // A mixed start, one player free and another busy: the release sets players 0 to 9 to the same
  // value instead of flipping each one, and leaves number 10 out.
  Sim_Player(0, 4)->busy = 0;
  Sim_Player(0, 2)->busy = 1;
  // A release means down in the previous state and up in the current one.
  Input_PreviousKeyState[KEY_T] = 0x80;
  Sim_ReadPad(0, 0);
  for (int n = 0; n <= 9; n++) EXPECT_EQ(Sim_Player(0, n)->busy, 1) << n;
  EXPECT_EQ(Sim_Player(0, 10)->busy, 0);
  EXPECT_EQ(Sim_Player(1, 4)->busy, 0);
  // The previous state is still down, so this call sees another release and frees them; it acts on
  // team 0 although both arguments are 1.
  Sim_ReadPad(1, 1);
  for (int n = 0; n <= 9; n++) EXPECT_EQ(Sim_Player(0, n)->busy, 0) << n;
  Input_KeyState[KEY_T] = 0x80;  // held, not released: nothing changes
  Sim_ReadPad(0, 0);
  EXPECT_EQ(Sim_Player(0, 4)->busy, 0);
}

struct Placement {
  float position[3];
  float facing[3];
  PitchObject* body;
} placed[3][SIM_PLAYERS];
float ballPlaced[3];

void RecordingPlacePlayer(int team, int index, float* position, float* facing, PitchObject* body) {
  Placement& p = placed[team][index];
  std::memcpy(p.position, position, sizeof p.position);
  std::memcpy(p.facing, facing, sizeof p.facing);
  p.body = body;
}

void RecordingPlaceBall(float* position) { std::memcpy(ballPlaced, position, sizeof ballPlaced); }

TEST_F(SimHooksTest, PresentFrameHandsOverWorldPositionsAndFacings) {
  Sim_SetHook(HOOK_PLACE_PLAYER, RecordingPlacePlayer);
  Sim_SetHook(HOOK_PLACE_BALL, RecordingPlaceBall);
  PitchObject* body = Sim_Player(1, 6);
  SimInstance* instance = Sim_Instance(body->instance);
  // Offsets count from 16950 and 25100; at x 16950 the ball below comes out at 0. The player
  // stands 33900 away along x and -50200 along y, so each axis shows its own scale and its sign.
  instance->x = 16950 + 33900;
  instance->y = 25100 - 50200;
  instance->z = 620;
  instance->angles[2] = 512;
  SimInstance* ball = Sim_Instance(Sim_BallObject()->instance);
  ball->x = 16950;
  ball->y = 25100;
  ball->z = 256;
  Sim_PresentFrame();
  const Placement& p = placed[1][6];
  EXPECT_EQ(p.body, body);
  EXPECT_FLOAT_EQ(p.position[0], 239.68007f * 1.21f);
  EXPECT_FLOAT_EQ(p.position[1], -347.76166f * 1.13f);
  EXPECT_EQ(p.position[2], 0.0f);
  // Angle 512 faces +x and angle 0 faces -y, so 512 units are a quarter turn. The tolerance allows
  // for floating-point rounding.
  EXPECT_NEAR(p.facing[0], 1.0f, 1e-6);
  EXPECT_NEAR(p.facing[1], 0.0f, 1e-6);
  EXPECT_EQ(placed[2][1].body, Sim_Official(1));
  EXPECT_FLOAT_EQ(ballPlaced[0], 0.0f);
  EXPECT_FLOAT_EQ(ballPlaced[2], -2.0f);
  instance->angles[2] = 0;  // facing -y
  Sim_PresentFrame();
  EXPECT_NEAR(placed[1][6].facing[1], -1.0f, 1e-6);
}

}  // namespace
