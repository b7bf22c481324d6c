/*
 * Joins the simulation to the program that shows it: callbacks and flags are kept in simHooks, and
 * the wrappers here call them if they are set. Sim_Initialise prepares the data, Sim_RunMatches
 * then plays match after match until a quit is asked, and within a match controls are read through
 * Sim_ReadControls and pictures shown through Sim_PresentFrame. Reports about animations come back
 * the other way and change the frames and speeds of the simulated players. Teams are numbered as
 * shown on the outside, so those reports are translated while the ends are swapped.
 */
#include "SimHooks.h"

#include <cmath>
#include <cstring>

#include "Error.h"
#include "Keys.h"
#include "SimCpu.h"
#include "SimMatch.h"
#include "SimWorld.h"

PresentationHooks simHooks;

namespace {

// Kept apart from simHooks, so Sim_ResetState doesn't clear it.
SimResultHook resultHook = nullptr;

// The kind of value each slot holds.
const SimHookValue::Kind SLOT_KINDS[SIM_HOOK_SLOTS] = {
    SimHookValue::FRAME,      SimHookValue::READ_PAD,    SimHookValue::PLACE_PLAYER, SimHookValue::CONTROLLER,
    SimHookValue::PLACE_BALL, SimHookValue::PLAY_SAMPLE, SimHookValue::QUERY,        SimHookValue::QUERY,
    SimHookValue::KICK,       SimHookValue::KICK,        SimHookValue::CAMERA,       SimHookValue::FLAG,
    SimHookValue::FLAG,       SimHookValue::FLAG};

// The game numbers the teams as shown: exchanged while the ends are swapped.
int SimulationTeam(int team) {
  // The exchange is its own inverse. Other numbers pass unchanged and are left to IsPlayer to
  // reject.
  if (simWorld.present.endsSwapped && (team == 0 || team == 1)) return 1 - team;
  return team;
}

bool IsPlayer(int team, int player) { return (team == 0 || team == 1) && player >= 0 && player < SIM_PLAYERS; }

void Facing(int heading, float out[3]) {
  // A full turn is 2048: heading 0 gives (0, -1, 0) and heading 512 gives (1, 0, 0).
  const float angle = 2.0f * static_cast<float>(M_PI) * static_cast<float>(heading) / 2048.0f;
  out[0] = std::sin(angle);
  out[1] = -std::cos(angle);
  out[2] = 0.0f;
}

// The caller must have checked that placePlayer is set. A body without an instance is skipped, and
// the height is forced to 0.
void PlaceBody(int team, int index, PitchObject* body) {
  const SimInstance* instance = Sim_Instance(body->instance);
  if (instance == nullptr) return;
  float position[3];
  float facing[3];
  Sim_ToWorld(instance->x, instance->y, instance->z, position);
  position[2] = 0.0f;
  Facing(instance->angles[2], facing);
  simHooks.placePlayer(team, index, position, facing, body);
}

void PresentOnce() {
  // Read once, so a hook that changes the pause during this pass affects only the next one. While
  // paused, players and ball keep their last places, but the officials are still placed, as team
  // 2, and the frame hook still runs.
  const bool paused = simHooks.paused != 0;
  if (simHooks.placePlayer != nullptr) {
    if (!paused)
      for (int team = 0; team < 2; team++)
        for (int n = 0; n < SIM_PLAYERS; n++) PlaceBody(team, n, Sim_Player(team, n));
    for (int i = 0; i < SIM_OFFICIALS; i++) PlaceBody(2, i, Sim_Official(i));
  }
  const SimInstance* ball = Sim_Instance(Sim_BallObject()->instance);
  if (ball != nullptr && !paused && simHooks.placeBall != nullptr) {
    float position[3];
    Sim_ToWorld(ball->x, ball->y, ball->z, position);
    position[2] = -position[2];
    simHooks.placeBall(position);
  }
  if (simHooks.frame != nullptr) simHooks.frame();
}

}  // namespace

int Sim_SetHook(int slot, SimHookValue value) {
  if (slot < 0 || slot >= SIM_HOOK_SLOTS) {
    ERROR_WARNING("hook slot %d does not exist", slot);
    return 0;
  }
  // Null, or a flag value of 0, empties any slot.
  const bool empty = value.kind == SimHookValue::NONE || (value.kind == SimHookValue::FLAG && value.flag == 0);
  // This test must come before the switch, which reads the member belonging to the slot without
  // looking at the kind again. A refused value leaves the old hook in place.
  if (!empty && value.kind != SLOT_KINDS[slot]) {
    ERROR_WARNING("hook slot %d refused a value of another type", slot);
    return 0;
  }
  switch (slot) {
    case HOOK_FRAME: simHooks.frame = empty ? nullptr : value.frame; break;
    case HOOK_READ_PAD: simHooks.readPad = empty ? nullptr : value.readPad; break;
    case HOOK_PLACE_PLAYER: simHooks.placePlayer = empty ? nullptr : value.placePlayer; break;
    case HOOK_AFTER_COMPUTER_CONTROL: simHooks.afterComputerControl = empty ? nullptr : value.controller; break;
    case HOOK_PLACE_BALL: simHooks.placeBall = empty ? nullptr : value.placeBall; break;
    case HOOK_PLAY_SAMPLE: simHooks.playSample = empty ? nullptr : value.playSample; break;
    case HOOK_POLL: simHooks.poll = empty ? nullptr : value.query; break;
    case HOOK_SWAP_ENDS: simHooks.swapEnds = empty ? nullptr : value.query; break;
    case HOOK_SHOT: simHooks.shot = empty ? nullptr : value.kick; break;
    case HOOK_PASS: simHooks.pass = empty ? nullptr : value.kick; break;
    case HOOK_CAMERA_TARGET: simHooks.cameraTarget = empty ? nullptr : value.camera; break;
    case HOOK_PAUSED: simHooks.paused = empty ? 0 : value.flag; break;
    case HOOK_QUIT_ASKED: simHooks.quitAsked = empty ? 0 : value.flag; break;
    case HOOK_RUN_ACTIVE: simHooks.runActive = empty ? 0 : value.flag; break;
  }
  return 1;
}

void Sim_ResetState(void) {
  // Drops every callback and flag, so hooks have to be set after this call.
  std::memset(&simHooks, 0, sizeof simHooks);
  SimWorld_Reset();
}

void Sim_Initialise(float pitchWidth, float pitchLength) {
  Sim_StartClock();
  // Sim_ToWorld multiplies by these sizes, so positions are in the caller's scale only once they
  // are set.
  simWorld.present.pitchWidth = pitchWidth;
  simWorld.present.pitchLength = pitchLength;
  Sim_LoadTeamData("team data/default.tdt");
  Sim_LoadReferees("sys/referee.dat");
  simWorld.present.screen = {640, 480, 320, 240, 120};
  Sim_LoadSqrtTable();
  Match_Initialise();
}

void Sim_RunMatches(int firstHuman, int secondHuman) {
  // A call made while a run is active, for example from a hook, starts no second loop. It ends the
  // current match and returns, and the outer loop carries on.
  if (simHooks.runActive) {
    simWorld.clock.matchOver = 1;
    return;
  }
  simHooks.runActive = 1;
  // A quit asked for before the run began is forgotten here.
  simHooks.quitAsked = 0;
  uint8_t result[5] = {1, 1, 1, 1, 0};
  // Without its square roots no match is played (the table's fatal error was ignored):
  // the run ends instead of asking for one match after another.
  while (!simHooks.quitAsked && Sim_SqrtTableUsable()) {
    simWorld.play.keeperReactionDivisor = KEEPER_REACTION_DIVISOR;
    Match_Play(1, 2, result, MATCH_FIRST, firstHuman ? CONTROL_PAD1 : CONTROL_COMPUTER,
               secondHuman ? CONTROL_PAD2 : CONTROL_COMPUTER, 3, 4, 16, 1, 3);
    // The hook gets a pointer to a local array, so it must copy what it wants to keep beyond the
    // run.
    if (resultHook != nullptr) resultHook(result);
    // A match can finish with the ends swapped; this turns them back so that the next one starts
    // with teams numbered as shown.
    if (simWorld.present.endsSwapped) Sim_SwapEnds();
  }
  simHooks.runActive = 0;
}

void Sim_SetResultHook(SimResultHook hook) { resultHook = hook; }

void Sim_RequestQuit(void) {
  // Both flags are needed: matchOver ends the match being played, and without quitAsked the loop
  // would start another.
  simHooks.quitAsked = 1;
  simWorld.clock.matchOver = 1;
}

int Sim_SetPaused(int on) {
  simHooks.paused = on;
  return on;
}

void Sim_NotifyAnimation(int team, int player, int state, int done) {
  team = SimulationTeam(team);
  if (!IsPlayer(team, player)) return;
  // A report counts only if the player is still in that state, so a late one can't disturb his
  // next action.
  if (Sim_Player(team, player)->state == state) Sim_SetAnimationState(team, player, state, done);
}

// Closes an animation whose end was never reported although the player has moved on to another
// state. Returns the state closed, -1 if there is nothing to close, or 0 for an unknown player.
int Sim_FinishAnimation(int team, int player) {
  team = SimulationTeam(team);
  if (!IsPlayer(team, player)) return 0;
  PitchObject* body = Sim_Player(team, player);
  SimSpecialAnim& record = simWorld.present.special[team][player];
  const int recorded = record.recordedState;
  if (recorded == -1 || recorded == body->state) return -1;
  if (recorded != STATE_THROW_IN && recorded != STATE_TACKLE && recorded != STATE_PASS) return -1;
  // Sim_SetAnimationState puts the frame to -1 when done, which would spoil the animation now
  // running, so the frame is saved and put back. For a tackle the call also returns the lent
  // speed.
  const int32_t frame = body->frame;
  Sim_SetAnimationState(team, player, recorded, 1);
  body->frame = frame;
  record.recordedState = body->state;
  return recorded;
}

// Takes the simulation's team number, unlike Sim_NotifyAnimation, which translates first.
void Sim_SetAnimationState(int team, int player, int state, int done) {
  if (!IsPlayer(team, player)) return;
  PitchObject* body = Sim_Player(team, player);
  SimSpecialAnim& record = simWorld.present.special[team][player];
  const int first = Sim_AnimRow(body->animSet, state)->first;
  if (state == STATE_TACKLE) {
    if (done) {
      body->frame = -1;
      body->speed = static_cast<uint8_t>(body->speed + record.speedLent);
      record.speedLent = 0;
    } else {
      // Reported every step of the tackle: the tackler loses a fifteenth of his remaining
      // speed each step and gets it all back when the tackle ends.
      body->frame = first;
      // From speed 90 the steps take 6, then 5, leaving 79 with 11 lent, and the end restores 90.
      // Below 15 the division gives 0 and nothing more is taken.
      const int speed = body->speed;
      const int lent = speed / 15;
      if (speed - lent > 0) {
        body->speed = static_cast<uint8_t>(speed - lent);
        record.speedLent += lent;
      }
    }
  } else if (state == STATE_THROW_IN || state == STATE_FALLEN || state == STATE_PASS || state == STATE_SHOOT) {
    body->frame = done ? -1 : first;
  }
  // -1 means no animation is on record, which is what Sim_FinishAnimation tests first.
  record.recordedState = done ? -1 : state;
}

void Sim_PresentFrame(void) {
  // Shows at least one frame. While paused it doesn't return, so the simulation stands still here,
  // and the pause has to be lifted from within a hook or from outside this loop.
  do {
    PresentOnce();
  } while (simHooks.paused);
}

void Sim_ToWorld(int32_t x, int32_t y, int32_t z, float out[3]) {
  // The point (16950, 25100) becomes the origin. With a pitch width of 60, x 33900 gives 0.5 * 60
  // * 1.21 = 36.3.
  out[0] = static_cast<float>(x - 16950) / 33900.0f * simWorld.present.pitchWidth * 1.21f;
  out[1] = static_cast<float>(y - 25100) / 50200.0f * simWorld.present.pitchLength * 1.13f;
  out[2] = static_cast<float>(z) / 128.0f;
}

void Sim_ReadControls(void) {
  for (int team = 0; team < 2; team++) {
    TeamController* controller = &simWorld.controllers[team];
    switch (controller->type) {
      case CONTROL_COMPUTER:
        Cpu_ControlTeam(team);
        // Runs after the computer's choice, so the hook can still change the controller before it
        // is used.
        if (simHooks.afterComputerControl != nullptr) simHooks.afterComputerControl(controller);
        break;
      case CONTROL_PAD1: Sim_ReadPad(team, 0); break;
      case CONTROL_PAD2: Sim_ReadPad(team, 1); break;
      default: break;
    }
  }
}

void Sim_ReadPad(int team, int pad) {
  if (simHooks.readPad != nullptr) simHooks.readPad(pad, &simWorld.controllers[team & 1]);
  // Debug freeze: releasing T freezes or frees team 0's players 0..9 together.
  if (!Input_KeyState[KEY_T] && Input_PreviousKeyState[KEY_T]) {
    const uint8_t busy = Sim_Player(0, 4)->busy ? 0 : 1;
    for (int n = 0; n <= 9; n++) Sim_Player(0, n)->busy = busy;
  }
}

int Sim_PlaySound(int sample, int value) {
  if (simHooks.playSample != nullptr) simHooks.playSample(sample, value);
  return 0;
}

int Sim_PollHook(void) { return simHooks.poll != nullptr ? simHooks.poll() : 0; }

void Sim_SwapEnds(void) {
  // The hook runs before the flag turns, so it still sees the old value of endsSwapped.
  if (simHooks.swapEnds != nullptr) simHooks.swapEnds();
  simWorld.present.endsSwapped ^= 1;
}

// The second argument is ignored and the hook is given 0 in its place; Sim_HookPass does the same.
void Sim_HookShoot(int team, int, PitchObject* kicker) {
  if (simHooks.shot != nullptr) simHooks.shot(team, 0, kicker);
}

void Sim_HookPass(int team, int, PitchObject* passer) {
  if (simHooks.pass != nullptr) simHooks.pass(team, 0, passer);
}

void Sim_SelectCamera(int team, int index) {
  if (simHooks.cameraTarget != nullptr) simHooks.cameraTarget(team, index);
}
