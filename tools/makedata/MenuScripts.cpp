// The menu scripts of the front end (frontend\*.txt), of the two in-match windows (the quit
// prompt and the replay panel) and the front end's font list. Screens are laid out for
// 640 x 480 pixels; model buttons stand at world positions in front of the menu camera.
#include <string>
#include <utility>
#include <vector>

#include "Countries.h"
#include "Makedata.h"

namespace makedata {
namespace {

// One button block: its keys in the order written. State keys follow a BUTTON_STAGE line.
struct Button {
  std::vector<std::pair<std::string, std::string>> lines;

  Button& Set(const std::string& key, const std::string& value) {
    lines.emplace_back(key, value);
    return *this;
  }
  Button& Set(const std::string& key, int value) { return Set(key, std::to_string(value)); }
  Button& Stage(const char* state) { return Set("BUTTON_STAGE", state); }
  Button& At(int x, int y) { return Set("XPOS", x).Set("YPOS", y); }
  Button& Text(const char* key, const char* font, const char* justify) {
    return Set("TEXT", key).Set("FONT", font).Set("JUSTIFY", justify);
  }
  // Keyboard links: the IDs the cursor keys move the pointer to (-1: none).
  Button& Links(int up, int down, int left = -1, int right = -1) {
    if (up >= 0) Set("UP", up);
    if (down >= 0) Set("DOWN", down);
    if (left >= 0) Set("LEFT", left);
    if (right >= 0) Set("RIGHT", right);
    return *this;
  }
};

struct Window {
  int x = -1, y = -1, width = 640, height = 480;
  std::string background;
};

std::string Script(const char* comment, const Window& window, const std::vector<Button>& buttons) {
  std::string text = std::string("; ") + comment + "\nKeluFootball\n{\n  Window\n  {\n";
  text += "    XPOS " + std::to_string(window.x) + "\n    YPOS " + std::to_string(window.y) + "\n";
  text += "    WIDTH " + std::to_string(window.width) + "\n    HEIGHT " + std::to_string(window.height) + "\n";
  text += "    BMP " + window.background + "\n  }\n";
  for (size_t i = 0; i < buttons.size(); i++) {
    text += "  Button" + std::to_string(i) + "\n  {\n";
    for (const auto& [key, value] : buttons[i].lines) text += "    " + key + " " + value + "\n";
    text += "  }\n";
  }
  return text + "}\n";
}

const char kMenuBackground[] = "frontend\\bg\\menu.bmp";
const char kButtonNormal[] = "frontend\\misc\\btn_n.bmp";
const char kButtonHighlighted[] = "frontend\\misc\\btn_h.bmp";

// A screen title across the whole window, in the title font.
Button Caption(const char* key, int y, int windowWidth = 640) {
  Button b;
  b.Set("TYPE", "STATIC").Set("WIDTH", windowWidth).Stage("BUTTON_NORMAL").At(windowWidth / 2, y);
  b.Text(key, "Title", "CENTRE");
  return b;
}

// A menu button with its text, lit while the pointer is over it.
Button Click(int id, const char* function, const char* key, int x, int y, const char* normal = kButtonNormal,
             const char* highlighted = kButtonHighlighted) {
  Button b;
  b.Set("ID", id).Set("TYPE", "CLICK").Set("FUNCTION", function);
  for (const auto& [state, image] : {std::pair{"BUTTON_NORMAL", normal}, std::pair{"BUTTON_HIGHLIGHTED", highlighted}}) {
    b.Stage(state).At(x, y).Set("BMP", image);
    if (key) b.Text(key, "Menu", "CENTRE");
  }
  return b;
}

// A picture button without text (icons of the team selection and the replay panel).
Button Icon(int id, const char* name, const char* function, int x, int y, const std::string& image) {
  Button b = Click(id, function, nullptr, x, y, ("frontend\\misc\\" + image + ".bmp").c_str(),
                   ("frontend\\misc\\" + image + "_h.bmp").c_str());
  b.lines.insert(b.lines.begin() + 1, {"NAME", name});
  return b;
}

// A choice that this version does not offer, shown dimmed.
Button Dimmed(const char* key, int x, int y) {
  Button b;
  b.Set("TYPE", "STATIC").Stage("BUTTON_NORMAL").At(x, y).Set("BMP", "frontend\\misc\\btn_d.bmp");
  return b.Text(key, "Small", "CENTRE");
}

// A 3D model in front of the menu camera: raw world coordinates, never hit.
Button Model(const char* name, const char* type, const char* file, const char* x, const char* y) {
  Button b;
  b.Set("NAME", name).Set("TYPE", "CLICK").Stage("BUTTON_NORMAL");
  b.Set("SELECTION_WIDTH", -1).Set("SELECTION_HEIGHT", -1).Set("BMPTYPE", type).Set("BMP", file);
  return b.Set("XPOS", x).Set("YPOS", y).Set("ZPOS", "45");
}

// A slider of `cells` inner cells from the 64 x 16 strip: left end, middle, right end, knob.
Button Slider(int id, const char* name, const char* function, int cells, int x, int y) {
  Button b;
  b.Set("ID", id).Set("NAME", name).Set("TYPE", "SLIDEBAR");
  if (function) b.Set("FUNCTION", function);
  b.Set("WIDTH", cells).Set("SPRITE_WIDTH", 16).Set("SPRITE_HEIGHT", 16);
  return b.Stage("BUTTON_NORMAL").At(x, y).Set("BMP", "frontend\\misc\\slider.bmp");
}

std::string MainMenu() {
  const char* next = "FRONTEND_NewMenuFromMainMenu";
  std::vector<Button> b;
  b.push_back(Click(2, next, "LS_Exhibition", 440, 110).Links(-1, 25));
  b.push_back(Dimmed("LS_CupCompetition", 440, 154));
  b.push_back(Dimmed("LS_KeluSpecialCup", 440, 198));
  b.push_back(Dimmed("LS_LoadSaveGame", 440, 242));
  b.push_back(Click(25, next, "LS_Options", 440, 286).Links(2, 9));
  b.push_back(Click(9, next, "LS_SelectLanguage", 440, 330).Links(25, 10));
  b.push_back(Click(10, "FRONTEND_Exit", "LS_Exit", 440, 410).Links(9, -1));
  b.push_back(Model("MenuBall", "MODEL_ANIMATION", "frontend\\models\\menuball", "-11", "-5").Set("ANIMATE_SPEED", 1));
  return Script("The main menu.", {.background = "frontend\\bg\\main.bmp"}, b);
}

std::string Options() {
  const char* next = "FRONTEND_NewMenuFromOptions";
  return Script("Options.", {.background = kMenuBackground},
                {Caption("LS_Options", 60), Click(2, next, "LS_Audio", 320, 170).Links(1, 4),
                 Click(4, next, "LS_Visual", 320, 220).Links(2, 5), Click(5, next, "LS_Gameplay", 320, 270).Links(4, 1),
                 Click(1, next, "LS_Back", 320, 410).Links(5, 2)});
}

// The audio and gameplay screens hold nothing to set yet: a title and the way back.
std::string EmptyOptions(const char* comment, const char* key) {
  return Script(comment, {.background = kMenuBackground},
                {Caption(key, 60), Click(1, "FRONTEND_BackToOptions", "LS_Back", 320, 410)});
}

std::string Visual() {
  Button flags;
  flags.Set("ID", 2).Set("NAME", "SHOW_FLAGS").Set("TYPE", "TOGGLE").Links(-1, 3);
  // Value 1 shows the ticked box, value 0 the empty one.
  flags.Stage("BUTTON_NORMAL").At(372, 180).Set("BMP", "frontend\\misc\\tick_on.bmp").Text("LS_ShowFlags", "Menu", "RIGHT");
  flags.Stage("BUTTON_PRESSED").At(372, 180).Set("BMP", "frontend\\misc\\tick_off.bmp").Text("LS_ShowFlags", "Menu", "RIGHT");
  Button label;
  label.Set("TYPE", "STATIC").Stage("BUTTON_NORMAL").At(350, 240).Text("LS_AlphaSetting", "Menu", "RIGHT");
  Button alpha = Slider(3, "ALPHA_SLIDE", "VEXO_AdjustAlphaIntensity", 10, 460, 240).Set("TEXT", "LS_AlphaSetting");
  alpha.Links(2, 1);
  return Script("Visual options: the flags switch and the alpha of the overlays.", {.background = kMenuBackground},
                {Caption("LS_Visual", 60), flags, label, alpha,
                 Click(1, "FRONTEND_BackToOptions", "LS_Back", 320, 410).Links(3, 2)});
}

std::string Exhibition() {
  const char* next = "FRONTEND_NewMenuFromExhibition";
  return Script("Exhibition: a demonstration or a match for one or two players.", {.background = kMenuBackground},
                {Caption("LS_Exhibition", 60), Click(3, next, "LS_Demonstration", 320, 170).Links(1, 4),
                 Click(4, next, "LS_1Player", 320, 220).Links(3, 5), Click(5, next, "LS_2Players", 320, 270).Links(4, 1),
                 Click(1, "FRONTEND_Back", "LS_Back", 320, 410).Links(5, 3)});
}

// The country buttons: a 4 x 4 grid of flags; ID 4 + 2k is country k.
Button CountryButton(int k) {
  const auto id = [](int row, int column) { return 4 + 2 * (row * 4 + column); };
  const int row = k / 4, column = k % 4;
  Button b;
  b.Set("ID", id(row, column)).Set("TYPE", "CLICK").Set("FUNCTION", "FRONTEND_TeamSelected");
  b.Links(row > 0 ? id(row - 1, column) : -1, row < 3 ? id(row + 1, column) : -1, column > 0 ? id(row, column - 1) : -1,
          column < 3 ? id(row, column + 1) : -1);
  // Only the normal state: a pick is drawn from a copy of its button's state 0.
  b.Stage("BUTTON_NORMAL").At(50 + 70 * column, 110 + 60 * row);
  b.Set("SELECTION_WIDTH", 40).Set("SELECTION_HEIGHT", 30);
  return b.Set("BMP", std::string("Teams\\") + Countries()[k].folder + "\\flag.bmp");
}

std::string TeamSelect() {
  std::vector<Button> b;
  b.push_back(Caption("LS_Exhibition", 50).Set("ID", 0));
  b.push_back(Click(1, "FRONTEND_TeamSelected", "LS_Back", 520, 440));
  Button info;
  info.Set("ID", 2).Set("NAME", "COUNTRY_INFO").Set("TYPE", "TEXTWINDOW").Set("WIDTH", 240).Set("HEIGHT", 80);
  info.Set("TEXTWINDOW_SIZE", 512).Stage("BUTTON_NORMAL").At(40, 300).Set("FONT", "Small");
  b.push_back(info);
  b.push_back(Model("Globe", "MODEL_OBJECT", "frontend\\models\\globe", "11.7", "0").Set("ID", 3));
  for (int k = 0; k < kCountryCount; k++) b.push_back(CountryButton(k));
  b.push_back(Icon(39, "TEAMSELECT_RESET", "FRONTEND_PressedOKInTeamSelect", 362, 440, "reset"));
  // The glow behind the tick: list position 21, faded in while the tick is under the pointer.
  Button glow;
  glow.Set("ID", 21).Set("NAME", "TEAMSELECT_TICK_HIGHLIGHT").Set("TYPE", "HIGHLIGHT");
  glow.Set("TEXTURE_AMOUNT_INC", "0.1").Set("TEXTURE_AMOUNT_MIN", "0").Set("TEXTURE_AMOUNT_MAX", "1");
  for (const char* state : {"BUTTON_NORMAL", "BUTTON_HIGHLIGHTED"}) {
    glow.Stage(state).At(314, 440).Set("BMPTYPE", "TEXTURE_ADD").Set("BMP", "frontend\\misc\\glow.bmp");
    glow.Set("TEXTURE_AMOUNT", "0");
  }
  b.push_back(glow);
  b.push_back(Icon(41, "TEAMSELECT_TICK", "FRONTEND_PressedOKInTeamSelect", 314, 440, "tick").Set("HIGHLIGHT", 21));
  return Script("Team selection: two countries from the flags, then the tick starts the match.",
                {.background = "frontend\\bg\\teamselect.bmp"}, b);
}

std::string LanguageSelect() {
  const char* keys[] = {"LS_English", "LS_French", "LS_German", "LS_Spanish", "LS_Italian"};
  std::vector<Button> b = {Caption("LS_SelectLanguage", 60)};
  for (int i = 0; i < 5; i++)
    b.push_back(Click(2 + i, "FRONTEND_NewLanguage", keys[i], 320, 140 + 45 * i).Links(i == 0 ? 1 : 1 + i, i == 4 ? 1 : 3 + i));
  b.push_back(Click(1, "FRONTEND_Back", "LS_Back", 320, 410).Links(6, 2));
  return Script("Language selection.", {.background = kMenuBackground}, b);
}

// The quit prompt: the question itself is drawn by the game across the middle of the screen.
std::string YesNo() {
  const char* small = "frontend\\misc\\sbtn_n.bmp";
  const char* smallLit = "frontend\\misc\\sbtn_h.bmp";
  return Script("The quit prompt over the match.",
                {.width = 400, .height = 200, .background = "frontend\\misc\\panel.bmp"},
                {Caption("LS_Paused", 30, 400), Click(1, "VEXO_TickSelected", "LS_Yes", 120, 165, small, smallLit).Links(-1, -1, -1, 2),
                 Click(2, "VEXO_TickSelected", "LS_No", 280, 165, small, smallLit).Links(-1, -1, 1, -1)});
}

// The replay panel: icons by ID (0 start, 1 rewind, 3 play, 4 pause, 5 fast, 6 end, 2 close).
std::string Replay() {
  const char* pressed = "VEXO_ReplayButtonPressed";
  std::vector<Button> b;
  b.push_back(Icon(0, "ReplayStart", pressed, 36, 36, "first").Links(-1, -1, -1, 1));
  b.push_back(Icon(1, "RewindButton", pressed, 76, 36, "rewind").Links(-1, -1, 0, 3));
  b.push_back(Icon(3, "PlayButton", pressed, 116, 36, "play").Links(-1, -1, 1, 4));
  Button pause;
  pause.Set("ID", 4).Set("NAME", "REPLAY_PAUSED").Set("TYPE", "TOGGLE").Set("FUNCTION", pressed).Links(-1, -1, 3, 5);
  pause.Stage("BUTTON_NORMAL").At(156, 36).Set("BMP", "frontend\\misc\\pause_on.bmp");
  pause.Stage("BUTTON_PRESSED").At(156, 36).Set("BMP", "frontend\\misc\\pause.bmp");
  b.push_back(pause);
  b.push_back(Icon(5, "FastButton", pressed, 196, 36, "fast").Links(-1, -1, 4, 6));
  b.push_back(Icon(6, "ReplayEnd", pressed, 236, 36, "last").Links(-1, -1, 5, 7));
  b.push_back(Slider(7, "REPLAY_SPEED", nullptr, 6, 340, 36).Links(-1, -1, 6, 8));
  b.push_back(Slider(8, "ALPHA_SLIDE2", "VEXO_AdjustAlphaIntensity", 6, 470, 36).Links(-1, -1, 7, 2));
  b.push_back(Icon(2, "ReplayClose", pressed, 564, 36, "close").Links(-1, -1, 8, -1));
  return Script("The replay panel at the foot of the match view.",
                {.y = 440, .width = 600, .height = 72, .background = "frontend\\misc\\replay_panel.bmp"}, b);
}

const char kFontList[] =
    "; The front end's fonts, by the names the menu scripts use.\n"
    "KeluFootball\n{\n  Font\n  {\n"
    "    NAME Title\n    FILENAME frontend\\fonts\\title_font.bmp\n"
    "    NAME Menu\n    FILENAME frontend\\fonts\\menu_font.bmp\n"
    "    NAME Small\n    FILENAME frontend\\fonts\\small_font.bmp\n"
    "  }\n}\n";

bool WriteMenuScripts(const std::filesystem::path& out) {
  const std::pair<const char*, std::string> scripts[] = {
      {"mainmenu.txt", MainMenu()},
      {"options.txt", Options()},
      {"audio.txt", EmptyOptions("Audio options.", "LS_Audio")},
      {"visual.txt", Visual()},
      {"gameplay.txt", EmptyOptions("Gameplay options.", "LS_Gameplay")},
      {"exhibition.txt", Exhibition()},
      {"teamselect.txt", TeamSelect()},
      {"languageselect.txt", LanguageSelect()},
      {"yesno/yesno.txt", YesNo()},
      {"replay/replay.txt", Replay()},
      {"fonts/fonts.txt", kFontList},
  };
  bool ok = true;
  for (const auto& [file, text] : scripts) ok = WriteText(out, std::string("Data/frontend/") + file, text) && ok;
  return ok;
}

MAKEDATA_WRITER("menu_scripts", WriteMenuScripts);

}  // namespace
}  // namespace makedata
