// Keys: the names of the key codes, so that configuration files can name keys, and the
// key tables.
#pragma once

#include "KeyCodes.h"

// KeyStateTables: non-zero = the key is down; indexed by KeyCode. Both zero while the
// application is inactive in a window. The input module fills them; they live here, with
// the key names, so that readers of keys (the match simulation) need no input device.
extern unsigned char Input_KeyState[256];
extern unsigned char Input_PreviousKeyState[256];

// Fills the 256-entry name table; codes without a name stay empty.
void Keys_Initialise(void);
// 1 and the code of the first key whose name equals name ignoring case, else 0.
int Keys_GetKeyFromName(const char* name, int* code);
// The key's name, or null.
const char* Keys_GetKeyName(int code);
