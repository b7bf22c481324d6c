// Panel: the heads-up display. Draws only its own copies of names and clock; the simulation's
// records and the callers' texts are read, never changed.
#include "Panel.h"

#include <cstdio>
#include <cstring>

#include "Containers.h"
#include "Error.h"
#include "Fonts.h"
#include "Images.h"
#include "Language.h"
#include "Main.h"
#include "Teams.h"
#include "Utils.h"
#include "VEXO.h"
#include "sim/SimWorld.h"

namespace {

// One state shared by every function here: Panel_Initialise fills it, Panel_Refresh copies the
// simulation's values in, the drawing functions read it and Panel_Shutdown empties it. It owns the
// images and fonts it points to; a null pointer means there is nothing to draw or release.
PanelState panel;

constexpr float RADAR_X = 70.0f, RADAR_Y = 100.0f;

// out must hold PANEL_PLAYERNAME characters. Null text becomes an empty string. Only the letters a
// to z change case, so digits, punctuation and accented letters stay: "5: kelu" with upper set
// gives "5: KELU".
void Panel_CopyCased(char* out, const char* text, int upper) {
  Util_StrNCpy(out, text ? text : "", PANEL_PLAYERNAME);
  for (char* c = out; *c; c++) {
    if (upper && *c >= 'a' && *c <= 'z') *c = static_cast<char>(*c - 'a' + 'A');
    if (!upper && *c >= 'A' && *c <= 'Z') *c = static_cast<char>(*c - 'A' + 'a');
  }
}

void Panel_Print(Font* font, const char* text, int justify, int x, int y, int width) {
  if (!font) return;
  int outX = 0, outY = 0;
  Panel_LayoutText(text, font, justify, x, y, &outX, &outY, width);
  // The text goes in as an argument, not as the format, so a percent sign in a name is printed as
  // it stands.
  Font_PrintF(font, outX, outY, "%s", text);
}

// Drawn at its natural size through the 3D device.
void Panel_DisplayTexture(Image* image, float x, float y) {
  // The image is not tested for null here: Panel_DrawBackgrounds checks all three before it calls.
  const float w = static_cast<float>(Image_GetWidth(image)), h = static_cast<float>(Image_GetHeight(image));
  const ImageRect whole{0.0f, 0.0f, w, h};
  const ImagePoint at{x, y};
  const ImageSize size{w, h};
  Image_DisplayScaled(image, &whole, &at, &size, IMAGE_BLEND_DARKEN, 1.0f);
}

void Panel_DisplayPlain(Image* image, int x, int y) {
  if (!image) return;
  const ImagePoint at{static_cast<float>(x), static_cast<float>(y)};
  Image_Display(image, nullptr, &at, nullptr);
}

// Clearing the pointers after the removal keeps a later call from removing an image twice, and
// leaves a side blank when its new images don't load.
void Panel_RemoveSideImages(void) {
  for (PanelSide& side : panel.sides) {
    if (side.badge) Image_Remove(side.badge);
    if (side.flag) Image_Remove(side.flag);
    side.badge = side.flag = nullptr;
  }
}

// A badge or flag of a team, colour-keyed on black; null after an ignored fatal error.
Image* Panel_LoadTeamImage(const char* file, const char* missing) {
  Image* image = Image_LoadBMP(file, 0, 0);
  if (!image) {
    ERROR_FATAL("%s (%s)", missing, file);
    return nullptr;
  }
  Image_SetupTransColours(image, 0, 0, 0, 0, 0, 0);
  return image;
}

// The country number serves both as the team's key and as the language key of its name. The side's
// old images must be removed beforehand, because their pointers are overwritten here. The name is
// emptied first, so an unknown team shows no name instead of the previous one.
void Panel_SetSide(PanelSide* side, int country) {
  side->teamName[0] = '\0';
  TeamDef* team = Teams_Find(country);
  const char* text = Language_GetText(country);
  if (!team) {
    ERROR_FATAL("Cannot find team %s (no definition in %s)", text ? text : "", Teams_GetFileName());
    return;
  }
  side->badge = Panel_LoadTeamImage(team->badge, "Missing badge");
  side->flag = Panel_LoadTeamImage(team->flag, "Missing flag");
  // The name is copied because Language_GetText points into the text pool, which the next
  // Language_Load fills anew from its start.
  Util_StrNCpy(side->teamName, text ? text : "", PANEL_TEAMNAME);
  for (char* c = side->teamName; *c; c++)
    if (*c >= 'a' && *c <= 'z') *c = static_cast<char>(*c - 'a' + 'A');
}

void Panel_DrawBackgrounds(int W, int H) {
  Image* const* bg = panel.backgrounds;
  // The three backgrounds are drawn together or not at all.
  if (!bg[0] || !bg[1] || !bg[2]) return;
  // The image reaches one pixel past the left and bottom screen edges: with H = 480 and a height
  // of 64, y is 417 and the image ends at 481.
  Panel_DisplayTexture(bg[0], -1.0f, static_cast<float>(H + 1 - static_cast<int>(Image_GetHeight(bg[0]))));
  Panel_DisplayTexture(bg[1], static_cast<float>(W + 1 - static_cast<int>(Image_GetWidth(bg[1]))),
                       static_cast<float>(H + 1 - static_cast<int>(Image_GetHeight(bg[1]))));
  Panel_DisplayTexture(bg[2], static_cast<float>(W / 2 - static_cast<int>(Image_GetWidth(bg[2])) / 2),
                       static_cast<float>(H - 62));
}

void Panel_DrawBanners(int W, int H) {
  const PanelSide& left = panel.sides[0];
  const PanelSide& right = panel.sides[1];
  // Badges centred on their point, flags with their left edge there.
  auto centred = [](Image* image, int x, int y) {
    if (image)
      Panel_DisplayPlain(image, x - static_cast<int>(Image_GetWidth(image)) / 2,
                         y - static_cast<int>(Image_GetHeight(image)) / 2);
  };
  centred(left.badge, 42, H - 33);
  centred(right.badge, W - 42, H - 33);
  // The left flag starts at the badge's centre and is drawn after it, so it covers the badge where
  // the two overlap.
  if (left.flag) Panel_DisplayPlain(left.flag, 42, H - 33 - static_cast<int>(Image_GetHeight(left.flag)) / 2);
  // Mirrored from the left side: the flag's right edge lies at W - 42, so W = 640 and a width of
  // 32 give x = 566.
  if (right.flag)
    Panel_DisplayPlain(right.flag, W - static_cast<int>(Image_GetWidth(right.flag)) - 42,
                       H - 33 - static_cast<int>(Image_GetHeight(right.flag)) / 2);
  Panel_Print(panel.teamTimeFont, left.teamName, PANEL_LEFT, 100, H - 34, -1);
  Panel_Print(panel.teamTimeFont, right.teamName, PANEL_RIGHT, W - 100, H - 34, -1);
  Panel_Print(panel.playerFont, left.playerName, PANEL_LEFT, 100, H - 20, -1);
  Panel_Print(panel.playerFont, right.playerName, PANEL_RIGHT, W - 100, H - 20, -1);
}

void Panel_DrawScoreAndClock(int H) {
  char score[32];
  std::snprintf(score, sizeof score, "%d - %d", panel.sides[0].score, panel.sides[1].score);
  // A width of -1 centres the text on the whole window, and the x of 0 is then ignored.
  Panel_Print(panel.scoreFont, score, PANEL_CENTRE, 0, H - 52, -1);
  Panel_Print(panel.teamTimeFont, panel.timeText, PANEL_CENTRE, 0, H - 18, -1);
}

void Panel_DrawDot(Image* dot, float px, float py) {
  if (!dot) return;
  float x = 0.0f, y = 0.0f;
  Panel_RadarDot(px, py, static_cast<int>(Image_GetWidth(dot)), static_cast<int>(Image_GetHeight(dot)), &x, &y);
  Panel_DisplayPlain(dot, static_cast<int>(x), static_cast<int>(y));
}

void Panel_DrawRadar(void) {
  if (panel.radar) {
    // The radar image is stretched more in height than in width: 64 x 64 at zoom 1 becomes 128 x
    // 179.2. Centred on (70, 100), its top left corner is at (6, 10.4).
    const float w = static_cast<float>(Image_GetWidth(panel.radar)) * 2.0f * panel.zoom;
    const float h = static_cast<float>(Image_GetHeight(panel.radar)) * 2.8f * panel.zoom;
    const ImageRect whole{0.0f, 0.0f, static_cast<float>(Image_GetWidth(panel.radar)),
                          static_cast<float>(Image_GetHeight(panel.radar))};
    const ImagePoint at{panel.radarX - w / 2.0f, panel.radarY - h / 2.0f};
    const ImageSize size{w, h};
    Image_DisplayScaled(panel.radar, &whole, &at, &size, IMAGE_BLEND_DARKEN, 1.0f);
  }
  platform::scene::Vector3 at;
  for (int team = 0; team < 2; team++)
    for (int number = 0; number < VEXO_TEAMSIZE; number++) {
      PlayerDisplay* record = VEXO_GetPlayerDisplay(team, number);
      if (!record || !record->model) continue;
      // Only x and y of the position reach the radar; the third coordinate is dropped.
      Container_GetPosition(record->model, nullptr, &at);
      Panel_DrawDot(panel.dots[team], at.x, at.y);
    }
  // The ball comes last so that its dot lies on top of the players' dots.
  if (Container* ball = VEXO_GetBall()) {
    Container_GetPosition(ball, nullptr, &at);
    Panel_DrawDot(panel.dots[2], at.x, at.y);
  }
}

}  // namespace

void Panel_Initialise(void) {
  // This overwrites the pointers without releasing anything, so a second start needs
  // Panel_Shutdown first.
  panel = PanelState{};
  const char* dots[3] = {"Interface\\RedDot.bmp", "Interface\\BlueDot.bmp", "Interface\\WhiteDot.bmp"};
  for (int i = 0; i < 3; i++) {
    panel.dots[i] = Image_LoadBMP(dots[i], 0, 0);
    if (panel.dots[i]) Image_SetupTransColours(panel.dots[i], 0, 0, 0, 0, 0, 0);
  }
  panel.radar = Image_LoadBMPTexture("Interface\\radar.bmp");
  Panel_SetScore(0, 0);
  Panel_SetNameStrings("5: kelu", 1, "soccer :6", 0);
  Panel_SetTimeText("45:00");
  panel.teamTimeFont = Font_Load("Fonts\\TimeTeamFont.bmp");
  panel.playerFont = Font_Load("Fonts\\playerFont.bmp");
  panel.scoreFont = Font_Load("Fonts\\GamescoreFont.bmp");
  const char* backgrounds[3] = {"Interface\\Player1Sub.bmp", "Interface\\Player2Sub.bmp",
                                "Interface\\TimeScore_Sub.bmp"};
  for (int i = 0; i < 3; i++) panel.backgrounds[i] = Image_LoadBMPTexture(backgrounds[i]);
  panel.scaleX = panel.scaleY = 2.0f;
  panel.zoom = 1.0f;
  // The toggle below turns this 1 into 0 and also sets the radar's position, which nothing else
  // sets.
  panel.orientation = 1;
  Panel_ToggleRadarOrientation();
}

void Panel_Shutdown(void) {
  Panel_RemoveSideImages();
  for (Image* image : panel.backgrounds)
    if (image) Image_Remove(image);
  for (Image* image : panel.dots)
    if (image) Image_Remove(image);
  if (panel.radar) Image_Remove(panel.radar);
  Font* const fonts[3] = {panel.teamTimeFont, panel.playerFont, panel.scoreFont};
  for (Font* font : fonts)
    if (font) Font_Remove(font);
  // With all pointers null again, a repeated shutdown releases nothing twice.
  panel = PanelState{};
}

void Panel_SetTeams(int countryA, int countryB) {
  panel.sides[0].team = 0;
  panel.sides[1].team = 1;
  // The old images must go before Panel_SetSide stores new pointers over them.
  Panel_RemoveSideImages();
  Panel_SetSide(&panel.sides[0], countryA);
  Panel_SetSide(&panel.sides[1], countryB);
  Teams_ApplyKit(Teams_Find(countryA), "test_player", 0);
  Teams_ApplyKit(Teams_Find(countryB), "test_player2", 1);
  // Until this is set, Panel_Draw leaves out the badges, flags and names but still shows score,
  // clock and radar.
  panel.teamsSet = 1;
}

void Panel_SetScore(int a, int b) {
  panel.sides[0].score = a;
  panel.sides[1].score = b;
}

void Panel_SetNameStrings(const char* textA, int upperA, const char* textB, int upperB) {
  Panel_CopyCased(panel.sides[0].playerName, textA, upperA);
  Panel_CopyCased(panel.sides[1].playerName, textB, upperB);
}

void Panel_SetTimeText(const char* text) {
  Util_StrNCpy(panel.timeText, text ? text : "", PANEL_TIMETEXT);
  // Only the first dot is replaced: "12.34" becomes "12:34".
  if (char* dot = std::strchr(panel.timeText, '.')) *dot = ':';
}

void Panel_Refresh(int endsSwapped) {
  panel.endsSwapped = endsSwapped;
  // Display team 0 is the simulation's slot s while the ends are swapped (s = 1), else slot 0.
  const int slot0 = endsSwapped ? 1 : 0, slot1 = 1 - slot0;
  const SimMeasures& m = simWorld.measure;
  // Upper case marks the side whose controlled player has the smaller distance: 3.0 against 5.5
  // puts side 0 in capitals. On a tie side 1 gets them, so exactly one side is in capitals.
  const int upper0 = m.controlledDistance[slot0] < m.controlledDistance[slot1];
  auto name = [&](int slot) {
    const int n = m.controlled[slot];
    // An index of TEAM_PERSONS or more stands for no controlled player and gives an empty name.
    return n < TEAM_PERSONS ? simWorld.teams[slot].persons[n].name : "";
  };
  char names[2][sizeof(PersonRecord::name) + 1];
  Util_StrNCpy(names[0], name(slot0), sizeof names[0]);
  Util_StrNCpy(names[1], name(slot1), sizeof names[1]);
  Panel_SetNameStrings(names[0], upper0, names[1], !upper0);
  // With the ends swapped, slot scores of 2 and 1 are shown as "1 - 2".
  Panel_SetScore(simWorld.score[slot0], simWorld.score[slot1]);
  Panel_SetTimeText(simWorld.clock.text);
}

void Panel_Draw(int endsSwapped) {
  const int W = Main_GetAppWidth(), H = Main_GetAppHeight();
  // The refresh comes first so that this frame shows current values; the backgrounds follow, so
  // the banners and texts lie over them.
  Panel_Refresh(endsSwapped);
  Panel_DrawBackgrounds(W, H);
  if (panel.teamsSet) Panel_DrawBanners(W, H);
  Panel_DrawScoreAndClock(H);
  Panel_DrawRadar();
}

// y is the vertical middle of the text. The width matters only for centring: negative centres on
// the window and ignores x, zero centres in a window-wide box starting at x, and positive centres
// on x itself. With width 200, x 50 and a text 80 wide, outX is 50 + 60 - 100 = 10, so the text
// spans 10 to 90.
void Panel_LayoutText(const char* text, Font* font, int justify, int x, int y, int* outX, int* outY, int width) {
  const int w = width > 0 ? width : Main_GetAppWidth();
  const int t = Font_GetStringWidth(font, "%s", text);
  if (justify == PANEL_RIGHT)
    *outX = x - t;
  else if (justify == PANEL_CENTRE)
    *outX = width < 0 ? (w - t) / 2 : x + (w - t) / 2 - width / 2;
  else
    *outX = x;
  *outY = y - Font_GetHeight(font) / 2;
}

void Panel_ToggleRadarOrientation(void) {
  panel.orientation = !panel.orientation;
  panel.radarX = RADAR_X;
  panel.radarY = RADAR_Y;
}

// Turns a pitch position into the dot's top left corner. At zoom 1 and scale 2, the point (20, 40)
// with a 4 x 4 dot gives (70 - 10 - 2, 100 + 20 - 2) = (58, 118) in orientation 0, and (78, 78) in
// orientation 1.
void Panel_RadarDot(float px, float py, int dw, int dh, float* outX, float* outY) {
  // The radar image is upright: the other orientation shows the pitch from its other end,
  // so that every dot stays on the image.
  const float turn = panel.orientation ? -1.0f : 1.0f;
  *outX = panel.radarX - turn * px / panel.scaleX * panel.zoom - static_cast<float>(dw / 2);
  *outY = panel.radarY + turn * py / panel.scaleY * panel.zoom - static_cast<float>(dh / 2);
}

// An amount of 0.25 takes the zoom from 1.0 to 1.5, and a negative one reduces it. The radar image
// and the dots' distances from its centre scale together, while the dots keep their size.
void Panel_AddRadarZoom(float amount) { panel.zoom += 2.0f * amount; }

void Panel_SwapInts(int* a, int* b) {
  const int t = *a;
  *a = *b;
  *b = t;
}

void Panel_Nop(void) {}

// The pointer is to the live state, so what it shows changes with the next refresh.
const PanelState* Panel_GetState(void) { return &panel; }
