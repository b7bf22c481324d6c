// The input system, the device base with its acquisition rules, the keyboard and the mouse,
// and the event watch that feeds them.
#include "platform/input/Input.h"

#include <SDL2/SDL.h>

#include <cstring>

#include "platform/input/InputEvents.h"

namespace platform::input {

// ---- Event watch ------------------------------------------------------------------------------

namespace events {

namespace {

// One state serves every input system and device in the process: Watch writes it, and the devices
// read it through State().
EventState gState;
int gWatchers;

// The slots index the four button bytes a mouse read copies out; a button beyond these four gets
// -1 and is dropped by Watch.
int MouseButtonSlot(uint8_t sdlButton) {
  switch (sdlButton) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    case SDL_BUTTON_X1: return 3;
    default: return -1;
  }
}

void LoseFocus() {
  // Nothing held survives the focus: the keys come up as the device is lost.
  gState.focus = false;
  // Counting losses lets CheckAcquired notice one that was over before the next read. A device
  // acquired at generation 3 finds 4 after focus went and came back, and reports InputLost
  // although focus is true again.
  gState.focusGeneration++;
  std::memset(gState.keys, 0, sizeof gState.keys);
  std::memset(gState.mouseButtons, 0, sizeof gState.mouseButtons);
}

// Runs as each event is queued, both for the system's events and for pushed ones.
int SDLCALL Watch(void*, SDL_Event* event) {
  switch (event->type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      const uint8_t code = ScanCodeFromSdl(event->key.keysym.scancode);
      // Code 0 means the key has no set-1 code, so it must not mark byte 0 as a key. Auto-repeat
      // just writes the same value again.
      if (code != 0) gState.keys[code] = event->type == SDL_KEYDOWN ? STATE_DOWN : 0;
      break;
    }
    case SDL_MOUSEMOTION:
      // Movement adds up between reads: xrel of 3, then -1, leaves 2 for the next read.
      gState.mouseX += event->motion.xrel;
      gState.mouseY += event->motion.yrel;
      break;
    case SDL_MOUSEWHEEL:
      gState.mouseZ += event->wheel.y * 120;  // one notch is 120 units
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      const int slot = MouseButtonSlot(event->button.button);
      if (slot >= 0) gState.mouseButtons[slot] = event->type == SDL_MOUSEBUTTONDOWN ? STATE_DOWN : 0;
      break;
    }
    case SDL_WINDOWEVENT:
      if (event->window.event == SDL_WINDOWEVENT_FOCUS_GAINED) gState.focus = true;
      if (event->window.event == SDL_WINDOWEVENT_FOCUS_LOST) LoseFocus();
      break;
    default:
      break;
  }
  // SDL ignores the result of an event watch, so the event still reaches the message pump.
  return 0;
}

}  // namespace

void StartWatching() {
  // The watch is installed by the first input system and removed with the last, which
  // also holds SDL's event loop running in between.
  if (gWatchers++ > 0) return;
  SDL_AddEventWatch(Watch, nullptr);
  gState = EventState{};
  // Focus gained before the watch existed sends no further event, so the starting value has to be
  // asked of SDL.
  gState.focus = SDL_GetKeyboardFocus() != nullptr;
}

void StopWatching() {
  // An unmatched stop leaves the count at zero instead of wrapping it below.
  if (gWatchers == 0 || --gWatchers > 0) return;
  SDL_DelEventWatch(Watch, nullptr);
}

const EventState& State() { return gState; }

void ClearMouseMotion() { gState.mouseX = gState.mouseY = gState.mouseZ = 0; }

// Reading empties the totals, which all mice share, so the same motion is never reported twice.
void TakeMouseMotion(int32_t* x, int32_t* y, int32_t* z) {
  *x = gState.mouseX;
  *y = gState.mouseY;
  *z = gState.mouseZ;
  ClearMouseMotion();
}

}  // namespace events

// ---- Input system -------------------------------------------------------------------------------

InputSystem* InputSystem::Create(Result* result) {
  // SDL counts these starts, so each system pairs its own with one SDL_QuitSubSystem in Release.
  if (SDL_InitSubSystem(SDL_INIT_EVENTS) != 0) {
    if (result) *result = Result::InputGeneric;
    return nullptr;
  }
  events::StartWatching();
  if (result) *result = Result::Ok;
  return new InputSystem();
}

uint32_t InputSystem::AddRef() { return ++refCount_; }

uint32_t InputSystem::Release() {
  const uint32_t left = --refCount_;
  if (left == 0) {
    if (joysticksStarted_) SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    // The watch goes before the event subsystem it is registered with. Devices hold a reference to
    // the system, so none is left to read the state by then.
    events::StopWatching();
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
    delete this;
  }
  return left;
}

Result InputSystem::CreateKeyboard(Keyboard** out) {
  if (out == nullptr) return Result::InputInvalidParam;
  *out = new Keyboard(this);
  return Result::Ok;
}

Result InputSystem::CreateMouse(Mouse** out) {
  if (out == nullptr) return Result::InputInvalidParam;
  *out = new Mouse(this);
  return Result::Ok;
}

// ---- Devices ------------------------------------------------------------------------------------

Device::Device(InputSystem* system) : system_(system) { system_->AddRef(); }

Device::~Device() { system_->Release(); }

uint32_t Device::AddRef() { return ++refCount_; }

uint32_t Device::Release() {
  const uint32_t left = --refCount_;
  if (left == 0) {
    // This must happen before delete: once ~Device runs, the virtual call would no longer reach
    // Mouse::OnUnacquire and the pointer would stay captured.
    if (acquired_) Unacquire();
    delete this;
  }
  return left;
}

Result Device::SetCooperativeLevel(window::Window*, uint32_t flags) {
  const bool exclusive = (flags & COOPERATIVE_EXCLUSIVE) != 0;
  const bool foreground = (flags & COOPERATIVE_FOREGROUND) != 0;
  // Equal answers mean both bits or neither were given. Flags 0x5 (exclusive, foreground) pass
  // both tests; 0x7 fails here and 0x1 fails at the next.
  if (exclusive == ((flags & COOPERATIVE_NONEXCLUSIVE) != 0)) return Result::InputInvalidParam;
  if (foreground == ((flags & COOPERATIVE_BACKGROUND) != 0)) return Result::InputInvalidParam;
  // A device's level is fixed while it is acquired.
  if (acquired_) return Result::InputAcquired;
  // OnUnacquire tests these same flags to undo what OnAcquire did, so they must not change in
  // between.
  flags_ = flags;
  return Result::Ok;
}

Result Device::Acquire() {
  // A repeated call neither renews the focus generation nor runs OnAcquire, so pending mouse
  // motion is kept.
  if (acquired_) return Result::Ok;
  if (!Available()) return Result::InputNotFound;
  const events::EventState& state = events::State();
  if ((flags_ & COOPERATIVE_FOREGROUND) && !state.focus) return Result::InputNotAcquired;
  acquired_ = true;
  focusGeneration_ = state.focusGeneration;
  OnAcquire();
  return Result::Ok;
}

Result Device::Unacquire() {
  if (!acquired_) return Result::Ok;
  acquired_ = false;
  OnUnacquire();
  return Result::Ok;
}

// Every state read passes through here first. A loss is reported once as InputLost; later reads
// answer InputNotAcquired until Acquire succeeds again.
Result Device::CheckAcquired() {
  if (!acquired_) return Result::InputNotAcquired;
  const events::EventState& state = events::State();
  const bool focusWent = (flags_ & COOPERATIVE_FOREGROUND) && (!state.focus || state.focusGeneration != focusGeneration_);
  if (focusWent || !Available()) {
    // Going through Unacquire runs the device's hook, so an exclusive mouse gives the pointer back
    // when focus goes.
    Unacquire();
    return Result::InputLost;
  }
  return Result::Ok;
}

// ---- Keyboard -----------------------------------------------------------------------------------

Result Keyboard::GetDeviceState(uint8_t state[256]) {
  if (state == nullptr) return Result::InputInvalidParam;
  const Result acquired = CheckAcquired();
  if (acquired != Result::Ok) return acquired;
  std::memcpy(state, events::State().keys, 256);
  return Result::Ok;
}

// ---- Mouse --------------------------------------------------------------------------------------

void Mouse::OnAcquire() {
  // Motion gathered before acquisition is dropped, so the first read starts from zero.
  events::ClearMouseMotion();
  // An exclusive mouse owns the pointer: hidden, held in the window, reporting raw motion.
  if ((CooperativeFlags() & COOPERATIVE_EXCLUSIVE) && SDL_WasInit(SDL_INIT_VIDEO)) SDL_SetRelativeMouseMode(SDL_TRUE);
}

void Mouse::OnUnacquire() {
  // The video subsystem may already be shut down when the last reference goes, hence the check
  // before touching the mouse mode.
  if ((CooperativeFlags() & COOPERATIVE_EXCLUSIVE) && SDL_WasInit(SDL_INIT_VIDEO)) SDL_SetRelativeMouseMode(SDL_FALSE);
}

Result Mouse::GetDeviceState(MouseState* out) {
  if (out == nullptr) return Result::InputInvalidParam;
  const Result acquired = CheckAcquired();
  if (acquired != Result::Ok) return acquired;
  // Motion is taken only once the acquisition check has passed, so a failed read consumes nothing.
  // Buttons are current levels and are not reset: a press and release between two reads goes
  // unseen.
  events::TakeMouseMotion(&out->x, &out->y, &out->z);
  std::memcpy(out->buttons, events::State().mouseButtons, sizeof out->buttons);
  return Result::Ok;
}

}  // namespace platform::input
