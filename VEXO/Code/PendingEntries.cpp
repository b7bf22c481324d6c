// Empty entries for the modules still to come; each module that lands replaces its part of
// this file.
#include "PendingEntries.h"

#include "VEXO.h"

// Owned by the heads-up display.
void Panel_Initialise(void) {}
void Panel_SetTeams(int, int) {}
void Panel_SetScore(int, int) {}
void Panel_Draw(int) {}
void Panel_ToggleRadarOrientation(void) {}

// Owned by the replay.
void Replay_Record(float) {}
void Replay_Play(float) {}
void Replay_Toggle(void) {}

// Owned by the effects module.
Effect* Effects_Create(Container*, const char*, int) { return nullptr; }
int Effects_Start(Effect*, Container*, const Vec3*, void (*)(void*), void*) { return 0; }
void Effects_Update(float) {}

// Owned by the in-match menus of the main module.
void VEXO_UpdateOverlays(void) {}
void VEXO_TogglePauseScreen(void) {}
void VEXO_TickSelected(MenuButton*) {}
void VEXO_AdjustAlphaIntensity(MenuButton*) {}
void VEXO_ReplayButtonPressed(MenuButton*) {}
