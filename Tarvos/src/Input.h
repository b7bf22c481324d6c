// Input: the keyboard's key tables, the mouse through the cursor, one joystick.
// The game tells a key press by comparing the current and the previous table.
#pragma once

#include "KeyCodes.h"

// KeyStateTables: non-zero = the key is down; indexed by KeyCode. Both zero while the
// application is inactive in a window.
extern unsigned char Input_KeyState[256];
extern unsigned char Input_PreviousKeyState[256];

int Input_InitKeys(void);
void Input_ReadKeys(void);
int Input_AnyKeysPressed(void);
void Input_ReleaseKeys(void);

// Mouse buttons as the window procedures report them (the input module's mouse state):
// non-zero = set.
struct InputMouseButtons {
  int leftDown, rightDown;
  int leftReleased, rightReleased;
  int leftDoubleClick, rightDoubleClick;
};
InputMouseButtons* Input_GetMouseButtons(void);
void Input_ClearMouseRelease(void);
