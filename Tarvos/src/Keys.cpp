// Keys: the key-name table.
#include "Keys.h"

#include <strings.h>

#include "platform/window/InputScript.h"

namespace {

// Indexed directly by key code, with null marking a code that has no name. Static storage starts
// as null, so a lookup made before Keys_Initialise finds nothing. The entries point at string
// literals, so there is nothing to free.
const char* keyNames[256];

// One row of the table in Keys_Initialise. The code becomes an array index without a check, so a
// new row needs a code from 0 to 255.
struct KeyName {
  int code;
  const char* name;
};

}  // namespace

// Builds the array from a list of pairs, so the rows can stand in any order and need not cover all
// codes. Running it again gives the same table.
void Keys_Initialise(void) {
  static const KeyName kNames[] = {
      {KEY_ESCAPE, "KEY_ESCAPE"},
      {KEY_ONE, "KEY_ONE"},
      {KEY_TWO, "KEY_TWO"},
      {KEY_THREE, "KEY_THREE"},
      {KEY_FOUR, "KEY_FOUR"},
      {KEY_FIVE, "KEY_FIVE"},
      {KEY_SIX, "KEY_SIX"},
      {KEY_SEVEN, "KEY_SEVEN"},
      {KEY_EIGHT, "KEY_EIGHT"},
      {KEY_NINE, "KEY_NINE"},
      {KEY_ZERO, "KEY_ZERO"},
      {KEY_MINUS, "KEY_MINUS"},
      {KEY_EQUALS, "KEY_EQUALS"},
      {KEY_BACKSPACE, "KEY_BACKSPACE"},
      {KEY_TAB, "KEY_TAB"},
      {KEY_Q, "KEY_Q"},
      {KEY_W, "KEY_W"},
      {KEY_E, "KEY_E"},
      {KEY_R, "KEY_R"},
      {KEY_T, "KEY_T"},
      {KEY_Y, "KEY_Y"},
      {KEY_U, "KEY_U"},
      {KEY_I, "KEY_I"},
      {KEY_O, "KEY_O"},
      {KEY_P, "KEY_P"},
      {KEY_LEFTBRACE, "KEY_LEFTBRACE"},
      {KEY_RIGHTBRACE, "KEY_RIGHTBRACE"},
      {KEY_RETURN, "KEY_RETURN"},
      {KEY_LEFTCTRL, "KEY_LEFTCTRL"},
      {KEY_A, "KEY_A"},
      {KEY_S, "KEY_S"},
      {KEY_D, "KEY_D"},
      {KEY_F, "KEY_F"},
      {KEY_G, "KEY_G"},
      {KEY_H, "KEY_H"},
      {KEY_J, "KEY_J"},
      {KEY_K, "KEY_K"},
      {KEY_L, "KEY_L"},
      {KEY_SEMICOLON, "KEY_SEMICOLON"},
      {KEY_AT, "KEY_AT"},
      {KEY_RSINGLEQUOTE, "KEY_RSINGLEQUOTE"},
      {KEY_LEFTSHIFT, "KEY_LEFTSHIFT"},
      {KEY_HASH, "KEY_HASH"},
      {KEY_Z, "KEY_Z"},
      {KEY_X, "KEY_X"},
      {KEY_C, "KEY_C"},
      {KEY_V, "KEY_V"},
      {KEY_B, "KEY_B"},
      {KEY_N, "KEY_N"},
      {KEY_M, "KEY_M"},
      {KEY_LEFTARROW, "KEY_LEFTARROW"},
      {KEY_RIGHTARROW, "KEY_RIGHTARROW"},
      {KEY_QUESTIONMARK, "KEY_QUESTIONMARK"},
      {KEY_RIGHTSHIFT, "KEY_RIGHTSHIFT"},
      {KEYPAD_ASTERISK, "KEYPAD_ASTERISK"},
      {KEY_ALT, "KEY_ALT"},
      {KEY_SPACE, "KEY_SPACE"},
      {KEY_CAPLOCK, "KEY_CAPLOCK"},
      {KEY_F1, "KEY_F1"},
      {KEY_F2, "KEY_F2"},
      {KEY_F3, "KEY_F3"},
      {KEY_F4, "KEY_F4"},
      {KEY_F5, "KEY_F5"},
      {KEY_F6, "KEY_F6"},
      {KEY_F7, "KEY_F7"},
      {KEY_F8, "KEY_F8"},
      {KEY_F9, "KEY_F9"},
      {KEY_F10, "KEY_F10"},
      {KEYPAD_NUMLOCK, "KEYPAD_NUMLOCK"},
      {KEY_SCROLLLOCK, "KEY_SCROLLLOCK"},
      {KEYPAD_7, "KEYPAD_7"},
      {KEYPAD_8, "KEYPAD_8"},
      {KEYPAD_9, "KEYPAD_9"},
      {KEYPAD_MINUS, "KEYPAD_MINUS"},
      {KEYPAD_4, "KEYPAD_4"},
      {KEYPAD_5, "KEYPAD_5"},
      {KEYPAD_6, "KEYPAD_6"},
      {KEYPAD_PLUS, "KEYPAD_PLUS"},
      {KEYPAD_1, "KEYPAD_1"},
      {KEYPAD_2, "KEYPAD_2"},
      {KEYPAD_3, "KEYPAD_3"},
      {KEYPAD_0, "KEYPAD_0"},
      {KEYPAD_DELETE, "KEYPAD_DELETE"},
      {KEY_BACKSLASH, "KEY_BACKSLASH"},
      {KEY_F11, "KEY_F11"},
      {KEY_F12, "KEY_F12"},
      {KEYPAD_ENTER, "KEYPAD_ENTER"},
      {KEY_RIGHTCTRL, "KEY_RIGHTCTRL"},
      {KEYPAD_FORWARDSLASH, "KEYPAD_FORWARDSLASH"},
      {KEY_PRINTSCREEN, "KEY_PRINTSCREEN"},
      {KEY_ALTGR, "KEY_ALTGR"},
      {KEY_HOME, "KEY_HOME"},
      {KEY_CURSORUP, "KEY_CURSORUP"},
      {KEY_PGUP, "KEY_PGUP"},
      {KEY_CURSORLEFT, "KEY_CURSORLEFT"},
      {KEY_CURSORRIGHT, "KEY_CURSORRIGHT"},
      {KEY_END, "KEY_END"},
      {KEY_CURSORDOWN, "KEY_CURSORDOWN"},
      {KEY_PGDN, "KEY_PGDN"},
      {KEY_INSERT, "KEY_INSERT"},
      {KEY_DELETE, "KEY_DELETE"},
  };
  // Cleared before filling, so that codes absent from the list read as null whatever the array
  // held before.
  for (const char*& name : keyNames) name = nullptr;
  // If two rows had the same code, the later row would replace the name from the earlier one.
  for (const KeyName& key : kNames) keyNames[key.code] = key.name;
  // A scripted run presses keys by these names.
  platform::window::SetKeyNameResolver(Keys_GetKeyFromName);
}

// Scans upwards from code 0, so the lowest code wins if two share a name. The caller may pass a
// null code pointer just to test a name; when nothing matches, *code is left as it was.
int Keys_GetKeyFromName(const char* name, int* code) {
  if (!name) return 0;
  for (int i = 0; i < 256; i++) {
    // The null test has to come first, since strcasecmp may not be given a null pointer and the
    // table has gaps.
    if (keyNames[i] && strcasecmp(keyNames[i], name) == 0) {
      if (code) *code = i;
      return 1;
    }
  }
  return 0;
}

// Any int may be passed: codes below 0 or above 255 give null, the same answer as a code without a
// name.
const char* Keys_GetKeyName(int code) { return (code >= 0 && code < 256) ? keyNames[code] : nullptr; }
