// SimCpu: computer control of a team through its TeamController.
#pragma once

#include <cstdint>

void Cpu_ControlTeam(int team);
// Steers the team's kicked ball while its aftertouch timer runs; true when it took over.
bool Cpu_Aftertouch(int team);
// Kicks towards a point unless an opponent blocks the way; true when it kicked.
bool Cpu_KickToward(int team, int32_t x, int32_t y);
// Finds a team-mate for a long ball in direction c and prepares the pass target.
bool Cpu_FindPassReceiver(int team, int direction);
