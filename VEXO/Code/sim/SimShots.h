// SimShots: shots, passes and the officials.
#pragma once

void Officials_Update(void);
