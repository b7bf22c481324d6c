// SimMatch: the world built once at start-up, and one whole match with its settings:
// referee, computer skill, controllers, team records, pitch, wind, length and clock, then
// normal time, extra time or a golden goal, the shoot-out and the away-goals rule.
#pragma once

#include <cstdint>

#include "SimRecords.h"

void Match_Initialise(void);
void Match_CreateObjects(void);
// Appends a body; answers its object index, -1 when the pool is full.
int Match_CreateObject(int animSet, int state, int direction, int32_t x, int32_t y);
// Appends a display instance; answers its index, -1 when the pool is full.
int Sim_CreateInstance(int modelSlot, int32_t x, int32_t y, int32_t z);
void Match_ResetControllers(void);
// The computer parameters of skill level 1..4 for a controller.
void Match_SetSkillLevel(TeamController* controller, int level);

// Plays one match; non-zero when its last period ended at full time. Arguments outside
// their ranges (teams 0..80, referee 0..16, pitch 1..5, wind 1..4, skill 1..4, length 1..5)
// are refused with a warning and answer 0, as is every match without a usable square-root
// table.
uint8_t Match_Play(int teamA, int teamB, uint8_t* result, int type, int controlA, int controlB,
                   int pitchCondition, int wind, int referee, int skillLevel, int length);
