// Joysticks: SDL's joysticks in SDL's order, axes scaled to the range asked for with a dead
// zone and a saturation, hats as point-of-view angles, 32 buttons.
#include <SDL2/SDL.h>

#include <cstdio>
#include <cstring>

#include "platform/input/Input.h"

namespace platform::input {

namespace {

// Enumeration starts SDL's joystick subsystem on its first call, and CreateJoystick refuses to
// open a stick until that has succeeded. Each Joystick then owns one SDL handle and a set of
// per-axis settings. Those settings can change only while the device is not acquired, whereas
// reading needs it acquired. Poll refreshes SDL's readings; GetDeviceState only converts the
// latest ones, passing each axis through Scale, so a caller polls first to get fresh values.
constexpr int kAxes = 6;
constexpr int32_t kFullScale = 10000;  // the property unit: ten-thousandths of the half range

// Offsets are in bytes, four per axis, in the order x, y, z, rx, ry, rz: 8 gives index 2 (z),
// while 6 (not a multiple of 4) and 24 (past rz) give -1.
int AxisIndex(uint32_t offset) {
  if (offset % 4 != 0 || offset / 4 >= kAxes) return -1;
  return static_cast<int>(offset / 4);
}

// Angles are hundredths of a degree clockwise from up. A centred hat needs the separate all-ones
// value because 0 already means up.
uint32_t HatAngle(uint8_t hat) {
  switch (hat) {
    case SDL_HAT_UP: return 0;
    case SDL_HAT_RIGHTUP: return 4500;
    case SDL_HAT_RIGHT: return 9000;
    case SDL_HAT_RIGHTDOWN: return 13500;
    case SDL_HAT_DOWN: return 18000;
    case SDL_HAT_LEFTDOWN: return 22500;
    case SDL_HAT_LEFT: return 27000;
    case SDL_HAT_LEFTUP: return 31500;
    default: return 0xFFFFFFFFu;
  }
}

}  // namespace

Result InputSystem::EnumJoysticks(JoystickCallback callback, void* context) {
  if (callback == nullptr) return Result::InputInvalidParam;
  if (!joysticksStarted_) {
    // The devices decide about the focus themselves (foreground level); SDL must not drop
    // readings while the window is in the background.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) return Result::InputGeneric;
    // Set only after SDL has started, so a failed start is tried again by the next enumeration.
    joysticksStarted_ = true;
  }
  const int count = SDL_NumJoysticks();
  for (int index = 0; index < count; index++) {
    JoystickInstance instance = {};
    // This is a position in SDL's current list, not a lasting identity; plugging or unplugging a
    // stick can shift it before CreateJoystick uses it.
    instance.deviceIndex = index;
    const char* name = SDL_JoystickNameForIndex(index);
    std::snprintf(instance.name, sizeof instance.name, "%s", name ? name : "");
    // A callback returning false ends the listing early, which still counts as success.
    if (!callback(instance, context)) break;
  }
  return Result::Ok;
}

Result InputSystem::CreateJoystick(const JoystickInstance& instance, Joystick** out) {
  if (out == nullptr) return Result::InputInvalidParam;
  *out = nullptr;
  if (!joysticksStarted_) return Result::InputNotInitialized;
  SDL_Joystick* joystick = SDL_JoystickOpen(instance.deviceIndex);
  if (joystick == nullptr) return Result::InputNotFound;
  *out = new Joystick(this, joystick);
  return Result::Ok;
}

Joystick::Joystick(InputSystem* system, void* sdlJoystick) : Device(system), joystick_(sdlJoystick) {}

Joystick::~Joystick() { SDL_JoystickClose(static_cast<SDL_Joystick*>(joystick_)); }

bool Joystick::Available() const { return SDL_JoystickGetAttached(static_cast<SDL_Joystick*>(joystick_)) == SDL_TRUE; }

Result Joystick::SetRange(uint32_t axis, int32_t minimum, int32_t maximum) {
  const int index = AxisIndex(axis);
  if (index < 0 || minimum >= maximum) return Result::InputInvalidParam;
  if (IsAcquired()) return Result::InputAcquired;
  axes_[index].minimum = minimum;
  axes_[index].maximum = maximum;
  return Result::Ok;
}

Result Joystick::SetProperty(JoystickProperty property, uint32_t axis, PropertyHow how, uint32_t value) {
  if (value > static_cast<uint32_t>(kFullScale)) return Result::InputInvalidParam;
  if (IsAcquired()) return Result::InputAcquired;
  int first = 0, last = kAxes - 1;
  if (how == PropertyHow::ByOffset) {
    // Narrows the loop below to a single axis; the Device form keeps all six and accepts only axis
    // 0.
    first = last = AxisIndex(axis);
    if (first < 0) return Result::InputInvalidParam;
  } else if (how != PropertyHow::Device || axis != 0) {
    return Result::InputInvalidParam;
  }
  for (int index = first; index <= last; index++) {
    switch (property) {
      case JoystickProperty::DeadZone: axes_[index].deadZone = value; break;
      case JoystickProperty::Saturation: axes_[index].saturation = value; break;
      // Reached on the first pass, before any axis has been changed.
      default: return Result::InputUnsupported;
    }
  }
  return Result::Ok;
}

// With dead zone 1000, saturation 9000 and range -100..100, a raw 16384 becomes position 5000,
// then (5000 - 1000) * 10000 / 8000 = 5000, and finally 50.
int32_t Joystick::Scale(const Axis& axis, int16_t raw) const {
  // SDL's reading as a position of -10000..10000, then dead zone and saturation, then the
  // range; the arithmetic rounds to the nearest step.
  int64_t position = static_cast<int64_t>(raw) * kFullScale / 32767;
  if (position < -kFullScale) position = -kFullScale;
  const int64_t magnitude = position < 0 ? -position : position;
  const int64_t dead = axis.deadZone;
  // A saturation at or below the dead zone makes the axis a switch: with dead zone 2000 and
  // saturation 1500, magnitude 2000 gives 0 and 2001 gives full scale.
  const int64_t saturation = axis.saturation > axis.deadZone ? axis.saturation : axis.deadZone + 1;
  int64_t scaled;
  if (magnitude <= dead) {
    scaled = 0;
  } else if (magnitude >= saturation) {
    scaled = kFullScale;
  } else {
    scaled = (magnitude - dead) * kFullScale / (saturation - dead);
  }
  if (position < 0) scaled = -scaled;
  const int64_t span = static_cast<int64_t>(axis.maximum) - axis.minimum;
  // Shifting by kFullScale makes the numerator non-negative, so adding half the divisor rounds to
  // nearest: the centre of 0..65535 is 32768.
  return static_cast<int32_t>(axis.minimum + ((scaled + kFullScale) * span + kFullScale) / (2 * kFullScale));
}

Result Joystick::Poll() {
  const Result acquired = CheckAcquired();
  if (acquired != Result::Ok) return acquired;
  SDL_JoystickUpdate();
  // Checked again so that the answer reflects the acquisition after the update, not before it.
  return CheckAcquired();
}

Result Joystick::GetDeviceState(JoystickState* out) {
  if (out == nullptr) return Result::InputInvalidParam;
  const Result acquired = CheckAcquired();
  if (acquired != Result::Ok) return acquired;
  SDL_Joystick* joystick = static_cast<SDL_Joystick*>(joystick_);
  std::memset(out, 0, sizeof *out);
  int32_t* axisFields[kAxes] = {&out->x, &out->y, &out->z, &out->rx, &out->ry, &out->rz};
  const int axisCount = SDL_JoystickNumAxes(joystick);
  for (int index = 0; index < kAxes; index++) {
    // An axis the stick lacks rests at its centre.
    const int16_t raw = index < axisCount ? SDL_JoystickGetAxis(joystick, index) : 0;
    *axisFields[index] = Scale(axes_[index], raw);
  }
  // Sliders are not read from SDL; they report the centre of a default Axis, whatever SetRange was
  // given.
  for (int index = 0; index < 2; index++) out->slider[index] = Scale(Axis{}, 0);
  const int hats = SDL_JoystickNumHats(joystick);
  for (int index = 0; index < 4; index++) out->pov[index] = index < hats ? HatAngle(SDL_JoystickGetHat(joystick, index)) : 0xFFFFFFFFu;
  const int buttons = SDL_JoystickNumButtons(joystick);
  // Buttons past the 32nd are ignored, and those the stick lacks keep the zero from the memset.
  for (int index = 0; index < 32 && index < buttons; index++)
    out->buttons[index] = SDL_JoystickGetButton(joystick, index) ? STATE_DOWN : 0;
  return Result::Ok;
}

}  // namespace platform::input
