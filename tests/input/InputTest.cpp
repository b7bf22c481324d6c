// Keyboard, mouse and joystick: SDL's events in, the engine's key tables, mouse state and
// joystick record out. Events are pushed into SDL's queue as the system would queue them;
// the joystick is SDL's virtual joystick.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <string>

#include "DirectDraw.h"
#include "Input.h"
#include "Keys.h"
#include "Main.h"
#include "MainModule.h"
#include "platform/input/Input.h"
#include "platform/window/Window.h"

namespace {

void PushKey(SDL_Scancode code, bool down) {
  SDL_Event event = {};
  event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  event.key.keysym.scancode = code;
  SDL_PushEvent(&event);
}

void PushFocus(bool gained) {
  SDL_Event event = {};
  event.type = SDL_WINDOWEVENT;
  event.window.event = gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
  SDL_PushEvent(&event);
}

void PushMotion(int dx, int dy) {
  SDL_Event event = {};
  event.type = SDL_MOUSEMOTION;
  event.motion.xrel = dx;
  event.motion.yrel = dy;
  SDL_PushEvent(&event);
}

void PushButton(uint8_t button, bool down) {
  SDL_Event event = {};
  event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  event.button.button = button;
  event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  SDL_PushEvent(&event);
}

bool Pressed(int code) { return Input_KeyState[code] && !Input_PreviousKeyState[code]; }

// The engine's keyboard in a window that has the focus.
class KeyTables : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = Main_Module;
    Main_Module.flags = 0;
    Main_Module.appActive = 1;
    ASSERT_EQ(Input_InitKeys(), 1);
    PushFocus(true);
  }
  void TearDown() override {
    Input_ReleaseMouse();
    Input_ReleaseKeys();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    Main_Module = saved_;
  }
  MainModule saved_;
};

}  // namespace

TEST(ScanCodes, PhysicalKeysGiveSetOneCodes) {
  const struct {
    SDL_Scancode sdl;
    int code;
  } cases[] = {
      {SDL_SCANCODE_ESCAPE, KEY_ESCAPE},        {SDL_SCANCODE_A, KEY_A},
      {SDL_SCANCODE_Z, KEY_Z},                  {SDL_SCANCODE_0, KEY_ZERO},
      {SDL_SCANCODE_RETURN, KEY_RETURN},        {SDL_SCANCODE_KP_ENTER, KEYPAD_ENTER},
      {SDL_SCANCODE_RCTRL, KEY_RIGHTCTRL},      {SDL_SCANCODE_RALT, KEY_ALTGR},
      {SDL_SCANCODE_KP_DIVIDE, KEYPAD_FORWARDSLASH}, {SDL_SCANCODE_KP_PERIOD, KEYPAD_DELETE},
      {SDL_SCANCODE_PRINTSCREEN, KEY_PRINTSCREEN}, {SDL_SCANCODE_UP, KEY_CURSORUP},
      {SDL_SCANCODE_PAGEDOWN, KEY_PGDN},        {SDL_SCANCODE_DELETE, KEY_DELETE},
      {SDL_SCANCODE_F11, KEY_F11},              {SDL_SCANCODE_F12, KEY_F12},
      // The keys of a UK board by position: ' @ beside the semicolon, ` left of 1, # beside
      // Return, \ beside the left shift, and the comma, full stop and slash keys.
      {SDL_SCANCODE_APOSTROPHE, KEY_AT},        {SDL_SCANCODE_GRAVE, KEY_RSINGLEQUOTE},
      {SDL_SCANCODE_NONUSHASH, KEY_HASH},       {SDL_SCANCODE_BACKSLASH, KEY_HASH},
      {SDL_SCANCODE_NONUSBACKSLASH, KEY_BACKSLASH}, {SDL_SCANCODE_COMMA, KEY_LEFTARROW},
      {SDL_SCANCODE_PERIOD, KEY_RIGHTARROW},    {SDL_SCANCODE_SLASH, KEY_QUESTIONMARK},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::input::ScanCodeFromSdl(c.sdl), c.code) << SDL_GetScancodeName(c.sdl);
  EXPECT_EQ(platform::input::ScanCodeFromSdl(SDL_SCANCODE_UNKNOWN), 0);
  EXPECT_EQ(platform::input::ScanCodeFromSdl(-1), 0);
  EXPECT_EQ(platform::input::ScanCodeFromSdl(SDL_NUM_SCANCODES), 0);

  // Every key that has a name can be typed.
  Keys_Initialise();
  bool reachable[256] = {};
  for (int sdl = 0; sdl < SDL_NUM_SCANCODES; sdl++) reachable[platform::input::ScanCodeFromSdl(sdl)] = true;
  for (int code = 1; code < 256; code++) {
    if (Keys_GetKeyName(code) != nullptr) {
      EXPECT_TRUE(reachable[code]) << Keys_GetKeyName(code);
    }
  }
}

TEST_F(KeyTables, PressIsTheFrameWhereCurrentIsSetAndPreviousIsNot) {
  Input_ReadKeys();  // acquires: the keyboard had no focus at start-up
  PushKey(SDL_SCANCODE_SPACE, true);
  Input_ReadKeys();
  EXPECT_TRUE(Pressed(KEY_SPACE));
  EXPECT_EQ(Input_AnyKeysPressed(), 1);
  Input_ReadKeys();
  EXPECT_NE(Input_KeyState[KEY_SPACE], 0);
  EXPECT_NE(Input_PreviousKeyState[KEY_SPACE], 0);
  EXPECT_FALSE(Pressed(KEY_SPACE));
  PushKey(SDL_SCANCODE_LSHIFT, true);
  PushKey(SDL_SCANCODE_SPACE, false);
  Input_ReadKeys();
  EXPECT_EQ(Input_KeyState[KEY_SPACE], 0);
  EXPECT_NE(Input_PreviousKeyState[KEY_SPACE], 0);
  EXPECT_TRUE(Pressed(KEY_LEFTSHIFT));
  EXPECT_EQ(Input_AnyKeysPressed(), 1);
}

TEST_F(KeyTables, LosingTheActivationInAWindowClearsBothTables) {
  Input_ReadKeys();
  PushKey(SDL_SCANCODE_W, true);
  Input_ReadKeys();
  Input_ReadKeys();
  ASSERT_NE(Input_PreviousKeyState[KEY_W], 0);
  Main_Module.appActive = 0;
  Input_ReadKeys();
  EXPECT_EQ(Input_KeyState[KEY_W], 0);
  EXPECT_EQ(Input_PreviousKeyState[KEY_W], 0);
  EXPECT_EQ(Input_AnyKeysPressed(), 0);

  // In full screen the tables keep being read whatever the activation flag says.
  Main_Module.flags |= MAINFLAG_FULLSCREEN;
  Input_ReadKeys();  // acquires again
  Input_ReadKeys();
  EXPECT_NE(Input_KeyState[KEY_W], 0);
}

TEST_F(KeyTables, FocusGoingReleasesHeldKeysAndTheKeyboardComesBack) {
  Input_ReadKeys();
  PushKey(SDL_SCANCODE_LEFT, true);
  Input_ReadKeys();
  ASSERT_NE(Input_KeyState[KEY_CURSORLEFT], 0);
  // The window loses the focus: the read fails, the key is gone, no key comes up as held.
  PushFocus(false);
  Input_ReadKeys();
  EXPECT_EQ(Input_KeyState[KEY_CURSORLEFT], 0);
  Input_ReadKeys();
  EXPECT_EQ(Input_AnyKeysPressed(), 0);
  // Back in focus the keyboard is acquired again and new presses are seen.
  PushFocus(true);
  Input_ReadKeys();
  PushKey(SDL_SCANCODE_RIGHT, true);
  Input_ReadKeys();
  EXPECT_TRUE(Pressed(KEY_CURSORRIGHT));
  EXPECT_EQ(Input_KeyState[KEY_CURSORLEFT], 0);
}

TEST(InputDevices, ForegroundDevicesNeedTheFocusAndLevelsAreChecked) {
  using namespace platform::input;
  using platform::Result;
  Result result;
  InputSystem* system = InputSystem::Create(&result);
  ASSERT_NE(system, nullptr);
  Keyboard* keyboard = nullptr;
  ASSERT_EQ(system->CreateKeyboard(&keyboard), Result::Ok);
  EXPECT_EQ(keyboard->SetCooperativeLevel(nullptr, COOPERATIVE_EXCLUSIVE | COOPERATIVE_NONEXCLUSIVE | COOPERATIVE_FOREGROUND),
            Result::InputInvalidParam);
  EXPECT_EQ(keyboard->SetCooperativeLevel(nullptr, COOPERATIVE_NONEXCLUSIVE), Result::InputInvalidParam);
  ASSERT_EQ(keyboard->SetCooperativeLevel(nullptr, COOPERATIVE_NONEXCLUSIVE | COOPERATIVE_FOREGROUND), Result::Ok);
  uint8_t keys[256];
  EXPECT_EQ(keyboard->GetDeviceState(keys), Result::InputNotAcquired);
  PushFocus(false);
  EXPECT_EQ(keyboard->Acquire(), Result::InputNotAcquired);
  PushFocus(true);
  ASSERT_EQ(keyboard->Acquire(), Result::Ok);
  EXPECT_EQ(keyboard->SetCooperativeLevel(nullptr, COOPERATIVE_NONEXCLUSIVE | COOPERATIVE_BACKGROUND), Result::InputAcquired);
  EXPECT_EQ(keyboard->GetDeviceState(keys), Result::Ok);
  // A focus that goes and comes back between two reads still loses the device once.
  PushFocus(false);
  PushFocus(true);
  EXPECT_EQ(keyboard->GetDeviceState(keys), Result::InputLost);
  EXPECT_EQ(keyboard->GetDeviceState(keys), Result::InputNotAcquired);
  // A background device does not care.
  Keyboard* background = nullptr;
  ASSERT_EQ(system->CreateKeyboard(&background), Result::Ok);
  PushFocus(false);
  EXPECT_EQ(background->Acquire(), Result::Ok);
  EXPECT_EQ(background->GetDeviceState(keys), Result::Ok);
  background->Release();
  keyboard->Release();
  system->Release();
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

TEST_F(KeyTables, MouseDeviceMovesWithinItsRectangleAndTellsAHeldButton) {
  EXPECT_EQ(Input_InitMouse(0, 5, 5, 10, 10, 100, 100), 0);  // start outside the rectangle
  ASSERT_EQ(Input_InitMouse(0, 50, 50, 0, 0, 99, 79), 1);
  EXPECT_EQ(Input_GetMouseX(), 50);
  PushMotion(30, -10);
  PushMotion(40, -5);
  PushButton(SDL_BUTTON_LEFT, true);
  Input_ReadMouse();
  EXPECT_EQ(Input_GetMouseX(), 99);  // held to the right edge
  EXPECT_EQ(Input_GetMouseY(), 35);
  EXPECT_EQ(Input_GetMouseDeltaX(), 70);
  EXPECT_EQ(Input_GetMouseDeltaY(), -15);
  EXPECT_EQ(Input_GetMouseLeftDown(), 1);
  EXPECT_EQ(Input_GetMouseLeftHeld(), 0);  // down only since this read
  PushButton(SDL_BUTTON_RIGHT, true);
  Input_ReadMouse();
  EXPECT_EQ(Input_GetMouseDeltaX(), 0);  // the motion is taken once
  EXPECT_EQ(Input_GetMouseLeftHeld(), 1);
  EXPECT_EQ(Input_GetMouseRightDown(), 1);
  PushMotion(-500, -500);
  PushButton(SDL_BUTTON_LEFT, false);
  Input_ReadMouse();
  EXPECT_EQ(Input_GetMouseX(), 0);
  EXPECT_EQ(Input_GetMouseY(), 0);
  EXPECT_EQ(Input_GetMouseLeftDown(), 0);
  EXPECT_EQ(Input_GetMouseLeftHeld(), 0);
}

TEST(MouseFlags, StateLoopClearsReleasesAndDoubleClicksButNotTheButtonsHeld) {
  *Input_GetMouseButtons() = {1, 1, 1, 1, 1, 1};
  Input_ClearMouseRelease();
  EXPECT_EQ(Input_GetMouseLeftReleased(), 0);
  EXPECT_EQ(Input_GetMouseButtons()->rightReleased, 0);
  EXPECT_EQ(Input_GetMouseButtons()->leftDoubleClick, 1);
  *Input_GetMouseButtons() = {1, 1, 1, 1, 1, 1};
  Input_ClearMouseFlags();
  const InputMouseButtons cleared = {1, 1, 0, 0, 0, 0};
  const InputMouseButtons* now = Input_GetMouseButtons();
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(now), sizeof *now),
            std::string(reinterpret_cast<const char*>(&cleared), sizeof cleared));
  EXPECT_EQ(Input_GetMouseLeftDown(), 1);
  EXPECT_EQ(Input_GetMouseRightDown(), 1);
  *Input_GetMouseButtons() = {};
}

// ---- Joystick ---------------------------------------------------------------------------------

class VirtualJoystick : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0);
    index_ = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 2, 2, 0);
    ASSERT_GE(index_, 0) << SDL_GetError();
    handle_ = SDL_JoystickOpen(index_);  // the test's own handle, to move the stick
    ASSERT_NE(handle_, nullptr);
    // The keyboard, made at start-up, keeps the input system's event watch running.
    ASSERT_EQ(Input_InitKeys(), 1);
    PushFocus(true);
  }
  void TearDown() override {
    Input_ReleaseJoystick(&state_);
    Input_ReleaseKeys();
    if (handle_) SDL_JoystickClose(handle_);
    if (index_ >= 0 && SDL_NumJoysticks() > index_) SDL_JoystickDetachVirtual(index_);
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
  }
  void Move(int16_t x, int16_t y, bool button1, bool button2) {
    SDL_JoystickSetVirtualAxis(handle_, 0, x);
    SDL_JoystickSetVirtualAxis(handle_, 1, y);
    SDL_JoystickSetVirtualButton(handle_, 0, button1);
    SDL_JoystickSetVirtualButton(handle_, 1, button2);
  }
  int index_ = -1;
  SDL_Joystick* handle_ = nullptr;
  JoystickState state_ = {};
};

TEST_F(VirtualJoystick, AxesReadPlusMinusAThousandWithYUp) {
  ASSERT_EQ(Input_InitJoystick(nullptr, nullptr, &state_), 1);
  EXPECT_TRUE(Input_JoystickPresent(&state_));
  const struct {
    int16_t x, y;
    bool b1, b2;
    int32_t wantX, wantY;
    float fx, fy;
  } cases[] = {
      {0, -32768, false, false, 0, 1000, 0.0f, 1.0f},      // fully up
      {32767, 32767, true, false, 1000, -1000, 1.0f, -1.0f},
      {-32768, 0, false, true, -1000, 0, -1.0f, 0.0f},
      {16384, -16384, true, true, 500, 500, 0.5f, 0.5f},
      {3, -3, false, false, 0, 0, 0.0f, 0.0f},             // inside the dead zone
  };
  for (const auto& c : cases) {
    Move(c.x, c.y, c.b1, c.b2);
    ASSERT_EQ(Input_ReadJoystick(&state_), 1);
    EXPECT_EQ(state_.x, c.wantX) << c.x;
    EXPECT_EQ(state_.y, c.wantY) << c.y;
    EXPECT_EQ(state_.button1, c.b1 ? 1 : 0);
    EXPECT_EQ(state_.button2, c.b2 ? 1 : 0);
    EXPECT_FLOAT_EQ(Input_GetJoystickX(&state_), c.fx);
    EXPECT_FLOAT_EQ(Input_GetJoystickY(&state_), c.fy);
  }
}

TEST_F(VirtualJoystick, UnpluggedStickFailsTheReadAndFocusLossIsRecovered) {
  ASSERT_EQ(Input_InitJoystick(nullptr, nullptr, &state_), 1);
  Move(32767, 0, false, false);
  PushFocus(false);
  EXPECT_EQ(Input_ReadJoystick(&state_), 0);
  PushFocus(true);
  EXPECT_EQ(Input_ReadJoystick(&state_), 0);  // acquired again by the failed read ...
  EXPECT_EQ(Input_ReadJoystick(&state_), 1);  // ... and read after it
  EXPECT_EQ(state_.x, 1000);
  SDL_JoystickClose(handle_);
  handle_ = nullptr;
  ASSERT_EQ(SDL_JoystickDetachVirtual(index_), 0);
  index_ = -1;
  EXPECT_EQ(Input_ReadJoystick(&state_), 0);
  EXPECT_EQ(Input_ReadJoystick(&state_), 0);
}

TEST(Joystick, NoneAttachedMeansNoJoystickAndZeroAxes) {
  JoystickState state = {};
  state.x = 1000;
  EXPECT_EQ(Input_InitJoystick(nullptr, nullptr, &state), 0);
  EXPECT_FALSE(Input_JoystickPresent(&state));
  EXPECT_EQ(Input_GetJoystickX(&state), 0.0f);
  EXPECT_EQ(Input_GetJoystickY(&state), 0.0f);
  EXPECT_EQ(Input_ReadJoystick(&state), 0);
  EXPECT_EQ(Input_GetJoystickX(nullptr), 0.0f);
  Input_ReleaseJoystick(&state);
}

// ---- Cursor ---------------------------------------------------------------------------------------

TEST(Cursor, PositionIsHeldToTheApplicationAndMotionIsTheDifference) {
  const MainModule saved = Main_Module;
  Main_Module.flags = 0;
  ASSERT_EQ(Main_InitApp(nullptr), 1);
  DirectDraw_Initialise(Main_GetWindow());
  ASSERT_EQ(DirectDraw_SetupWindowed(nullptr, 0, 0, 640, 480), 1);
  platform::window::Window* window = Main_GetWindow();
  // A wider window shows the 640 x 480 picture with bars left and right (80 pixels each).
  window->Place(platform::window::Placement::Windowed, 0, 0, 800, 480);
  window->SetRenderSize(640, 480);
  SDL_Window* sdlWindow = static_cast<SDL_Window*>(window->NativeHandle());
  const struct {
    int wx, wy;
    int x, y;
  } cases[] = {
      {400, 240, 320, 240},
      {10, 100, 0, 100},     // on the left bar: the nearest edge pixel
      {799, 479, 639, 479},  // beyond the picture on the right
      {80, 0, 0, 0},
  };
  int lastX = 0, lastY = 0;
  for (const auto& c : cases) {
    SDL_WarpMouseInWindow(sdlWindow, c.wx, c.wy);
    SDL_PumpEvents();
    Input_ReadMouse2();
    EXPECT_EQ(Input_GetMouseX(), c.x) << c.wx;
    EXPECT_EQ(Input_GetMouseY(), c.y) << c.wy;
    EXPECT_EQ(Input_GetMouseDeltaX(), c.x - lastX);
    EXPECT_EQ(Input_GetMouseDeltaY(), c.y - lastY);
    lastX = c.x;
    lastY = c.y;
  }
  Input_SetCursorPos(100, 50);
  EXPECT_EQ(Input_GetMouseX(), 100);
  EXPECT_EQ(Input_GetMouseDeltaX(), 0);
  SDL_PumpEvents();
  Input_ReadMouse2();
  EXPECT_EQ(Input_GetMouseX(), 100);  // the system cursor went there too
  EXPECT_EQ(Input_GetMouseY(), 50);
  EXPECT_EQ(Input_GetMouseDeltaX(), 0);
  DirectDraw_Shutdown();
  Main_DestroyWindow();
  Main_Module = saved;
}

// The main window's presents follow the display's refresh: at 50 Hz one every 20 ms. A present
// before its time waits for it, a late one goes at once, one due further off than a refresh
// (the clock went back) goes at once too; an unknown rate never waits.
TEST(PresentPacing, PresentsWaitForTheNextRefresh) {
  constexpr int64_t ms = 1000000;
  struct Case {
    int rate;
    int64_t now, next, wait, nextAfter;
  } const cases[] = {
      {0, 1000 * ms, 5, 0, 5},
      {50, 1000 * ms, 0, 0, 1020 * ms},
      {50, 1005 * ms, 1020 * ms, 15 * ms, 1040 * ms},
      {50, 1050 * ms, 1040 * ms, 0, 1070 * ms},
      {50, 1000 * ms, 1070 * ms, 0, 1020 * ms},
      {60, 0, 16666666, 16666666, 33333332},
  };
  for (const Case& c : cases) {
    int64_t next = c.next;
    EXPECT_EQ(platform::window::PresentWait(c.rate, c.now, &next), c.wait) << c.rate << " Hz at " << c.now;
    EXPECT_EQ(next, c.nextAfter) << c.rate << " Hz at " << c.now;
  }
}
