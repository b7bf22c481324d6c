#include "Input.h"

unsigned char Input_KeyState[256];
unsigned char Input_PreviousKeyState[256];
