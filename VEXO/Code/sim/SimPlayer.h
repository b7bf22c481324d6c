// SimPlayer: outfield player control: the eight-way steering rules and sector tests, the
// team shape with its offside lines, and the controlled players acting on their controllers.
#pragma once

#include <cstdint>

#include "SimRecords.h"

// Direction rules: the DirectionCode from (x, y) towards (tx, ty).
int Steer_Direction(int32_t x, int32_t y, int32_t tx, int32_t ty);
int Steer_DirectionNear(int32_t x, int32_t y, int32_t tx, int32_t ty);
int Steer_KeeperDirection(int32_t x, int32_t y, int32_t tx, int32_t ty);
int Steer_DirectionBySlope(int32_t x, int32_t y, int32_t tx, int32_t ty);

// Sector tests: does (tx, ty) lie in the sector of direction seen from (x, y)?
bool Steer_InSector(int32_t x, int32_t y, int32_t tx, int32_t ty, int direction);
bool Steer_InSectorSlope(int32_t x, int32_t y, int32_t tx, int32_t ty, int direction);
bool Steer_InSectorEitherSide(int32_t x, int32_t y, int32_t tx, int32_t ty, int direction);
bool Steer_InSectorNarrow(int32_t x, int32_t y, int32_t tx, int32_t ty, int direction);
bool Steer_InSectorTan(int32_t x, int32_t y, int32_t tx, int32_t ty, int direction);
bool Steer_InSectorWide(int32_t x, int32_t y, int32_t tx, int32_t ty, int direction);
bool Steer_InHalfPlane(int32_t x, int32_t y, int32_t tx, int32_t ty, int direction);

// Steering of one player (each leaves a busy player alone).
void Player_SteerTo(int team, int number, int32_t x, int32_t y);
// Player_SteerTo for each player n of a slot (all eleven) with steer[n] set, towards places[n];
// the caller sets steer[n] only for a player who is neither busy nor out of the normal state.
void Player_SteerTeamTo(int team, const SimPoint places[], const bool steer[]);
void Player_SteerToBall(int team, int number);
void Player_SteerToMate(int team, int number, int mate);
void Player_SteerKeeper(int team, int32_t x, int32_t y);

void SimTeam_UpdateShape(int situation);
void Match_UpdatePlayers(void);
bool Player_Dribble(TeamController* controller, PitchObject* player, int32_t d, int32_t od, int direction);
