// The front end over the stock data set: its callbacks by button ID, the demonstration's
// random teams, the team picks and the tick, languages, and the globe's turn.
#include <cmath>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "Frontend.h"
#include "Lws.h"
#include "Maths.h"
#include "StockLanguageText.h"
#include "MenuTestSupport.h"
#include "Teams.h"
#include "data_frontend/MenuScript.h"

namespace {

namespace fs = std::filesystem;

// The tests call the front end's callbacks directly, as a click would, through Press, which hands
// over a button carrying nothing but an ID. The effects are then read back from the module's
// state: current menu, match mode, the two picks and the tick button. A started match reports its
// pair of countries to RecordTeams, which appends it here, so an empty list means that no match
// began. The fixture loads the stock data before each test and puts the shared state back after
// it.
std::vector<std::pair<int, int>> gTeams;
void RecordTeams(int a, int b) { gTeams.emplace_back(a, b); }

// The menu and engine modules over the stock data set, with the front end's menus loaded.
class FrontendTest : public menutest::MenuTest {
 protected:
  // The working directory is set first because the files that follow are named relative to the
  // stage folder. The list of teams is global and would otherwise still hold pairs from an earlier
  // test.
  void SetUp() override {
    MenuTest::SetUp();
    fs::current_path(VEXO_STAGE_DIR);
    // Whatever File_Initialise prints is caught and dropped. Each capture must be ended before
    // another can begin.
    testing::internal::CaptureStderr();
    File_Initialise("vexofrontend", nullptr);
    testing::internal::GetCapturedStderr();
    Lws_Initialise("Shared", nullptr, nullptr, nullptr);
    Language_Load("languages\\English.txt");
    Teams_Load("VEXO.cfg");
    gTeams.clear();
    Frontend_SetTeamsTarget(RecordTeams);
    Frontend_Initialise();
    Frontend_LoadMenus();
  }
  // The current menu outlives a test, and tests leave it at values such as 99 or -1, so it goes
  // back to the main menu here.
  void TearDown() override {
    Frontend_FreeMenus();
    Frontend_SetTeamsTarget(nullptr);
    Frontend_SetCurrentMenu(FRONTEND_MAIN);
    MenuTest::TearDown();
    Lws_Shutdown();
  }
  static MenuButton ButtonWithId(int id) {
    MenuButton button;
    Menu_InitButton(&button);
    button.id = id;
    return button;
  }
  // The button exists only during this call, so the picks that tests read afterwards must not
  // point to it.
  static void Press(void (*callback)(MenuButton*), int id) {
    MenuButton button = ButtonWithId(id);
    callback(&button);
  }
  // Works only while the menus are loaded, as the button found is used without a check.
  static int TickState() { return Menu_FindButton("TEAMSELECT_TICK")->state; }
};

}  // namespace

TEST_F(FrontendTest, CallbacksNameTheNextMenuByButtonId) {
  const struct {
    void (*callback)(MenuButton*);
    int id;
    int next;  // 99: unchanged
  } cases[] = {
      {FRONTEND_Back, 7, FRONTEND_MAIN},
      {FRONTEND_NewMenuFromMainMenu, 2, FRONTEND_EXHIBITION},
      {FRONTEND_NewMenuFromMainMenu, 9, FRONTEND_LANGUAGESELECT},
      {FRONTEND_NewMenuFromMainMenu, 25, FRONTEND_OPTIONS},
      {FRONTEND_NewMenuFromMainMenu, 3, 99},
      {FRONTEND_NewMenuFromOptions, 1, FRONTEND_MAIN},
      {FRONTEND_NewMenuFromOptions, 2, FRONTEND_AUDIO},
      {FRONTEND_NewMenuFromOptions, 4, FRONTEND_VISUAL},
      {FRONTEND_NewMenuFromOptions, 5, FRONTEND_GAMEPLAY},
      {FRONTEND_NewMenuFromOptions, 3, 99},
      {FRONTEND_BackToOptions, 0, FRONTEND_OPTIONS},
      {FRONTEND_NewMenuFromExhibition, 4, FRONTEND_TEAMSELECT},
      {FRONTEND_NewMenuFromExhibition, 5, FRONTEND_TEAMSELECT},
      {FRONTEND_NewMenuFromExhibition, 6, 99},
      {FRONTEND_StartGame, 2, 99},
      {FRONTEND_StartGame, 6, 99},
      {FRONTEND_TeamSelected, 1, FRONTEND_EXHIBITION},
  };
  for (const auto& c : cases) {
    // 99 is no menu the cases expect from a change, so a callback that leaves the menu alone can
    // be told from one that sets it.
    Frontend_SetCurrentMenu(99);
    Press(c.callback, c.id);
    EXPECT_EQ(Frontend_GetCurrentMenu(), c.next) << "ID " << c.id;
  }
  // Choosing 1 or 2 players in the exhibition menu leads to the team selection, and no teams are
  // reported until the tick is pressed there.
  EXPECT_TRUE(gTeams.empty());
}

TEST_F(FrontendTest, StartingAMatchSetsItsMode) {
  const struct {
    void (*callback)(MenuButton*);
    int id, mode;
  } cases[] = {{FRONTEND_StartGame, 3, 0},
               {FRONTEND_StartGame, 4, 1},
               {FRONTEND_StartGame, 5, 2},
               {FRONTEND_NewMenuFromExhibition, 4, 1},
               {FRONTEND_NewMenuFromExhibition, 5, 2}};
  for (const auto& c : cases) {
    Press(c.callback, c.id);
    EXPECT_EQ(Frontend_GetMatchMode(), c.mode) << c.id;
  }
  Press(FRONTEND_StartGame, 4);
  // Starting a match leaves no current menu, which is reported as -1.
  EXPECT_EQ(Frontend_GetCurrentMenu(), -1);
}

TEST_F(FrontendTest, TheDemonstrationStartsWithTwoRandomCountries) {
  // Seed 1 draws 41 and 18467: countries 4 + 9 and 4 + 3.
  Math_SeedRandom(1);
  Press(FRONTEND_NewMenuFromExhibition, 3);
  EXPECT_EQ(Frontend_GetCurrentMenu(), -1);
  EXPECT_EQ(Frontend_GetMatchMode(), 0);
  ASSERT_EQ(gTeams.size(), 1u);
  // The 9 and the 3 are the remainders of 41 and 18467 divided by 16, the number of even IDs from
  // 4 to 34.
  EXPECT_EQ(gTeams[0], std::make_pair(static_cast<int>(LS_Poland), static_cast<int>(LS_France)));
  // With the fixed seed these draws are the same on every run. Only the range is checked; the two
  // countries of a pair may be equal.
  for (int i = 0; i < 50; i++) Press(FRONTEND_NewMenuFromExhibition, 3);
  for (const auto& [a, b] : gTeams) {
    EXPECT_GE(a, LS_Croatia);
    EXPECT_LE(a, LS_Switzerland);
    EXPECT_GE(b, LS_Croatia);
    EXPECT_LE(b, LS_Switzerland);
  }
}

TEST_F(FrontendTest, PicksFillFirstThenSecondAndAThirdReplacesTheSecond) {
  // The tick starts out disabled, so that its becoming normal can only come from the second pick.
  Menu_SetStateByName("TEAMSELECT_TICK", BUTTON_INVALID);
  EXPECT_EQ(Frontend_GetPick(0), nullptr);
  const struct {
    // A second ID of -1 marks the step at which there is no second pick yet.
    int id;
    int firstId, secondId;
  } steps[] = {{4, 4, -1}, {10, 4, 10}, {34, 4, 34}};
  for (const auto& s : steps) {
    Press(FRONTEND_TeamSelected, s.id);
    ASSERT_NE(Frontend_GetPick(0), nullptr);
    EXPECT_EQ(Frontend_GetPick(0)->id, s.firstId);
    // The pressed button was given no position, so these are the places of the picks themselves:
    // the second stands 44 to the right of the first.
    EXPECT_FLOAT_EQ(Frontend_GetPick(0)->x[0], 292.0f);
    EXPECT_FLOAT_EQ(Frontend_GetPick(0)->y[0], 396.0f);
    if (s.secondId < 0) {
      EXPECT_EQ(Frontend_GetPick(1), nullptr);
      EXPECT_EQ(TickState(), BUTTON_INVALID);
    } else {
      ASSERT_NE(Frontend_GetPick(1), nullptr);
      EXPECT_EQ(Frontend_GetPick(1)->id, s.secondId);
      EXPECT_FLOAT_EQ(Frontend_GetPick(1)->x[0], 336.0f);
      EXPECT_EQ(TickState(), BUTTON_NORMAL);
    }
  }
}

TEST_F(FrontendTest, ResetEmptiesThePicksAndDisablesTheTick) {
  Press(FRONTEND_TeamSelected, 4);
  Press(FRONTEND_TeamSelected, 6);
  // Set beforehand so that the check below shows the reset staying in the team selection. ID 39 is
  // the reset, and 41 in the next test is the tick.
  Frontend_SetCurrentMenu(FRONTEND_TEAMSELECT);
  Press(FRONTEND_PressedOKInTeamSelect, 39);
  EXPECT_EQ(Frontend_GetPick(0), nullptr);
  EXPECT_EQ(Frontend_GetPick(1), nullptr);
  EXPECT_EQ(TickState(), BUTTON_INVALID);
  EXPECT_EQ(Menu_FindButton("TEAMSELECT_TICK_HIGHLIGHT")->state, BUTTON_INVALID);
  EXPECT_EQ(Frontend_GetCurrentMenu(), FRONTEND_TEAMSELECT);
  Press(FRONTEND_TeamSelected, 8);  // the next pick is the first again
  EXPECT_EQ(Frontend_GetPick(0)->id, 8);
  EXPECT_EQ(Frontend_GetPick(1), nullptr);
  EXPECT_TRUE(gTeams.empty());
}

TEST_F(FrontendTest, TheTickStartsOnlyWithTwoCountryPicks) {
  Frontend_SetCurrentMenu(FRONTEND_TEAMSELECT);
  Press(FRONTEND_PressedOKInTeamSelect, 41);
  EXPECT_EQ(Frontend_GetCurrentMenu(), FRONTEND_TEAMSELECT);
  Press(FRONTEND_TeamSelected, 6);
  Press(FRONTEND_PressedOKInTeamSelect, 41);
  EXPECT_EQ(Frontend_GetCurrentMenu(), FRONTEND_TEAMSELECT);
  // ID 3 still takes the second place, so two picks alone are not enough: both must be countries.
  Press(FRONTEND_TeamSelected, 3);  // no country
  Press(FRONTEND_PressedOKInTeamSelect, 41);
  EXPECT_EQ(Frontend_GetCurrentMenu(), FRONTEND_TEAMSELECT);
  EXPECT_TRUE(gTeams.empty());

  Press(FRONTEND_TeamSelected, 6);  // replaces the second pick: Denmark against Denmark
  Press(FRONTEND_PressedOKInTeamSelect, 41);
  EXPECT_EQ(Frontend_GetCurrentMenu(), -1);
  ASSERT_EQ(gTeams.size(), 1u);
  EXPECT_EQ(gTeams[0], std::make_pair(static_cast<int>(LS_Denmark), static_cast<int>(LS_Denmark)));
  // Starting the match clears the picks and disables the tick, just as the reset does.
  EXPECT_EQ(Frontend_GetPick(0), nullptr);
  EXPECT_EQ(TickState(), BUTTON_INVALID);
}

TEST_F(FrontendTest, CountryButtonsCarryEvenIdsFromFourToThirtyFour) {
  // Even IDs count through the countries from Croatia at 4, so Norway's 20 lies (20 - 4) / 2 = 8
  // places further on. The rejected IDs are the even neighbours 2 and 36, an odd one inside the
  // range, and -1.
  const struct {
    int id, country, info;
  } cases[] = {{4, LS_Croatia, LS_CroatiaInfo}, {6, LS_Denmark, LS_DenmarkInfo}, {20, LS_Norway, LS_NorwayInfo},
               {34, LS_Switzerland, LS_SwitzerlandInfo}, {2, -1, -1}, {5, -1, -1}, {36, -1, -1}, {-1, -1, -1}};
  for (const auto& c : cases) {
    const MenuButton button = ButtonWithId(c.id);
    // Starting from 0 shows that the call itself writes -1 to both when the ID is no country.
    int country = 0, info = 0;
    EXPECT_EQ(Frontend_GetCountry(&button, &country, &info), c.country) << c.id;
    EXPECT_EQ(country, c.country);
    EXPECT_EQ(info, c.info);
  }
  int country = 0, info = 0;
  // Without a button the result is 0, not the -1 given for an ID that is no country.
  EXPECT_EQ(Frontend_GetCountry(nullptr, &country, &info), 0);
}

TEST_F(FrontendTest, LanguageButtonsLoadTheirFiles) {
  // English comes last because SetUp has already loaded it; in first place it would pass even if
  // the button did nothing.
  const struct {
    int id;
    const char* file;
  } cases[] = {{3, "French.txt"}, {4, "German.txt"}, {5, "Spanish.txt"}, {6, "Italian.txt"}, {2, "English.txt"}};
  for (const auto& c : cases) {
    Press(FRONTEND_NewLanguage, c.id);
    const std::string expected = StockLanguageText(c.file, "LS_Exit");
    ASSERT_FALSE(expected.empty()) << c.file;
    EXPECT_EQ(Language_GetText(LS_Exit), expected) << c.file;
  }
  // The loop ended with English, so French is loaded again to show that an unknown ID keeps the
  // language in use.
  Press(FRONTEND_NewLanguage, 3);
  Press(FRONTEND_NewLanguage, 7);  // no language: French stays
  EXPECT_EQ(Language_GetText(LS_Exit), StockLanguageText("French.txt", "LS_Exit"));
}

TEST_F(FrontendTest, TheStockMenusAreLoadedAndTheFlagsToggleBound) {
  MenuButton* flags = Menu_FindButton("SHOW_FLAGS");
  ASSERT_NE(flags, nullptr);
  ASSERT_NE(flags->bound, nullptr);
  EXPECT_EQ(*flags->bound, 0.0f);
  EXPECT_NE(Menu_GetButtonClone("Globe"), nullptr);
  EXPECT_NE(Menu_GetButtonClone("MenuBall"), nullptr);
  EXPECT_NE(Menu_FindButton("COUNTRY_INFO")->textWindow, nullptr);
  int windows = 0;
  // The comparison adds 1 for each slot in use, so empty slots are passed over.
  for (MenuWindow* window : Menu_GetResources()->windows) windows += window != nullptr;
  EXPECT_EQ(windows, 8);
}

TEST(FrontendGlobe, TurnsToItsTargetInFiftyTimeUnits) {
  FrontendGlobe globe = {};
  globe.t = 0.0f;
  // Both coordinates have exactly 1.0 to travel, so the eased fraction can be added to the start
  // as it is.
  globe.startLongitude = 0.2f;
  globe.startLatitude = -0.1f;
  globe.targetLongitude = 1.2f;
  globe.targetLatitude = 0.9f;
  // Steps of 2 time units: t = 0, 0.04, ... ; after 25 steps t = 1.0.
  for (int i = 0; i < 13; i++) Frontend_StepGlobe(&globe, 2.0f);
  // The last step drew t = 0.48: sin(0.48 x pi / 2) of the way.
  const float ease = std::sin(0.48f * 3.14159265f / 2.0f);
  // A step first sets the position from t and then moves t on by 2 / 50 = 0.04, so the 13th step
  // drew 12 x 0.04 = 0.48. The sine of 0.754 is about 0.685, which puts the longitude near 0.885.
  EXPECT_NEAR(globe.longitude, 0.2f + 1.0f * ease, 1e-5);
  EXPECT_NEAR(globe.latitude, -0.1f + 1.0f * ease, 1e-5);
  for (int i = 13; i < 25; i++) Frontend_StepGlobe(&globe, 2.0f);
  // The 25th step drew t = 0.96, just short of the target, and the next one is the first to draw
  // 1.0.
  EXPECT_LT(globe.longitude, 1.2f);
  Frontend_StepGlobe(&globe, 2.0f);  // t reached 1.0 after 50 units
  EXPECT_NEAR(globe.longitude, 1.2f, 1e-6);
  EXPECT_NEAR(globe.latitude, 0.9f, 1e-6);
  for (int i = 0; i < 10; i++) Frontend_StepGlobe(&globe, 3.0f);
  EXPECT_NEAR(globe.longitude, 1.2f, 1e-6);  // held at the target
}

TEST_F(FrontendTest, TheGlobeAimsAtAHoveredCountryOnce) {
  FrontendGlobe globe = {};
  globe.t = 1.0f;
  globe.longitude = 0.5f;
  // LS_Max stands for no country yet, so the first aim counts as a change.
  globe.lastCountry = LS_Max;
  float longitude = 0, latitude = 0;
  ASSERT_TRUE(Teams_GetLocation(Teams_Find(LS_Norway), &longitude, &latitude));
  Frontend_AimGlobe(&globe, LS_Norway);
  EXPECT_EQ(globe.t, 0.0f);
  // A new turn starts from where the globe now points, which avoids a jump.
  EXPECT_EQ(globe.startLongitude, 0.5f);
  EXPECT_EQ(globe.targetLongitude, longitude);
  EXPECT_EQ(globe.targetLatitude, latitude);
  // Puts the globe in mid-turn. If aiming at the same country set t back to 0, repeated aims would
  // keep the globe from ever arriving.
  globe.t = 0.6f;
  Frontend_AimGlobe(&globe, LS_Norway);  // the same country again: the turn goes on
  EXPECT_EQ(globe.t, 0.6f);
}

namespace {
void Ignore(MenuButton*) {}
}  // namespace

// Every stock script through the game's own loader, with the game's thirteen callbacks
// registered: each button whose block names a function, picture, font or text gets it, and
// the button count is the number of blocks (read apart from the loader).
TEST_F(FrontendTest, EveryStockScriptLoadsWhatItNames) {
  Frontend_FreeMenus();
  // These names only need some callback registered, because the test checks that a button's
  // function was found and never calls it.
  for (const char* name : {"VEXO_TickSelected", "VEXO_AdjustAlphaIntensity", "VEXO_ReplayButtonPressed"})
    Menu_RegisterCallback(Ignore, name);
  Menu_Initialise();
  for (const char* file : datanames::kMenuScripts) {
    SCOPED_TRACE(file);
    const menuscript::Window script = menuscript::Load(file);
    ASSERT_TRUE(script.loaded);
    MenuWindow* window = Menu_Load(file);
    ASSERT_NE(window, nullptr);
    EXPECT_GE(window->background, 0);
    // Must stop the test on a mismatch, as the loop uses the window's count to index the script's
    // blocks.
    ASSERT_EQ(window->buttonCount, static_cast<int>(script.buttons.size()));
    for (int i = 0; i < window->buttonCount; i++) {
      const MenuButton& button = window->buttons[i];
      const menuscript::Button& block = script.buttons[i];
      SCOPED_TRACE(i);
      EXPECT_EQ(button.id, block.Id());
      if (!block.Get("FUNCTION").empty()) EXPECT_GE(button.function, 0) << block.Get("FUNCTION");
      for (int s = 0; s < 4; s++) {
        // A state without a picture of its own is skipped, since only what the script names has to
        // be there.
        if (!block.states[s].keys.count("BMP")) continue;
        EXPECT_GE(button.resource[s], 0) << block.GetState(s, "BMP");
      }
      for (int s = 0; s < 4; s++) {
        if (block.states[s].keys.count("FONT")) EXPECT_GE(button.font[s], 0);
        // LS_Max means that no text was set, so a state that names a text must hold something
        // else.
        if (block.states[s].keys.count("TEXT")) EXPECT_NE(button.text[s], LS_Max);
      }
    }
  }
}
