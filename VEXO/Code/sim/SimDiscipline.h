// SimDiscipline: bookings, sendings-off, fatigue, substitutions and the change of ends.
#pragma once

// Books player n of team slot t for a foul; a second booking sends him off (the pending
// card then stays set, so that he is taken off at the kick).
void Match_BookPlayer(int team, int player);
// Takes the pending card's player of the team without the ball off the pitch.
void Match_TakePlayerOff(void);
void Match_UpdateFatigue(void);
// An injured player n of a computer team is replaced from the bench.
void Match_Substitute(int team, int player);
void Match_SwapEnds(void);
