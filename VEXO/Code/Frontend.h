// Frontend: the menus between matches (main menu, options, exhibition, team selection on a
// turning globe, languages). One menu runs at a time until a callback names another menu,
// starts a match or ends the program; the result is the chosen match mode.
#pragma once

struct MenuButton;

enum FrontendMenu {
  FRONTEND_MAIN,
  FRONTEND_OPTIONS,
  FRONTEND_AUDIO,
  FRONTEND_VISUAL,
  FRONTEND_GAMEPLAY,
  FRONTEND_EXHIBITION,
  FRONTEND_TEAMSELECT,
  FRONTEND_LANGUAGESELECT,
  FRONTEND_MENUSLOTS = 10,
};

// The globe's turn towards the last country shown: angles in radians, t from 0 to 1.
struct FrontendGlobe {
  float longitude, latitude;
  float startLongitude, startLatitude;
  float targetLongitude, targetLatitude;
  float t;
  int lastCountry;
};

void Frontend_Initialise(void);
void Frontend_LoadMenus(void);
void Frontend_Run(int firstMenu);
void Frontend_FreeMenus(void);
int Frontend_RunMenu(int index);
int Frontend_GetMatchMode(void);
int Frontend_GetCountry(const MenuButton* button, int* country, int* info);
void Frontend_UpdateTeamSelect(void);

// The globe's motion: aim at a country (when it differs from the last one shown and has a
// team), then step by a frame time; a full turn takes 50 time units.
void Frontend_AimGlobe(FrontendGlobe* globe, int country);
void Frontend_StepGlobe(FrontendGlobe* globe, float frameTime);

// The front end's state, for the game's program and its tests.
int Frontend_GetCurrentMenu(void);
void Frontend_SetCurrentMenu(int menu);
const MenuButton* Frontend_GetPick(int which);  // 0 first, 1 second; null when empty
FrontendGlobe* Frontend_GetGlobe(void);
// Where the chosen teams go: the match (names, kits, heads-up display) unless a test puts
// another target.
void Frontend_SetTeamsTarget(void (*setTeams)(int countryA, int countryB));

// The callbacks, registered under their names by Frontend_Initialise.
void FRONTEND_Exit(MenuButton* button);
void FRONTEND_Back(MenuButton* button);
void FRONTEND_NewMenuFromMainMenu(MenuButton* button);
void FRONTEND_NewMenuFromOptions(MenuButton* button);
void FRONTEND_BackToOptions(MenuButton* button);
void FRONTEND_StartGame(MenuButton* button);
void FRONTEND_NewMenuFromExhibition(MenuButton* button);
void FRONTEND_PressedOKInTeamSelect(MenuButton* button);
void FRONTEND_TeamSelected(MenuButton* button);
void FRONTEND_NewLanguage(MenuButton* button);
