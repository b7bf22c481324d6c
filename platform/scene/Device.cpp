/*
 * Makes the scene layer's device on a back surface and passes its settings on to the immediate
 * device that draws there. CreateFromSurface returns either a device with both pointers set or
 * null with a result, and the other methods use those pointers unchecked. Setters that can refuse
 * a value test it before storing, so the former setting survives a refusal. OnDestroy gives up the
 * immediate device and then the surface.
 */
#include "platform/scene/Device.h"

#include <new>

namespace platform::scene {

Device* Device::CreateFromSurface(const display::Guid* deviceGuid, display::Display* display,
                                  display::Surface* back, uint32_t, Result* result) {
  Result dummy;
  // Callers may pass no result; the local one then takes the writes, so no later step has to test
  // for null.
  Result& answer = result ? *result : dummy;
  if (!back) {
    answer = Result::SceneBadValue;
    return nullptr;
  }
  // Only the display's own devices can be asked for.
  if (deviceGuid && display) {
    // The GUID is only looked up in the display's list, and only when both are given; the
    // immediate device is made from back alone.
    struct Search {
      const display::Guid* guid;
      bool found;
    } search = {deviceGuid, false};
    display->EnumerateDevices(
        [](const display::DeviceInfo& info, void* context) {
          Search* s = static_cast<Search*>(context);
          // Once set, found stays set even if further devices are passed in.
          s->found = s->found || info.guid == *s->guid;
          return !s->found;
        },
        &search);
    if (!search.found) {
      answer = Result::SceneNotFound;
      return nullptr;
    }
  }
  render::Device* immediate = render::Device::Create(back, &answer);
  if (!immediate) return nullptr;
  // A throwing new would leave without releasing the immediate device; a null return lets the next
  // lines do it.
  Device* device = new (std::nothrow) Device();
  if (!device) {
    immediate->Release();
    answer = Result::SceneBadAlloc;
    return nullptr;
  }
  device->back_ = back;
  // The surface gets a reference of its own, while the immediate device's creation reference is
  // taken over. OnDestroy releases both.
  back->AddRef();
  device->immediate_ = immediate;
  // Must follow the assignment of immediate_, which SetQuality uses. It sends the default quality
  // to the render states; the member's initial value alone would not.
  device->SetQuality(RENDER_GOURAUD);
  answer = Result::Ok;
  return device;
}

void Device::OnDestroy() {
  if (immediate_) immediate_->Release();
  if (back_) back_->Release();
  immediate_ = nullptr;
  back_ = nullptr;
}

Result Device::Update() {
  // Counts calls, including those whose EndScene fails.
  ++updates_;
  return immediate_->EndScene();
}

// The quality becomes the immediate device's fill and shade modes; the scene layer's
// renderer reads the lighting bit itself.
Result Device::SetQuality(uint32_t quality) {
  const uint32_t fill = quality & FILL_MASK, shade = quality & SHADE_MASK;
  // The masks admit more values than there are modes, such as 0xc0 for fill or 5 for shade.
  // Quality 137 (0x89) splits into fill 0x80, shade 1 and the lighting bit 0x8.
  if (fill != FILL_POINTS && fill != FILL_WIREFRAME && fill != FILL_SOLID) return Result::SceneBadValue;
  if (shade > SHADE_PHONG) return Result::SceneBadValue;
  quality_ = quality;
  immediate_->SetRenderState(render::RENDERSTATE_FILLMODE, fill == FILL_SOLID       ? render::FILL_SOLID
                                                           : fill == FILL_WIREFRAME ? render::FILL_WIREFRAME
                                                                                    : render::FILL_POINT);
  // Phong is set as Gouraud here, while GetQuality still reports Phong.
  immediate_->SetRenderState(render::RENDERSTATE_SHADEMODE,
                             shade == SHADE_FLAT ? render::SHADE_FLAT : render::SHADE_GOURAUD);
  return Result::Ok;
}

Result Device::SetDither(bool on) {
  dither_ = on;
  return immediate_->SetRenderState(render::RENDERSTATE_DITHERENABLE, on ? 1 : 0);
}

Result Device::SetShades(uint32_t shades) {
  if (shades == 0) return Result::SceneBadValue;
  shades_ = shades;
  return Result::Ok;
}

Result Device::SetTextureQuality(uint32_t quality) {
  if (quality > TEXTUREFILTER_LINEARMIPLINEAR) return Result::SceneBadValue;
  textureQuality_ = quality;
  // Both tables are indexed by quality, hence the range test above. Magnification does not use mip
  // levels, so quality 3 pairs nearest for MAG with mip-linear for MIN.
  static const uint32_t kMag[] = {render::FILTER_NEAREST, render::FILTER_LINEAR, render::FILTER_NEAREST,
                                  render::FILTER_NEAREST, render::FILTER_LINEAR, render::FILTER_LINEAR};
  static const uint32_t kMin[] = {render::FILTER_NEAREST,     render::FILTER_LINEAR,
                                  render::FILTER_MIPNEAREST,  render::FILTER_MIPLINEAR,
                                  render::FILTER_LINEARMIPNEAREST, render::FILTER_LINEARMIPLINEAR};
  immediate_->SetRenderState(render::RENDERSTATE_TEXTUREMAG, kMag[quality]);
  immediate_->SetRenderState(render::RENDERSTATE_TEXTUREMIN, kMin[quality]);
  return Result::Ok;
}

Result Device::SetBufferCount(uint32_t count) {
  if (count == 0 || count > 3) return Result::SceneBadValue;
  bufferCount_ = count;
  return Result::Ok;
}

Result Device::FindPreferredTextureFormat(uint32_t bitDepths, uint32_t flags, display::PixelFormat* out) const {
  if (!out) return Result::SceneBadValue;
  if (flags & PREFERRED_PALETTISED) return Result::SceneNotFound;
  // 16 bits win when both depths are asked for. On failure out is left as it was.
  if (bitDepths & display::BITDEPTH_16) {
    *out = display::PixelFormat::Rgb565();
    return Result::Ok;
  }
  if (bitDepths & display::BITDEPTH_32) {
    *out = display::PixelFormat::Argb8888();
    return Result::Ok;
  }
  return Result::SceneNotFound;
}

uint32_t Device::GetWidth() const { return back_->GetWidth(); }
uint32_t Device::GetHeight() const { return back_->GetHeight(); }
uint64_t Device::GetTrianglesDrawn() const { return immediate_->GetTriangleCount(); }

}  // namespace platform::scene
