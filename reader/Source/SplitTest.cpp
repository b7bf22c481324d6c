/*
 * Builds a small immediate-mode chain of surface, device, viewport and two vertex buffers, runs
 * one transform through it and stops at the first step that reports failure. Run stores what it
 * makes in a SplitObjects, so after an early return the destructor releases just the objects that
 * exist. SplitTest_Error shows the message and answers false, which lets a failed step report and
 * return in one statement.
 */
#include "SplitTest.h"

#include <cstring>

#include "platform/system/System.h"

namespace reader {

namespace display = platform::display;
namespace render = platform::render;

namespace {

// Three vertices (position, normal, texture coordinates), stored twice in a row.
const render::Vertex kTemplate[6] = {
    {0, 0, 0, 0, 1, 0, 0, 0}, {10, 0, 0, 0, 1, 0, 0, 0}, {10, 0, 10, 0, 1, 0, 0, 0},
    {0, 0, 0, 0, 1, 0, 0, 0}, {10, 0, 0, 0, 1, 0, 0, 0}, {10, 0, 10, 0, 1, 0, 0, 0},
};

// What a run made; everything is released at the end, whatever step it reached.
struct SplitObjects {
  display::Surface* surface = nullptr;
  render::Device* device = nullptr;
  render::Viewport* viewport = nullptr;
  render::VertexBuffer* source = nullptr;
  render::VertexBuffer* destination = nullptr;
  ~SplitObjects() {
    // Release runs in the reverse order of creation, so the device goes before the surface it was
    // created on.
    if (destination) destination->Release();
    if (source) source->Release();
    if (viewport) viewport->Release();
    if (device) device->Release();
    if (surface) surface->Release();
  }
};

bool Run(display::Display* dd, SplitObjects& o) {
  if (!dd) return SplitTest_Error("Querying for DDraw4 failed");
  display::SurfaceDesc desc = {};
  desc.width = desc.height = 100;
  desc.caps = display::SURFACECAPS_OFFSCREENPLAIN | display::SURFACECAPS_SYSTEMMEMORY | display::SURFACECAPS_3DDEVICE;
  if (dd->CreateSurface(desc, &o.surface) != platform::Result::Ok || !o.surface)
    return SplitTest_Error("Could not create surface");
  platform::Result result = platform::Result::Ok;
  if (!(o.device = render::Device::Create(o.surface, &result))) return SplitTest_Error("Could not craete device");
  if (o.device->CreateViewport(&o.viewport) != platform::Result::Ok || !o.viewport)
    return SplitTest_Error("Could not create viewport");
  const render::ViewportDesc vp = {0, 0, 100, 100, 0.5f, 0.5f, 1.0f, 1.0f, 0.0f, 1.0f};
  // ProcessVertices is given the device but no viewport, so the viewport is made current on the
  // device first.
  if (o.viewport->SetViewport(vp) != platform::Result::Ok || o.device->SetCurrentViewport(o.viewport) != platform::Result::Ok)
    return SplitTest_Error("Could not set up the viewport");
  o.source = SplitTest_CreateVertexBuffer(render::FVF_VERTEX, 3);
  // The transformed vertices need a pre-transformed layout to land in.
  o.destination = SplitTest_CreateVertexBuffer(render::FVF_TLVERTEX, 10);
  if (!o.source || !o.destination) return SplitTest_Error("Could not create vertex buffer");
  void* data = nullptr;
  uint32_t size = 0;
  if (o.source->Lock(&data, &size) == platform::Result::Ok) {
    // The smaller of the locked size and the template bounds the copy: the buffer is made for 3
    // vertices and the template holds 6, so a lock reporting room for exactly 3 takes the first
    // half.
    std::memcpy(data, kTemplate, size < sizeof(kTemplate) ? size : sizeof(kTemplate));
    o.source->Unlock();
  }
  if (o.destination->ProcessVertices(render::VOP_TRANSFORM, 0, 3, o.source, 0, o.device, 0) != platform::Result::Ok)
    return SplitTest_Error("Could not process vertices");
  return true;
}

}  // namespace

render::VertexBuffer* SplitTest_CreateVertexBuffer(uint32_t fvf, uint32_t count) {
  return render::VertexBuffer::Create(fvf, count, nullptr);
}

bool SplitTest_Error(const char* text) {
  platform::ShowMessageBox(text, "Split Error", platform::MessageBoxButtons::Ok);
  return false;
}

bool SplitTest_Run(display::Display* dd, std::vector<render::TransformedVertex>* transformed) {
  SplitObjects objects;
  const bool ok = Run(dd, objects);
  if (ok && transformed) {
    transformed->resize(3);
    // A true result means Run got past its buffer check, so destination is set. The copy must
    // happen before objects goes out of scope and releases it.
    std::memcpy(transformed->data(), objects.destination->Data(), 3 * sizeof(render::TransformedVertex));
  }
  return ok;
}

}  // namespace reader
