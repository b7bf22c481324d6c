// The retained scene layer's own object: it makes every kind of scene object and keeps the
// search path through which textures named without a usable folder are found.
#pragma once

#include <string>
#include <vector>

#include "platform/scene/Animation.h"
#include "platform/scene/Frame.h"
#include "platform/scene/Light.h"
#include "platform/scene/Material.h"
#include "platform/scene/Mesh.h"
#include "platform/scene/MeshBuilder.h"
#include "platform/scene/Object.h"
#include "platform/scene/Texture.h"
#include "platform/scene/UserVisual.h"
#include "platform/scene/Viewport.h"

namespace platform::scene {

class SceneLayer : public Object {
 public:
  static SceneLayer* Create();

  ObjectKind GetKind() const override { return ObjectKind::SceneLayer; }

  // Each answers a new object holding one reference for the caller, or null.
  Frame* CreateFrame(Frame* parent) { return Frame::Create(parent); }
  Mesh* CreateMesh() { return Mesh::Create(); }
  MeshBuilder* CreateMeshBuilder() { return MeshBuilder::Create(); }
  Material* CreateMaterial(float power) { return Material::Create(power); }
  Light* CreateLight(LightType type, uint32_t color) { return Light::Create(type, color); }
  Light* CreateLightRGB(LightType type, float r, float g, float b) { return Light::CreateRGB(type, r, g, b); }
  Animation* CreateAnimation() { return Animation::Create(); }
  AnimationSet* CreateAnimationSet() { return AnimationSet::Create(); }
  Wrap* CreateWrap(WrapType type, const Frame* reference, const Vector3& origin, const Vector3& direction,
                   const Vector3& up, float ou, float ov, float su, float sv) {
    return Wrap::Create(type, reference, origin, direction, up, ou, ov, su, sv);
  }
  UserVisual* CreateUserVisual(UserVisual::Callback callback, void* arg) { return UserVisual::Create(callback, arg); }
  Texture* CreateTextureFromSurface(display::Surface* surface) { return Texture::CreateFromSurface(surface); }
  Device* CreateDeviceFromSurface(const display::Guid* deviceGuid, display::Display* display, display::Surface* back,
                                  uint32_t flags, Result* result) {
    return Device::CreateFromSurface(deviceGuid, display, back, flags, result);
  }
  Viewport* CreateViewport(Device* device, Frame* camera, int x, int y, int width, int height) {
    return Viewport::Create(device, camera, x, y, width, height);
  }
  // Loads a BMP file: the path as given, else its file name in each search-path folder; '\'
  // and any letter case are taken as the file system's names. The picture stands as in its
  // file: its top row is row 0, drawn at v = 0.
  Texture* LoadTexture(const char* path);

  // The search path: folders separated by ':' or ';'.
  Result SetSearchPath(const char* path);
  Result AddSearchPath(const char* path);  // appended after the present folders
  std::string GetSearchPath() const;

 private:
  SceneLayer() = default;
};

// The folders of the search path, in order (shared by every scene layer object).
const std::vector<std::string>& SceneLayer_SearchFolders();
// A texture named by a model file: the name's last path component (either separator, any
// case) is looked for in folder (when not empty) and then in the search-path folders, and
// loaded as LoadTexture loads it. Names from files never reach another folder through "..",
// "/" or "\".
Texture* SceneLayer_FindTexture(const std::string& folder, const std::string& name);

}  // namespace platform::scene
