// Replay: the last 200 drawn frames of the match in a ring (every model's place, direction,
// activity and animation time, and the ball), played back through the replay panel by a
// replay clock that rewinds, plays, runs fast, pauses and jumps to either end.
#pragma once

struct MenuButton;

constexpr int REPLAY_FRAMES = 200;
constexpr int REPLAY_TEAMS = 3;
constexpr int REPLAY_PLAYERS = 11;

struct ReplayPlayer {
  float position[3];
  float direction[3];
  int activity;
  float time;  // animation time
};

struct ReplayFrame {
  float time;     // cumulative, units of 1/25 s
  float ball[3];  // the ball's centre
  ReplayPlayer players[REPLAY_TEAMS][REPLAY_PLAYERS];  // by display team
};

struct ReplayRing {
  ReplayFrame frames[REPLAY_FRAMES];
  int write;  // the slot written next: the oldest once the ring is full
};

// Records the drawn frame dt after the previous one.
void Replay_Record(float frameTime);
// Puts every model where the ring had it at replay time t.
void Replay_Play(float t);
void Replay_Toggle(void);
void Replay_Enable(int on);
// Empties the ring, so that a new match never replays an earlier one.
void Replay_Clear(void);
// The slot a at or before t (searched among the 199 after the oldest) and the fraction of the
// way from a to the next slot, within [0, 1]; at the newest slot while playing forward the
// replay pauses and the answer is the slot before it with fraction 1.
int Replay_FindFrame(float t, float* fraction);
// Writes the ring in order, oldest first, as text into the user data folder; 1 when the whole
// file was written, 0 (with a warning, the old dump kept) when not.
int Replay_Dump(void);
const ReplayRing* Replay_GetRing(void);
// The replay panel's buttons, by ID.
void VEXO_ReplayButtonPressed(MenuButton* button);
