#include "SimPhase.h"

#include "SimWorld.h"

void Match_SetPhase(int phase) {
  SimPhaseState& state = simWorld.phase;
  if (state.phase == phase) return;
  state.phase = static_cast<uint8_t>(phase);
  state.subPhase = 0;
  state.stepCounter = 0;
}

void Match_SetSubPhase(int sub) {
  SimPhaseState& state = simWorld.phase;
  if (state.subPhase == sub) return;
  state.subPhase = static_cast<uint8_t>(sub);
  state.stepCounter = 0;
}

void Match_PickKickOffPair(int pair[2]) {
  const int team = simWorld.phase.possession & 1;
  int found = 0;
  for (int n = 10; n >= 1 && found < 2; n--)
    if (Sim_Player(team, n)->state != STATE_OFF_PITCH) pair[found++] = n;
  // A team with fewer than two players on the pitch kicks off with whom it has.
  for (; found < 2; found++) pair[found] = found == 0 ? 10 : pair[0];
}
