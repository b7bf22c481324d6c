// User visuals: objects in a frame that the tool draws itself through the immediate device
// under the scene layer's device, from inside the scene layer's own rendering. The record
// binds and keeps the device, Direct3D and viewport objects behind the retained device and
// viewport, and the two render functions draw an ImmediateObject.
#pragma once

#include <cstdint>

#include "platform/render/Device.h"
#include "platform/scene/SceneLayer.h"

namespace reader {

using platform::Result;
using platform::Succeeded;

namespace scene = platform::scene;
namespace render = platform::render;

// The immediate-mode objects behind the retained device and viewport. The device plays
// the parts of both the device and its Direct3D object.
struct DeviceObjects {
  render::Device* device;
  render::Device* direct3D;
  render::Viewport* viewport;
};

struct UserVisualPacket {
  DeviceObjects* objects;
  void* argument;
};

// Called with (argument or packet, frame, scene layer, device, viewport): non-zero = visible,
// or drawn.
using UVisFunction = int (*)(void* argument, scene::Frame* frame, scene::SceneLayer* rm, scene::Device* device,
                             scene::Viewport* viewport);

enum : uint32_t { UVIS_KEEP = 1, UVIS_WANTS_DEVICE = 2, UVIS_VERSION3 = 8 };

struct UserVisualRecord {
  UVisFunction canSee;
  void* canSeeArgument;
  UVisFunction render;
  void* renderArgument;
  scene::Frame* frame;
  scene::SceneLayer* retainedMode;
  scene::UserVisual* userVisual;
  uint32_t flags;
  DeviceObjects set2;
  DeviceObjects set3;
  UserVisualPacket packet;
};

UserVisualRecord* UVis_Create(scene::Frame* frame, scene::SceneLayer* rm, UVisFunction canSee, void* canSeeArgument,
                              UVisFunction render, void* renderArgument, uint32_t flags);
void UVis_Destroy(UserVisualRecord* record);
void UVis_ForgetDevice(UserVisualRecord* record);
int UVis_Callback(scene::UserVisual* visual, void* record, scene::UserVisualReason reason, scene::Device* device,
                  scene::Viewport* viewport);
void UVis_BindDevice2(UserVisualRecord* record, scene::Device* device, scene::Viewport* viewport);
void UVis_BindDevice3(UserVisualRecord* record, scene::Device* device, scene::Viewport* viewport);
int UVis_CanSeeAlways(void* argument, scene::Frame* frame, scene::SceneLayer* rm, scene::Device* device,
                      scene::Viewport* viewport);
// Render an ImmediateObject given as the render argument; they need UVIS_WANTS_DEVICE.
int UVis_RenderLitObject(void* packet, scene::Frame* frame, scene::SceneLayer* rm, scene::Device* device,
                         scene::Viewport* viewport);
int UVis_RenderPrelitObject(void* packet, scene::Frame* frame, scene::SceneLayer* rm, scene::Device* device,
                            scene::Viewport* viewport);

}  // namespace reader
