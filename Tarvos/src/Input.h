// Input: the keyboard's key tables, the mouse through the cursor (and optionally a mouse
// device of its own), one joystick.
// The game tells a key press by comparing the current and the previous table.
#pragma once

#include <cstdint>

#include "Keys.h"

namespace platform::input {
class Joystick;
}
namespace platform::window {
class Window;
}

// The key tables (Keys.h) are read here once per frame.
int Input_InitKeys(void);
// Once per frame: the previous table takes the current one, the current one is read.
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
// The released and double-click flags, as the state loop clears them before every frame.
void Input_ClearMouseFlags(void);

// The cursor in client pixels of the main window, held to the application's size.
void Input_ReadMouse2(void);
void Input_SetCursorPos(int x, int y);

// The mouse device: its own position moved by the relative motion and held to a rectangle.
int Input_InitMouse(int exclusive, int x, int y, int minX, int minY, int maxX, int maxY);
void Input_ReadMouse(void);
void Input_ReleaseMouse(void);

int Input_GetMouseX(void);
int Input_GetMouseY(void);
int Input_GetMouseDeltaX(void);
int Input_GetMouseDeltaY(void);
int Input_GetMouseLeftDown(void);
int Input_GetMouseRightDown(void);
int Input_GetMouseLeftReleased(void);
int Input_GetMouseLeftHeld(void);

// JoystickState: owned by the caller. Axes -1000..1000, y positive upwards.
struct JoystickState {
  int32_t present;
  platform::input::Joystick* device;
  int32_t button1, button2;
  uint8_t reserved[8];
  int32_t x, y;
};

// The first joystick that can be set up; 1 when it is ready. instance is not used here.
int Input_InitJoystick(void* instance, platform::window::Window* window, JoystickState* state);
int Input_SetJoystickProperty(platform::input::Joystick* device, int property, uint32_t axisOffset, int how,
                              uint32_t value);
int Input_AcquireJoystick(JoystickState* state);
int Input_ReadJoystick(JoystickState* state);
void Input_ReleaseJoystick(JoystickState* state);
int Input_JoystickPresent(const JoystickState* state);
float Input_GetJoystickX(const JoystickState* state);
float Input_GetJoystickY(const JoystickState* state);
