// The match presentation over the 3D view: the heads-up display, the replay ring and panel,
// the pause screen and the quit prompt, on the stock data set in a real window.
#include <cmath>
#include <cstring>
#include <string>

#include "Fonts.h"
#include "Panel.h"
#include "Replay.h"
#include "SimHooks.h"
#include "SimWorld.h"
#include "Teams.h"
#include "VEXO.h"
#include "common/FailingWrites.h"
#include "containers/ContainerTestSupport.h"
#include "frontend/MenuTestSupport.h"

namespace {

using menutest::MenuTest;
namespace fs = std::filesystem;

// Each test runs the match presentation against real stock data copied under root_, so paths
// relative to that folder resolve as in the program. The state lives in globals (vexoGame,
// simWorld, simHooks, the replay ring and the panel), which outlive a test, so SetUp resets them
// and TearDown resets them again before the window goes. A test usually writes simulation or game
// state, makes one panel, replay or button call and reads the result back through Panel_GetState,
// Replay_GetRing, vexoGame or simHooks. Windows are loaded by the tests that need them, through
// LoadInMatchWindows. Warnings gather in log and are printed when a data check fails.
class Hud : public MenuTest {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    for (const char* folder : {"Fonts", "Interface", "Teams", "frontend", "languages"})
      fs::copy(fs::path(VEXO_STAGE_DIR) / "Data" / folder, root_ / "Data" / folder, fs::copy_options::recursive);
    fs::copy(fs::path(VEXO_STAGE_DIR) / "Data" / "VEXO.cfg", root_ / "Data" / "VEXO.cfg");
    Language_Load("languages\\English.txt");
    // This assigns log and the panel's messages are appended below, so the order matters: swapped,
    // the team messages would wipe out the panel's.
    log = Stderr([] { Teams_Load("VEXO.cfg"); });
    Sim_ResetState();
    vexoGame = VexoGame{};
    vexoGame.replaySpeed = 0.5f;
    vexoGame.frameTime = 1.0f;
    Replay_Clear();
    log += Stderr([] { Panel_Initialise(); });
  }
  void TearDown() override {
    // The panel is shut down before the base class takes away the window and the surfaces it was
    // set up on.
    Panel_Shutdown();
    Replay_Clear();
    vexoGame = VexoGame{};
    Sim_ResetState();
    MenuTest::TearDown();
  }
  // The in-match windows as the match loads them.
  void LoadInMatchWindows() {
    Menu_Initialise();
    Menu_SetScene(sceneRoot_, nullptr, nullptr);
    Menu_RegisterCallback(VEXO_TickSelected, "VEXO_TickSelected");
    Menu_RegisterCallback(VEXO_AdjustAlphaIntensity, "VEXO_AdjustAlphaIntensity");
    Menu_RegisterCallback(VEXO_ReplayButtonPressed, "VEXO_ReplayButtonPressed");
    log += Stderr([] {
      vexoGame.quitPrompt = Menu_Load("frontend\\yesno\\yesno.txt");
      vexoGame.replayPanel = Menu_Load("frontend\\replay\\replay.txt");
    });
    // A failed ASSERT returns from this helper alone. The calling test carries on with a null
    // window, so these two messages are the ones to look at first.
    ASSERT_NE(vexoGame.quitPrompt, nullptr) << log;
    ASSERT_NE(vexoGame.replayPanel, nullptr) << log;
  }
  // n frames recorded dt apart: frame k (from 1) has time k x dt.
  static void Record(int n, float dt = 1.0f) {
    for (int k = 0; k < n; k++) Replay_Record(dt);
  }
  // Apart from the id, the button's members are value-initialised. A callback given one therefore
  // has to act on the id and cannot lean on the name.
  static MenuButton Button(int id) {
    MenuButton button{};
    button.id = id;
    return button;
  }
  // The back surface's pixel as 0xRRGGBB.
  static int BackPixel(int x, int y) {
    platform::display::Surface* surface = DirectDraw_GetBackSurface();
    platform::display::LockedArea area;
    // A failed lock gives -1, which cannot be mistaken for a pixel because packed colours run from
    // 0 to 0xFFFFFF.
    if (surface->Lock(nullptr, platform::display::LOCK_READONLY | platform::display::LOCK_WAIT, &area) !=
        platform::Result::Ok)
      return -1;
    // The row is found by pitch, which may be larger than the visible width in bytes, and the
    // column by the bytes per pixel of the surface's own format.
    const uint32_t value = platform::display::ReadPixel(
        static_cast<const uint8_t*>(area.bits) + y * area.pitch + x * area.pixelFormat.BytesPerPixel(),
        area.pixelFormat.bitCount);
    uint8_t rgba[4];
    platform::display::PixelToRGBA(area.pixelFormat, nullptr, value, rgba);
    surface->Unlock();
    return rgba[0] << 16 | rgba[1] << 8 | rgba[2];
  }
  std::string log;
};

// ---- Heads-up display ------------------------------------------------------------------------

// ---- Stock data --------------------------------------------------------------------------------

TEST_F(Hud, TheStockDataHoldsEveryPictureFontAndWindowOfTheMatch) {
  const PanelState* panel = Panel_GetState();
  EXPECT_TRUE(panel->teamTimeFont && panel->playerFont && panel->scoreFont) << log;
  for (Image* image : panel->backgrounds) EXPECT_NE(image, nullptr) << log;
  for (Image* image : panel->dots) EXPECT_NE(image, nullptr) << log;
  EXPECT_NE(panel->radar, nullptr) << log;
  // Every country's badge and flag.
  for (int country = LS_Croatia; country <= LS_Switzerland; country++) {
    // The loop walks the language keys as a plain number range, so a key placed between LS_Croatia
    // and LS_Switzerland must have a team with a badge and a flag file.
    TeamDef* team = Teams_Find(country);
    ASSERT_NE(team, nullptr) << Language_GetKeyName(country);
    for (const char* file : {team->badge, team->flag}) {
      Image* image = Image_LoadBMP(file, 0, 0);
      EXPECT_NE(image, nullptr) << file;
      if (image) Image_Remove(image);
    }
  }
  // The quit prompt's Yes and No, and every button of the replay panel, by the names and IDs
  // the match presses.
  LoadInMatchWindows();
  EXPECT_NE(Menu_FindButtonById(vexoGame.quitPrompt, 1), nullptr);
  EXPECT_NE(Menu_FindButtonById(vexoGame.quitPrompt, 2), nullptr);
  // The callbacks go by ID while other code finds buttons by name, so a data file that renumbers
  // or renames one of these breaks the match even though the window still loads.
  const struct {
    const char* name;
    int id;
  } buttons[] = {{"ReplayStart", 0}, {"RewindButton", 1}, {"ReplayClose", 2}, {"PlayButton", 3},
                 {"REPLAY_PAUSED", 4}, {"FastButton", 5}, {"ReplayEnd", 6}, {"REPLAY_SPEED", 7}, {"ALPHA_SLIDE2", 8}};
  for (const auto& b : buttons) {
    MenuButton* button = Menu_FindButtonById(vexoGame.replayPanel, b.id);
    // Fatal, because the next line reads the name through this pointer.
    ASSERT_NE(button, nullptr) << b.name;
    EXPECT_STREQ(button->name, b.name);
  }
  EXPECT_NE(Language_GetText(LS_AYSQuit), nullptr);
  EXPECT_STRNE(Language_GetText(LS_AYSQuit), "");
}


TEST_F(Hud, LayoutJustifiesLeftRightAndCentredOnTheScreenOrOnX) {
  Font* font = Font_Load("Fonts\\TimeTeamFont.bmp");
  ASSERT_NE(font, nullptr);
  const char* text = "GERMANY";
  const int t = Font_GetStringWidth(font, "%s", text), h = Font_GetHeight(font);
  // With a zero width the right-justified case would expect plain x, just as left does, and the
  // table would no longer tell the two apart.
  ASSERT_GT(t, 0);
  // A width of -1 means none is given, and centring then ignores x and uses the screen. With a
  // width the text is centred on x, and the integer halving matters: for t = 81, (200 - 81) / 2 =
  // 59 gives 300 + 59 - 100 = 259, while 300 - 81 / 2 would give 260.
  const struct {
    int justify, x, width, outX;
  } cases[] = {
      {PANEL_LEFT, 100, -1, 100},
      {PANEL_RIGHT, 540, -1, 540 - t},
      {PANEL_CENTRE, 0, -1, (kWidth - t) / 2},        // on the screen
      {PANEL_CENTRE, 300, 200, 300 + (200 - t) / 2 - 100},  // on x, within the width
      {7, 30, -1, 30},                                 // any other value: left
  };
  for (const auto& c : cases) {
    int x = -1, y = -1;
    Panel_LayoutText(text, font, c.justify, c.x, 240, &x, &y, c.width);
    EXPECT_EQ(x, c.outX) << c.justify << " " << c.width;
    // The y passed in is the middle of the text line and the y returned is its top: a font 16 high
    // gives 240 - 8 = 232.
    EXPECT_EQ(y, 240 - h / 2);
  }
  Font_Remove(font);
}

TEST_F(Hud, BannersFollowDisplayTeamsAcrossTheChangeOfEnds) {
  Panel_SetTeams(LS_Germany, LS_France);
  std::strcpy(simWorld.teams[0].persons[3].name, "Karl Anders");
  std::strcpy(simWorld.teams[1].persons[5].name, "Paul Berne");
  simWorld.measure.controlled[0] = 3;
  simWorld.measure.controlled[1] = 5;
  // The smaller distance puts side 0's name in capitals. The distances travel with their teams in
  // the swap below, so the capitals must stay with the same display team.
  simWorld.measure.controlledDistance[0] = 10;
  simWorld.measure.controlledDistance[1] = 20;
  simWorld.score[0] = 1;  // display team 0 has scored
  // The argument tells whether ends are changed: with 0, side 0 reads simulation slot 0; with 1,
  // it reads slot 1.
  Panel_Refresh(0);
  // The pointer is taken once and read again after the second refresh, so Panel_GetState has to
  // hand out the live state and not a snapshot.
  const PanelState* panel = Panel_GetState();
  EXPECT_STREQ(panel->sides[0].teamName, "GERMANY");
  EXPECT_EQ(panel->sides[0].score, 1);
  EXPECT_EQ(panel->sides[1].score, 0);
  EXPECT_STREQ(panel->sides[0].playerName, "KARL ANDERS");
  EXPECT_STREQ(panel->sides[1].playerName, "paul berne");

  // The simulation changes ends: its slots exchange records, scores and measurements.
  std::swap(simWorld.teams[0], simWorld.teams[1]);
  std::swap(simWorld.score[0], simWorld.score[1]);
  std::swap(simWorld.measure.controlled[0], simWorld.measure.controlled[1]);
  std::swap(simWorld.measure.controlledDistance[0], simWorld.measure.controlledDistance[1]);
  // The scores go from {1, 0} to {0, 1} in the swap and to {0, 2} here. Reading the wrong slot
  // would show 0 for side 0, and keeping the old value would show 1.
  simWorld.score[1] += 1;  // display team 0, now in slot 1, scores again
  Panel_Refresh(1);
  EXPECT_EQ(panel->sides[0].score, 2);
  EXPECT_EQ(panel->sides[1].score, 0);
  EXPECT_STREQ(panel->sides[0].playerName, "KARL ANDERS");
  EXPECT_STREQ(panel->sides[1].playerName, "paul berne");
  // The simulation's own names are untouched.
  EXPECT_STREQ(simWorld.teams[1].persons[3].name, "Karl Anders");
}

TEST_F(Hud, TheNearerControlledPlayerIsInCapitalsAndATieGoesToSide1) {
  std::strcpy(simWorld.teams[0].persons[0].name, "Ab");
  std::strcpy(simWorld.teams[1].persons[0].name, "Cd");
  // Both names are recased, not just the nearer one: "Cd" becomes "cd" or "CD". Side 0 gets the
  // capitals when its distance is strictly smaller, so 7 against 7 falls to side 1.
  const struct {
    int d0, d1;
    const char *side0, *side1;
  } cases[] = {{5, 9, "AB", "cd"}, {9, 5, "ab", "CD"}, {7, 7, "ab", "CD"}};
  for (const auto& c : cases) {
    simWorld.measure.controlledDistance[0] = c.d0;
    simWorld.measure.controlledDistance[1] = c.d1;
    Panel_Refresh(0);
    EXPECT_STREQ(Panel_GetState()->sides[0].playerName, c.side0) << c.d0 << " " << c.d1;
    EXPECT_STREQ(Panel_GetState()->sides[1].playerName, c.side1) << c.d0 << " " << c.d1;
  }
}

TEST_F(Hud, TheClockShowsAColonAndLeavesTheSimulationsTextAlone) {
  std::strcpy(simWorld.clock.text, "45.00");
  Panel_Refresh(0);
  EXPECT_STREQ(Panel_GetState()->timeText, "45:00");
  EXPECT_STREQ(simWorld.clock.text, "45.00");
  // A writable array, so that a dot replaced in the caller's buffer instead of in the panel's copy
  // would show up in the next check.
  char mine[] = "12.34";
  Panel_SetTimeText(mine);
  EXPECT_STREQ(mine, "12.34");
  EXPECT_STREQ(Panel_GetState()->timeText, "12:34");
}

TEST_F(Hud, ALongCountryNameIsCutToSixtyThreeCharacters) {
  // 100 letters come out as 63 capitals, the name being cut as well as put in upper case. The
  // other side is checked too, since an overrun could spill into it.
  const std::string longName(100, 'x');
  Language_SetText(LS_Spain, longName.c_str());
  Panel_SetTeams(LS_Spain, LS_France);
  EXPECT_EQ(std::string(Panel_GetState()->sides[0].teamName), std::string(63, 'X'));
  EXPECT_STREQ(Panel_GetState()->sides[1].teamName, "FRANCE");
}

TEST_F(Hud, AMissingTeamIsFatalAndItsSideIsLeftEmpty) {
  // The fatal error puts up a message box. Answering Ignore lets Panel_SetTeams return, so the
  // state it leaves behind can be examined.
  platform::SetMessageBoxAnswerForTesting(platform::MessageBoxAnswer::Ignore);
  // The count is kept across calls, so the check compares against its value before the call rather
  // than against 1.
  const int before = platform::LastMessageBox().count;
  log = Stderr([] { Panel_SetTeams(LS_Exhibition, LS_France); });
  EXPECT_EQ(platform::LastMessageBox().count, before + 1);
  EXPECT_NE(platform::LastMessageBox().text.find("Cannot find team"), std::string::npos);
  EXPECT_EQ(Panel_GetState()->sides[0].badge, nullptr);
  EXPECT_STREQ(Panel_GetState()->sides[0].teamName, "");
  EXPECT_NE(Panel_GetState()->sides[1].badge, nullptr);
  // There is no expectation here: the test passes this step by returning, with a null badge on
  // side 0 and a real one on side 1.
  Panel_Draw(0);  // the empty side is skipped
}

TEST_F(Hud, NoTeamIsDrawnBeforeTheTeamsAreSet) {
  // Side 0's badge point, with and without teams.
  const int x = 42, y = kHeight - 33;
  // The whole surface is filled with zero before each draw, so both readings start from the same
  // background and a difference can come only from what Panel_Draw added.
  const auto drawn = [&] {
    platform::display::Surface* back = DirectDraw_GetBackSurface();
    platform::display::BltEffects black{};
    back->Blt(nullptr, nullptr, nullptr, platform::display::BLT_COLOURFILL, &black);
    Panel_Draw(0);
    return BackPixel(x, y);
  };
  EXPECT_EQ(Panel_GetState()->teamsSet, 0);
  const int without = drawn();
  Panel_SetTeams(LS_Germany, LS_France);
  // Two failed locks would both read -1 and so fail this check rather than pass it unnoticed.
  EXPECT_NE(drawn(), without);
}

TEST_F(Hud, RadarDotsStayOnTheRadarInEitherOrientation) {
  const PanelState* panel = Panel_GetState();
  ASSERT_NE(panel->radar, nullptr);
  // The radar is drawn enlarged, by 2 across and 2.8 down, about the screen point (70, 100). The
  // bounds below are worked out from the loaded image, so they follow a picture of another size.
  const float w = static_cast<float>(Image_GetWidth(panel->radar)) * 2.0f;
  const float h = static_cast<float>(Image_GetHeight(panel->radar)) * 2.8f;
  const float left = 70.0f - w / 2, top = 100.0f - h / 2;
  // Pitch positions close to the four corners, measured from the centre spot. These lie furthest
  // out, so they are the first to leave the radar if an orientation scales or swaps the axes
  // wrongly.
  const float corners[4][2] = {{-119.8f, -173.8f}, {119.8f, -173.8f}, {119.8f, 173.8f}, {-119.8f, 173.8f}};
  for (int orientation = 0; orientation < 2; orientation++) {
    EXPECT_EQ(panel->orientation, orientation);
    for (const auto& c : corners) {
      float x = 0, y = 0;
      Panel_RadarDot(c[0], c[1], 5, 5, &x, &y);
      // The dot's centre (half of 5 is 2) lies on the radar image.
      EXPECT_TRUE(x + 2 >= left && x + 2 <= left + w) << orientation << ": " << x;
      EXPECT_TRUE(y + 2 >= top && y + 2 <= top + h) << orientation << ": " << y;
    }
    float x = 0, y = 0;
    Panel_RadarDot(0, 0, 5, 5, &x, &y);
    // Half of 5 is 2 in integers, so 70 - 2 = 68 and 100 - 2 = 98. Turning the radar leaves its
    // centre in place, hence one expectation for both orientations.
    EXPECT_EQ(x, 68.0f);  // the centre spot on the radar's centre, less half the dot
    EXPECT_EQ(y, 98.0f);
    // Toggled at the end of the pass, so that the check at the top of the loop sees 0 and then 1.
    Panel_ToggleRadarOrientation();
  }
}

// ---- Replay ----------------------------------------------------------------------------------

TEST_F(Hud, TheRingKeepsTimesRisingAcrossItsWrap) {
  // The ring has 200 slots and frame k goes into slot (k - 1) % 200. After 250 frames the next
  // write is at 250 % 200 = 50, which is also the oldest frame left, number 51. Slot 199 holds
  // time 200 and slot 0 holds time 201.
  Record(250);
  const ReplayRing* ring = Replay_GetRing();
  EXPECT_EQ(ring->write, 50);
  for (int i = 0; i < REPLAY_FRAMES; i++)
    EXPECT_EQ(ring->frames[(ring->write + i) % REPLAY_FRAMES].time, 51.0f + static_cast<float>(i)) << i;
  EXPECT_EQ(ring->frames[0].time, ring->frames[199].time + 1.0f);
}

TEST_F(Hud, TheSearchBracketsTheReplayTime) {
  Record(250);  // oldest: slot 50, time 51; newest: slot 49, time 250
  // The slot returned is the earlier frame of a pair and the fraction is the way to the next:
  // 100.25 lies a quarter past slot 99, whose time is 100. Playing to the end stays on the last
  // pair, slot 48 at fraction 1, and pauses. Rewinding from the end gives slot 49 at 0 and runs
  // on. A time before the oldest gives slot 51, not 50.
  const struct {
    const char* what;
    float t;
    int rewinding;
    int slot;
    float fraction;
    bool pauses;
  } cases[] = {
      {"before the oldest", 10.0f, 1, 51, 0.0f, false},
      {"between", 100.25f, 0, 99, 0.25f, false},
      {"on a frame", 180.0f, 0, 179, 0.0f, false},
      {"at the newest, playing", 250.0f, 0, 48, 1.0f, true},
      {"after the newest, playing", 400.0f, 0, 48, 1.0f, true},
      {"at the newest, rewinding", 250.0f, 1, 49, 0.0f, false},
  };
  for (const auto& c : cases) {
    // Assigned rather than or-ed, so a pause set by an earlier case cannot carry over into this
    // one.
    vexoGame.flags = c.rewinding ? GAMEFLAG_REWINDING : 0;
    float fraction = -1.0f;
    EXPECT_EQ(Replay_FindFrame(c.t, &fraction), c.slot) << c.what;
    EXPECT_FLOAT_EQ(fraction, c.fraction) << c.what;
    EXPECT_EQ((vexoGame.flags & GAMEFLAG_REPLAYPAUSED) != 0, c.pauses) << c.what;
  }
}

// When neighbouring frames have the same time the span between them is zero, and a plain division
// would give 0 / 0. The fraction must still be a usable number, because positions are blended with
// it.
TEST_F(Hud, AFreshRingOrFramesOfEqualTimeGiveNoNaN) {
  vexoGame.ball = Container_Create(sceneRoot_);
  vexoGame.ballSize = 2.0f;
  for (float t : {0.0f, 3.0f, -1.0f}) {
    float fraction = -1.0f;
    Replay_FindFrame(t, &fraction);
    // Comparisons with NaN are false, so this range check rejects NaN as well as values outside 0
    // to 1.
    EXPECT_TRUE(fraction >= 0.0f && fraction <= 1.0f) << t;
    Replay_Play(t);
    platform::scene::Vector3 at;
    Container_GetPosition(vexoGame.ball, nullptr, &at);
    EXPECT_TRUE(std::isfinite(at.x) && std::isfinite(at.y) && std::isfinite(at.z)) << t;
  }
  Record(3, 0.0f);  // three frames in one millisecond
  vexoGame.flags = GAMEFLAG_REWINDING;
  float fraction = -1.0f;
  Replay_FindFrame(0.0f, &fraction);
  EXPECT_EQ(fraction, 0.0f);
  Container_Remove(vexoGame.ball);
}

TEST_F(Hud, PlayingPutsTheBallAndMarkersBetweenFramesByDisplayTeam) {
  VexoGame& g = vexoGame;
  g.ball = Container_Create(sceneRoot_);
  g.ballSize = 2.0f;
  g.players[0][4].model = Container_Create(sceneRoot_);
  g.blueMarker = Container_Create(sceneRoot_);
  g.redMarker = Container_Create(sceneRoot_);
  // Two frames are recorded: at time 1 the ball is at x = 0 and the player at y = 0; at time 2
  // they are at x = 10 and y = 20. Playing time 1.5 should give the halfway points, 5 and 10.
  for (int k = 0; k < 2; k++) {
    Container_SetPosition(g.ball, nullptr, 10.0f * static_cast<float>(k), 0.0f, 0.0f);
    Container_SetPosition(g.players[0][4].model, nullptr, 0.0f, 20.0f * static_cast<float>(k), 0.0f);
    Replay_Record(1.0f);
  }
  // After the change of ends display team 0 is the simulation's slot 1.
  g.endsSwapped = 1;
  // Player 4 is the one recorded moving, so the blue marker reaches y = 10 only if display team 0
  // looks up slot 1. Reading slot 0 would pick player 0 instead.
  simWorld.measure.controlled[1] = 4;
  simWorld.measure.controlled[0] = 0;
  g.flags = GAMEFLAG_REPLAYPLAYING | GAMEFLAG_REWINDING;
  Replay_Play(1.5f);
  platform::scene::Vector3 at;
  Container_GetPosition(g.ball, nullptr, &at);
  EXPECT_NEAR(at.x, 5.0f, 1e-4f);
  EXPECT_NEAR(at.z, 0.0f, 1e-4f);  // recorded at its centre, placed at its foot
  Container_GetPosition(g.players[0][4].model, nullptr, &at);
  EXPECT_NEAR(at.y, 10.0f, 1e-4f);
  Container_GetPosition(g.blueMarker, nullptr, &at);
  EXPECT_NEAR(at.y, 10.0f, 1e-4f);
  EXPECT_NEAR(at.z, -0.1f, 1e-4f);
  for (Container* c : {g.ball, g.players[0][4].model, g.blueMarker, g.redMarker}) Container_Remove(c);
}

TEST_F(Hud, TheDumpWritesTheRingOldestFirstIntoTheUserDataFolder) {
  const fs::path data = root_ / "userdata";
  const char* old = std::getenv("XDG_DATA_HOME");
  // The value is copied into a string because the pointer from getenv may stop being valid once
  // setenv changes the variable.
  const std::string saved = old ? old : "";
  setenv("XDG_DATA_HOME", data.c_str(), 1);
  vexoGame.ball = Container_Create(sceneRoot_);
  vexoGame.ballSize = 2.0f;
  // 199 and then 2 more make 201 frames for 200 slots, so the first is overwritten. The dump has
  // to begin in the middle of the ring and wrap to be in time order.
  Record(199);
  Container_SetPosition(vexoGame.ball, nullptr, 1.5f, -2.0f, 3.0f);
  Record(2);  // the newest two; the oldest is now the second frame recorded
  Replay_Dump();
  // The environment belongs to the whole process, so it is put back before the first ASSERT, which
  // could otherwise leave the test with the variable still changed.
  if (old) setenv("XDG_DATA_HOME", saved.c_str(), 1);
  else unsetenv("XDG_DATA_HOME");
  Container_Remove(vexoGame.ball);
  std::ifstream in(data / "vexo" / "Replay.dump");
  ASSERT_TRUE(in.good());
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  // Per frame: the ball, then a name line and a values line for each of the 22 players.
  ASSERT_EQ(lines.size(), 200u * 45u);
  // The ball's height is recorded at its centre: foot at 0 plus half of ballSize 2 gives 1. In the
  // newest frame 3 + 1 gives 4.
  EXPECT_EQ(lines[0], "Ball pos: (0.000000,0.000000,1.000000)");
  EXPECT_EQ(lines[1], "Team 0, Player 0");
  EXPECT_EQ(lines[2], "Pos: (0.000000,0.000000,0.000000)\tDir: (0.000000,0.000000,0.000000)\tActivity: 0\tFrame: 0.000000");
  // A frame is 1 + 22 x 2 = 45 lines. The last player is number 21 counting from 0, so the name
  // line is 1 + 2 x 21 = 43.
  EXPECT_EQ(lines[43], "Team 1, Player 10");
  EXPECT_EQ(lines[199 * 45], "Ball pos: (1.500000,-2.000000,4.000000)");
  EXPECT_FALSE(fs::exists(root_ / "Data" / "Replay.dump"));
}

// A dump that cannot be written whole (a full disk) is reported and the old dump stays.
TEST_F(Hud, ADumpThatCannotBeWrittenKeepsTheOldOneAndSaysSo) {
  const fs::path data = root_ / "userdata";
  const char* old = std::getenv("XDG_DATA_HOME");
  const std::string saved = old ? old : "";
  setenv("XDG_DATA_HOME", data.c_str(), 1);
  const fs::path dump = data / "vexo" / "Replay.dump";
  writetest::WriteFile(dump, writetest::OldContent());
  int written = -1;
  // The limit of 1000 bytes is far below a full dump, so writing fails partway. The old file can
  // survive only if it is not replaced before the new one is complete.
  const std::string warnings = Stderr([&] { written = writetest::WithWritesFailingPast(1000, [] { return Replay_Dump(); }); });
  EXPECT_EQ(written, 0);
  EXPECT_EQ(writetest::ReadFile(dump), writetest::OldContent());
  EXPECT_NE(warnings.find("Cannot write file \"Replay.dump\": File too large"), std::string::npos) << warnings;
  // With the limit gone the same call succeeds and replaces the old content, even though no frame
  // has been recorded.
  EXPECT_EQ(Replay_Dump(), 1);
  // rfind with start 0 can match only at position 0, which makes this a test of how the file
  // begins.
  EXPECT_EQ(writetest::ReadFile(dump).rfind("Ball pos: (", 0), 0u);
  if (old) setenv("XDG_DATA_HOME", saved.c_str(), 1);
  else unsetenv("XDG_DATA_HOME");
}

TEST_F(Hud, PanelButtonsActByTheirId) {
  VexoGame& g = vexoGame;
  constexpr int clock = GAMEFLAG_REWINDING | GAMEFLAG_REPLAYPAUSED | GAMEFLAG_FASTFORWARD;
  const struct {
    int id;
    int flags;  // of the clock, after the press
  } cases[] = {
      {1, GAMEFLAG_REWINDING}, {3, 0}, {4, GAMEFLAG_REPLAYPAUSED}, {5, GAMEFLAG_FASTFORWARD}, {9, clock},
  };
  for (const auto& c : cases) {
    // All three clock flags are set before the press, so a button must clear the ones it does not
    // stand for. ID 9 is no button of the panel and must leave them as they were.
    g.flags = clock | GAMEFLAG_REPLAYPLAYING;
    MenuButton button = Button(c.id);
    VEXO_ReplayButtonPressed(&button);
    EXPECT_EQ(g.flags & clock, c.flags) << c.id;
  }
  g.replayStart = 3.0f;
  g.replayEnd = 40.0f;
  g.replayTime = 20.0f;
  MenuButton first = Button(0), last = Button(6);
  VEXO_ReplayButtonPressed(&first);
  EXPECT_EQ(g.replayTime, 3.0f);
  VEXO_ReplayButtonPressed(&last);
  EXPECT_EQ(g.replayTime, 40.0f);
  // A null button must be ignored; returning is the whole check.
  VEXO_ReplayButtonPressed(nullptr);
}

TEST_F(Hud, AReplayOpensRewindingFromTheNewestAndLeavingResumes) {
  LoadInMatchWindows();
  VexoGame& g = vexoGame;
  Record(30);
  Replay_Toggle();
  EXPECT_EQ(g.flags & (GAMEFLAG_REPLAYPLAYING | GAMEFLAG_REWINDING | GAMEFLAG_PAUSED),
            GAMEFLAG_REPLAYPLAYING | GAMEFLAG_REWINDING | GAMEFLAG_PAUSED);
  EXPECT_TRUE(g.replayPanel->open);
  EXPECT_EQ(g.replayStart, 0.0f);  // the oldest slot of a ring not yet full
  EXPECT_EQ(g.replayEnd, 30.0f);
  EXPECT_EQ(g.replayTime, 30.0f);
  EXPECT_EQ(simHooks.paused, 1);

  // Rewinding stops at the oldest frame and pauses there.
  for (int frame = 0; frame < 20; frame++) VEXO_PaceDrawnStep(static_cast<uint32_t>(40 * (frame + 1)));
  EXPECT_EQ(g.replayTime, g.replayStart);
  EXPECT_EQ(g.flags & (GAMEFLAG_REWINDING | GAMEFLAG_REPLAYPAUSED), GAMEFLAG_REPLAYPAUSED);

  // The close button.
  VEXO_ReplayButtonPressed(Menu_FindButton("ReplayClose"));
  EXPECT_EQ(g.flags & (GAMEFLAG_REPLAYPLAYING | GAMEFLAG_PAUSED | GAMEFLAG_REWINDING | GAMEFLAG_REPLAYPAUSED), 0);
  EXPECT_FALSE(g.replayPanel->open);
  EXPECT_EQ(simHooks.paused, 0);
}

// ---- Pause and quit prompt -------------------------------------------------------------------

TEST_F(Hud, PauseScreenTogglesAndHoldsTheMatchUnderAReplayOrThePrompt) {
  LoadInMatchWindows();
  VexoGame& g = vexoGame;
  // simHooks.paused has three possible holders: the pause screen, a replay and the quit prompt.
  // The simulation may run again only when none is left, so releasing one must look at the other
  // two rather than simply clear the hook.
  VEXO_TogglePauseScreen();
  EXPECT_EQ(g.flags & GAMEFLAG_PAUSESCREEN, GAMEFLAG_PAUSESCREEN);
  EXPECT_EQ(simHooks.paused, 1);
  VEXO_TogglePauseScreen();
  EXPECT_EQ(g.flags & GAMEFLAG_PAUSESCREEN, 0);
  EXPECT_EQ(simHooks.paused, 0);

  // P twice in a replay: the replay still holds the match.
  Record(10);
  Replay_Enable(1);
  VEXO_TogglePauseScreen();
  VEXO_TogglePauseScreen();
  EXPECT_EQ(simHooks.paused, 1);

  // Leaving the replay under the prompt: the prompt still holds it.
  Menu_OpenWindow(g.quitPrompt);
  Replay_Enable(0);
  EXPECT_EQ(simHooks.paused, 1);

  // P under the prompt is undone on the next drawn frame.
  VEXO_TogglePauseScreen();
  // The prompt is still open, so this call takes the pause screen away again while the match stays
  // held.
  VEXO_UpdateOverlays();
  EXPECT_EQ(g.flags & GAMEFLAG_PAUSESCREEN, 0);
  EXPECT_EQ(simHooks.paused, 1);
}

TEST_F(Hud, TheQuitPromptAnswersByButtonId) {
  LoadInMatchWindows();
  VexoGame& g = vexoGame;
  // ID 1 is Yes, closing the prompt and asking the match to quit; 2 is No, closing it and
  // resuming. Other IDs, such as 0 and 7, leave the prompt open and the match held.
  const struct {
    int id;
    bool open, quit, paused;
  } cases[] = {{0, true, false, true}, {7, true, false, true}, {2, false, false, false}, {1, false, true, false}};
  for (const auto& c : cases) {
    simHooks.quitAsked = 0;
    Menu_OpenWindow(g.quitPrompt);
    // Menu_OpenWindow was called directly, so this update is what makes the match notice the
    // prompt and pause.
    VEXO_UpdateOverlays();
    ASSERT_EQ(simHooks.paused, 1) << c.id;
    MenuButton button = Button(c.id);
    VEXO_TickSelected(&button);
    EXPECT_EQ(g.quitPrompt->open != 0, c.open) << c.id;
    EXPECT_EQ(simHooks.quitAsked != 0, c.quit) << c.id;
    EXPECT_EQ(simHooks.paused != 0, c.paused) << c.id;
    if (c.open) Menu_CloseWindow(g.quitPrompt);
  }
}

TEST_F(Hud, QuittingDuringAReplayEndsTheReplayFirst) {
  LoadInMatchWindows();
  VexoGame& g = vexoGame;
  Record(10);
  Replay_Enable(1);
  Menu_OpenWindow(g.quitPrompt);
  VEXO_UpdateOverlays();
  // The button comes from the loaded window, so the stock data's Yes is tested along with the
  // callback. One press must close both windows and leave no replay playing.
  VEXO_TickSelected(Menu_FindButtonById(g.quitPrompt, 1));
  EXPECT_EQ(simHooks.quitAsked, 1);
  EXPECT_EQ(g.flags & GAMEFLAG_REPLAYPLAYING, 0);
  EXPECT_FALSE(g.replayPanel->open);
  EXPECT_FALSE(g.quitPrompt->open);
}

TEST_F(Hud, AnUnknownMatchModeStartsNothing) {
  // Mode 3 is not a known mode: the call must return without a run becoming active or a single
  // match step being counted.
  VEXO_PlayMatchMode(3);
  EXPECT_EQ(simHooks.runActive, 0);
  EXPECT_EQ(vexoGame.matchSteps, 0u);
}

}  // namespace
