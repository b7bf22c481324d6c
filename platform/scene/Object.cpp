/*
 * Ends an object's life in a fixed order when its count falls to zero: destroy callbacks in the
 * order they were added, then the virtual OnDestroy, then delete. The kind queries rely on GetKind
 * alone for their static_cast, so a class must report its true kind.
 */
#include "platform/scene/Object.h"

#include "platform/scene/Frame.h"
#include "platform/scene/Light.h"
#include "platform/scene/Material.h"
#include "platform/scene/Mesh.h"
#include "platform/scene/MeshBuilder.h"
#include "platform/scene/Texture.h"
#include "platform/scene/UserVisual.h"

namespace platform::scene {

uint32_t Object::AddRef() { return ++refCount_; }

uint32_t Object::Release() {
  if (refCount_ == 0) return 0;  // a release from inside a destroy callback
  if (--refCount_ > 0) return refCount_;
  // Reached when a callback pairs AddRef with Release: the count goes 0, 1, 0 while the outer
  // Release is still at work, and that one does the delete.
  if (destroying_) return 0;
  destroying_ = true;
  // Callbacks may look at the object but never keep it: the count stays at 0.
  for (size_t i = 0; i < destroyCallbacks_.size(); i++) {
    // Copied out first, because the callback may add or delete callbacks and so move the vector's
    // storage.
    const auto entry = destroyCallbacks_[i];
    entry.first(this, entry.second);
  }
  // Must come before delete: once ~Object runs, a virtual call no longer reaches the derived
  // class.
  OnDestroy();
  delete this;
  return 0;
}

Result Object::SetName(const char* name) {
  name_ = name ? name : "";
  return Result::Ok;
}

Result Object::AddDestroyCallback(DestroyCallback callback, void* arg) {
  if (!callback) return Result::SceneBadValue;
  destroyCallbacks_.emplace_back(callback, arg);
  return Result::Ok;
}

Result Object::DeleteDestroyCallback(DestroyCallback callback, void* arg) {
  // One match is erased per call, so a pair added twice takes two deletions.
  for (auto it = destroyCallbacks_.begin(); it != destroyCallbacks_.end(); ++it)
    if (it->first == callback && it->second == arg) {
      destroyCallbacks_.erase(it);
      return Result::Ok;
    }
  return Result::SceneNotFound;
}

Frame* Object::AsFrame() { return GetKind() == ObjectKind::Frame ? static_cast<Frame*>(this) : nullptr; }
Mesh* Object::AsMesh() { return GetKind() == ObjectKind::Mesh ? static_cast<Mesh*>(this) : nullptr; }
MeshBuilder* Object::AsMeshBuilder() {
  return GetKind() == ObjectKind::MeshBuilder ? static_cast<MeshBuilder*>(this) : nullptr;
}
UserVisual* Object::AsUserVisual() {
  return GetKind() == ObjectKind::UserVisual ? static_cast<UserVisual*>(this) : nullptr;
}
Light* Object::AsLight() { return GetKind() == ObjectKind::Light ? static_cast<Light*>(this) : nullptr; }
Texture* Object::AsTexture() { return GetKind() == ObjectKind::Texture ? static_cast<Texture*>(this) : nullptr; }
Material* Object::AsMaterial() {
  return GetKind() == ObjectKind::Material ? static_cast<Material*>(this) : nullptr;
}

}  // namespace platform::scene
