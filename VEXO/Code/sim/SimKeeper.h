// SimKeeper: the goalkeepers in open play, and the set-piece positions of free kicks,
// penalties and shoot-out kicks.
#pragma once

#include "SimUnits.h"

constexpr SimPoint GOAL_CENTRES[2] = {{PITCH_CENTRE_X, NET_NEAR_BACK}, {PITCH_CENTRE_X, NET_FAR_BACK}};

void Keeper_Update(void);
// The steps a keeper of this handling reacts late by (one random draw).
int Keeper_ReactionTime(int handling);
void Match_PositionFreeKick(void);
void Match_PositionPenalty(void);
void Match_PositionShootOut(void);
