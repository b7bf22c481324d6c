#include "Input.h"

unsigned char Input_KeyState[256];
unsigned char Input_PreviousKeyState[256];

static InputMouseButtons inputMouseButtons;

InputMouseButtons* Input_GetMouseButtons(void) { return &inputMouseButtons; }

void Input_ClearMouseRelease(void) {
  inputMouseButtons.leftReleased = 0;
  inputMouseButtons.rightReleased = 0;
}
