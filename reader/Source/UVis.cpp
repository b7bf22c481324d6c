/*
 * Hooks callback-drawn visuals into the scene layer and lends them the immediate device
 * underneath. UVis_Create ties a record to a frame and registers UVis_Callback: its can-see call
 * binds the device set, and its render call draws through that set once it is complete. Records
 * with UVIS_WANTS_DEVICE are handed a packet of device set and argument, others the bare argument.
 * A record holds references to its frame and scene layer until UVis_Destroy.
 */
#include "UVis.h"

#include "Dbug.h"
#include "mesh.h"

namespace reader {

namespace {

// UVIS_VERSION3 picks the set for binding, drawing and releasing alike, so it must not change
// while a set is bound: the references in the other set would no longer be released.
DeviceObjects* ActiveSet(UserVisualRecord* record) {
  return (record->flags & UVIS_VERSION3) ? &record->set3 : &record->set2;
}

bool Complete(const DeviceObjects& set) { return set.device && set.direct3D && set.viewport; }

void ReleaseSet(DeviceObjects& set) {
  if (set.device) set.device->Release();
  if (set.direct3D) set.direct3D->Release();
  set = DeviceObjects{};  // the viewport belongs to the retained viewport
}

void Bind(UserVisualRecord* record, DeviceObjects& set, scene::Device* device, scene::Viewport* viewport) {
  // With UVIS_KEEP a complete set stays as it is, even when another device is passed in. An
  // incomplete one is bound by a second call with the flag cleared, which limits the recursion to
  // one level.
  if (record->flags & UVIS_KEEP) {
    if (Complete(set)) return;
    record->flags &= ~static_cast<uint32_t>(UVIS_KEEP);
    Bind(record, set, device, viewport);
    record->flags |= UVIS_KEEP;
    return;
  }
  ReleaseSet(set);
  render::Device* immediate = device ? device->GetImmediateDevice() : nullptr;
  if (immediate) {
    immediate->AddRef();
    set.device = immediate;
    // The same object fills both fields and ReleaseSet releases each of them, so it needs a second
    // reference.
    immediate->AddRef();
    set.direct3D = immediate;
  }
  set.viewport = viewport ? viewport->GetDirect3DViewport() : nullptr;
}

// Draws every group of the object: lit vertices with their material, or pre-lit ones.
int RenderObject(void* packetArgument, bool lit) {
  UserVisualPacket* packet = static_cast<UserVisualPacket*>(packetArgument);
  if (!packet || !packet->objects) return 1;
  const DeviceObjects& set = *packet->objects;
  const ImmediateObject* object = static_cast<const ImmediateObject*>(packet->argument);
  if (!set.device || !object) return 1;
  render::Device* device = set.device;
  for (uint32_t i = 0; i < object->groupCount; ++i) {
    const ImmediateGroup& group = object->groups[i];
    // Pre-lit groups use material handle 0, which also replaces the handle a lit group left
    // behind.
    device->SetLightState(render::LIGHTSTATE_MATERIAL, lit ? group.materialHandle : 0);
    device->SetRenderState(render::RENDERSTATE_TEXTUREMAPBLEND, render::TBLEND_MODULATE);
    device->SetRenderState(render::RENDERSTATE_ZWRITEENABLE, 1);
    device->SetRenderState(render::RENDERSTATE_ZENABLE, 1);
    device->SetRenderState(render::RENDERSTATE_TEXTUREHANDLE, group.textureHandle);
    if (set.viewport) device->SetCurrentViewport(set.viewport);
    device->SetRenderState(render::RENDERSTATE_SHADEMODE, render::SHADE_GOURAUD);
    const void* vertices = lit ? static_cast<const void*>(group.vertices) : static_cast<const void*>(group.litVertices);
    // A group without vertices, indices or triangles is skipped after its states were set; the
    // groups after it are still drawn.
    if (!vertices || !group.indices || group.triangleCount == 0) continue;
    // The call takes an index count, not a triangle count: 12 triangles use 36 indices.
    device->DrawIndexedPrimitive(render::PT_TRIANGLELIST, lit ? render::FVF_VERTEX : render::FVF_LVERTEX, vertices,
                                 group.vertexCount, group.indices, 3 * group.triangleCount, render::DP_WAIT);
  }
  return 1;
}

}  // namespace

UserVisualRecord* UVis_Create(scene::Frame* frame, scene::SceneLayer* rm, UVisFunction canSee, void* canSeeArgument,
                              UVisFunction render, void* renderArgument, uint32_t flags) {
  if (!frame || !rm) return nullptr;
  UserVisualRecord* record =
      static_cast<UserVisualRecord*>(LibMem_Alloc(sizeof(UserVisualRecord), __FILE_NAME__, __LINE__));
  if (!record) return nullptr;
  *record = UserVisualRecord{};
  rm->AddRef();
  frame->AddRef();
  // The scene layer gets the record's address as the callback argument, so the record must outlive
  // the visual's use of it.
  record->userVisual = rm->CreateUserVisual(UVis_Callback, record);
  record->frame = frame;
  record->retainedMode = rm;
  record->canSee = canSee;
  record->canSeeArgument = canSeeArgument;
  record->render = render;
  record->renderArgument = renderArgument;
  record->flags = flags;
  if (record->userVisual && Succeeded(frame->AddVisual(record->userVisual))) return record;
  if (record->userVisual) record->userVisual->Release();
  frame->Release();
  rm->Release();
  LIBMEM_FREE(record);
  return nullptr;
}

void UVis_Destroy(UserVisualRecord* record) {
  if (!record) return;
  record->retainedMode->Release();
  // The visual leaves the frame while the record still holds its reference to that frame.
  record->frame->DeleteVisual(record->userVisual);
  record->frame->Release();
  if (record->flags & UVIS_WANTS_DEVICE) ReleaseSet(*ActiveSet(record));
  record->userVisual->Release();
  LIBMEM_FREE(record);
}

// Needed when the display is set up again: a UVIS_KEEP record would otherwise go on using the
// device it bound earlier. The next can-see call can then bind the new one.
void UVis_ForgetDevice(UserVisualRecord* record) {
  if (!record || !(record->flags & UVIS_WANTS_DEVICE)) return;
  ReleaseSet(*ActiveSet(record));
}

int UVis_Callback(scene::UserVisual*, void* argument, scene::UserVisualReason reason, scene::Device* device,
                  scene::Viewport* viewport) {
  UserVisualRecord* record = static_cast<UserVisualRecord*>(argument);
  if (!record) return 0;
  const bool wantsDevice = (record->flags & UVIS_WANTS_DEVICE) != 0;
  if (reason == scene::UserVisualReason::CanSee) {
    // A null canSee answers visible before the binding below. A record that wants the device
    // therefore needs a function here, such as UVis_CanSeeAlways, or this callback never completes
    // its set and the render call draws nothing.
    if (!record->canSee) return 1;
    if (!wantsDevice) return record->canSee(record->canSeeArgument, record->frame, record->retainedMode, device, viewport);
    if (record->flags & UVIS_VERSION3) UVis_BindDevice3(record, device, viewport);
    else UVis_BindDevice2(record, device, viewport);
    record->packet = {ActiveSet(record), record->canSeeArgument};
    return record->canSee(&record->packet, record->frame, record->retainedMode, device, viewport);
  }
  if (reason == scene::UserVisualReason::Render) {
    if (!record->render) return 1;
    if (!wantsDevice) return record->render(record->renderArgument, record->frame, record->retainedMode, device, viewport);
    // Nothing is drawn while the device set is incomplete (no can-see call bound it yet).
    if (!Complete(*ActiveSet(record))) return 1;
    record->packet = {ActiveSet(record), record->renderArgument};
    return record->render(&record->packet, record->frame, record->retainedMode, device, viewport);
  }
  return 0;
}

void UVis_BindDevice2(UserVisualRecord* record, scene::Device* device, scene::Viewport* viewport) {
  if (record) Bind(record, record->set2, device, viewport);
}

void UVis_BindDevice3(UserVisualRecord* record, scene::Device* device, scene::Viewport* viewport) {
  if (record) Bind(record, record->set3, device, viewport);
}

int UVis_CanSeeAlways(void*, scene::Frame*, scene::SceneLayer*, scene::Device*, scene::Viewport*) { return 1; }

int UVis_RenderLitObject(void* packet, scene::Frame*, scene::SceneLayer*, scene::Device*, scene::Viewport*) {
  return RenderObject(packet, true);
}

int UVis_RenderPrelitObject(void* packet, scene::Frame*, scene::SceneLayer*, scene::Device*, scene::Viewport*) {
  return RenderObject(packet, false);
}

}  // namespace reader
