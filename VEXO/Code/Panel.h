// Panel: the heads-up display over the match view. Two team banners (badge, flag, team name,
// controlled player), the score and clock in the middle and a radar with a dot per player and
// one for the ball. Banners follow display teams: side 0 is the first country chosen.
#pragma once

struct Font;
struct Image;

constexpr int PANEL_TEAMNAME = 64;
constexpr int PANEL_PLAYERNAME = 32;
constexpr int PANEL_TIMETEXT = 16;

enum PanelJustify { PANEL_LEFT = 0, PANEL_RIGHT = 1, PANEL_CENTRE = 2 };

struct PanelSide {
  int team;  // display team: 0 or 1
  int score;
  char playerName[PANEL_PLAYERNAME];  // the panel's own copy, cased for display
  Image* badge;
  Image* flag;
  char teamName[PANEL_TEAMNAME];  // upper case, cut to fit
};

struct PanelState {
  PanelSide sides[2];
  int teamsSet;  // no team is drawn before Panel_SetTeams
  int endsSwapped;
  char timeText[PANEL_TIMETEXT];  // the panel's own copy of the clock
  Font* teamTimeFont;
  Font* playerFont;
  Font* scoreFont;
  Image* backgrounds[3];  // Player1Sub, Player2Sub, TimeScore_Sub
  Image* radar;
  Image* dots[3];  // red, blue, white
  float scaleX, scaleY, zoom;
  int orientation;
  float radarX, radarY;
};

void Panel_Initialise(void);
// Frees the images and fonts the panel loaded and forgets its state.
void Panel_Shutdown(void);
// The two countries (language keys) of the match: side 0 shows a, side 1 b.
void Panel_SetTeams(int countryA, int countryB);
void Panel_SetScore(int a, int b);
// Copies both names, each in upper case when its flag is set and in lower case otherwise.
void Panel_SetNameStrings(const char* textA, int upperA, const char* textB, int upperB);
void Panel_SetTimeText(const char* text);
void Panel_Draw(int endsSwapped);
// Takes the scores, controlled players and clock of the simulation for the display teams.
void Panel_Refresh(int endsSwapped);
// Where text starts so that it is left- or right-justified at x, or centred: on the screen
// for width -1, on x for a width above 0. Vertically it is centred on y.
void Panel_LayoutText(const char* text, Font* font, int justify, int x, int y, int* outX, int* outY, int width);
void Panel_ToggleRadarOrientation(void);
// The top-left corner of a dot of size (dw, dh) for the world point (px, py).
void Panel_RadarDot(float px, float py, int dw, int dh, float* outX, float* outY);
void Panel_AddRadarZoom(float amount);
void Panel_SwapInts(int* a, int* b);
void Panel_Nop(void);
const PanelState* Panel_GetState(void);
