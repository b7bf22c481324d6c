// Frames: the scene tree. A frame's local transform places it in its parent's space; visuals
// and lights hang on frames; the top frame of a tree is its scene and carries the scene's
// background colour, fog and sort mode. A parent holds a reference on each child.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/scene/Object.h"
#include "platform/scene/XFile.h"

namespace platform::scene {

class Frame : public Object {
 public:
  // A new frame, a child of parent when one is given. The caller holds one reference.
  static Frame* Create(Frame* parent);

  ObjectKind GetKind() const override { return ObjectKind::Frame; }

  // Hierarchy. Adding a child takes it from its old parent; its local transform is kept.
  Result AddChild(Frame* child);
  Result DeleteChild(Frame* child);
  Frame* GetParent() const { return parent_; }
  Frame* GetScene();  // the top frame of this tree
  const std::vector<Frame*>& GetChildren() const { return children_; }

  // Visuals and lights shown by this frame; the frame holds a reference on each.
  Result AddVisual(Visual* visual);
  Result DeleteVisual(Visual* visual);
  const std::vector<Visual*>& GetVisuals() const { return visuals_; }
  Result AddLight(Light* light);
  Result DeleteLight(Light* light);
  const std::vector<Light*>& GetLights() const { return lights_; }

  // Transforms. Positions, orientations and transforms read or set "relative to reference"
  // are in the reference frame's space; a null reference means the scene (world) space.
  Result AddTransform(CombineType combine, const Matrix4& matrix);
  Result AddTranslation(CombineType combine, float x, float y, float z);
  Result AddScale(CombineType combine, float x, float y, float z);
  Result AddRotation(CombineType combine, float x, float y, float z, float theta);
  const Matrix4& GetLocalTransform() const { return local_; }
  Matrix4 GetWorldTransform() const;
  Result GetTransform(const Frame* reference, Matrix4& out) const;
  Result SetPosition(const Frame* reference, float x, float y, float z);
  Result GetPosition(const Frame* reference, Vector3& out) const;
  Result SetOrientation(const Frame* reference, float dx, float dy, float dz, float ux, float uy,
                             float uz);
  Result GetOrientation(const Frame* reference, Vector3* direction, Vector3* up) const;
  // Turns the frame's z axis towards the target frame's origin.
  Result LookAt(const Frame* target, const Frame* reference, FrameConstraint constraint);
  // Points between this frame's space and the scene.
  Result Transform(Vector3& world, const Vector3& local) const;
  Result InverseTransform(Vector3& local, const Vector3& world) const;

  // Motion that Move applies: a rotation (radians per unit of delta) about an axis and a
  // velocity, both given relative to a reference frame.
  Result SetRotation(const Frame* reference, float x, float y, float z, float theta);
  Result GetRotation(const Frame* reference, Vector3& axis, float& theta) const;
  Result SetVelocity(const Frame* reference, float x, float y, float z);
  Result GetVelocity(const Frame* reference, Vector3& out) const;
  Result Move(float delta);  // this frame and every frame below it

  // Colour and texture of the frame itself (kept for callers that read them back).
  Result SetColor(uint32_t color);
  Result SetColorRGB(float r, float g, float b);
  uint32_t GetColor() const { return color_; }
  Result SetTexture(Texture* texture);
  Texture* GetTexture() const { return texture_.Get(); }

  // Scene settings, meaningful on the scene (top) frame.
  Result SetSceneBackground(uint32_t color);
  Result SetSceneBackgroundRGB(float r, float g, float b);
  uint32_t GetSceneBackground() const { return background_; }
  Result SetSceneFogEnable(bool enable);
  bool GetSceneFogEnable() const { return fogEnable_; }
  Result SetSceneFogColor(uint32_t color);
  uint32_t GetSceneFogColor() const { return fogColor_; }
  Result SetSceneFogMode(FogMode mode);
  FogMode GetSceneFogMode() const { return fogMode_; }
  Result SetSceneFogMethod(FogMethod method);
  FogMethod GetSceneFogMethod() const { return fogMethod_; }
  Result SetSceneFogParams(float start, float end, float density);
  Result GetSceneFogParams(float* start, float* end, float* density) const;
  Result SetSortMode(SortMode mode);
  SortMode GetSortMode() const { return sortMode_; }

  // Loads the frames and meshes of a text .x file as children of this frame.
  Result Load(const XSource& source, TextureLoadCallback callback, void* arg);
  // Saves this frame, its meshes and the frames below it as text .x.
  Result Save(const char* path, uint32_t saveFlags) const;

 protected:
  void OnDestroy() override;

 private:
  Frame() = default;
  bool IsAncestorOf(const Frame* frame) const;
  static Matrix4 ReferenceToWorld(const Frame* reference);
  Matrix4 WorldToParent() const;

  Frame* parent_ = nullptr;
  std::vector<Frame*> children_;
  std::vector<Visual*> visuals_;
  std::vector<Light*> lights_;
  Matrix4 local_;
  Vector3 rotationAxis_{0, 1, 0};  // in the parent's space
  float rotationTheta_ = 0;
  Vector3 velocity_;               // in the parent's space
  uint32_t color_ = 0xFFFFFFFF;
  Ref<Texture> texture_;
  uint32_t background_ = 0xFF000000;
  bool fogEnable_ = false;
  uint32_t fogColor_ = 0xFF000000;
  FogMode fogMode_ = FogMode::Linear;
  FogMethod fogMethod_ = FogMethod::Vertex;
  float fogStart_ = 1, fogEnd_ = 100, fogDensity_ = 1;
  SortMode sortMode_ = SortMode::Inherit;
};

}  // namespace platform::scene
