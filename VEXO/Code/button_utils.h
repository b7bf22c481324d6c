// button_utils: menu scripts and their runtime. A script describes one window and up to 60
// buttons with a look per button state; images, models and fonts are loaded into pools
// shared by every window. Loaded windows are registered, opened, drawn and updated once a
// frame: hovering, clicking, toggling, sliding and fading, with callbacks bound by name and
// game values bound to toggles and sliders.
#pragma once

struct Container;
struct Font;
struct Image;
struct TextWindow;
struct Viewport;
struct Config;

enum {
  MENU_MAXBUTTONS = 60,
  MENU_STATES = 5,
  MENU_MAXFONTS = 5,
  MENU_MAXIMAGES = 50,
  MENU_MAXMODELS = 20,
  MENU_MAXCLONES = 40,
  MENU_MAXCALLBACKS = 100,
  MENU_CALLBACKNAME = 128,
  MAX_WINDOWS_ACTIVE_AT_ONCE = 40,
  MENU_NAMESIZE = 64,
  MENU_FILESIZE = 128,
  MENU_DEFAULTTEXTWINDOWSIZE = 256,
};

enum ButtonType { BUTTON_CLICK, BUTTON_TOGGLE, BUTTON_STATIC, BUTTON_HIGHLIGHT, BUTTON_SLIDEBAR, BUTTON_TEXTWINDOW };
enum ButtonState { BUTTON_NORMAL, BUTTON_PRESSED, BUTTON_HIGHLIGHTED, BUTTON_INVALID };
enum Justify { JUSTIFY_LEFT, JUSTIFY_RIGHT, JUSTIFY_CENTRE };
enum BmpType {
  BMP_KEYED = 0,  // a colour-keyed image
  TEXTURE_ADD = 1,
  TEXTURE_SUB = 2,
  TEXTURE_NORMAL = 3,
  TEXTURE_TRANS = 4,
  MODEL_ANIMATION = 5,  // a LightWave scene
  MODEL_OBJECT = 6,     // a LightWave object
};

enum MenuKeyword {
  KEYWORD_ID, KEYWORD_NAME, KEYWORD_TYPE, KEYWORD_WIDTH, KEYWORD_HEIGHT, KEYWORD_HIGHLIGHT, KEYWORD_FUNCTION,
  KEYWORD_ANIMATE_SPEED, KEYWORD_BUTTON_STAGE, KEYWORD_TEXTURE_AMOUNT_INC, KEYWORD_TEXTURE_AMOUNT_MIN,
  KEYWORD_TEXTURE_AMOUNT_MAX, KEYWORD_TEXTURE_AMOUNT, KEYWORD_XPOS, KEYWORD_YPOS, KEYWORD_ZPOS, KEYWORD_BMP,
  KEYWORD_BMPTYPE, KEYWORD_TEXT, KEYWORD_FONT, KEYWORD_JUSTIFY, KEYWORD_SELECTION_WIDTH, KEYWORD_SELECTION_HEIGHT,
  KEYWORD_SPRITE_WIDTH, KEYWORD_SPRITE_HEIGHT, KEYWORD_TEXTWINDOW_SIZE, KEYWORD_UP, KEYWORD_DOWN, KEYWORD_LEFT,
  KEYWORD_RIGHT,
  KEYWORD_COUNT
};

struct MenuButton {
  int state;  // ButtonState
  char name[MENU_NAMESIZE];
  int id;
  int type;  // ButtonType
  int width, height;
  int spriteWidth, spriteHeight;
  int defined[MENU_STATES];
  float x[MENU_STATES], y[MENU_STATES], z[MENU_STATES];
  int resource[MENU_STATES];  // image slot, or clone slot for models; -1: none
  int bmpType[MENU_STATES];
  float amount[MENU_STATES];
  float amountInc;
  float fadeSpeed;
  float amountMin, amountMax;
  int font[MENU_STATES];  // font slot; -1: none
  int text[MENU_STATES];  // LanguageKey
  int justify[MENU_STATES];
  int selectionWidth[MENU_STATES], selectionHeight[MENU_STATES];
  int highlight;  // ID of the button lit together with this one
  int function;   // callback index; -1: none
  float value;    // toggle and slider value, or the text window size while loading
  float sliderLength;
  float sliderHold;
  float animateSpeed;
  float* bound;
  TextWindow* textWindow;
  int up, down, left, right;  // button IDs
};

struct MenuWindow {
  int open;
  int x, y;  // centre, screen pixels
  int width, height;
  int background;  // image slot; -1: none
  int backgroundType;
  float backgroundAmount;
  MenuButton buttons[MENU_MAXBUTTONS];
  int buttonCount;
  Config* config;
  int lastChosen;  // ID of the last button chosen
};

typedef void (*MenuCallback)(MenuButton* button);

struct MenuFontSlot {
  Font* font;
  char name[MENU_NAMESIZE];
  char file[MENU_FILESIZE];
};
struct MenuImageSlot {
  Image* image;
  char file[MENU_FILESIZE];
};
struct MenuModelSlot {
  Container* model;
  char file[MENU_FILESIZE];
};

struct MenuResources {
  MenuFontSlot fonts[MENU_MAXFONTS];
  MenuImageSlot images[MENU_MAXIMAGES];
  MenuModelSlot models[MENU_MAXMODELS];
  Container* clones[MENU_MAXCLONES];
  Config* fontList;
  int pointer;  // image slot of the mouse pointer
  MenuButton* hovered;
  float capturedSlider;  // ID of the slider being dragged; -1.0: none
  float sliderHoldDelay;
  MenuCallback callbacks[MENU_MAXCALLBACKS];
  char callbackNames[MENU_MAXCALLBACKS][MENU_CALLBACKNAME];
  int callbackCount;
  Container* root;
  Container* camera;
  Viewport* viewport;
  MenuWindow* windows[MAX_WINDOWS_ACTIVE_AT_ONCE];
};

// ---- Scripts and pools ----------------------------------------------------------------------
MenuWindow* Menu_Load(const char* path);  // null when the script cannot be read
MenuWindow* Menu_LoadWindow(const char* path);
// The buttons a player can choose: those with a callback.
int Menu_CountChoosable(const MenuWindow* window);
void Menu_InitKeywords(void);
void Menu_LoadFonts(const char* path);
void Menu_AddFont(Config* entry);
int Menu_FindFont(const char* name);
int Menu_FindResource(const char* file, int bmpType);
int Menu_LoadResource(const char* file, int bmpType);
int Menu_FindFreeClone(void);
int Menu_LoadButtons(MenuWindow* window);
void Menu_LoadButton(Config* block, MenuWindow* window, int index);
void Menu_InitButton(MenuButton* button);
void Menu_SetButtonField(MenuButton* button, int keyword, const char* value, int* stage);
void Menu_FinishButton(MenuButton* button, MenuWindow* window);
int Menu_ParseState(const char* text);
int Menu_ParseType(const char* text);
int Menu_ParseJustify(const char* text);
int Menu_ParseBmpType(const char* text);
int Menu_FindCallback(const char* name);
MenuButton* Menu_FindButtonById(MenuWindow* window, int id);
void Menu_LayoutText(const char* text, Font* font, int justify, int x, int y, int* outX, int* outY, int width);
MenuResources* Menu_GetResources(void);
Font* Menu_GetFont(int slot);
Image* Menu_GetImage(int slot);

// ---- Runtime ----------------------------------------------------------------------------------
void Menu_Initialise(void);
void Menu_SetResources(MenuResources* resources);
void Menu_SetScene(Container* root, Container* camera, Viewport* viewport);
Viewport* Menu_CreateScene(void);
void Menu_Shutdown(void);
void Menu_FreeResources(void);
int Menu_RegisterWindow(MenuWindow* window);
void Menu_UnregisterWindow(MenuWindow* window);
void Menu_FreeWindow(MenuWindow* window);
// Refused with a warning when the table is full or the name too long.
void Menu_RegisterCallback(MenuCallback function, const char* name);
void Menu_CallCallback(int index, MenuButton* button);
void Menu_OpenWindow(MenuWindow* window);
void Menu_CloseWindow(MenuWindow* window);
void Menu_ShowClone(MenuButton* button, int state, int hide);
void Menu_DrawAll(float frameTime);
void Menu_DrawWindow(MenuWindow* window, float frameTime);
void Menu_DrawBackground(int slot, int bmpType, float x, float y, float amount);
void Menu_DrawButton(MenuButton* button, MenuWindow* window, float frameTime);
void Menu_DrawStateImage(MenuButton* button, float x, float y, int sprite);
void Menu_DrawModel(MenuButton* button, float x, float y, float z, float frameTime);
void Menu_DrawSlider(MenuButton* button, MenuWindow* window);
void Menu_UpdateWindow(MenuWindow* window);
int Menu_HitTest(const MenuButton* button, int x, int y);
void Menu_SetButtonState(MenuWindow* window, MenuButton* button, int state);
void Menu_SetStateByName(const char* name, int state);
void Menu_BindValue(MenuButton* button, float* value);
MenuButton* Menu_FindButton(const char* name);
MenuButton* Menu_GetHoveredButton(void);
void Menu_GetWindowOrigin(const MenuWindow* window, int* x, int* y);
Container* Menu_GetButtonClone(const char* name);
void Menu_SetViewportToWindow(MenuWindow* window);
void Menu_DrawPointer(void);
void Menu_PrintF(int x, int y, const char* text);
void Menu_KeyboardNavigate(MenuWindow* window, MenuButton* button);
void Menu_MovePointerToButton(MenuWindow* window, int id);
