// The retained-mode device: made from the display's back surface, it carries the
// immediate device that renders into it, the render quality, dither, shades, texture
// quality and buffer count, the preferred texture formats, and the once-per-frame Update.
#pragma once

#include <cstdint>

#include "platform/display/Display.h"
#include "platform/display/Result.h"
#include "platform/display/Surface.h"
#include "platform/render/Device.h"
#include "platform/scene/Object.h"

namespace platform::scene {

// Render quality: shade mode | lighting | fill mode bits.
enum : uint32_t {
  SHADE_FLAT = 0x0, SHADE_GOURAUD = 0x1, SHADE_PHONG = 0x2, SHADE_MASK = 0x7,
  LIGHT_OFF = 0x0, LIGHT_ON = 0x8, LIGHT_MASK = 0x18,
  FILL_POINTS = 0x0, FILL_WIREFRAME = 0x40, FILL_SOLID = 0x80, FILL_MASK = 0x1c0,
  RENDER_WIREFRAME = FILL_WIREFRAME | LIGHT_OFF | SHADE_FLAT,        // 64
  RENDER_UNLITFLAT = FILL_SOLID | LIGHT_OFF | SHADE_FLAT,            // 128
  RENDER_FLAT = FILL_SOLID | LIGHT_ON | SHADE_FLAT,                  // 136
  RENDER_GOURAUD = FILL_SOLID | LIGHT_ON | SHADE_GOURAUD,            // 137
};

// Texture quality (filtering of textures drawn by the scene layer).
enum : uint32_t {
  TEXTUREFILTER_NEAREST = 0, TEXTUREFILTER_LINEAR = 1, TEXTUREFILTER_MIPNEAREST = 2,
  TEXTUREFILTER_MIPLINEAR = 3, TEXTUREFILTER_LINEARMIPNEAREST = 4,
  TEXTUREFILTER_LINEARMIPLINEAR = 5,
};

// Flags of FindPreferredTextureFormat.
enum : uint32_t { PREFERRED_PALETTISED = 0x1 };

class Device : public Object {
 public:
  // A device on a surface with 3D-device capability. The device GUID chooses among the
  // display's devices (null: the stock one).
  static Device* CreateFromSurface(const display::Guid* deviceGuid, display::Display* display,
                                   display::Surface* back, uint32_t flags, Result* result);

  ObjectKind GetKind() const override { return ObjectKind::Device; }

  // Ends the frame: everything rendered since the last Update is in the back surface's
  // picture (read back lazily when the CPU touches it).
  Result Update();

  Result SetQuality(uint32_t quality);
  uint32_t GetQuality() const { return quality_; }
  Result SetDither(bool on);
  bool GetDither() const { return dither_; }
  Result SetShades(uint32_t shades);
  uint32_t GetShades() const { return shades_; }
  Result SetTextureQuality(uint32_t quality);
  uint32_t GetTextureQuality() const { return textureQuality_; }
  Result SetBufferCount(uint32_t count);
  uint32_t GetBufferCount() const { return bufferCount_; }

  // The texture format the device prefers among the bit depths asked for (BITDEPTH_*
  // bits): SceneNotFound when it has none. Palettised formats are never preferred here:
  // textures are converted to 16 bits (5-6-5) for the device.
  Result FindPreferredTextureFormat(uint32_t bitDepths, uint32_t flags,
                                    display::PixelFormat* out) const;

  uint32_t GetWidth() const;
  uint32_t GetHeight() const;
  render::Device* GetImmediateDevice() const { return immediate_; }
  display::Surface* GetSurface() const { return back_; }
  // Triangles drawn through the immediate device since it was made.
  uint64_t GetTrianglesDrawn() const;
  uint32_t GetUpdateCount() const { return updates_; }

 private:
  Device() = default;
  void OnDestroy() override;
  display::Surface* back_ = nullptr;
  render::Device* immediate_ = nullptr;
  uint32_t quality_ = RENDER_GOURAUD;
  bool dither_ = true;
  uint32_t shades_ = 32;
  uint32_t textureQuality_ = TEXTUREFILTER_NEAREST;
  uint32_t bufferCount_ = 1;
  uint32_t updates_ = 0;
};

}  // namespace platform::scene
