// SimPhase: the match phase machine that drives a match through line-up, kick-off, open
// play, restarts, half time, full time and the shoot-out.
#pragma once

#include <cstdint>

enum MatchPhase : uint8_t {
  PHASE_OPEN_PLAY = 0,
  PHASE_GOAL_KICK = 1,
  PHASE_KEEPER_HOLDS = 2,
  PHASE_FREE_KICK = 3,
  PHASE_PENALTY = 4,
  PHASE_KICK_OFF = 5,
  PHASE_CORNER = 6,
  PHASE_THROW_IN = 7,
  PHASE_HALF_TIME = 8,
  PHASE_FULL_TIME = 9,
  PHASE_LINE_UP = 10,
  PHASE_INJURY = 11,
  PHASE_SHOOT_OUT = 12,
};

// One step of the current phase. In open play (and while a shoot-out kick is in play) it runs
// the players, follows the pass in flight, advances the open-play counters (tackle timer,
// steps since the last pass, dribble sound, pass timer, dive timer, keeper kick steps, steps
// since the last shot) and then the keepers.
void Match_UpdatePhase(void);
void Match_SetPhase(int phase);
void Match_SetSubPhase(int sub);
// The kick-off pair of the possession team: scanning 10 down to 1, the first two on the pitch.
void Match_PickKickOffPair(int pair[2]);
