// SimStep: one period as a loop of fixed steps, the per-step measurements every decision
// reads (distances, controlled players, the predicted ball point), the separation of bodies
// that come too close, the match clock and the display instances.
#pragma once

#include <cstdint>

#include "SimRecords.h"

// Plays one period; 1 when it ended in full time.
uint8_t Match_RunLoop(void);
// The work of one step, as Match_RunLoop does it (for tests and tools that step by hand).
void Match_Step(void);

void Match_ComputeDistances(void);
void Match_SeparatePlayers(void);
// As measured by the last Match_SeparatePlayers: the least d2 (no +1) of a body (0..24) to
// any other, and between player n of team slot t and player m of the other slot.
int32_t Match_NearestDistance(int body);
int32_t Match_CrossDistance(int t, int n, int m);
void Match_UpdateClock(void);
void Match_SyncDisplayObjects(void);
void Match_SmoothHeading(PitchObject* body);
void Match_ResetKeepers(void);
