// Keyboard, mouse and joysticks over SDL2, shaped as the engine's input calls expect them:
// an input system that makes devices, devices that are acquired and then read as a whole
// state. Keys are reported in PC set-1 scan codes (KEY_ESCAPE = 1 ... KEY_DELETE = 211 with
// the extended keys at 0x80 + their second byte), the table the engine's key names use.
//
// The devices follow SDL's events through an event watch, so they see what the message
// pump takes from the system as well as events that tests push. A device made with the
// foreground level can be acquired only while the application has the input focus, and
// loses its acquisition when the focus goes; the keys held then are released.
#pragma once

#include <cstdint>

#include "platform/system/Result.h"

namespace platform::window {
class Window;
}

namespace platform::input {

// The set-1 scan code of an SDL scan code; 0 for a key that has none.
uint8_t ScanCodeFromSdl(int sdlScanCode);

// Cooperative levels: exactly one of foreground or background, and one of exclusive or not.
enum : uint32_t {
  COOPERATIVE_EXCLUSIVE = 0x1,
  COOPERATIVE_NONEXCLUSIVE = 0x2,
  COOPERATIVE_FOREGROUND = 0x4,
  COOPERATIVE_BACKGROUND = 0x8,
};

// A button or key byte is down when its top bit is set.
enum : uint8_t { STATE_DOWN = 0x80 };

// The mouse's state since the previous read: relative motion and four buttons (16 bytes).
struct MouseState {
  int32_t x, y, z;
  uint8_t buttons[4];
};

// A joystick's state: axes in the range set for them (by default 0 to 65535), the
// point-of-view hats (0xFFFFFFFF centred, else hundredths of a degree clockwise from up)
// and 32 buttons.
struct JoystickState {
  int32_t x, y, z;
  int32_t rx, ry, rz;
  int32_t slider[2];
  uint32_t pov[4];
  uint8_t buttons[32];
};

// Axes are named by the offset of their field in JoystickState.
enum : uint32_t {
  JOYSTICKAXIS_X = 0,
  JOYSTICKAXIS_Y = 4,
  JOYSTICKAXIS_Z = 8,
  JOYSTICKAXIS_RX = 12,
  JOYSTICKAXIS_RY = 16,
  JOYSTICKAXIS_RZ = 20,
};

// How a property call names its object.
enum class PropertyHow : uint32_t { Device = 0, ByOffset = 1 };

// 32-bit joystick properties. The dead zone and the saturation are in ten-thousandths of
// the axis's half range: inside the dead zone the axis reads its centre, beyond the
// saturation its end.
enum class JoystickProperty : uint32_t { DeadZone = 1, Saturation = 2 };

struct JoystickInstance {
  int32_t deviceIndex;  // SDL's device index at enumeration time
  char name[128];
};

class Keyboard;
class Mouse;
class Joystick;

// The input system. Its devices keep a reference to it.
class InputSystem {
 public:
  // Starts SDL's event subsystem and the event watch. Null (with the reason) when SDL
  // refuses.
  static InputSystem* Create(Result* result);

  uint32_t AddRef();
  uint32_t Release();

  Result CreateKeyboard(Keyboard** out);
  Result CreateMouse(Mouse** out);

  // Calls back for every attached joystick in SDL's order until the callback answers
  // false. Starts SDL's joystick subsystem on first use.
  using JoystickCallback = bool (*)(const JoystickInstance& instance, void* context);
  Result EnumJoysticks(JoystickCallback callback, void* context);
  Result CreateJoystick(const JoystickInstance& instance, Joystick** out);

 private:
  InputSystem() = default;
  uint32_t refCount_ = 1;
  bool joysticksStarted_ = false;
};

// Shared by the three devices: reference count, cooperative level and acquisition.
class Device {
 public:
  uint32_t AddRef();
  uint32_t Release();
  // flags: COOPERATIVE_*; the window is kept only to name the owner.
  Result SetCooperativeLevel(window::Window* window, uint32_t flags);
  Result Acquire();
  Result Unacquire();
  bool IsAcquired() const { return acquired_; }

 protected:
  explicit Device(InputSystem* system);
  virtual ~Device();
  // Answers InputLost (and drops the acquisition) when the focus went since the device
  // was acquired, InputNotAcquired when it is not acquired, else Ok.
  Result CheckAcquired();
  uint32_t CooperativeFlags() const { return flags_; }
  virtual bool Available() const { return true; }
  virtual void OnAcquire() {}
  virtual void OnUnacquire() {}

 private:
  InputSystem* system_;
  uint32_t refCount_ = 1;
  uint32_t flags_ = 0;
  bool levelSet_ = false;
  bool acquired_ = false;
  uint64_t focusGeneration_ = 0;  // the focus generation at acquisition
};

class Keyboard : public Device {
 public:
  // The 256 key bytes (STATE_DOWN for a key held).
  Result GetDeviceState(uint8_t state[256]);

 private:
  friend class InputSystem;
  using Device::Device;
};

class Mouse : public Device {
 public:
  // Motion since the previous read (or since acquisition) and the buttons held. An
  // exclusive mouse hides the cursor and keeps it in the window.
  Result GetDeviceState(MouseState* out);

 private:
  friend class InputSystem;
  using Device::Device;
  void OnAcquire() override;
  void OnUnacquire() override;
};

class Joystick : public Device {
 public:
  // Axis range: readings are scaled from SDL's -32768..32767 to min..max.
  Result SetRange(uint32_t axis, int32_t minimum, int32_t maximum);
  Result SetProperty(JoystickProperty property, uint32_t axis, PropertyHow how, uint32_t value);
  // Takes the device's latest readings.
  Result Poll();
  Result GetDeviceState(JoystickState* out);

 private:
  friend class InputSystem;
  Joystick(InputSystem* system, void* sdlJoystick);
  ~Joystick() override;
  bool Available() const override;
  struct Axis {
    int32_t minimum = 0, maximum = 65535;
    uint32_t deadZone = 0, saturation = 10000;
  };
  int32_t Scale(const Axis& axis, int16_t raw) const;
  void* joystick_;
  Axis axes_[6];
};

}  // namespace platform::input
