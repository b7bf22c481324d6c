// Frontend: the menu loop between matches, its ten callbacks, its own scene and clock for
// model buttons and the globe, and the team selection.
#include "Frontend.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "Containers.h"
#include "Error.h"
#include "Fonts.h"
#include "Images.h"
#include "Input.h"
#include "Language.h"
#include "Main.h"
#include "MainModule.h"
#include "Maths.h"
#include "Teams.h"
#include "TextWindow.h"
#include "VEXO.h"
#include "Viewports.h"
#include "button_utils.h"
#include "platform/scene/Viewport.h"
#include "platform/system/System.h"

namespace {

// Both tables are indexed by the FRONTEND menu constants, not by load order. A new menu needs an
// entry at the same place in each of them and one in kLoadOrder.
const char* const kMenuFiles[] = {
    "frontend\\mainmenu.txt", "frontend\\options.txt",    "frontend\\audio.txt",      "frontend\\visual.txt",
    "frontend\\gameplay.txt", "frontend\\exhibition.txt", "frontend\\teamselect.txt", "frontend\\languageselect.txt"};
const char* const kMenuNames[] = {"main", "options", "audio", "visual", "gameplay", "exhibition", "team select",
                                  "language select"};
// The order in which the scripts are loaded (and so registered and drawn).
const int kLoadOrder[] = {FRONTEND_MAIN,       FRONTEND_OPTIONS,    FRONTEND_AUDIO,      FRONTEND_GAMEPLAY,
                          FRONTEND_VISUAL,     FRONTEND_EXHIBITION, FRONTEND_TEAMSELECT, FRONTEND_LANGUAGESELECT};
// Indexed by the language button's id less 2.
const char* const kLanguageFiles[] = {"languages\\English.txt", "languages\\French.txt", "languages\\German.txt",
                                      "languages\\Spanish.txt", "languages\\Italian.txt"};

// The code counts on this many consecutive text ids from LS_Croatia for the names, and on as many
// from LS_CroatiaInfo, in the same order, for the descriptions.
constexpr int kCountries = 16;
constexpr float kPi = 3.14159265358979f;

// The callbacks and the menu loops communicate through this state. Changing current makes the
// running menu finish its frame and close, and a negative value also ends Frontend_Run. matchMode
// outlives the menus, so it can be read after they close. A pick is a copy of a menu button, and a
// state of -1 marks it as empty.
struct Frontend {
  MenuWindow* menus[FRONTEND_MENUSLOTS] = {};
  int current = FRONTEND_MAIN;
  int matchMode = 0;
  Container* root = nullptr;
  Container* camera = nullptr;
  Viewport* viewport = nullptr;
  float showFlags = 0.0f;
  Font* menuFont = nullptr;
  MenuButton picks[2] = {};
  int nextIsFirst = 1;
  FrontendGlobe globe = {0, 0, 0, 0, 0, 0, 2.0f, LS_Max};
  float frameTime = 0.0f;
  uint32_t lastTime = 0;
  int clockStarted = 0;
  void (*setTeams)(int, int) = VEXO_SetMatchCountries;
};

Frontend gFrontend;

// Only the state marks a pick as empty; its other fields keep old values, so test PickPresent
// before using one. The next choice goes to the first place again.
void EmptyPicks() {
  gFrontend.picks[0].state = -1;
  gFrontend.picks[1].state = -1;
  gFrontend.nextIsFirst = 1;
}

bool PickPresent(int which) { return gFrontend.picks[which].state != -1; }

void SetTicks(int state) {
  Menu_SetStateByName("TEAMSELECT_TICK", state);
  Menu_SetStateByName("TEAMSELECT_TICK_HIGHLIGHT", state);
}

// The chosen teams go to the match, and the debug output names them.
void StartWithTeams(int countryA, int countryB) {
  char line[256];
  std::snprintf(line, sizeof line, "Frontend: %s against %s", Language_GetText(countryA), Language_GetText(countryB));
  platform::DebugOutput(line);
  gFrontend.setTeams(countryA, countryB);
}

// Divides clock ticks by 40, so 60 ticks give 1.5. The first call has no earlier time and answers
// 3, which is also the cap, so a long pause between frames cannot make animations jump. The
// unsigned subtraction stays right when the counter wraps round.
float NextFrameTime() {
  const uint32_t now = Main_GetTime();
  float time = 3.0f;
  if (gFrontend.clockStarted) time = static_cast<float>(now - gFrontend.lastTime) / 40.0f;
  gFrontend.clockStarted = 1;
  gFrontend.lastTime = now;
  return time > 3.0f ? 3.0f : time;
}

void PrintCountryName(int country, int justify, int x, int y) {
  if (gFrontend.menuFont == nullptr) return;
  const char* text = Language_GetText(country);
  int ox = 0, oy = 0;
  Menu_LayoutText(text, gFrontend.menuFont, justify, x, y, &ox, &oy, 220);
  // The name is passed as an argument and not as the format, so a percent sign in a translation is
  // printed as it stands.
  Font_PrintF(gFrontend.menuFont, ox, oy, "%s", text);
}

// The country under the pointer: its name, and its description in the info window.
int ShowHoveredCountry(MenuButton* hovered) {
  int country = -1, info = -1;
  Frontend_GetCountry(hovered, &country, &info);
  MenuButton* infoButton = Menu_FindButton("COUNTRY_INFO");
  TextWindow* window = infoButton ? infoButton->textWindow : nullptr;
  // The description is cleared and printed again on each frame, so repeated frames do not pile up
  // text in the window.
  if (country >= 0) {
    PrintCountryName(country, JUSTIFY_CENTRE, 530, 124);
    if (window) {
      TextWindow_Clear(window);
      TextWindow_PrintF(window, "%s", Language_GetText(info));
    }
  } else if (hovered == nullptr && window) {
    // Cleared only when the pointer is on no button at all; over a button that is not a country,
    // the last description stays.
    TextWindow_Clear(window);
  }
  return country;
}

// The picks are copies that belong to no menu window, so they are drawn by hand here, each with
// its country's name on the outer side.
void DrawPicks() {
  MenuWindow* window = gFrontend.menus[FRONTEND_TEAMSELECT];
  int country = -1, info = -1;
  if (PickPresent(0)) {
    Menu_DrawButton(&gFrontend.picks[0], window, gFrontend.frameTime);
    if (Frontend_GetCountry(&gFrontend.picks[0], &country, &info) >= 0) PrintCountryName(country, JUSTIFY_RIGHT, 260, 396);
  }
  if (PickPresent(1)) {
    Menu_DrawButton(&gFrontend.picks[1], window, 1.0f);
    if (Frontend_GetCountry(&gFrontend.picks[1], &country, &info) >= 0) PrintCountryName(country, JUSTIFY_LEFT, 368, 396);
  }
}

// Aiming comes before stepping, so a newly hovered country starts turning in this same frame. With
// no country hovered the step still runs, and a turn already begun goes on to its end.
void TurnGlobe(int hoveredCountry) {
  Container* globe = Menu_GetButtonClone("Globe");
  if (globe == nullptr) return;
  FrontendGlobe* motion = &gFrontend.globe;
  if (motion->t > 1.0f) motion->t = 1.0f;
  if (hoveredCountry >= 0) Frontend_AimGlobe(motion, hoveredCountry);
  Frontend_StepGlobe(motion, gFrontend.frameTime);
  // The stored angles are absolute, so the globe is put back to its base orientation before they
  // are applied; without this the rotations would add up from frame to frame. Rotations do not
  // commute, so the order of the two calls matters.
  Container_SetOrientation(globe, gFrontend.root, 0, 0, -1, 0, 1, 0);
  Container_AddRotation(globe, platform::scene::CombineType::Before, 1, 0, 0, motion->latitude);
  Container_AddRotation(globe, platform::scene::CombineType::Before, 0, 1, 0, motion->longitude);
}

}  // namespace

// ---- Globe ------------------------------------------------------------------------------------

void Frontend_AimGlobe(FrontendGlobe* globe, int country) {
  // This is called on every frame while a country is hovered. Without this test t would return to
  // 0 each time and the globe would never arrive.
  if (country == globe->lastCountry) return;
  // Remembered before the lookups, so a country with no team or location is not searched for again
  // on each frame; the globe keeps its present target.
  globe->lastCountry = country;
  TeamDef* team = Teams_Find(country);
  if (team == nullptr) return;
  float longitude = 0, latitude = 0;
  if (!Teams_GetLocation(team, &longitude, &latitude)) return;
  globe->targetLongitude = longitude;
  globe->targetLatitude = latitude;
  // The turn starts from the angles now shown, even in the middle of an earlier turn, so a change
  // of country causes no jump.
  globe->startLongitude = globe->longitude;
  globe->startLatitude = globe->latitude;
  globe->t = 0.0f;
}

// Eases from the start to the target: angle = start + (target - start) x sin(t x pi/2).
void Frontend_StepGlobe(FrontendGlobe* globe, float frameTime) {
  if (globe->t > 1.0f) globe->t = 1.0f;
  // The sine moves fast at first and slows towards the target: from 0 to 90 degrees, t = 0.5 gives
  // about 63.6.
  const float ease = std::sin(globe->t * kPi / 2.0f);
  globe->longitude = globe->startLongitude + (globe->targetLongitude - globe->startLongitude) * ease;
  globe->latitude = globe->startLatitude + (globe->targetLatitude - globe->startLatitude) * ease;
  // A full turn takes 50 units of frame time. t may pass 1 here; the clamp at the top of the next
  // step then lands on the target exactly.
  globe->t += frameTime * 0.02f;
}

// ---- Callbacks --------------------------------------------------------------------------------

void FRONTEND_Exit(MenuButton*) { std::exit(0); }

// Like the other menu callbacks, this only stores the next menu. Frontend_RunMenu sees the change
// when its frame is done, closes the window and hands the number on.
void FRONTEND_Back(MenuButton*) { gFrontend.current = FRONTEND_MAIN; }

// An id without a case leaves current alone, so the menu stays open.
void FRONTEND_NewMenuFromMainMenu(MenuButton* button) {
  switch (button->id) {
    case 2: gFrontend.current = FRONTEND_EXHIBITION; break;
    case 9: gFrontend.current = FRONTEND_LANGUAGESELECT; break;
    case 25: gFrontend.current = FRONTEND_OPTIONS; break;
    default: break;
  }
}

void FRONTEND_NewMenuFromOptions(MenuButton* button) {
  switch (button->id) {
    case 1: gFrontend.current = FRONTEND_MAIN; break;
    case 2: gFrontend.current = FRONTEND_AUDIO; break;
    case 4: gFrontend.current = FRONTEND_VISUAL; break;
    case 5: gFrontend.current = FRONTEND_GAMEPLAY; break;
    default: break;
  }
}

void FRONTEND_BackToOptions(MenuButton*) { gFrontend.current = FRONTEND_OPTIONS; }

void FRONTEND_StartGame(MenuButton* button) {
  // Ids 3, 4 and 5 become match modes 0, 1 and 2; the range test keeps other buttons from storing
  // a mode outside these.
  if (button->id < 3 || button->id > 5) return;
  gFrontend.matchMode = button->id - 3;
  // A negative menu number ends both the menu's own loop and Frontend_Run.
  gFrontend.current = -1;
}

void FRONTEND_NewMenuFromExhibition(MenuButton* button) {
  switch (button->id) {
    case 3: {
      // This mode skips the team selection: both countries are drawn at random, passed on and the
      // menus left at once. The other two modes are only stored here, and the match waits for the
      // choice in the team menu.
      gFrontend.matchMode = 0;
      gFrontend.current = -1;
      const int a = LS_Croatia + Math_Random() % kCountries;
      const int b = LS_Croatia + Math_Random() % kCountries;
      StartWithTeams(a, b);
      break;
    }
    case 4:
      gFrontend.matchMode = 1;
      gFrontend.current = FRONTEND_TEAMSELECT;
      break;
    case 5:
      gFrontend.matchMode = 2;
      gFrontend.current = FRONTEND_TEAMSELECT;
      break;
    default: break;
  }
}

void FRONTEND_PressedOKInTeamSelect(MenuButton* button) {
  // This id empties both picks and disables the tick but stays in the menu. Every other id that
  // arrives here counts as a confirmation.
  if (button->id == 39) {
    EmptyPicks();
    SetTicks(BUTTON_INVALID);
    return;
  }
  // Only two country picks start a match.
  int first = -1, second = -1, info = -1;
  if (!PickPresent(0) || !PickPresent(1)) return;
  // Frontend_GetCountry answers -1 for a button that stands for no country. Leaving here changes
  // nothing, so the picks remain and the player can go on choosing.
  if (Frontend_GetCountry(&gFrontend.picks[0], &first, &info) < 0) return;
  if (Frontend_GetCountry(&gFrontend.picks[1], &second, &info) < 0) return;
  SetTicks(BUTTON_INVALID);
  StartWithTeams(first, second);
  gFrontend.current = -1;
  // Emptied only after both countries have been read and passed on, so that the next visit starts
  // without old picks.
  EmptyPicks();
}

void FRONTEND_TeamSelected(MenuButton* button) {
  if (button->id == 1) {
    gFrontend.current = FRONTEND_EXHIBITION;
    EmptyPicks();
    return;
  }
  // The first choice fills the left place and each later one replaces the right place, until the
  // picks are emptied. Choosing A, B and then C therefore leaves A against C.
  const int which = gFrontend.nextIsFirst ? 0 : 1;
  MenuButton* pick = &gFrontend.picks[which];
  *pick = *button;
  // A copy draws no text window of its own.
  pick->textWindow = nullptr;
  // Only the copy is moved, so the button in the menu stays where it is. The two places lie side
  // by side in the row where DrawPicks prints the names.
  pick->x[0] = which == 0 ? 292.0f : 336.0f;
  pick->y[0] = 396.0f;
  if (which == 0) {
    gFrontend.nextIsFirst = 0;
  } else {
    // The tick becomes available only with the second pick, since one team cannot start a match.
    SetTicks(BUTTON_NORMAL);
  }
}

void FRONTEND_NewLanguage(MenuButton* button) {
  // Keeps the index inside the table of five files: id 2 loads the first and id 6 the last.
  if (button->id < 2 || button->id > 6) return;
  Language_Load(kLanguageFiles[button->id - 2]);
}

// ---- Visits -----------------------------------------------------------------------------------

void Frontend_Initialise(void) {
  // Each callback is entered under its name as text, so the string is what a lookup depends on;
  // renaming the function alone does not change it.
  Menu_RegisterCallback(FRONTEND_Exit, "FRONTEND_Exit");
  Menu_RegisterCallback(FRONTEND_Back, "FRONTEND_Back");
  Menu_RegisterCallback(FRONTEND_NewMenuFromMainMenu, "FRONTEND_NewMenuFromMainMenu");
  Menu_RegisterCallback(FRONTEND_NewMenuFromOptions, "FRONTEND_NewMenuFromOptions");
  Menu_RegisterCallback(FRONTEND_BackToOptions, "FRONTEND_BackToOptions");
  Menu_RegisterCallback(FRONTEND_StartGame, "FRONTEND_StartGame");
  Menu_RegisterCallback(FRONTEND_NewMenuFromExhibition, "FRONTEND_NewMenuFromExhibition");
  Menu_RegisterCallback(FRONTEND_PressedOKInTeamSelect, "FRONTEND_PressedOKInTeamSelect");
  Menu_RegisterCallback(FRONTEND_TeamSelected, "FRONTEND_TeamSelected");
  Menu_RegisterCallback(FRONTEND_NewLanguage, "FRONTEND_NewLanguage");

  // The root comes first because the camera and both lights hang from it, and the viewport in turn
  // needs the camera.
  gFrontend.root = Container_Create(nullptr);
  gFrontend.camera = Container_Create(gFrontend.root);
  gFrontend.viewport = Viewport_Create(0, 0, 1, 1, gFrontend.camera);
  Container_MakeLight(gFrontend.root, platform::scene::LightType::Directional, 1.0f, 1.0f, 1.0f);
  // The second light is turned to face along negative z, while the first keeps the orientation it
  // was created with.
  Container* light = Container_MakeLight(gFrontend.root, platform::scene::LightType::Directional, 1.0f, 1.0f, 1.0f);
  if (light) Container_SetOrientation(light, nullptr, 0, 0, -1, 0, 1, 0);
  if (gFrontend.viewport) Viewport_SetField(gFrontend.viewport, 0.39479348f);

  EmptyPicks();
  gFrontend.showFlags = 0.0f;
  gFrontend.menuFont = Font_Load("frontend\\fonts\\menu_font.bmp");
}

// Needs Frontend_Initialise to have run, since it hands that scene, camera and viewport to the
// menu module before any script is loaded.
void Frontend_LoadMenus(void) {
  Menu_Initialise();
  gFrontend.matchMode = 0;
  // Emptied before loading, so that a slot not yet filled reads as no menu and is refused by
  // Frontend_RunMenu.
  for (MenuWindow*& slot : gFrontend.menus) slot = nullptr;
  Menu_SetScene(gFrontend.root, gFrontend.camera, gFrontend.viewport);
  // Texture images are drawn through the immediate viewport behind the front end's viewport.
  if (gFrontend.viewport && gFrontend.viewport->viewport)
    Image_SetViewport(gFrontend.viewport->viewport->GetDirect3DViewport());
  // The order of loading does not affect lookups, because each window is stored under its own menu
  // constant.
  for (int menu : kLoadOrder) {
    gFrontend.menus[menu] = Menu_Load(kMenuFiles[menu]);
    // A menu without a button to choose leaves the player stuck in it.
    if (Menu_CountChoosable(gFrontend.menus[menu]) == 0)
      ERROR_FATAL("The front end cannot run: the menu %s has no button to choose", kMenuFiles[menu]);
  }
  Menu_OpenWindow(gFrontend.menus[FRONTEND_MAIN]);
  // The button is bound to the address of the field, which stays valid because gFrontend lives as
  // long as the program.
  Menu_BindValue(Menu_FindButton("SHOW_FLAGS"), &gFrontend.showFlags);
}

int Frontend_RunMenu(int index) {
  // Answering -1 for an unusable menu also ends Frontend_Run, which takes the answer as the next
  // menu.
  if (index < 0 || index >= FRONTEND_MENUSLOTS || gFrontend.menus[index] == nullptr) return -1;
  MenuWindow* window = gFrontend.menus[index];
  char line[64];
  std::snprintf(line, sizeof line, "Frontend: %s menu", kMenuNames[index]);
  platform::DebugOutput(line);
  // Has to be set before the loop, whose condition compares it with index; a direct call with
  // another menu current would otherwise draw nothing.
  gFrontend.current = index;
  Menu_OpenWindow(window);
  // Each visit begins with the tick disabled; the second pick enables it.
  if (index == FRONTEND_TEAMSELECT) SetTicks(BUTTON_INVALID);
  int left = 0, top = 0;
  Menu_GetWindowOrigin(window, &left, &top);
  Viewport_ConfigurePixel(gFrontend.viewport, left, top, window->width, window->height);
  while (gFrontend.current == index) {
    gFrontend.frameTime = NextFrameTime();
    // The keys were read by the last frame's update; reading them again here would lose presses.
    Input_ReadMouse();
    Viewport_Clear(gFrontend.viewport, 1);
    // Drawing comes before the update, so a press that changes the menu takes effect after this
    // frame is complete. The scene with its models is rendered after the flat drawing, and the
    // pointer last so that it lies on top.
    Menu_DrawAll(gFrontend.frameTime);
    Menu_UpdateWindow(window);
    if (index == FRONTEND_TEAMSELECT) Frontend_UpdateTeamSelect();
    Viewport_Render(gFrontend.viewport, gFrontend.root, 1.0f);
    Menu_DrawPointer();
    // The release has been handled by the update above; clearing it keeps the next frame, or the
    // next menu, from acting on it again.
    Input_ClearMouseRelease();
    Main_LoopUpdate(1);
    // Closing the window ends the game, in the front end as in a match.
    if (Main_Module.quit) std::exit(0);
  }
  Menu_CloseWindow(window);
  return gFrontend.current;
}

// Follows the numbers that the callbacks store until one is negative, out of range or names an
// empty slot. The match mode can then be read with Frontend_GetMatchMode.
void Frontend_Run(int firstMenu) {
  gFrontend.current = firstMenu;
  while (gFrontend.current >= 0 && gFrontend.current < FRONTEND_MENUSLOTS && gFrontend.menus[gFrontend.current]) {
    Menu_SetViewportToWindow(gFrontend.menus[gFrontend.current]);
    gFrontend.current = Frontend_RunMenu(gFrontend.current);
  }
}

void Frontend_FreeMenus(void) {
  // The loop variable is a reference, so the slot itself is emptied and no later run can reach a
  // freed window. The windows go before the menu module is shut down.
  for (MenuWindow*& slot : gFrontend.menus) {
    Menu_FreeWindow(slot);
    slot = nullptr;
  }
  Menu_Shutdown();
}

// Runs after the menu's update in each frame. The hovered country found first is passed on to aim
// the globe, so the text and the globe agree.
void Frontend_UpdateTeamSelect(void) {
  const int country = ShowHoveredCountry(Menu_GetHoveredButton());
  DrawPicks();
  TurnGlobe(country);
}

// ---- State ------------------------------------------------------------------------------------

int Frontend_GetMatchMode(void) { return gFrontend.matchMode; }
int Frontend_GetCurrentMenu(void) { return gFrontend.current; }
// Called while a menu runs, this closes that menu after its current frame, just as a callback
// would.
void Frontend_SetCurrentMenu(int menu) { gFrontend.current = menu; }
FrontendGlobe* Frontend_GetGlobe(void) { return &gFrontend.globe; }
// The pointer leads to the live pick, whose contents change with later choices; read it at once or
// copy it. An empty pick or a number other than 0 and 1 gives null.
const MenuButton* Frontend_GetPick(int which) {
  return which >= 0 && which < 2 && PickPresent(which) ? &gFrontend.picks[which] : nullptr;
}
// Null restores the normal receiver, so StartWithTeams can call the pointer without a test.
void Frontend_SetTeamsTarget(void (*setTeams)(int, int)) { gFrontend.setTeams = setTeams ? setTeams : VEXO_SetMatchCountries; }

// Answers 0 for no button, -1 for a button that is not a country, and otherwise the country's text
// id. Both outputs are -1 unless a country is found.
int Frontend_GetCountry(const MenuButton* button, int* country, int* info) {
  *country = -1;
  *info = -1;
  if (button == nullptr) return 0;
  const int k = (button->id - 4) / 2;
  // Countries have the even ids from 4 to 34: id 10 gives k = 3, while 36 would give 16 and is
  // refused. The test on the id itself is needed because 3 - 4 halves to 0 in integer division.
  if (button->id < 4 || button->id % 2 != 0 || k >= kCountries) return -1;
  *country = LS_Croatia + k;
  *info = LS_CroatiaInfo + k;
  return *country;
}
