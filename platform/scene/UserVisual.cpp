/*
 * Creates visuals bound to a callback and its argument, returning null without a callback.
 */
#include "platform/scene/UserVisual.h"

namespace platform::scene {

UserVisual* UserVisual::Create(Callback callback, void* arg) {
  if (!callback) return nullptr;
  UserVisual* visual = new UserVisual();
  visual->callback_ = callback;
  visual->arg_ = arg;
  return visual;
}

}  // namespace platform::scene
