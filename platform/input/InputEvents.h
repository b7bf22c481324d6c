// What the input devices learn from SDL's events: the keys and mouse buttons held, the
// mouse motion not yet read and the input focus. Private to platform/input.
#pragma once

#include <cstdint>

namespace platform::input::events {

struct EventState {
  bool focus;
  uint64_t focusGeneration;  // grows every time the focus goes
  uint8_t keys[256];         // set-1 scan codes
  int32_t mouseX, mouseY, mouseZ;
  uint8_t mouseButtons[4];
};

// The first start installs the event watch and takes the current focus from SDL; the
// last stop removes it.
void StartWatching();
void StopWatching();
const EventState& State();
// Forgets the mouse motion gathered so far.
void ClearMouseMotion();
// Hands out and clears the motion gathered since the last call.
void TakeMouseMotion(int32_t* x, int32_t* y, int32_t* z);

}  // namespace platform::input::events
