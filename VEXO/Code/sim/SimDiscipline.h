// SimDiscipline: bookings, sendings-off, fatigue, substitutions and the change of ends.
#pragma once

void Match_UpdateFatigue(void);
void Match_SwapEnds(void);
