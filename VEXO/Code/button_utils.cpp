// button_utils: menu scripts, the shared resource pools and the per-frame runtime of menu
// windows (drawing, hovering, clicking, toggling, sliding, fading, keyboard links).
#include "button_utils.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include <strings.h>

#include "Config.h"
#include "Containers.h"
#include "Error.h"
#include "Fonts.h"
#include "Images.h"
#include "Input.h"
#include "Language.h"
#include "Main.h"
#include "TextWindow.h"
#include "Utils.h"
#include "Viewports.h"

namespace {

// The built-in pool set. Code here reaches the pools through gMenu, so Menu_SetResources can
// switch the whole menu runtime to another set, and passing null there brings this one back.
MenuResources gResources;
MenuResources* gMenu = &gResources;

// The script's keyword names: the names of MenuKeyword without their prefix KEYWORD_.
const char* const kKeywords[KEYWORD_COUNT] = {
    "ID", "NAME", "TYPE", "WIDTH", "HEIGHT", "HIGHLIGHT", "FUNCTION", "ANIMATE_SPEED", "BUTTON_STAGE",
    "TEXTURE_AMOUNT_INC", "TEXTURE_AMOUNT_MIN", "TEXTURE_AMOUNT_MAX", "TEXTURE_AMOUNT", "XPOS", "YPOS", "ZPOS", "BMP",
    "BMPTYPE", "TEXT", "FONT", "JUSTIFY", "SELECTION_WIDTH", "SELECTION_HEIGHT", "SPRITE_WIDTH", "SPRITE_HEIGHT",
    "TEXTWINDOW_SIZE", "UP", "DOWN", "LEFT", "RIGHT"};

// Cuts text that is too long and still terminates it. Null becomes an empty string, which in the
// font pool marks a slot as free.
void CopyText(char* out, const char* text, size_t size) {
  std::snprintf(out, size, "%s", text ? text : "");
}

// Null, or text that doesn't start with a number, reads as 0. The two limits matter where long is
// wider than int: 3000000000 becomes INT_MAX instead of wrapping to a negative value.
int ReadInt(const char* text) {
  if (text == nullptr) return 0;
  const long value = std::strtol(text, nullptr, 10);
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

float ReadFloat(const char* text) { return text ? static_cast<float>(std::atof(text)) : 0.0f; }

bool IsModel(int bmpType) { return bmpType == MODEL_ANIMATION || bmpType == MODEL_OBJECT; }

int ScreenWidth() { return Main_GetAppWidth(); }
int ScreenHeight() { return Main_GetAppHeight(); }

// A button's resource number has two meanings: for model types it indexes the clones, for the rest
// the images. Check IsModel on the state's bmpType before choosing the pool. The range test also
// lets -1, meaning no resource, come out as null.
Container* CloneOf(int slot) {
  return slot >= 0 && slot < MENU_MAXCLONES ? gMenu->clones[slot] : nullptr;
}

// The engine blend of a BmpType: add, darken, none, mix; colour-keyed images none.
int BlendOf(int bmpType) {
  switch (bmpType) {
    case TEXTURE_ADD: return IMAGE_BLEND_ADD;
    case TEXTURE_SUB: return IMAGE_BLEND_DARKEN;
    case TEXTURE_TRANS: return IMAGE_BLEND_MIX;
    default: return IMAGE_BLEND_NONE;
  }
}

}  // namespace

// ---- Enumerations -----------------------------------------------------------------------------

int Menu_ParseState(const char* text) {
  const char* names[] = {"BUTTON_NORMAL", "BUTTON_PRESSED", "BUTTON_HIGHLIGHTED", "BUTTON_INVALID"};
  // The position in the table is the value returned, so the order of the names must stay that of
  // the state constants. Unknown or null text falls back to the normal state.
  for (int i = 0; i < 4; i++)
    if (text && std::strcmp(text, names[i]) == 0) return i;
  return BUTTON_NORMAL;
}

int Menu_ParseType(const char* text) {
  const char* names[] = {"CLICK", "TOGGLE", "STATIC", "HIGHLIGHT", "SLIDEBAR", "TEXTWINDOW"};
  for (int i = 0; i < 6; i++)
    if (text && std::strcmp(text, names[i]) == 0) return i;
  return BUTTON_STATIC;
}

int Menu_ParseJustify(const char* text) {
  if (text && std::strcmp(text, "LEFT") == 0) return JUSTIFY_LEFT;
  if (text && std::strcmp(text, "RIGHT") == 0) return JUSTIFY_RIGHT;
  return JUSTIFY_CENTRE;
}

int Menu_ParseBmpType(const char* text) {
  const char* names[] = {"TEXTURE_ADD", "TEXTURE_SUB", "TEXTURE_NORMAL", "TEXTURE_TRANS", "MODEL_ANIMATION",
                         "MODEL_OBJECT"};
  // Positions are shifted by one: TEXTURE_ADD gives 1 and MODEL_OBJECT gives 6. Unknown or null
  // text means a colour-keyed image.
  for (int i = 0; i < 6; i++)
    if (text && std::strcmp(text, names[i]) == 0) return i + 1;
  return BMP_KEYED;
}

// ---- Pools ------------------------------------------------------------------------------------

MenuResources* Menu_GetResources(void) { return gMenu; }
void Menu_SetResources(MenuResources* resources) { gMenu = resources ? resources : &gResources; }

Font* Menu_GetFont(int slot) { return slot >= 0 && slot < MENU_MAXFONTS ? gMenu->fonts[slot].font : nullptr; }
Image* Menu_GetImage(int slot) { return slot >= 0 && slot < MENU_MAXIMAGES ? gMenu->images[slot].image : nullptr; }

// Empties the pools by zeroing them and releases nothing, so whatever they hold must go through
// Menu_FreeResources first. Registered callbacks and the scene pointers are left as they are, so
// callbacks may be registered before or after this call.
void Menu_InitKeywords(void) {
  std::memset(gMenu->fonts, 0, sizeof gMenu->fonts);
  std::memset(gMenu->images, 0, sizeof gMenu->images);
  std::memset(gMenu->models, 0, sizeof gMenu->models);
  std::memset(gMenu->clones, 0, sizeof gMenu->clones);
  std::memset(gMenu->windows, 0, sizeof gMenu->windows);
  gMenu->fontList = nullptr;
  gMenu->pointer = -1;
  gMenu->hovered = nullptr;
  // -1 means that no slider is being dragged. Menu_HitTest tests for a value above -1, so a slider
  // needs an ID of 0 or more to hold the capture.
  gMenu->capturedSlider = -1.0f;
  // Counted in updates, not seconds. With 4, the count passes the delay on the fifth update with
  // the button held, and dragging starts there.
  gMenu->sliderHoldDelay = 4.0f;
}

int Menu_FindFont(const char* name) {
  // Free slots have an empty name, so without this test an empty request would match the first
  // free slot and return it as a font.
  if (name == nullptr || name[0] == '\0') return -1;
  for (int i = 0; i < MENU_MAXFONTS; i++)
    if (std::strcmp(gMenu->fonts[i].name, name) == 0) return i;
  return -1;
}

// Expects NAME with FILENAME as the very next item. Called for each item of the list, it ignores
// those that aren't NAME. A NAME without its FILENAME still takes a slot, with a null font, and
// once the pool is full further fonts are dropped silently.
void Menu_AddFont(Config* entry) {
  if (entry == nullptr || std::strcmp(Config_GetItemName(entry), "NAME") != 0) return;
  for (MenuFontSlot& slot : gMenu->fonts) {
    if (slot.name[0] != '\0') continue;
    CopyText(slot.name, Config_GetDataString(entry), sizeof slot.name);
    Config* next = Config_GetNextItem(entry);
    if (next && std::strcmp(Config_GetItemName(next), "FILENAME") == 0) {
      CopyText(slot.file, Config_GetDataString(next), sizeof slot.file);
      slot.font = Font_Load(slot.file);
    }
    return;
  }
}

// Replaces the kept script but not the fonts: a second call adds to those already loaded. When a
// name occurs twice, Menu_FindFont returns the one in the lower slot.
void Menu_LoadFonts(const char* path) {
  if (gMenu->fontList) Config_Free(gMenu->fontList);
  gMenu->fontList = Config_Load(path);
  for (Config* item = Config_FindArray(gMenu->fontList, "KeluFootball::Font"); item; item = Config_GetNextItem(item))
    Menu_AddFont(item);
}

// For models this is more than a lookup: a match uses up a clone slot and returns the clone's
// number, so calling it twice for one file gives two numbers. Images are shared and matched by
// file name alone, ignoring case, so the first load decides how an image was prepared.
int Menu_FindResource(const char* file, int bmpType) {
  if (file == nullptr) return -1;
  if (IsModel(bmpType)) {
    for (int i = 0; i < MENU_MAXMODELS; i++)
      if (gMenu->models[i].model && strcasecmp(gMenu->models[i].file, file) == 0) {
        // Each button that names a loaded model shows a clone of its own.
        const int clone = Menu_FindFreeClone();
        if (clone < 0) return -1;
        gMenu->clones[clone] = Container_Clone(gMenu->models[i].model);
        if (gMenu->clones[clone] == nullptr) return -1;
        // Stays hidden until its window opens or Menu_DrawModel draws it.
        Container_Hide(gMenu->clones[clone], 1);
        return clone;
      }
    return -1;
  }
  for (int i = 0; i < MENU_MAXIMAGES; i++)
    if (gMenu->images[i].image && strcasecmp(gMenu->images[i].file, file) == 0) return i;
  return -1;
}

int Menu_FindFreeClone(void) {
  for (int i = 0; i < MENU_MAXCLONES; i++)
    if (gMenu->clones[i] == nullptr) return i;
  return -1;
}

namespace {

int LoadModel(const char* file, int bmpType) {
  int slot = -1;
  for (int i = 0; i < MENU_MAXMODELS && slot < 0; i++)
    if (gMenu->models[i].model == nullptr) slot = i;
  const int clone = Menu_FindFreeClone();
  // Both slots are secured before the file is loaded, so a full pool costs no load and leaves no
  // model without an owner.
  if (slot < 0 || clone < 0) return -1;
  Container* model = Container_Load(gMenu->root, file, bmpType == MODEL_ANIMATION ? "LWS" : "LWO", 1);
  if (model == nullptr) return -1;
  // The template itself stays hidden for good; buttons show clones of it.
  Container_Hide(model, 1);
  gMenu->models[slot].model = model;
  CopyText(gMenu->models[slot].file, file, sizeof gMenu->models[slot].file);
  gMenu->clones[clone] = Container_Clone(model);
  // The template is already recorded at this point, so a later request for the same file can find
  // it and try to clone it again without loading.
  if (gMenu->clones[clone] == nullptr) return -1;
  Container_Hide(gMenu->clones[clone], 1);
  return clone;
}

}  // namespace

// Loads without looking for an earlier copy; FindOrLoadResource is the way to share. It returns an
// image slot or, for models, a clone slot, and -1 on an empty name, a full pool or a failed load.
int Menu_LoadResource(const char* file, int bmpType) {
  if (file == nullptr || file[0] == '\0') return -1;
  if (IsModel(bmpType)) return LoadModel(file, bmpType);
  for (int i = 0; i < MENU_MAXIMAGES; i++) {
    if (gMenu->images[i].image) continue;
    Image* image = nullptr;
    if (bmpType == BMP_KEYED) {
      image = Image_LoadBMP(file, 0, 0);
      if (image) Image_SetupTransColours(image, 0, 0, 0, 0, 0, 0);
    } else {
      image = Image_LoadBMPTexture(file);
    }
    // The slot is filled after this test, so a failed load leaves it free for the next one.
    if (image == nullptr) return -1;
    gMenu->images[i].image = image;
    CopyText(gMenu->images[i].file, file, sizeof gMenu->images[i].file);
    return i;
  }
  return -1;
}

namespace {

int FindOrLoadResource(const char* file, int bmpType) {
  const int slot = Menu_FindResource(file, bmpType);
  return slot >= 0 ? slot : Menu_LoadResource(file, bmpType);
}

}  // namespace

// ---- Callbacks --------------------------------------------------------------------------------

void Menu_RegisterCallback(MenuCallback function, const char* name) {
  // A name needs room for its terminator. A longer one is refused rather than cut, because the cut
  // name would no longer match the one in a script.
  if (name == nullptr || std::strlen(name) >= MENU_CALLBACKNAME) {
    ERROR_WARNING("Menu callback name too long");
    return;
  }
  if (gMenu->callbackCount >= MENU_MAXCALLBACKS) {
    ERROR_WARNING("MENU_MAXCALLBACKS reached: %s not registered", name);
    return;
  }
  // Scripts turn FUNCTION names into these indexes while they load, so register a callback before
  // loading any window that names it; a name not found then stays -1 in the button. A name
  // registered twice keeps both entries, and lookups return the first.
  gMenu->callbacks[gMenu->callbackCount] = function;
  CopyText(gMenu->callbackNames[gMenu->callbackCount], name, MENU_CALLBACKNAME);
  gMenu->callbackCount++;
}

int Menu_FindCallback(const char* name) {
  // A script can write *INVALID* to state that a button has no function. The result is the same as
  // for an unknown name.
  if (name == nullptr || std::strcmp(name, "*INVALID*") == 0) return -1;
  for (int i = 0; i < gMenu->callbackCount; i++)
    if (std::strcmp(gMenu->callbackNames[i], name) == 0) return i;
  return -1;
}

void Menu_CallCallback(int index, MenuButton* button) {
  // Buttons without a function carry -1, so callers can pass button->function unchecked.
  if (index < 0 || index >= gMenu->callbackCount || gMenu->callbacks[index] == nullptr) return;
  // During an update this runs inside the loop over the window's buttons, and the loop goes on
  // using both button and window afterwards. A callback must therefore not free the window that
  // its button belongs to.
  gMenu->callbacks[index](button);
}

// ---- Loading ----------------------------------------------------------------------------------

void Menu_InitButton(MenuButton* button) {
  // Zeroing also clears the bound value, the text window and the defined marks. The fields set
  // below are those for which 0 would be a real value, such as slot 0 or ID 0.
  std::memset(button, 0, sizeof *button);
  button->state = BUTTON_NORMAL;
  button->id = -1;
  button->type = BUTTON_CLICK;
  button->width = button->height = -1;
  for (int s = 0; s < MENU_STATES; s++) {
    button->resource[s] = -1;
    button->amount[s] = 1.0f;
    button->font[s] = -1;
    // LS_Max stands for no text; CreateTextWindow prints nothing for it.
    button->text[s] = LS_Max;
    button->justify[s] = JUSTIFY_LEFT;
    button->selectionWidth[s] = button->selectionHeight[s] = -1;
  }
  button->highlight = -1;
  button->function = -1;
  button->up = button->down = button->left = button->right = -1;
}

// Applies one script line. The order of lines counts: fields kept per state go to the state named
// by the latest BUTTON_STAGE, which the caller carries from call to call in *stage. Lines before
// the first BUTTON_STAGE go to the normal state.
void Menu_SetButtonField(MenuButton* button, int keyword, const char* value, int* stage) {
  const int s = *stage;
  switch (keyword) {
    case KEYWORD_ID: button->id = ReadInt(value); break;
    case KEYWORD_NAME: CopyText(button->name, value, sizeof button->name); break;
    case KEYWORD_TYPE: button->type = Menu_ParseType(value); break;
    case KEYWORD_WIDTH: button->width = ReadInt(value); break;
    case KEYWORD_HEIGHT: button->height = ReadInt(value); break;
    case KEYWORD_HIGHLIGHT: button->highlight = ReadInt(value); break;
    case KEYWORD_FUNCTION: button->function = Menu_FindCallback(value); break;
    case KEYWORD_ANIMATE_SPEED: button->animateSpeed = ReadFloat(value); break;
    case KEYWORD_BUTTON_STAGE:
      *stage = Menu_ParseState(value);
      // Without this mark a state can't be entered through Menu_SetButtonState and isn't drawn,
      // even if its fields are filled. A button whose script has no BUTTON_STAGE therefore stays
      // invisible.
      button->defined[*stage] = 1;
      break;
    case KEYWORD_TEXTURE_AMOUNT_INC: button->amountInc = ReadFloat(value); break;
    case KEYWORD_TEXTURE_AMOUNT_MIN: button->amountMin = ReadFloat(value); break;
    case KEYWORD_TEXTURE_AMOUNT_MAX: button->amountMax = ReadFloat(value); break;
    case KEYWORD_TEXTURE_AMOUNT: button->amount[s] = ReadFloat(value); break;
    case KEYWORD_XPOS: button->x[s] = ReadFloat(value); break;
    case KEYWORD_YPOS: button->y[s] = ReadFloat(value); break;
    case KEYWORD_ZPOS: button->z[s] = ReadFloat(value); break;
    // The type read so far decides which pool and loader are used, so BMPTYPE must stand before
    // BMP within a stage.
    case KEYWORD_BMP: button->resource[s] = FindOrLoadResource(value, button->bmpType[s]); break;
    case KEYWORD_BMPTYPE: button->bmpType[s] = Menu_ParseBmpType(value); break;
    case KEYWORD_TEXT: button->text[s] = Language_FindKey(value ? value : ""); break;
    case KEYWORD_FONT: button->font[s] = Menu_FindFont(value); break;
    case KEYWORD_JUSTIFY: button->justify[s] = Menu_ParseJustify(value); break;
    case KEYWORD_SELECTION_WIDTH: button->selectionWidth[s] = ReadInt(value); break;
    case KEYWORD_SELECTION_HEIGHT: button->selectionHeight[s] = ReadInt(value); break;
    case KEYWORD_SPRITE_WIDTH: button->spriteWidth = ReadInt(value); break;
    case KEYWORD_SPRITE_HEIGHT: button->spriteHeight = ReadInt(value); break;
    // The value field is borrowed here for the text window's size. Menu_FinishButton overwrites it
    // for toggles and slide bars.
    case KEYWORD_TEXTWINDOW_SIZE: button->value = ReadFloat(value); break;
    case KEYWORD_UP: button->up = ReadInt(value); break;
    case KEYWORD_DOWN: button->down = ReadInt(value); break;
    case KEYWORD_LEFT: button->left = ReadInt(value); break;
    case KEYWORD_RIGHT: button->right = ReadInt(value); break;
    default: break;
  }
}

// A window's x and y are its centre. With x 400 and width 300 the left edge is 250. Without a
// window the origin is 0, 0, so button positions are taken as screen positions.
void Menu_GetWindowOrigin(const MenuWindow* window, int* x, int* y) {
  *x = window ? window->x - window->width / 2 : 0;
  *y = window ? window->y - window->height / 2 : 0;
}

namespace {

void CreateTextWindow(MenuButton* button, const MenuWindow* window) {
  // A text window without a font has nothing to print with.
  Font* font = Menu_GetFont(button->font[0]);
  const float size = button->value > 0.0f ? button->value : static_cast<float>(MENU_DEFAULTTEXTWINDOWSIZE);
  button->value = size;
  if (font == nullptr) return;
  int left = 0, top = 0;
  Menu_GetWindowOrigin(window, &left, &top);
  // The rectangle is fixed at this moment in screen pixels, so moving the window later doesn't
  // move the text with it.
  const TextWindowRect rect = {left + button->x[0], top + button->y[0], static_cast<float>(button->width),
                               static_cast<float>(button->height)};
  button->textWindow = TextWindow_Create(font, &rect, static_cast<uint32_t>(size));
  if (button->textWindow && button->text[0] != LS_Max)
    TextWindow_PrintF(button->textWindow, "%s", Language_GetText(button->text[0]));
}

}  // namespace

// Runs after all script lines are in, because it fills in only what the script left unset (0 or
// less) and because the type may come after the sizes.
void Menu_FinishButton(MenuButton* button, MenuWindow* window) {
  if (Image* image = IsModel(button->bmpType[0]) ? nullptr : Menu_GetImage(button->resource[0])) {
    if (button->width <= 0) button->width = static_cast<int>(Image_GetWidth(image));
    if (button->height <= 0) button->height = static_cast<int>(Image_GetHeight(image));
  }
  // Each state gets the clickable size of its own image. A state without an image keeps -1, and
  // Menu_HitTest then finds no point inside it; model buttons therefore need SELECTION_WIDTH and
  // SELECTION_HEIGHT in the script to be clickable.
  for (int s = 0; s < MENU_STATES; s++) {
    Image* image = IsModel(button->bmpType[s]) ? nullptr : Menu_GetImage(button->resource[s]);
    if (image == nullptr) continue;
    if (button->selectionWidth[s] <= 0) button->selectionWidth[s] = static_cast<int>(Image_GetWidth(image));
    if (button->selectionHeight[s] <= 0) button->selectionHeight[s] = static_cast<int>(Image_GetHeight(image));
  }
  switch (button->type) {
    case BUTTON_TOGGLE: button->value = 1.0f; break;
    case BUTTON_SLIDEBAR:
      button->value = 0.5f;
      // With WIDTH 10 and SPRITE_WIDTH 16 the knob travels 160 pixels, and the clickable width
      // below becomes 12 cells, 192 pixels, replacing the size taken from the image above.
      button->sliderLength = static_cast<float>(button->spriteWidth * button->width);
      // WIDTH counts the inner cells; the two ends are one cell each.
      button->selectionWidth[0] = (button->width + 2) * button->spriteWidth;
      break;
    case BUTTON_TEXTWINDOW: CreateTextWindow(button, window); break;
    default: break;
  }
}

void Menu_LoadButton(Config* block, MenuWindow* window, int index) {
  MenuButton* button = &window->buttons[index];
  int stage = BUTTON_NORMAL;
  Menu_InitButton(button);
  // A block's fields are the items one level deeper, directly after it. If the next item isn't one
  // level deeper the block is empty, and the button keeps its defaults.
  Config* first = block->next && block->next->depth == block->depth + 1 ? block->next : nullptr;
  for (Config* item = first; item; item = Config_GetNextItem(item)) {
    const char* key = Config_GetItemName(item);
    // The position found in kKeywords is passed on as the MenuKeyword value, so the table must
    // keep the order of that enumeration. Unknown keys are skipped.
    for (int k = 0; k < KEYWORD_COUNT; k++)
      if (key && std::strcmp(key, kKeywords[k]) == 0) {
        Menu_SetButtonField(button, k, Config_GetDataString(item), &stage);
        break;
      }
  }
  Menu_FinishButton(button, window);
}

int Menu_LoadButtons(MenuWindow* window) {
  int count = 0;
  for (int i = 0; i < MENU_MAXBUTTONS; i++) {
    char path[64];
    std::snprintf(path, sizeof path, "KeluFootball::Button%d", i);
    Config* block = Config_FindItem(window->config, path);
    // Gaps in the numbering are allowed and closed up: Button0 and Button2 become entries 0 and 1.
    // Links between buttons therefore use the ID field, not the number in the block's name.
    if (block == nullptr) continue;
    Menu_LoadButton(block, window, count++);
  }
  window->buttonCount = count;
  return count;
}

// Returns a closed but registered window, or null when the script, the memory or a window slot is
// lacking. Fonts and callbacks must be in place beforehand, since the buttons look them up by name
// during loading.
MenuWindow* Menu_LoadWindow(const char* path) {
  Config* config = Config_Load(path);
  if (config == nullptr) {
    ERROR_WARNING("Cannot load menu script %s", path ? path : "");
    return nullptr;
  }
  MenuWindow* window = new (std::nothrow) MenuWindow{};
  if (window == nullptr) {
    Config_Free(config);
    return nullptr;
  }
  window->config = config;
  window->open = 0;
  window->lastChosen = -1;
  window->x = ReadInt(Config_GetTempStringValue(config, "KeluFootball::Window::XPOS"));
  window->y = ReadInt(Config_GetTempStringValue(config, "KeluFootball::Window::YPOS"));
  window->width = ReadInt(Config_GetTempStringValue(config, "KeluFootball::Window::WIDTH"));
  window->height = ReadInt(Config_GetTempStringValue(config, "KeluFootball::Window::HEIGHT"));
  window->backgroundType = Menu_ParseBmpType(Config_GetTempStringValue(config, "KeluFootball::Window::BMPTYPE"));
  window->backgroundAmount = ReadFloat(Config_GetTempStringValue(config, "KeluFootball::Window::TEXTURE_AMOUNT"));
  // A window without BMP has no background (-1).
  const char* background = Config_GetTempStringValue(config, "KeluFootball::Window::BMP");
  window->background = IsModel(window->backgroundType) ? -1 : FindOrLoadResource(background, window->backgroundType);
  // -1 centres the window on the screen. This must come before the buttons are loaded, because a
  // text window takes its screen rectangle from the window's position.
  if (window->x == -1) window->x = ScreenWidth() / 2;
  if (window->y == -1) window->y = ScreenHeight() / 2;
  if (Menu_LoadButtons(window) == 0) ERROR_WARNING("Menu script %s has no buttons", path);
  if (Menu_RegisterWindow(window) < 0) {
    Menu_FreeWindow(window);
    return nullptr;
  }
  return window;
}

MenuWindow* Menu_Load(const char* path) { return Menu_LoadWindow(path); }

// Counts the buttons whose function name was found at loading. A null window counts as 0.
int Menu_CountChoosable(const MenuWindow* window) {
  int count = 0;
  for (int i = 0; window && i < window->buttonCount; i++) count += window->buttons[i].function >= 0;
  return count;
}

// Returns the first match. Buttons without an ID all carry -1, so callers following a link check
// that it is 0 or more before asking.
MenuButton* Menu_FindButtonById(MenuWindow* window, int id) {
  if (window == nullptr) return nullptr;
  for (int i = 0; i < window->buttonCount; i++)
    if (window->buttons[i].id == id) return &window->buttons[i];
  return nullptr;
}

// Works out where a text starts; y is its vertical middle. Right-justified text ends at x. Centred
// text of 40 pixels at x 200 in width 100 starts at 200 + 30 - 50 = 180, so it lies evenly around
// x. With a negative width it is centred on the screen and x is ignored.
void Menu_LayoutText(const char* text, Font* font, int justify, int x, int y, int* outX, int* outY, int width) {
  const int w = width > 0 ? width : ScreenWidth();
  const int t = font ? Font_GetStringWidth(font, "%s", text ? text : "") : 0;
  if (justify == JUSTIFY_RIGHT) {
    *outX = x - t;
  } else if (justify == JUSTIFY_CENTRE) {
    *outX = width < 0 ? (w - t) / 2 : x + (w - t) / 2 - width / 2;
  } else {
    *outX = x;
  }
  *outY = y - (font ? Font_GetHeight(font) / 2 : 0);
}

// ---- Lifetime, windows ------------------------------------------------------------------------

void Menu_Initialise(void) {
  // Goes back to the built-in pools, so a set of one's own has to be installed after this call.
  Menu_SetResources(&gResources);
  // Must precede the loads below, as it would wipe their slots and reset the pointer to -1. If the
  // pointer image is missing, the slot stays -1 and Menu_DrawPointer draws nothing.
  Menu_InitKeywords();
  gMenu->pointer = Menu_LoadResource("frontend\\misc\\pointer.bmp", BMP_KEYED);
  Menu_LoadFonts("frontend\\fonts\\fonts.txt");
}

// Keeps the pointers without taking them over: Menu_FreeResources doesn't remove them. The root
// must be set before loading scripts with models, which are loaded under it.
void Menu_SetScene(Container* root, Container* camera, Viewport* viewport) {
  gMenu->root = root;
  gMenu->camera = camera;
  gMenu->viewport = viewport;
}

Viewport* Menu_CreateScene(void) {
  Container* root = Container_Create(nullptr);
  Container* camera = Container_Create(root);
  Viewport* viewport = Viewport_Create(0, 0, 1, 1, camera);
  Menu_SetScene(root, camera, viewport);
  return viewport;
}

// Empties the pools but leaves windows registered. Their buttons keep slot numbers that would then
// refer to whatever is loaded next, so free the windows first. Callbacks and the scene stay.
void Menu_FreeResources(void) {
  for (MenuFontSlot& slot : gMenu->fonts) {
    if (slot.font) Font_Remove(slot.font);
    slot = MenuFontSlot{};
  }
  for (MenuImageSlot& slot : gMenu->images) {
    if (slot.image) Image_Remove(slot.image);
    slot = MenuImageSlot{};
  }
  for (Container*& clone : gMenu->clones) {
    if (clone) Container_Remove(clone);
    clone = nullptr;
  }
  for (MenuModelSlot& slot : gMenu->models) {
    if (slot.model) Container_Remove(slot.model);
    slot = MenuModelSlot{};
  }
  if (gMenu->fontList) Config_Free(gMenu->fontList);
  gMenu->fontList = nullptr;
  gMenu->pointer = -1;
  gMenu->hovered = nullptr;
}

void Menu_Shutdown(void) { Menu_FreeResources(); }

// Takes the first free slot. The slot also sets the drawing order, so a window that reuses a low
// slot is drawn beneath windows loaded before it.
int Menu_RegisterWindow(MenuWindow* window) {
  for (int i = 0; i < MAX_WINDOWS_ACTIVE_AT_ONCE; i++)
    if (gMenu->windows[i] == nullptr) {
      gMenu->windows[i] = window;
      return i;
    }
  ERROR_FATAL("Need MAX_WINDOWS_ACTIVE_AT_ONCE in button_utils increased!!!");
  return -1;
}

void Menu_UnregisterWindow(MenuWindow* window) {
  for (MenuWindow*& slot : gMenu->windows)
    if (slot == window) slot = nullptr;
}

// Images, fonts and clones belong to the pools and outlive the window. Freeing doesn't hide its
// models, so close a window that shows any before freeing it.
void Menu_FreeWindow(MenuWindow* window) {
  if (window == nullptr) return;
  Menu_UnregisterWindow(window);
  for (int i = 0; i < window->buttonCount; i++) {
    // The hovered pointer refers into this window's own button array and would dangle after the
    // delete.
    if (gMenu->hovered == &window->buttons[i]) gMenu->hovered = nullptr;
    if (window->buttons[i].textWindow) TextWindow_Remove(window->buttons[i].textWindow);
  }
  if (window->config) Config_Free(window->config);
  delete window;
}

void Menu_ShowClone(MenuButton* button, int state, int hide) {
  // For an image state the number is an image slot; used as a clone number it would show or hide
  // some other button's model.
  if (!IsModel(button->bmpType[state])) return;
  if (Container* clone = CloneOf(button->resource[state])) Container_Hide(clone, hide);
}

namespace {

void ShowClones(MenuWindow* window, int hide) {
  for (int i = 0; i < window->buttonCount; i++)
    for (int s = 0; s < MENU_STATES; s++) Menu_ShowClone(&window->buttons[i], s, hide);
}

}  // namespace

// The open mark governs drawing alone. Menu_UpdateWindow doesn't look at it, so the caller must
// choose which windows take input.
void Menu_OpenWindow(MenuWindow* window) {
  if (window == nullptr) return;
  ShowClones(window, 0);
  window->open = 1;
}

void Menu_CloseWindow(MenuWindow* window) {
  if (window == nullptr) return;
  ShowClones(window, 1);
  window->open = 0;
}

void Menu_SetViewportToWindow(MenuWindow* window) {
  if (window == nullptr || gMenu->viewport == nullptr) return;
  int left = 0, top = 0;
  Menu_GetWindowOrigin(window, &left, &top);
  Viewport_ConfigurePixel(gMenu->viewport, left, top, window->width, window->height);
}

// ---- Drawing ----------------------------------------------------------------------------------

void Menu_DrawBackground(int slot, int bmpType, float x, float y, float amount) {
  Image* image = Menu_GetImage(slot);
  if (image == nullptr) return;
  const float w = static_cast<float>(Image_GetWidth(image)), h = static_cast<float>(Image_GetHeight(image));
  const ImagePoint at = {x - w / 2, y - h / 2};
  // The four texture types are consecutive values, so a range test separates them from the keyed
  // type, which is drawn plainly and ignores amount.
  if (bmpType >= TEXTURE_ADD && bmpType <= TEXTURE_TRANS) {
    const ImageRect source = {0, 0, w, h};
    const ImageSize size = {w, h};
    Image_DisplayScaled(image, &source, &at, &size, BlendOf(bmpType), amount);
  } else {
    Image_Display(image, nullptr, &at, nullptr);
  }
}

// Draws one cell, centred on x, y. Cells lie side by side in a single row: with a sprite width of
// 16, cell 3 begins at pixel 48. Without sprite sizes the whole image is the cell. Source and
// target sizes are equal, so nothing is stretched.
void Menu_DrawStateImage(MenuButton* button, float x, float y, int sprite) {
  const int s = button->state;
  Image* image = IsModel(button->bmpType[s]) ? nullptr : Menu_GetImage(button->resource[s]);
  if (image == nullptr) return;
  const bool cells = button->spriteWidth != 0 && button->spriteHeight != 0;
  const float w = cells ? static_cast<float>(button->spriteWidth) : static_cast<float>(Image_GetWidth(image));
  const float h = cells ? static_cast<float>(button->spriteHeight) : static_cast<float>(Image_GetHeight(image));
  const ImageRect source = {static_cast<float>(button->spriteWidth * sprite), 0, w, h};
  const ImagePoint at = {x - w / 2, y - h / 2};
  const ImageSize size = {w, h};
  Image_DisplayScaled(image, &source, &at, &size, BlendOf(button->bmpType[s]), button->amount[s]);
}

void Menu_DrawModel(MenuButton* button, float x, float y, float z, float frameTime) {
  Container* clone = CloneOf(button->resource[button->state]);
  if (clone == nullptr) return;
  if (button->animateSpeed > 0.0f) Container_AddAnimationTime(clone, button->animateSpeed * frameTime);
  Container_SetPosition(clone, gMenu->root, x, y, z);
  Container_Hide(clone, 0);
}

void Menu_DrawSlider(MenuButton* button, MenuWindow* window) {
  const int s = button->state;
  const int w = button->width, sw = button->spriteWidth;
  if (w > 0 && sw > 0 && button->bmpType[s] <= TEXTURE_TRANS) {
    int bx = 0, by = 0;
    Menu_GetWindowOrigin(window, &bx, &by);
    // The centre of the left end cell. With 10 inner cells of 16 pixels it is x - 88, so the bar
    // covers x - 96 to x + 96.
    const float left = button->x[s] - static_cast<float>((w + 2) * sw / 2 - sw / 2);
    const float y = static_cast<float>(by) + button->y[s];
    Menu_DrawStateImage(button, bx + left, y, 0);
    // Runs once more than there are inner cells: the last pass draws the right end, cell 2, at x +
    // 88 in the same example.
    for (int k = 0; k <= w; k++)
      Menu_DrawStateImage(button, bx + left + static_cast<float>((k + 1) * sw), y, k < w ? 1 : 2);
    // The knob is cell 3. Half a cell past the left end's centre is where the track starts, so
    // value 0 puts it at x - 80 and value 1 at x + 80. An unbound slider shows its bar without a
    // knob.
    if (button->bound)
      Menu_DrawStateImage(button, bx + left + static_cast<float>(sw / 2) + static_cast<float>(w * sw) * *button->bound, y,
                          3);
  }
  // A highlight passed on from another button thus lasts for one draw and must be set again on
  // each update.
  button->state = BUTTON_NORMAL;
}

namespace {

void DrawButtonText(MenuButton* button, int bx, int by) {
  const int s = button->state;
  Font* font = Menu_GetFont(button->font[s]);
  if (font == nullptr) return;
  const char* text = Language_GetText(button->text[s]);
  int x0 = static_cast<int>(button->x[s]);
  // The label of a toggle stands beside its box: with right justification it ends 10 pixels left
  // of the box's edge.
  if (button->type == BUTTON_TOGGLE) x0 -= button->width / 2 + 10;
  int ox = 0, oy = 0;
  Menu_LayoutText(text, font, button->justify[s], x0, static_cast<int>(button->y[s]), &ox, &oy, button->width);
  Font_PrintF(font, bx + ox, by + oy, "%s", text);
}

}  // namespace

void Menu_DrawButton(MenuButton* button, MenuWindow* window, float frameTime) {
  const int s = button->state;
  // Also catches states written directly by Menu_SetStateByName, which may be out of range or lack
  // a definition.
  if (s < 0 || s >= MENU_STATES || !button->defined[s]) return;
  int bx = 0, by = 0;
  Menu_GetWindowOrigin(window, &bx, &by);
  switch (button->type) {
    case BUTTON_SLIDEBAR: Menu_DrawSlider(button, window); return;
    case BUTTON_TEXTWINDOW:
      if (button->textWindow) TextWindow_Update(button->textWindow, 0, 1.0f, nullptr);
      return;
    default: break;
  }
  if (IsModel(button->bmpType[s])) {
    // Models of CLICK buttons use their script position as it is; those of other types are moved
    // by the window's origin. With the left edge at 250 and x 40, a CLICK model sits at 40 and a
    // STATIC one at 290.
    const bool screen = button->type != BUTTON_CLICK;
    Menu_DrawModel(button, (screen ? bx : 0) + button->x[s], (screen ? by : 0) + button->y[s], button->z[s], frameTime);
  } else {
    Menu_DrawStateImage(button, bx + button->x[s], by + button->y[s], 0);
  }
  DrawButtonText(button, bx, by);
}

void Menu_DrawWindow(MenuWindow* window, float frameTime) {
  if (window == nullptr || !window->open) return;
  Menu_DrawBackground(window->background, window->backgroundType, static_cast<float>(window->x),
                      static_cast<float>(window->y), window->backgroundAmount);
  // Buttons are drawn in script order, so later ones cover earlier ones.
  for (int i = 0; i < window->buttonCount; i++) Menu_DrawButton(&window->buttons[i], window, frameTime);
}

void Menu_DrawAll(float frameTime) {
  for (MenuWindow* window : gMenu->windows) Menu_DrawWindow(window, frameTime);
}

// The image's top left corner lies on the mouse position. Call it after the windows, or they will
// cover the pointer.
void Menu_DrawPointer(void) {
  Image* image = Menu_GetImage(gMenu->pointer);
  if (image == nullptr) return;
  const ImagePoint at = {static_cast<float>(Input_GetMouseX()), static_cast<float>(Input_GetMouseY())};
  Image_Display(image, nullptr, &at, nullptr);
}

void Menu_PrintF(int x, int y, const char* text) {
  // Uses the first font of the list. The text is passed as an argument, not as the format, so
  // percent signs in it print as they are.
  if (Font* font = Menu_GetFont(0)) Font_PrintF(font, x, y, "%s", text ? text : "");
}

// ---- State and lookup -------------------------------------------------------------------------

void Menu_SetButtonState(MenuWindow* window, MenuButton* button, int state) {
  // A request for a state the script didn't define is ignored, so a button without a highlighted
  // stage simply keeps its look under the pointer.
  if (button == nullptr || state < 0 || state >= MENU_STATES || !button->defined[state]) return;
  button->state = state;
  if (state != BUTTON_HIGHLIGHTED || button->highlight < 0) return;
  MenuButton* linked = Menu_FindButtonById(window, button->highlight);
  // Sets the linked state directly instead of calling this function again, so two buttons that
  // light each other can't recurse. Only highlighting is passed on; UpdateClick undoes it when the
  // pointer leaves.
  if (linked && linked != button && linked->defined[BUTTON_HIGHLIGHTED]) linked->state = BUTTON_HIGHLIGHTED;
}

// Searches the registered windows in slot order, closed ones included, and returns the first
// match. Names should be unique across all windows loaded at the same time.
MenuButton* Menu_FindButton(const char* name) {
  if (name == nullptr) return nullptr;
  for (MenuWindow* window : gMenu->windows) {
    if (window == nullptr) continue;
    for (int i = 0; i < window->buttonCount; i++)
      if (std::strcmp(window->buttons[i].name, name) == 0) return &window->buttons[i];
  }
  return nullptr;
}

void Menu_SetStateByName(const char* name, int state) {
  MenuButton* button = Menu_FindButton(name);
  if (button == nullptr) {
    ERROR_WARNING("No menu button named %s", name ? name : "");
    return;
  }
  // Written without checking that the state is defined. This is also the way to make a button
  // invalid or to release it again, since UpdateClick leaves invalid buttons alone.
  button->state = state;
}

// The pointer is kept and both read and written on later updates, so the value must live as long
// as the button or be unbound with null. Toggles and sliders don't react until they are bound.
void Menu_BindValue(MenuButton* button, float* value) {
  if (button == nullptr) return;
  button->bound = value;
}

MenuButton* Menu_GetHoveredButton(void) { return gMenu->hovered; }

Container* Menu_GetButtonClone(const char* name) {
  const MenuButton* button = Menu_FindButton(name);
  if (button == nullptr || button->state < 0 || button->state >= MENU_STATES) return nullptr;
  if (!IsModel(button->bmpType[button->state])) return nullptr;
  return CloneOf(button->resource[button->state]);
}

// ---- Input ------------------------------------------------------------------------------------

int Menu_HitTest(const MenuButton* button, int x, int y) {
  // During a drag the captured slider counts as hit wherever the pointer is, and buttons with
  // other IDs don't, so the knob keeps following when the pointer slips off the bar.
  if (gMenu->capturedSlider > -1.0f) return static_cast<float>(button->id) == gMenu->capturedSlider;
  const int s = button->state >= 0 && button->state < MENU_STATES ? button->state : 0;
  const int cx = static_cast<int>(button->x[s]), cy = static_cast<int>(button->y[s]);
  const int w = button->selectionWidth[s], h = button->selectionHeight[s];
  const int left = cx - w / 2, top = cy - h / 2;
  // The position is relative to the window, and both edges count: a width of 100 around 50 accepts
  // 0 to 100.
  return left <= x && x <= left + w && top <= y && y <= top + h;
}

namespace {

bool LeftReleased() { return Input_GetMouseButtons()->leftReleased != 0; }
bool LeftDown() { return Input_GetMouseButtons()->leftDown != 0; }

bool UpdateClick(MenuWindow* window, MenuButton* button, int x, int y) {
  // An invalid button stays invalid, and so does what it lights, until set from outside.
  if (button->state == BUTTON_INVALID) return false;
  if (Menu_HitTest(button, x, y)) {
    Menu_SetButtonState(window, button, BUTTON_HIGHLIGHTED);
    if (LeftReleased()) {
      window->lastChosen = button->id;
      // The release is used up before the callback runs, so that one click doesn't also trigger a
      // later button or a menu that the callback opens.
      Input_ClearMouseRelease();
      Menu_CallCallback(button->function, button);
      // This overwrites a state the callback gave its own button, provided the normal state is
      // defined. If the pointer is still there, the next update highlights it again.
      Menu_SetButtonState(window, button, BUTTON_NORMAL);
    }
    return true;
  }
  button->state = BUTTON_NORMAL;
  if (button->highlight >= 0)
    if (MenuButton* linked = Menu_FindButtonById(window, button->highlight); linked && linked != button)
      linked->state = BUTTON_NORMAL;
  return false;
}

void ToggleFollowsValue(MenuWindow* window, MenuButton* button) {
  button->value = *button->bound;
  // A value of exactly 1 shows the normal image and anything else the pressed one, so the off
  // position is the pressed image.
  Menu_SetButtonState(window, button, *button->bound == 1.0f ? BUTTON_NORMAL : BUTTON_PRESSED);
}

bool UpdateToggle(MenuWindow* window, MenuButton* button, int x, int y) {
  if (button->bound == nullptr || button->state == BUTTON_INVALID) return false;
  // Done on every update, before the hit test, so a value changed elsewhere shows without a click.
  ToggleFollowsValue(window, button);
  if (!Menu_HitTest(button, x, y)) return false;
  if (LeftReleased()) {
    window->lastChosen = button->id;
    Input_ClearMouseRelease();
    *button->bound = *button->bound == 0.0f ? 1.0f : 0.0f;
    // The click above turns 0 into 1 and any other value into 0. State and value are brought in
    // line before the callback, which therefore sees the new setting.
    ToggleFollowsValue(window, button);
    Menu_CallCallback(button->function, button);
  }
  return true;
}

bool UpdateHighlight(MenuButton* button, int x, int y) {
  if (button->state == BUTTON_INVALID) return false;
  if (Menu_HitTest(button, x, y)) {
    // The fade-in starts from the normal state alone. A pointer that comes back during the
    // fade-out doesn't reverse it: the amount first runs down to its minimum, where UpdateFade
    // restores the normal state, and then rises again.
    if (button->state == BUTTON_NORMAL) button->fadeSpeed = button->amountInc;
    if (button->defined[BUTTON_HIGHLIGHTED]) button->state = BUTTON_HIGHLIGHTED;
  } else if (button->state == BUTTON_HIGHLIGHTED) {
    button->fadeSpeed = -button->amountInc;
  }
  return false;  // a highlight is never the hovered button
}

float Clamp01(float v) { return v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v; }

// Two ways to move the knob: a short click steps it one cell towards the pointer, and holding the
// button drags it. The hold count, in updates, tells them apart.
bool UpdateSlider(MenuButton* button, int x, int y) {
  const int w = button->width, sw = button->spriteWidth;
  if (button->bound == nullptr || w <= 0 || sw <= 0) return false;
  if (!Menu_HitTest(button, x, y)) return false;
  const int s = button->state >= 0 && button->state < MENU_STATES ? button->state : 0;
  float value = *button->bound;
  // A release after a full hold comes this way too: the count returns to 0 and the capture ends
  // without an extra step. A release at a count of 3 or less, with a delay of 4, goes to the step
  // below.
  if (!LeftReleased() || button->sliderHold >= gMenu->sliderHoldDelay) {
    button->sliderHold = LeftDown() ? button->sliderHold + 1.0f : 0.0f;
    if (button->sliderHold <= gMenu->sliderHoldDelay) {
      gMenu->capturedSlider = -1.0f;
    } else {
      // The left end of the track. With 10 cells of 16 pixels it is x - 80, so a pointer at the
      // slider's centre gives 80 / 160 = 0.5. Positions beyond the ends are clamped.
      const float start = button->x[s] - static_cast<float>(w * sw / 2 - (w % 2) * (sw / 2));
      value = Clamp01((static_cast<float>(x) - start) / button->sliderLength);
      gMenu->capturedSlider = static_cast<float>(button->id);
    }
  } else {
    const float knob = static_cast<float>(w * sw) * value;
    const float left = button->x[s] - static_cast<float>((w + 2) * sw / 2 - (w % 2) * (sw / 2));
    const float at = static_cast<float>(sw / 2) + left + knob;
    // One step is one inner cell: with 10 cells a click right of the knob takes 0.5 to 0.6.
    if (static_cast<float>(x) > at) value += 1.0f / static_cast<float>(w);
    else if (static_cast<float>(x) < at) value -= 1.0f / static_cast<float>(w);
    value = Clamp01(value);
  }
  *button->bound = value;
  button->value = value;
  // Called on each update while the slider is hit, even if the value didn't change, so the
  // callback must tolerate repeated calls.
  Menu_CallCallback(button->function, button);
  return true;
}

bool UpdateTextWindow(MenuButton* button, int x, int y) {
  if (button->textWindow) TextWindow_Update(button->textWindow, 0, 1.0f, nullptr);
  return Menu_HitTest(button, x, y);
}

// Moves the current state's amount by a fixed step per update, regardless of frame time. With a
// step of 0.25 and a maximum of 1, the amount goes 0.75, 1.0, then 1.25, which is clamped to 1 and
// ends the fade.
void UpdateFade(MenuButton* button) {
  if (button->fadeSpeed == 0.0f) return;
  const int s = button->state >= 0 && button->state < MENU_STATES ? button->state : 0;
  button->amount[s] += button->fadeSpeed;
  if (button->amount[s] > button->amountMax) {
    button->amount[s] = button->amountMax;
    button->fadeSpeed = 0.0f;
  } else if (button->amount[s] < button->amountMin) {
    button->amount[s] = button->amountMin;
    button->fadeSpeed = 0.0f;
    if (button->type == BUTTON_HIGHLIGHT) button->state = BUTTON_NORMAL;
  }
}

bool UpdateButton(MenuWindow* window, MenuButton* button, int x, int y) {
  switch (button->type) {
    case BUTTON_CLICK: return UpdateClick(window, button, x, y);
    case BUTTON_TOGGLE: return UpdateToggle(window, button, x, y);
    case BUTTON_HIGHLIGHT: return UpdateHighlight(button, x, y);
    case BUTTON_SLIDEBAR: return UpdateSlider(button, x, y);
    case BUTTON_TEXTWINDOW: return UpdateTextWindow(button, x, y);
    default: return false;
  }
}

// True on the update where the key goes down, so a held key moves one link and doesn't race
// through the menu.
bool KeyPressed(int key) { return Input_KeyState[key] && !Input_PreviousKeyState[key]; }

}  // namespace

void Menu_UpdateWindow(MenuWindow* window) {
  if (window == nullptr) return;
  Input_ReadMouse();
  int left = 0, top = 0;
  Menu_GetWindowOrigin(window, &left, &top);
  // Button positions are relative to the window's top left corner, so the mouse is converted once
  // here for all hit tests.
  const int x = Input_GetMouseX() - left, y = Input_GetMouseY() - top;
  // Cleared for each window updated: after several updates it reflects the last one. Where buttons
  // overlap, the later in script order wins.
  gMenu->hovered = nullptr;
  for (int i = 0; i < window->buttonCount; i++) {
    MenuButton* button = &window->buttons[i];
    if (UpdateButton(window, button, x, y)) {
      gMenu->hovered = button;
      Menu_KeyboardNavigate(window, button);
    }
  }
  // Comes after all states are settled and covers every button, because a highlight must go on
  // fading after the pointer has left it.
  for (int i = 0; i < window->buttonCount; i++) UpdateFade(&window->buttons[i]);
}

// The keyboard works by moving the mouse pointer from the hovered button to the one it links to,
// so arrow keys do nothing while no button is hovered. The new button lights up on the next
// update, since this one has already read the mouse.
void Menu_KeyboardNavigate(MenuWindow* window, MenuButton* button) {
  const int links[4] = {button->up, button->down, button->left, button->right};
  const int keys[4] = {KEY_CURSORUP, KEY_CURSORDOWN, KEY_CURSORLEFT, KEY_CURSORRIGHT};
  for (int i = 0; i < 4; i++)
    if (links[i] >= 0 && KeyPressed(keys[i])) Menu_MovePointerToButton(window, links[i]);
}

void Menu_MovePointerToButton(MenuWindow* window, int id) {
  MenuButton* button = Menu_FindButtonById(window, id);
  if (button == nullptr) {
    ERROR_WARNING("No menu button with ID %d", id);
    return;
  }
  // The button's centre on the screen, for windows of any size.
  int left = 0, top = 0;
  Menu_GetWindowOrigin(window, &left, &top);
  const int s = button->state >= 0 && button->state < MENU_STATES ? button->state : 0;
  // The reverse of the conversion in Menu_UpdateWindow: the window's origin is added back because
  // the cursor is set in screen pixels.
  Input_SetCursorPos(static_cast<int>(static_cast<float>(left) + button->x[s]),
                     static_cast<int>(static_cast<float>(top) + button->y[s]));
}
