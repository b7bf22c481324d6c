// Viewports: a rectangle of a device showing the scene from a camera frame. The camera
// looks along its z axis with y up; the field f is the tangent of half the horizontal view
// angle (at distance 1 the view is 2f wide and 2f * height / width high). Screen depth is 0
// at the front clipping plane and 1 at the back one. Screen points are pixels of the device
// with y growing downwards; homogeneous screen points (x, y, z, w) stand for (x/w, y/w, z/w).
#pragma once

#include <vector>

#include "platform/scene/Device.h"
#include "platform/scene/Frame.h"
#include "platform/scene/Object.h"

namespace platform::scene {

enum : uint32_t { CLEAR_TARGET = 1, CLEAR_ZBUFFER = 2, CLEAR_ALL = 3 };

// One visual under a picked screen point.
struct PickRecord {
  Ref<Visual> visual;
  std::vector<Ref<Frame>> frames;  // from the scene's top frame down to the visual's frame
  int group = 0;                   // group of the mesh
  int face = 0;                    // face within the group
  Vector3 position;                // screen x, y and depth of the hit
};

class Viewport : public Object {
 public:
  // A viewport of the rectangle (in device pixels) that must lie inside the device.
  static Viewport* Create(Device* device, Frame* camera, int x, int y, int width, int height);

  ObjectKind GetKind() const override { return ObjectKind::Viewport; }

  Result Configure(int x, int y, int width, int height);
  int GetX() const { return x_; }
  int GetY() const { return y_; }
  int GetWidth() const { return width_; }
  int GetHeight() const { return height_; }
  Device* GetDevice() const { return device_.Get(); }
  // The immediate device's viewport behind this one (for user visuals).
  render::Viewport* GetDirect3DViewport();

  Result SetCamera(Frame* camera);
  Frame* GetCamera() const { return camera_.Get(); }
  Result SetFront(float distance);
  float GetFront() const { return front_; }
  Result SetBack(float distance);
  float GetBack() const { return back_; }
  Result SetField(float field);
  float GetField() const { return field_; }

  // Clears the rectangle to the background colour of the camera's scene (black without a
  // camera) and the depth to 1.
  Result Clear(uint32_t flags);
  // Draws the frame, the frames below it and their visuals as the camera sees them, lit by
  // the lights of that tree and fogged as the camera's scene says.
  Result Render(Frame* frame);
  // Kept for callers that mark areas for update: every render draws the whole rectangle.
  Result ForceUpdate(int x1, int y1, int x2, int y2);

  Result Transform(Vector4& screen, const Vector3& world) const;
  Result InverseTransform(Vector3& world, const Vector4& screen) const;
  // The mesh faces of the camera's scene under the pixel, nearest first.
  Result Pick(int x, int y, std::vector<PickRecord>& out) const;

  // Camera-to-screen projection and the camera's view matrix.
  Matrix4 GetProjection() const;
  Matrix4 GetView() const;

 protected:
  void OnDestroy() override;

 private:
  Viewport() = default;
  bool Inside(int x, int y, int width, int height) const;
  render::Viewport* PrepareImmediate();

  Ref<Device> device_;
  Ref<Frame> camera_;
  int x_ = 0, y_ = 0, width_ = 0, height_ = 0;
  float front_ = 1.0f, back_ = 100.0f, field_ = 0.5f;
  render::Viewport* immediate_ = nullptr;
  render::Material* material_ = nullptr;  // the group material handed to the device
};

}  // namespace platform::scene
