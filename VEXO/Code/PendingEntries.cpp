// Empty entries for the modules still to come; each module that lands replaces its part of
// this file. Until the front end exists, its run starts a demonstration match.
#include "PendingEntries.h"

#include "VEXO.h"

// Owned by the menu runtime.
void Menu_Initialise(void) {}
void Menu_Shutdown(void) {}
void Menu_SetScene(Container*, Container*, Viewport*) {}
MenuWindow* Menu_Load(const char*) { return nullptr; }
void Menu_FreeWindow(MenuWindow*) {}
void Menu_OpenWindow(MenuWindow*) {}
MenuButton* Menu_FindButton(const char*) { return nullptr; }
void Menu_BindValue(MenuButton*, float*) {}
void Menu_RegisterCallback(void (*)(MenuButton*), const char*) {}

// Owned by the front end. Its run stands in for the team choice: two random countries,
// computer against computer (match mode 0).
void Frontend_Initialise(void) {}
void Frontend_LoadMenus(void) {}
void Frontend_Run(int) { VEXO_ChooseDemonstrationCountries(); }
void Frontend_FreeMenus(void) {}
int Frontend_GetMatchMode(void) { return 0; }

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
