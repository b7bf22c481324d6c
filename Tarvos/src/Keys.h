// Keys: the names of the key codes, so that configuration files can name keys.
#pragma once

#include "KeyCodes.h"

// Fills the 256-entry name table; codes without a name stay empty.
void Keys_Initialise(void);
// 1 and the code of the first key whose name equals name ignoring case, else 0.
int Keys_GetKeyFromName(const char* name, int* code);
// The key's name, or null.
const char* Keys_GetKeyName(int code);
