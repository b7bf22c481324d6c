// SimShots: shots, passes and the officials.
#pragma once

// Sets the ball velocity of a shot of power `power` by the team's controlled player.
void Ball_Shoot(int team, int power);
// Passes or clears the ball for the team's controlled player; false when no pass is possible.
bool Ball_Pass(int team);
void Officials_Update(void);
