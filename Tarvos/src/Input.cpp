// Input: the key tables read from the keyboard device once per frame, the mouse state (the
// cursor, the button flags the window procedures set, an optional mouse device) and one
// joystick in a record of the caller's.
#include "Input.h"

#include <cstring>

#include "Keys.h"
#include "Main.h"
#include "dxbug.h"
#include "platform/input/Input.h"
#include "platform/window/InputScript.h"
#include "platform/window/Window.h"

namespace input = platform::input;
using platform::Result;
using platform::Succeeded;

namespace {

// The setup callback gives both axes this range and the getters divide by it, so the two uses have
// to change together.
constexpr int kJoystickRange = 1000;

// The system made for the keyboard also creates the mouse device, so Input_InitMouse works only
// while this record holds one.
struct InputKeyboard {
  input::InputSystem* system;
  input::Keyboard* device;
  int acquired;
};

// One record serves both mouse paths: Input_ReadMouse2 and Input_ReadMouse write the same position
// and motion, and the getters give whichever ran last.
struct InputMouse {
  int x, y, dx, dy;
  InputMouseButtons buttons;
  int leftHeld;
  // The mouse device.
  input::Mouse* device;
  // Inclusive limits for the device path only; Input_ReadMouse2 clamps to the application's size
  // instead.
  int minX, minY, maxX, maxY;
  int previousX, previousY;
  int previousLeftDown;
  int acquired;
};

InputKeyboard inputKeyboard;
InputMouse inputMouse;

// Records a failed step of the input layer; answers 0 for the caller to return.
int InputFailed(Result result, const char* file, int line) {
  DXBug_SetError(static_cast<int>(result), DXBUG_DINPUT, file, line);
  return 0;
}
// A macro, so that the recorded file and line are those of the failing step and not of
// InputFailed.
#define INPUT_FAILED(result) InputFailed((result), __FILE__, __LINE__)

// The lower bound is tested last and wins if the bounds cross: Clamp(5, 0, -1) gives 0, which
// keeps a cursor at 0 while the application's width is still 0.
int Clamp(int value, int low, int high) {
  if (value > high) value = high;
  return value < low ? low : value;
}

}  // namespace

// ---- Keyboard ----------------------------------------------------------------------------------

int Input_InitKeys(void) {
  // A repeated call changes nothing while a device exists.
  if (inputKeyboard.device != nullptr) return 1;
  // A scripted run presses keys by the engine's key names (the key table stays in the
  // engine's core, which knows no window).
  platform::window::SetKeyNameResolver(Keys_GetKeyFromName);
  Result result = Result::Ok;
  inputKeyboard.system = input::InputSystem::Create(&result);
  if (inputKeyboard.system == nullptr) return INPUT_FAILED(result);
  result = inputKeyboard.system->CreateKeyboard(&inputKeyboard.device);
  if (!Succeeded(result)) {
    // Emptying the record also clears the device pointer, which the test at the top relies on, so
    // a later call can try again.
    Input_ReleaseKeys();
    return INPUT_FAILED(result);
  }
  // The main window does not exist yet at start-up: the keyboard follows the application's
  // focus, whichever window has it, and Input_ReadKeys acquires it once it can.
  result = inputKeyboard.device->SetCooperativeLevel(Main_GetWindow(),
                                                     input::COOPERATIVE_NONEXCLUSIVE | input::COOPERATIVE_FOREGROUND);
  if (!Succeeded(result)) {
    Input_ReleaseKeys();
    return INPUT_FAILED(result);
  }
  // A refused acquire is not a failure of the set-up: the flag stays 0 and Input_ReadKeys tries
  // again.
  inputKeyboard.acquired = Succeeded(inputKeyboard.device->Acquire());
  return 1;
}

void Input_ReadKeys(void) {
  // In a window that lost the focus both tables are cleared, not just the current one, so that
  // comparing them shows neither a press nor a release. Full screen skips this branch.
  if (!Main_IsFullScreen() && !Main_IsAppActive()) {
    std::memset(Input_KeyState, 0, sizeof Input_KeyState);
    std::memset(Input_PreviousKeyState, 0, sizeof Input_PreviousKeyState);
    if (inputKeyboard.device != nullptr && inputKeyboard.acquired) inputKeyboard.device->Unacquire();
    inputKeyboard.acquired = 0;
    return;
  }
  if (inputKeyboard.device == nullptr) return;
  if (inputKeyboard.acquired) {
    // The copy must come before the clear, or the last frame's keys would be lost. Clearing before
    // the read makes a failed read count as no keys down.
    std::memcpy(Input_PreviousKeyState, Input_KeyState, sizeof Input_KeyState);
    std::memset(Input_KeyState, 0, sizeof Input_KeyState);
    if (Succeeded(inputKeyboard.device->GetDeviceState(Input_KeyState))) return;
  }
  // Reached when the keyboard was not acquired or the read failed. It only acquires; key states
  // are read again from the next call on.
  inputKeyboard.acquired = Succeeded(inputKeyboard.device->Acquire());
}

// Counts every key that is down now, held ones included, because the previous table is not
// consulted.
int Input_AnyKeysPressed(void) {
  int count = 0;
  for (unsigned char key : Input_KeyState) count += key != 0;
  return count;
}

void Input_ReleaseKeys(void) {
  if (inputKeyboard.device != nullptr) {
    if (inputKeyboard.acquired) inputKeyboard.device->Unacquire();
    inputKeyboard.device->Release();
  }
  if (inputKeyboard.system != nullptr) inputKeyboard.system->Release();
  inputKeyboard = InputKeyboard{};
}

// ---- Mouse buttons and cursor ----------------------------------------------------------------------

InputMouseButtons* Input_GetMouseButtons(void) { return &inputMouse.buttons; }

// Input_ReadMouse never touches the release flags, so within this module only this function resets
// them.
void Input_ClearMouseRelease(void) {
  inputMouse.buttons.leftReleased = 0;
  inputMouse.buttons.rightReleased = 0;
}

void Input_ClearMouseFlags(void) {
  Input_ClearMouseRelease();
  inputMouse.buttons.leftDoubleClick = 0;
  inputMouse.buttons.rightDoubleClick = 0;
}

void Input_ReadMouse2(void) {
  platform::window::Window* window = Main_GetWindow();
  int32_t x = 0, y = 0;
  if (window == nullptr || !window->GetCursorPos(&x, &y)) return;
  // Clamping comes before the subtraction, so motion stops at the edge: with a width of 640 and a
  // stored x of 630, a cursor at 700 becomes 639 and dx is 9.
  x = Clamp(x, 0, Main_GetAppWidth() - 1);
  y = Clamp(y, 0, Main_GetAppHeight() - 1);
  inputMouse.dx = x - inputMouse.x;
  inputMouse.dy = y - inputMouse.y;
  inputMouse.x = x;
  inputMouse.y = y;
}

// Storing the new position and zeroing the motion keeps the jump from being reported as movement
// by the next Input_ReadMouse2.
void Input_SetCursorPos(int x, int y) {
  inputMouse.x = x;
  inputMouse.y = y;
  inputMouse.dx = 0;
  inputMouse.dy = 0;
  if (platform::window::Window* window = Main_GetWindow()) window->SetCursorPos(x, y);
}

// ---- Mouse device -------------------------------------------------------------------------------------

int Input_InitMouse(int exclusive, int x, int y, int minX, int minY, int maxX, int maxY) {
  if (inputKeyboard.system == nullptr) return 0;
  // The start must lie inside the rectangle, edges included. This also refuses a rectangle whose
  // limits are reversed, since no point can satisfy it. A refused call leaves an earlier device in
  // place.
  if (x < minX || x > maxX || y < minY || y > maxY) return 0;
  Input_ReleaseMouse();
  Result result = inputKeyboard.system->CreateMouse(&inputMouse.device);
  if (!Succeeded(result)) return INPUT_FAILED(result);
  const uint32_t level = input::COOPERATIVE_FOREGROUND |
                         (exclusive ? input::COOPERATIVE_EXCLUSIVE : input::COOPERATIVE_NONEXCLUSIVE);
  result = inputMouse.device->SetCooperativeLevel(Main_GetWindow(), level);
  if (!Succeeded(result)) {
    Input_ReleaseMouse();
    return INPUT_FAILED(result);
  }
  inputMouse.acquired = Succeeded(inputMouse.device->Acquire());
  inputMouse.x = inputMouse.previousX = x;
  inputMouse.y = inputMouse.previousY = y;
  inputMouse.minX = minX;
  inputMouse.minY = minY;
  inputMouse.maxX = maxX;
  inputMouse.maxY = maxY;
  inputMouse.leftHeld = 0;
  return 1;
}

void Input_ReadMouse(void) {
  if (inputMouse.device == nullptr) return;
  // A call that has to acquire the device reads nothing; position, motion and buttons keep their
  // last values until the next call.
  if (!inputMouse.acquired) {
    inputMouse.acquired = Succeeded(inputMouse.device->Acquire());
    return;
  }
  input::MouseState state = {};
  if (!Succeeded(inputMouse.device->GetDeviceState(&state))) {
    inputMouse.acquired = 0;
    return;
  }
  // The motion is stored unclamped, unlike in Input_ReadMouse2: at x 630 with maxX 639, a movement
  // of 20 gives dx 20 but x 639.
  inputMouse.dx = state.x;
  inputMouse.dy = state.y;
  inputMouse.previousX = inputMouse.x;
  inputMouse.previousY = inputMouse.y;
  inputMouse.x = Clamp(inputMouse.x + state.x, inputMouse.minX, inputMouse.maxX);
  inputMouse.y = Clamp(inputMouse.y + state.y, inputMouse.minY, inputMouse.maxY);
  const int leftDown = (state.buttons[0] & input::STATE_DOWN) != 0;
  inputMouse.buttons.leftDown = leftDown;
  inputMouse.buttons.rightDown = (state.buttons[1] & input::STATE_DOWN) != 0;
  // Held means down in two successive reads, so up, down, down gives 0, 0, 1. The previous state
  // must be overwritten only after this line.
  inputMouse.leftHeld = leftDown && inputMouse.previousLeftDown;
  inputMouse.previousLeftDown = leftDown;
}

// Only the device goes; the position, limits and button flags stay readable through the getters.
void Input_ReleaseMouse(void) {
  if (inputMouse.device == nullptr) return;
  if (inputMouse.acquired) inputMouse.device->Unacquire();
  inputMouse.device->Release();
  inputMouse.device = nullptr;
  inputMouse.acquired = 0;
}

int Input_GetMouseX(void) { return inputMouse.x; }
int Input_GetMouseY(void) { return inputMouse.y; }
int Input_GetMouseDeltaX(void) { return inputMouse.dx; }
int Input_GetMouseDeltaY(void) { return inputMouse.dy; }
int Input_GetMouseLeftDown(void) { return inputMouse.buttons.leftDown; }
int Input_GetMouseRightDown(void) { return inputMouse.buttons.rightDown; }
int Input_GetMouseLeftReleased(void) { return inputMouse.buttons.leftReleased; }
int Input_GetMouseLeftHeld(void) { return inputMouse.leftHeld; }

// ---- Joystick ---------------------------------------------------------------------------------------

namespace {

// Carries borrowed pointers through the enumeration's context argument; it lives only as long as
// the call to EnumJoysticks.
struct JoystickSearch {
  input::InputSystem* system;
  platform::window::Window* window;
  JoystickState* state;
};

// Sets up one joystick; answers false to end the enumeration.
bool Input_EnumJoystickCallback(const input::JoystickInstance& instance, void* context) {
  JoystickSearch* search = static_cast<JoystickSearch*>(context);
  input::Joystick* device = nullptr;
  if (!Succeeded(search->system->CreateJoystick(instance, &device))) return true;
  if (!Succeeded(device->SetCooperativeLevel(search->window, input::COOPERATIVE_NONEXCLUSIVE | input::COOPERATIVE_FOREGROUND))) {
    device->Release();
    return true;
  }
  if (!Succeeded(device->SetRange(input::JOYSTICKAXIS_X, -kJoystickRange, kJoystickRange)) ||
      !Succeeded(device->SetRange(input::JOYSTICKAXIS_Y, -kJoystickRange, kJoystickRange))) {
    device->Release();
    return false;
  }
  const int how = static_cast<int>(input::PropertyHow::ByOffset);
  const int deadZone = static_cast<int>(input::JoystickProperty::DeadZone);
  // The dead zone results are ignored, so a joystick that refuses the setting is still used.
  Input_SetJoystickProperty(device, deadZone, input::JOYSTICKAXIS_X, how, 1);
  Input_SetJoystickProperty(device, deadZone, input::JOYSTICKAXIS_Y, how, 1);
  // The caller's record takes over the device here, and Input_ReleaseJoystick later releases it.
  search->state->device = device;
  search->state->present = 1;
  return false;
}

}  // namespace

int Input_InitJoystick(void*, platform::window::Window* window, JoystickState* state) {
  if (state == nullptr) return 0;
  // The record is wiped without looking at its old contents, so a device it still holds must be
  // released with Input_ReleaseJoystick first.
  std::memset(state, 0, sizeof *state);
  Result result = Result::Ok;
  input::InputSystem* system = input::InputSystem::Create(&result);
  if (system == nullptr) return INPUT_FAILED(result);
  JoystickSearch search = {system, window, state};
  result = system->EnumJoysticks(Input_EnumJoystickCallback, &search);
  // The joystick keeps what it needs of the system alive.
  system->Release();
  if (!Succeeded(result)) return INPUT_FAILED(result);
  // With no joystick found, present is still 0 and this answers 0 without recording an error. If
  // only the acquire fails, the record keeps its device, so it still has to be released.
  return Input_AcquireJoystick(state);
}

// Answers a platform result code, not the 1 or 0 of the neighbouring functions.
int Input_SetJoystickProperty(input::Joystick* device, int property, uint32_t axisOffset, int how, uint32_t value) {
  if (device == nullptr) return static_cast<int>(Result::InputInvalidParam);
  return static_cast<int>(device->SetProperty(static_cast<input::JoystickProperty>(property), axisOffset,
                                              static_cast<input::PropertyHow>(how), value));
}

int Input_AcquireJoystick(JoystickState* state) {
  return state != nullptr && state->present && state->device != nullptr && Succeeded(state->device->Acquire());
}

int Input_ReadJoystick(JoystickState* state) {
  if (state == nullptr || !state->present || state->device == nullptr) return 0;
  input::JoystickState reading = {};
  // The device is polled first so that the state fetched next is up to date.
  Result result = state->device->Poll();
  if (Succeeded(result)) result = state->device->GetDeviceState(&reading);
  if (!Succeeded(result)) {
    // Takes the joystick back for the next call; this one still answers 0 and leaves the last axes
    // and buttons in the record.
    if (result == Result::InputLost || result == Result::InputNotAcquired) state->device->Acquire();
    return 0;
  }
  state->x = reading.x;
  // The sign is turned so that up is positive: a device reading of -1000 is stored as 1000.
  state->y = -reading.y;
  state->button1 = (reading.buttons[0] & input::STATE_DOWN) != 0;
  state->button2 = (reading.buttons[1] & input::STATE_DOWN) != 0;
  return 1;
}

// Clearing the pointer makes a second call harmless, and clearing present makes the axis getters
// answer 0 whatever x and y still hold.
void Input_ReleaseJoystick(JoystickState* state) {
  if (state == nullptr || state->device == nullptr) return;
  state->device->Unacquire();
  state->device->Release();
  state->device = nullptr;
  state->present = 0;
}

int Input_JoystickPresent(const JoystickState* state) { return state != nullptr && state->present; }

// The cast comes before the division to keep the fraction: 250 gives 0.25, where integer division
// would give 0.
float Input_GetJoystickX(const JoystickState* state) {
  return Input_JoystickPresent(state) ? static_cast<float>(state->x) / kJoystickRange : 0.0f;
}

float Input_GetJoystickY(const JoystickState* state) {
  return Input_JoystickPresent(state) ? static_cast<float>(state->y) / kJoystickRange : 0.0f;
}
