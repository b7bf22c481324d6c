// Replay: the presentation's own ring of drawn frames; the simulation knows nothing of it.
#include "Replay.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Containers.h"
#include "Error.h"
#include "Files.h"
#include "Panel.h"
#include "SimWorld.h"
#include "VEXO.h"
#include "button_utils.h"

namespace {

// The one ring that recording and playback share. Replay_Record fills the slot at write and then
// moves write on, so the newest frame lies just behind write. Replay_Enable reads the two ends of
// the replay clock from the ring, Replay_FindFrame turns the clock into a slot and a fraction, and
// Replay_Play blends that slot with the next one. The buttons work on the flags and the clock in
// vexoGame, which AdvanceReplayClock moves on drawn steps.
ReplayRing ring;

// Wraps an index of either sign: C++ gives -1 % 200 = -1, so the length is added and the remainder
// taken again, which yields 199.
int Slot(int index) { return ((index % REPLAY_FRAMES) + REPLAY_FRAMES) % REPLAY_FRAMES; }
int Newest(void) { return Slot(ring.write + REPLAY_FRAMES - 1); }

float Lerp(float a, float b, float t) { return a + (b - a) * t; }

void Press(const char* name) {
  if (MenuButton* button = Menu_FindButton(name)) VEXO_ReplayButtonPressed(button);
}

// Without a model the place, direction and time stay zero, but the activity is still recorded.
void RecordPlayer(ReplayPlayer* out, const PlayerDisplay& record) {
  *out = ReplayPlayer{};
  out->activity = record.activity;
  if (!record.model) return;
  platform::scene::Vector3 position, direction, up;
  Container_GetPosition(record.model, nullptr, &position);
  Container_GetOrientation(record.model, nullptr, &direction, &up);
  out->position[0] = position.x, out->position[1] = position.y, out->position[2] = position.z;
  out->direction[0] = direction.x, out->direction[1] = direction.y, out->direction[2] = direction.z;
  out->time = Container_GetAnimationTime(record.model);
}

// Display team 0 carries the blue marker and display team 1 the red, on either end.
void PlayPlayer(int team, int number, const ReplayPlayer& f0, const ReplayPlayer& f1, float fraction) {
  VexoGame& g = vexoGame;
  PlayerDisplay& record = g.players[team][number];
  float p[3], d[3];
  for (int k = 0; k < 3; k++) {
    p[k] = Lerp(f0.position[k], f1.position[k], fraction);
    d[k] = Lerp(f0.direction[k], f1.direction[k], fraction);
  }
  if (record.model) {
    Container_SetPosition(record.model, nullptr, p[0], p[1], p[2]);
    // The blend of two opposite directions, or a slot never written, can give a zero vector, which
    // names no direction; the model then keeps the one it has.
    if (d[0] != 0.0f || d[1] != 0.0f || d[2] != 0.0f)
      Container_SetOrientation(record.model, nullptr, d[0], d[1], d[2], 0.0f, 0.0f, -1.0f);
    Container_SetAnimationTime(record.model, Lerp(f0.time, f1.time, fraction));
  }
  // Team 2, the officials, has no controlled player and no marker.
  if (team < 2) {
    // From display team back to simulation slot: with the ends swapped, display team 0 is slot 1.
    const int slot = team ^ (g.endsSwapped ? 1 : 0);
    Container* marker = team == 0 ? g.blueMarker : g.redMarker;
    if (marker && number == simWorld.measure.controlled[slot])
      Container_SetPosition(marker, nullptr, p[0], p[1], p[2] - 0.1f);
  }
  if (Container* shadow = g.playerShadows[team][number]) Container_SetPosition(shadow, nullptr, p[0], p[1], p[2]);
  // Set on a change alone: VEXO_SetPlayerActivity restarts the animation at 0, so a call on every
  // step would hold it there.
  if (f0.activity != record.activity && record.model) VEXO_SetPlayerActivity(&record, f0.activity, team, number);
}

}  // namespace

void Replay_Record(float frameTime) {
  const VexoGame& g = vexoGame;
  ReplayFrame& frame = ring.frames[ring.write];
  // Times add up from frame to frame. In an empty ring the slot behind write is zeroed, so the
  // first frame gets just its own frameTime.
  frame.time = ring.frames[Newest()].time + frameTime;
  for (int team = 0; team < REPLAY_TEAMS; team++)
    for (int number = 0; number < REPLAY_PLAYERS; number++)
      RecordPlayer(&frame.players[team][number], g.players[team][number]);
  frame.ball[0] = frame.ball[1] = frame.ball[2] = 0.0f;
  if (g.ball) {
    platform::scene::Vector3 ball;
    Container_GetPosition(g.ball, nullptr, &ball);
    // VEXO_PlaceBall subtracts half the ball size from z. Adding it back stores the centre, so
    // that playback through the same method lands on the recorded place.
    frame.ball[0] = ball.x, frame.ball[1] = ball.y, frame.ball[2] = ball.z + g.ballSize / 2.0f;
  }
  ring.write = Slot(ring.write + 1);
}

int Replay_FindFrame(float t, float* fraction) {
  // The indexes are left unwrapped so that the search runs over a straight range: with write at 0
  // it covers slots 1 to 199. The first lo and the first hi are never compared, so a t before the
  // range ends at lo.
  int lo = ring.write + 1, hi = ring.write + REPLAY_FRAMES;
  int mid;
  for (;;) {
    mid = (lo + hi) / 2;
    if (mid == lo) break;
    if (t >= ring.frames[Slot(mid)].time)
      lo = mid;
    else
      hi = mid;
  }
  int a = Slot(mid);
  // Finding the newest slot while not rewinding also pauses the replay, a change of state the
  // caller must expect. Fraction 1 from the slot before it shows exactly the newest frame.
  if (!(vexoGame.flags & GAMEFLAG_REWINDING) && a == Newest()) {
    vexoGame.flags |= GAMEFLAG_REPLAYPAUSED;
    *fraction = 1.0f;
    return Slot(a - 1);
  }
  const float t0 = ring.frames[a].time, t1 = ring.frames[Slot(a + 1)].time;
  // Zeroed slots and frames in one millisecond have equal times: no division by zero.
  float f = t1 != t0 ? (t - t0) / (t1 - t0) : 0.0f;
  // Rewinding from the newest slot makes the oldest one its neighbour, with a smaller time; the
  // quotient is then not above 0 and the newest frame shows unblended. The negated test also
  // catches a NaN.
  if (!(f >= 0.0f)) f = 0.0f;
  if (f > 1.0f) f = 1.0f;
  *fraction = f;
  return a;
}

void Replay_Play(float t) {
  VexoGame& g = vexoGame;
  float fraction = 0.0f;
  const int a = Replay_FindFrame(t, &fraction);
  const ReplayFrame& f0 = ring.frames[a];
  const ReplayFrame& f1 = ring.frames[Slot(a + 1)];
  for (int team = 0; team < REPLAY_TEAMS; team++)
    for (int number = 0; number < REPLAY_PLAYERS; number++)
      PlayPlayer(team, number, f0.players[team][number], f1.players[team][number], fraction);
  float ball[3];
  for (int k = 0; k < 3; k++) ball[k] = Lerp(f0.ball[k], f1.ball[k], fraction);
  if (g.ball) Container_SetPosition(g.ball, nullptr, ball[0], ball[1], ball[2]);
  // Goes through the match's own hook, so the shadows follow the ball on drawn steps.
  VEXO_PlaceBall(ball);
}

void Replay_Enable(int on) {
  VexoGame& g = vexoGame;
  if (on) {
    g.flags |= GAMEFLAG_REPLAYPLAYING;
    g.replayStart = ring.frames[ring.write].time;
    g.replayEnd = ring.frames[Newest()].time;
    if (g.replayPanel) Menu_OpenWindow(g.replayPanel);
    // A replay opens at its newest moment, with the rewind button pressed for the user.
    g.replayTime = g.replayEnd;
    Press("RewindButton");
    VEXO_SetPaused(1);
  } else {
    Press("PlayButton");
    g.flags &= ~GAMEFLAG_REPLAYPLAYING;
    // After the playing flag is cleared: ApplyPause counts that flag as a hold, so the other order
    // would leave the simulation paused.
    VEXO_SetPaused(0);
    if (g.replayPanel) Menu_CloseWindow(g.replayPanel);
  }
}

void Replay_Toggle(void) { Replay_Enable(!(vexoGame.flags & GAMEFLAG_REPLAYPLAYING)); }

void Replay_Clear(void) { ring = ReplayRing{}; }

void VEXO_ReplayButtonPressed(MenuButton* button) {
  VexoGame& g = vexoGame;
  if (!button) return;
  // Rewind, pause and fast forward exclude one another, so a button clears all three before it
  // sets its own; with none set the replay plays at the chosen speed.
  constexpr int clock = GAMEFLAG_REWINDING | GAMEFLAG_REPLAYPAUSED | GAMEFLAG_FASTFORWARD;
  switch (button->id) {
    case 0:
      g.replayTime = g.replayStart;
      // Press comes back into this handler with the other button's id, so that button must not
      // carry id 0 or 6.
      Press("REPLAY_PAUSED");
      break;
    case 1:
      g.flags = (g.flags & ~clock) | GAMEFLAG_REWINDING;
      break;
    case 2:
      Replay_Enable(0);
      break;
    case 3:
      g.flags &= ~clock;
      break;
    case 4:
      g.flags = (g.flags & ~clock) | GAMEFLAG_REPLAYPAUSED;
      break;
    case 5:
      g.flags = (g.flags & ~clock) | GAMEFLAG_FASTFORWARD;
      break;
    case 6:
      g.replayTime = g.replayEnd;
      Press("REPLAY_PAUSED");
      break;
    default:
      break;
  }
}

int Replay_Dump(void) {
  // A name opened for writing lands in the user's folder ($XDG_DATA_HOME/vexo).
  File* file = File_Open("Replay.dump", "w");
  if (file) {
    for (int i = 0; i < REPLAY_FRAMES; i++) {
      const ReplayFrame& frame = ring.frames[Slot(ring.write + i)];
      File_PrintF(file, "Ball pos: (%f,%f,%f)\n", frame.ball[0], frame.ball[1], frame.ball[2]);
      // Teams 0 and 1 alone are written; the officials are left out.
      for (int team = 0; team < 2; team++)
        for (int number = 0; number < REPLAY_PLAYERS; number++) {
          const ReplayPlayer& p = frame.players[team][number];
          File_PrintF(file, "Team %d, Player %d\n", team, number);
          File_PrintF(file, "Pos: (%f,%f,%f)\tDir: (%f,%f,%f)\tActivity: %d\tFrame: %f\n", p.position[0],
                      p.position[1], p.position[2], p.direction[0], p.direction[1], p.direction[2], p.activity, p.time);
        }
    }
    // Every write is checked at the close: the old dump is replaced only by a whole one.
    if (File_Close(file) == 0) return 1;
  }
  ERROR_WARNING("Cannot write file \"Replay.dump\": %s", std::strerror(errno));
  return 0;
}

const ReplayRing* Replay_GetRing(void) { return &ring; }
