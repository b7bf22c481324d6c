// User visuals: the application draws them itself. Viewport::Render calls the callback
// first with CanSee (a zero answer skips the visual) and then with Render, handing the
// retained device and viewport of the call. While the callback runs, the immediate device
// holds the frame's world transform, the camera's view and projection, the viewport as
// its current viewport and the scene's lights.
#pragma once

#include "platform/scene/Object.h"

namespace platform::scene {

enum class UserVisualReason { CanSee = 0, Render = 1 };

class UserVisual : public Visual {
 public:
  using Callback = int (*)(UserVisual* visual, void* arg, UserVisualReason reason, Device* device,
                           Viewport* viewport);

  static UserVisual* Create(Callback callback, void* arg);

  ObjectKind GetKind() const override { return ObjectKind::UserVisual; }

  int Call(UserVisualReason reason, Device* device, Viewport* viewport) {
    return callback_ ? callback_(this, arg_, reason, device, viewport) : 0;
  }

 private:
  UserVisual() = default;
  Callback callback_ = nullptr;
  void* arg_ = nullptr;
};

}  // namespace platform::scene
