// The base of every scene object: a reference count, a name, one application-data word and
// destroy callbacks that run once, when the last reference goes.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/scene/SceneTypes.h"

namespace platform::scene {

class Frame;
class Mesh;
class MeshBuilder;
class UserVisual;
class Light;
class Texture;
class Material;
class Animation;
class AnimationSet;
class Viewport;
class Device;
class Wrap;

enum class ObjectKind {
  Frame, Mesh, MeshBuilder, UserVisual, Light, Texture, Material, Wrap,
  Animation, AnimationSet, Device, Viewport, SceneLayer,
};

class Object {
 public:
  using DestroyCallback = void (*)(Object* object, void* arg);

  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  // A new object holds one reference for its creator.
  uint32_t AddRef();
  // Drops one reference; the last one runs the destroy callbacks and frees the object.
  uint32_t Release();
  uint32_t GetRefCount() const { return refCount_; }

  Result SetName(const char* name);  // null clears the name
  const char* GetName() const { return name_.c_str(); }  // "" when unnamed

  void SetAppData(uintptr_t data) { appData_ = data; }
  uintptr_t GetAppData() const { return appData_; }

  Result AddDestroyCallback(DestroyCallback callback, void* arg);
  Result DeleteDestroyCallback(DestroyCallback callback, void* arg);

  virtual ObjectKind GetKind() const = 0;
  // Kind queries: the object as that class, or null when it is of another kind.
  Frame* AsFrame();
  Mesh* AsMesh();
  MeshBuilder* AsMeshBuilder();
  UserVisual* AsUserVisual();
  Light* AsLight();
  Texture* AsTexture();
  Material* AsMaterial();

 protected:
  Object() = default;
  virtual ~Object() = default;
  // Called once before the destroy callbacks' object is freed; classes drop what they hold.
  virtual void OnDestroy() {}

 private:
  uint32_t refCount_ = 1;
  bool destroying_ = false;
  uintptr_t appData_ = 0;
  std::string name_;
  std::vector<std::pair<DestroyCallback, void*>> destroyCallbacks_;
};

// Something that a frame can show: meshes, mesh builders and user visuals.
class Visual : public Object {};

// An owning reference to a scene object inside this layer's own records.
template <class T>
class Ref {
 public:
  Ref() = default;
  explicit Ref(T* object) : object_(object) {
    if (object_) object_->AddRef();
  }
  Ref(const Ref& other) : Ref(other.object_) {}
  Ref(Ref&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  Ref& operator=(const Ref& other) {
    Reset(other.object_);
    return *this;
  }
  Ref& operator=(Ref&& other) noexcept {
    if (this != &other) {
      T* old = std::exchange(object_, std::exchange(other.object_, nullptr));
      if (old) old->Release();
    }
    return *this;
  }
  ~Ref() {
    if (object_) object_->Release();
  }
  // Takes a new reference on object and drops the old one.
  void Reset(T* object = nullptr) {
    if (object) object->AddRef();
    T* old = std::exchange(object_, object);
    if (old) old->Release();
  }
  // Takes over a reference that the caller already holds (a fresh creation).
  static Ref Adopt(T* object) {
    Ref r;
    r.object_ = object;
    return r;
  }
  T* Get() const { return object_; }
  T* operator->() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }

 private:
  T* object_ = nullptr;
};

}  // namespace platform::scene
