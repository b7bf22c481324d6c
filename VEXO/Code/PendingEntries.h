// Entries of the modules that the match calls but that come later: the heads-up display, the replay, the effects, and the in-match menus of the
// main module. Each does nothing until its module replaces it.
#pragma once

struct Container;
struct Viewport;
struct MenuWindow;
struct MenuButton;
struct Effect;
struct Vec3;

// Heads-up display (panel).
void Panel_Initialise(void);
void Panel_SetTeams(int countryA, int countryB);
void Panel_SetScore(int goalsA, int goalsB);
void Panel_Draw(int endsSwapped);
void Panel_ToggleRadarOrientation(void);

// Replay.
void Replay_Record(float frameTime);
void Replay_Play(float replayTime);
void Replay_Toggle(void);

// Effects.
Effect* Effects_Create(Container* parent, const char* sceneFile, int type);
int Effects_Start(Effect* effect, Container* parent, const Vec3* position, void (*callback)(void* argument),
                  void* argument);
void Effects_Update(float frameTime);

// In-match menus of the main module.
void VEXO_UpdateOverlays(void);
void VEXO_TogglePauseScreen(void);
void VEXO_TickSelected(MenuButton* button);
void VEXO_AdjustAlphaIntensity(MenuButton* button);
void VEXO_ReplayButtonPressed(MenuButton* button);
