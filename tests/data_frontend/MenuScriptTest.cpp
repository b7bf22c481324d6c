// The ten menu scripts and the font list of the stock data set, read through the engine as
// the menu loader reads them: keywords and values it knows, pictures, fonts, texts and
// callbacks that exist, and the buttons, IDs and names that the front end and the match use.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "MenuScript.h"
#include "StageFolder.h"

using menuscript::Button;
using menuscript::Window;

namespace {

// A power of two shares no bit with its predecessor: 64 & 63 is 0, but 96 & 95 is 64. Zero would
// pass that test too, and the lower bound rules it out.
bool IsPowerOfTwo(int n) { return n >= 16 && n <= 512 && (n & (n - 1)) == 0; }

// Takes the named tables of DataSetNames.h, whose length is deduced from the array type. The
// comparison is by text, not by pointer.
template <size_t N>
bool OneOf(const std::string& value, const std::array<const char*, N>& names) {
  for (const char* name : names)
    if (value == name) return true;
  return false;
}

// Needed beside the template because a braced list written at the call cannot deduce an array
// length.
bool OneOf(const std::string& value, std::initializer_list<const char*> names) {
  for (const char* name : names)
    if (value == name) return true;
  return false;
}

// GoogleTest builds a new fixture for each test, so the scripts are read afresh every time. The
// stage folder is a member and therefore exists before SetUp reads a file; being declared first,
// it is also destroyed last.
class MenuScripts : public ::testing::Test {
 protected:
  void SetUp() override {
    // A script that fails to load still gets an entry, with loaded false, so the failure shows in
    // the tests and not here.
    for (const char* file : datanames::kMenuScripts) windows_[file] = menuscript::Load(file);
    LoadedConfig fonts("frontend\\fonts\\fonts.txt");
    // A fatal failure in SetUp keeps the test body from running, so no test sees an empty font
    // list because the file was missing.
    ASSERT_NE(fonts.Root(), nullptr);
    fontItems_ = fonts.Block("KeluFootball::Font");
  }
  // The name must match an entry of kMenuScripts exactly, backslashes included; at() throws for
  // any other.
  const Window& Get(const char* file) { return windows_.at(file); }

  StageFolder stage_;
  std::map<std::string, Window> windows_;
  // A list of pairs and not a map, because NAME and FILENAME repeat and their order ties each font
  // to its file.
  std::vector<std::pair<std::string, std::string>> fontItems_;
};

}  // namespace

TEST_F(MenuScripts, TheFontListNamesThreeFontsThatExist) {
  // Three fonts with two lines each. The check is fatal because the loop indexes up to item 5.
  ASSERT_EQ(fontItems_.size(), 6u);
  const char* names[] = {"Title", "Menu", "Small"};
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(fontItems_[2 * i].first, "NAME");
    EXPECT_EQ(fontItems_[2 * i].second, names[i]);
    EXPECT_EQ(fontItems_[2 * i + 1].first, "FILENAME");
    const menuscript::BmpInfo sheet = menuscript::ReadBmpInfo(fontItems_[2 * i + 1].second);
    // This also proves that the sheet could be read: a missing file gives zeros, and zero would
    // pass the two remainder checks below.
    EXPECT_EQ(sheet.bits, 8) << fontItems_[2 * i + 1].second;
    EXPECT_EQ(sheet.width % 10, 0);
    EXPECT_EQ(sheet.height % 19, 0);
  }
}

// Every block of every script: known keywords and values, a normal state, BMPTYPE before
// BMP, pictures, fonts, texts and callbacks that exist, links to IDs of the same window.
TEST_F(MenuScripts, EveryButtonUsesOnlyWhatTheGameHas) {
  // The names the font list declares; a FONT key in a script must be one of them.
  std::set<std::string> fonts;
  for (const auto& [key, value] : fontItems_)
    if (key == "NAME") fonts.insert(value);
  for (const auto& [file, window] : windows_) {
    SCOPED_TRACE(file);
    // Fatal, so one unreadable script ends the test, and the scripts after it in the map are not
    // checked.
    ASSERT_TRUE(window.loaded);
    EXPECT_TRUE(File_Exists(window.background.c_str())) << window.background;
    ASSERT_FALSE(window.buttons.empty());
    std::set<int> ids, sliders;
    // The IDs are gathered in a pass of their own because a link may point to a button further
    // down the list. Buttons without an ID are left out, so several of them do not count as
    // duplicates.
    for (const Button& b : window.buttons)
      if (b.Id() >= 0) {
        EXPECT_TRUE(ids.insert(b.Id()).second) << "ID " << b.Id() << " twice";
      }
    for (const Button& b : window.buttons) {
      SCOPED_TRACE("Button" + std::to_string(b.position) + " " + b.Get("NAME"));
      // The message is evaluated only when the check fails, so front() is not called on an empty
      // list.
      EXPECT_TRUE(b.problems.empty()) << b.problems.front();
      // Requires an explicit BUTTON_STAGE line for the normal state; keys that merely fell into
      // slot 0 do not set the flag.
      EXPECT_TRUE(b.states[menuscript::kNormal].defined);
      const std::string type = b.Get("TYPE");
      EXPECT_TRUE(OneOf(type, {"CLICK", "TOGGLE", "STATIC", "HIGHLIGHT", "SLIDEBAR", "TEXTWINDOW"})) << type;
      // A callback is optional, but one that is named must be in the table of callbacks.
      if (b.keys.count("FUNCTION")) {
        EXPECT_TRUE(OneOf(b.Get("FUNCTION"), datanames::kCallbacks)) << b.Get("FUNCTION");
      }
      for (const char* link : {"UP", "DOWN", "LEFT", "RIGHT"})
        if (b.keys.count(link)) {
          // Navigation links are compared as IDs, not as list positions.
          EXPECT_TRUE(ids.count(Button::Number(b.Get(link)))) << link;
        }
      if (b.keys.count("HIGHLIGHT")) {
        // The link is followed both as a list position and as an ID: both must agree.
        const int target = Button::Number(b.Get("HIGHLIGHT"));
        // Guards the index used in the next two checks. In the team selection the tick links to
        // 21, and the button at position 21 also has the ID 21.
        ASSERT_LT(target, static_cast<int>(window.buttons.size()));
        EXPECT_EQ(window.buttons[target].Id(), target);
        EXPECT_EQ(window.buttons[target].Get("TYPE"), "HIGHLIGHT");
      }
      // A toggle has a second resting look, so its pressed state must be defined as well.
      if (type == "TOGGLE") {
        EXPECT_TRUE(b.states[menuscript::kPressed].defined);
      }
      if (type == "SLIDEBAR") {
        EXPECT_GE(b.Id(), 0);
        EXPECT_TRUE(sliders.insert(b.Id()).second);
        EXPECT_GT(Button::Number(b.Get("WIDTH")), 0);
        // The strip holds four cells side by side: a SPRITE_WIDTH of 16 needs a picture 64 pixels
        // wide and exactly SPRITE_HEIGHT high.
        const int cell = Button::Number(b.Get("SPRITE_WIDTH"));
        const menuscript::BmpInfo strip = menuscript::ReadBmpInfo(b.GetState(0, "BMP"));
        EXPECT_EQ(strip.width, 4 * cell);  // left end, middle, right end, knob
        EXPECT_EQ(strip.height, Button::Number(b.Get("SPRITE_HEIGHT")));
      }
      // Runs over all five slots, including the last, which has no name in ParseState and so must
      // be empty.
      for (int s = 0; s < 5; s++) {
        const menuscript::StateSlot& slot = b.states[s];
        // Keys in a slot without its BUTTON_STAGE line mean that they were written before the
        // first one.
        if (!slot.defined) {
          EXPECT_TRUE(slot.keys.empty()) << "keys for an undefined state " << s;
          continue;
        }
        if (slot.keys.count("TEXT")) {
          // Scripts hold language keys and not the text itself, so a literal text fails here.
          EXPECT_TRUE(datanames::IsLanguageKey(slot.keys.at("TEXT")));
        }
        if (slot.keys.count("FONT")) {
          EXPECT_TRUE(fonts.count(slot.keys.at("FONT"))) << slot.keys.at("FONT");
        }
        if (slot.keys.count("JUSTIFY")) {
          EXPECT_TRUE(OneOf(slot.keys.at("JUSTIFY"), {"LEFT", "RIGHT", "CENTRE"}));
        }
        if (slot.keys.count("BMPTYPE")) {
          EXPECT_TRUE(OneOf(slot.keys.at("BMPTYPE"), {"TEXTURE_ADD", "TEXTURE_SUB", "TEXTURE_NORMAL", "TEXTURE_TRANS",
                                                      "MODEL_ANIMATION", "MODEL_OBJECT"}));
        }
        // The checks below concern the picture, so a state with text alone is done at this point.
        if (!slot.keys.count("BMP")) continue;
        const std::string& bmp = slot.keys.at("BMP");
        const std::string& kind = slot.bmpTypeAtBmp;
        // With BMPTYPE placed after BMP, the snapshot is empty while the final key is not, and the
        // two differ. With no BMPTYPE at all, both are empty and agree.
        EXPECT_EQ(kind, slot.keys.count("BMPTYPE") ? slot.keys.at("BMPTYPE") : "") << "BMPTYPE after BMP";
        if (kind == "MODEL_ANIMATION" || kind == "MODEL_OBJECT") {
          // The script names a model without its extension: an object is looked up as .lwo, an
          // animation as .lws.
          EXPECT_TRUE(File_Exists((bmp + (kind == "MODEL_OBJECT" ? ".lwo" : ".lws")).c_str())) << bmp;
          EXPECT_EQ(type, "CLICK");
          EXPECT_EQ(b.GetState(s, "SELECTION_WIDTH"), "-1");  // never hit
          // A missing ZPOS reads as 0 and so fails the range check.
          const double z = std::atof(b.GetState(s, "ZPOS").c_str());
          EXPECT_TRUE(z >= 40 && z <= 60) << z;
          // A model has no BMP file to measure, and its XPOS and YPOS are not pixels (the globe
          // stands at 11.7,0), so the picture checks are skipped.
          continue;
        }
        const menuscript::BmpInfo picture = menuscript::ReadBmpInfo(bmp);
        if (kind.empty()) {
          // A picture that cannot be read has a bit count of 0 and fails here or in the texture
          // branch.
          EXPECT_TRUE(picture.bits == 8 || picture.bits == 24) << bmp;  // a colour-keyed image
        } else {
          EXPECT_EQ(picture.bits, 8) << bmp;  // a texture image
          EXPECT_TRUE(IsPowerOfTwo(picture.width) && IsPowerOfTwo(picture.height)) << bmp;
        }
        // The picture's centre lies inside its window.
        const int x = Button::Number(slot.keys.at("XPOS")), y = Button::Number(slot.keys.at("YPOS"));
        // Both keys must stand in the same state as the BMP line, since a slot takes nothing over
        // from the normal state; at() throws if one is missing. The limits are the window's own
        // width and height, with both edges allowed.
        EXPECT_TRUE(x >= 0 && x <= window.width && y >= 0 && y <= window.height) << bmp << " at " << x << "," << y;
      }
    }
  }
}

// The callbacks by button ID: every way through the front end and the two match windows.
TEST_F(MenuScripts, CallbacksAreBoundToTheIdsTheyActOn) {
  // Per script, the button ID and the callback bound to it. A callback added, moved or removed in
  // a script needs the same change here.
  const std::map<std::string, std::map<int, std::string>> expected = {
      {"frontend\\mainmenu.txt",
       {{2, "FRONTEND_NewMenuFromMainMenu"}, {25, "FRONTEND_NewMenuFromMainMenu"}, {9, "FRONTEND_NewMenuFromMainMenu"},
        {10, "FRONTEND_Exit"}}},
      {"frontend\\options.txt",
       {{1, "FRONTEND_NewMenuFromOptions"}, {2, "FRONTEND_NewMenuFromOptions"}, {4, "FRONTEND_NewMenuFromOptions"},
        {5, "FRONTEND_NewMenuFromOptions"}}},
      {"frontend\\audio.txt", {{1, "FRONTEND_BackToOptions"}}},
      {"frontend\\gameplay.txt", {{1, "FRONTEND_BackToOptions"}}},
      {"frontend\\visual.txt", {{1, "FRONTEND_BackToOptions"}, {3, "VEXO_AdjustAlphaIntensity"}}},
      {"frontend\\exhibition.txt",
       {{3, "FRONTEND_NewMenuFromExhibition"}, {4, "FRONTEND_NewMenuFromExhibition"},
        {5, "FRONTEND_NewMenuFromExhibition"}, {1, "FRONTEND_Back"}}},
      {"frontend\\languageselect.txt",
       {{2, "FRONTEND_NewLanguage"}, {3, "FRONTEND_NewLanguage"}, {4, "FRONTEND_NewLanguage"},
        {5, "FRONTEND_NewLanguage"}, {6, "FRONTEND_NewLanguage"}, {1, "FRONTEND_Back"}}},
      {"frontend\\yesno\\yesno.txt", {{1, "VEXO_TickSelected"}, {2, "VEXO_TickSelected"}}},
      {"frontend\\replay\\replay.txt",
       {{0, "VEXO_ReplayButtonPressed"}, {1, "VEXO_ReplayButtonPressed"}, {2, "VEXO_ReplayButtonPressed"},
        {3, "VEXO_ReplayButtonPressed"}, {4, "VEXO_ReplayButtonPressed"}, {5, "VEXO_ReplayButtonPressed"},
        {6, "VEXO_ReplayButtonPressed"}, {8, "VEXO_AdjustAlphaIntensity"}}},
  };
  std::map<int, std::string> teamSelect = {{1, "FRONTEND_TeamSelected"}, {39, "FRONTEND_PressedOKInTeamSelect"},
                                           {41, "FRONTEND_PressedOKInTeamSelect"}};
  // The sixteen country buttons have the even IDs from 4 to 34: k = 0 gives 4 and k = 15 gives 34.
  for (int k = 0; k < 16; k++) teamSelect[4 + 2 * k] = "FRONTEND_TeamSelected";
  auto all = expected;
  all["frontend\\teamselect.txt"] = teamSelect;
  for (const auto& [file, bindings] : all) {
    SCOPED_TRACE(file);
    // A button that has a callback but no ID is filed under -1, which no expected table holds, so
    // it shows up as a difference.
    std::map<int, std::string> found;
    for (const Button& b : Get(file.c_str()).buttons)
      if (b.keys.count("FUNCTION")) found[b.Id()] = b.Get("FUNCTION");
    // Compares whole maps, so a surplus callback fails just as a missing or wrong one does.
    EXPECT_EQ(found, bindings);
  }
}

// The buttons that the front end and the match find by name, each once in its group of
// windows and of the kind the code expects.
TEST_F(MenuScripts, NamedButtonsAreUniqueAndOfTheirKind) {
  const struct {
    const char* name;
    const char* file;
    // -2 means that the ID is not checked. -1 could not serve for this, since Id() returns it for
    // a button without an ID.
    int id;
    const char* type;
  } named[] = {
      {"SHOW_FLAGS", "frontend\\visual.txt", -2, "TOGGLE"},
      {"ALPHA_SLIDE", "frontend\\visual.txt", 3, "SLIDEBAR"},
      {"COUNTRY_INFO", "frontend\\teamselect.txt", 2, "TEXTWINDOW"},
      {"Globe", "frontend\\teamselect.txt", 3, "CLICK"},
      {"TEAMSELECT_TICK", "frontend\\teamselect.txt", 41, "CLICK"},
      {"TEAMSELECT_TICK_HIGHLIGHT", "frontend\\teamselect.txt", 21, "HIGHLIGHT"},
      {"RewindButton", "frontend\\replay\\replay.txt", 1, "CLICK"},
      {"PlayButton", "frontend\\replay\\replay.txt", 3, "CLICK"},
      {"REPLAY_PAUSED", "frontend\\replay\\replay.txt", 4, "TOGGLE"},
      {"REPLAY_SPEED", "frontend\\replay\\replay.txt", 7, "SLIDEBAR"},
      {"ALPHA_SLIDE2", "frontend\\replay\\replay.txt", 8, "SLIDEBAR"},
  };
  for (const auto& n : named) {
    SCOPED_TRACE(n.name);
    const Button* b = Get(n.file).FindName(n.name);
    // Fatal, because the pointer is used right below and the lookups after this loop rely on these
    // names being present.
    ASSERT_NE(b, nullptr);
    if (n.id != -2) {
      EXPECT_EQ(b->Id(), n.id);
    }
    EXPECT_EQ(b->Get("TYPE"), n.type);
  }
  // Menu_FindButton takes the first name over every registered window.
  const auto unique = [&](size_t from, size_t to) {
    // One set serves the whole range of scripts, so a name used in two different files of a group
    // also counts as a duplicate.
    std::set<std::string> names;
    for (size_t i = from; i < to; i++)
      for (const Button& b : Get(datanames::kMenuScripts[i]).buttons)
        if (b.keys.count("NAME")) {
          EXPECT_TRUE(names.insert(b.Get("NAME")).second) << b.Get("NAME");
        }
  };
  // The ranges are positions in kMenuScripts with the end excluded: 0 to 7 here, 8 and 9 in the
  // next call. A script inserted into that list shifts them. The same name may occur once in each
  // group.
  unique(0, 8);   // the front end
  unique(8, 10);  // the quit prompt and the replay panel
  const Button* speed = Get("frontend\\replay\\replay.txt").FindName("REPLAY_SPEED");
  // The speed slider carries no callback, unlike the two alpha sliders, whose callbacks the
  // binding test expects.
  EXPECT_EQ(speed->keys.count("FUNCTION"), 0u);
  const Button* alpha = Get("frontend\\visual.txt").FindName("ALPHA_SLIDE");
  EXPECT_EQ(alpha->Get("WIDTH"), "10");
  EXPECT_EQ(alpha->Get("SPRITE_WIDTH"), "16");
  EXPECT_EQ(alpha->Get("SPRITE_HEIGHT"), "16");
  EXPECT_EQ(alpha->GetState(0, "TEXT"), "LS_AlphaSetting");
  const Button* ball = Get("frontend\\mainmenu.txt").FindName("MenuBall");
  // This button is not in the table above, so its pointer needs a check of its own.
  ASSERT_NE(ball, nullptr);
  EXPECT_EQ(ball->GetState(0, "BMPTYPE"), "MODEL_ANIMATION");
  EXPECT_EQ(ball->GetState(0, "BMP"), "frontend\\models\\menuball");
  EXPECT_EQ(ball->Get("ANIMATE_SPEED"), "1");
  // Joined into one text so that a failure shows the whole position. The values are compared as
  // written, so 45.0 in place of 45 would fail.
  EXPECT_EQ(ball->GetState(0, "XPOS") + "," + ball->GetState(0, "YPOS") + "," + ball->GetState(0, "ZPOS"), "-11,-5,45");
}

// The team selection: the blocks in the order the front end relies on.
TEST_F(MenuScripts, TeamSelectionHasItsBlocksInOrder) {
  const Window& w = Get("frontend\\teamselect.txt");
  // Four leading blocks, sixteen countries and three closing ones. The check is fatal because the
  // fixed positions below go up to 22.
  ASSERT_EQ(w.buttons.size(), 23u);
  EXPECT_EQ(w.buttons[0].Id(), 0);
  EXPECT_EQ(w.buttons[0].Get("TYPE"), "STATIC");
  EXPECT_EQ(w.buttons[1].Id(), 1);
  const Button& info = w.buttons[2];
  EXPECT_EQ(info.Get("NAME"), "COUNTRY_INFO");
  EXPECT_EQ(info.GetState(0, "FONT"), "Small");
  EXPECT_EQ(info.GetState(0, "XPOS") + "," + info.GetState(0, "YPOS"), "40,300");
  // The width of 240 is also the limit that the font test sets for a single word of a description.
  EXPECT_EQ(info.Get("WIDTH") + "x" + info.Get("HEIGHT"), "240x80");
  EXPECT_EQ(info.Get("TEXTWINDOW_SIZE"), "512");
  const Button& globe = w.buttons[3];
  EXPECT_EQ(globe.Get("NAME"), "Globe");
  EXPECT_EQ(globe.GetState(0, "BMPTYPE"), "MODEL_OBJECT");
  EXPECT_EQ(globe.GetState(0, "BMP"), "frontend\\models\\globe");
  EXPECT_EQ(globe.GetState(0, "XPOS") + "," + globe.GetState(0, "YPOS") + "," + globe.GetState(0, "ZPOS"), "11.7,0,45");
  for (int k = 0; k < 16; k++) {
    // Position and ID run apart: the country k stands at position 4 + k but has the ID 4 + 2k, so
    // the last one is at position 19 with the ID 34. The order must follow kCountries, because
    // key, flag and button are matched by k.
    const Button& country = w.buttons[4 + k];
    SCOPED_TRACE(datanames::kCountries[k].key);
    EXPECT_EQ(country.Id(), 4 + 2 * k);
    EXPECT_EQ(country.GetState(0, "BMP"), std::string("Teams\\") + datanames::kCountries[k].folder + "\\flag.bmp");
    // A pick is a copy of its button: only state 0 may be defined.
    for (int s = 1; s < 5; s++) EXPECT_FALSE(country.states[s].defined);
    const int x = Button::Number(country.GetState(0, "XPOS")), y = Button::Number(country.GetState(0, "YPOS"));
    // Keeps the flags in an area that ends above the description window, which starts at y 300.
    EXPECT_TRUE(x >= 50 && x <= 260 && y >= 110 && y <= 290) << x << "," << y;
  }
  EXPECT_EQ(w.buttons[20].Id(), 39);
  EXPECT_EQ(w.buttons[21].Get("NAME"), "TEAMSELECT_TICK_HIGHLIGHT");
  EXPECT_EQ(w.buttons[21].GetState(0, "BMPTYPE"), "TEXTURE_ADD");
  EXPECT_EQ(w.buttons[21].Get("TEXTURE_AMOUNT_INC"), "0.1");
  EXPECT_EQ(w.buttons[22].Get("NAME"), "TEAMSELECT_TICK");
  // The link fits the block just before this one, at position 21, so moving either block breaks
  // the pair.
  EXPECT_EQ(w.buttons[22].Get("HIGHLIGHT"), "21");
  EXPECT_EQ(w.buttons[22].GetState(0, "XPOS") + "," + w.buttons[22].GetState(0, "YPOS"), "314,440");
}

// The in-match windows: the quit prompt keeps the middle free for the question the game
// draws there; the replay panel sits at the foot of the screen.
TEST_F(MenuScripts, TheMatchWindowsHaveTheirPlaces) {
  const Window& prompt = Get("frontend\\yesno\\yesno.txt");
  EXPECT_EQ(prompt.x, -1);
  EXPECT_EQ(prompt.y, -1);
  EXPECT_EQ(prompt.width, 400);
  EXPECT_EQ(prompt.height, 200);
  EXPECT_EQ(prompt.FindId(1)->GetState(0, "XPOS") + "," + prompt.FindId(1)->GetState(0, "YPOS"), "120,165");
  EXPECT_EQ(prompt.FindId(2)->GetState(0, "XPOS") + "," + prompt.FindId(2)->GetState(0, "YPOS"), "280,165");
  for (const Button& b : prompt.buttons) {
    const int y = Button::Number(b.GetState(0, "YPOS"));
    const std::string bmp = b.GetState(0, "BMP");
    // A button without a picture is taken to reach 15 pixels above and below its centre; otherwise
    // half the picture's height counts.
    const int half = bmp.empty() ? 15 : menuscript::ReadBmpInfo(bmp).height / 2;
    // The button must end above y 85 or begin below y 115. A text button at 165 covers 150 to 180
    // and passes; one at 100 covers 85 to 115 and fails both conditions.
    EXPECT_TRUE(y + half < 85 || y - half > 115) << "Button" << b.position;
  }
  const Window& replay = Get("frontend\\replay\\replay.txt");
  EXPECT_EQ(replay.x, -1);
  EXPECT_EQ(replay.y, 440);
  EXPECT_EQ(replay.width, 600);
  EXPECT_EQ(replay.height, 72);
}

// One menu lifetime holds at most 50 images and 20 models (equal files share a slot): the
// front end's eight scripts with the pointer, and the two match windows with the pointer.
TEST_F(MenuScripts, EachMenuLifetimeFitsThePools) {
  const auto count = [&](size_t from, size_t to) {
    // Sets count a file once however many buttons or states use it, as the pools do. The pointer
    // is entered beforehand because no script has to name it.
    std::set<std::string> images = {"frontend\\misc\\pointer.bmp"}, models;
    for (size_t i = from; i < to; i++) {
      const Window& w = Get(datanames::kMenuScripts[i]);
      images.insert(w.background);
      for (const Button& b : w.buttons)
        for (const menuscript::StateSlot& slot : b.states) {
          if (!slot.keys.count("BMP")) continue;
          // Sorts by the type in force at the BMP line; keyed images and textures count together
          // as images.
          const bool model = slot.bmpTypeAtBmp == "MODEL_ANIMATION" || slot.bmpTypeAtBmp == "MODEL_OBJECT";
          (model ? models : images).insert(slot.keys.at("BMP"));
        }
    }
    // EXPECT is required in this lambda, since ASSERT returns no value and would not compile in a
    // function that returns one.
    EXPECT_LE(images.size(), 50u);
    EXPECT_LE(models.size(), 20u);
    return images.size();
  };
  // The lower bounds catch a count that passes merely because the scripts yielded hardly any
  // pictures.
  EXPECT_GT(count(0, 8), 20u);
  EXPECT_GT(count(8, 10), 5u);
}
