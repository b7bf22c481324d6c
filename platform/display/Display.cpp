/*
 * Answers the engine's questions about drivers, devices and modes, and creates the surfaces it
 * draws on. The lists come from one replaceable provider, which the enumerations, the mode check
 * and the default pixel format all consult. A Display needs a window from SetCooperativeLevel
 * before it can set a mode, create a primary surface or present. The mode then fixes the size and
 * format of primary surfaces, and Present hands a surface to a Presenter made on demand. The
 * texture-memory count is shared by all Display objects.
 */
#include "Display.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "Presenter.h"
#include "platform/window/Window.h"

namespace platform::display {

namespace {

// ---- The stock provider: this machine's display as the engine sees it --------------------

const ModeInfo kModes[] = {
    {640, 480, 16},  {640, 480, 32},  {800, 600, 16},   {800, 600, 32},   {1024, 768, 16},
    {1024, 768, 32}, {1280, 960, 16}, {1280, 960, 32}, {1600, 1200, 16}, {1600, 1200, 32},
};

// Serves for both lines and triangles in StockDeviceInfo. Words written as plain numbers set every
// bit that the header names for them.
PrimitiveCaps StockPrimitiveCaps() {
  PrimitiveCaps caps = {};
  caps.miscCaps = PMISCCAPS_MASKZ | PMISCCAPS_CULLNONE | PMISCCAPS_CULLCW | PMISCCAPS_CULLCCW;
  caps.rasterCaps = PRASTERCAPS_DITHER | PRASTERCAPS_ZTEST | PRASTERCAPS_SUBPIXEL | PRASTERCAPS_FOGVERTEX |
                    PRASTERCAPS_FOGTABLE | PRASTERCAPS_FOGRANGE;
  // All eight comparisons, PCMPCAPS_NEVER (0x1) to PCMPCAPS_ALWAYS (0x80).
  caps.zCompareCaps = caps.alphaCompareCaps = 0xFF;
  // Thirteen blend factors, bits 0 to 12.
  caps.sourceBlendCaps = caps.destBlendCaps = 0x1FFF;
  caps.shadeCaps = PSHADECAPS_COLORFLATRGB | PSHADECAPS_COLORGOURAUDRGB | PSHADECAPS_SPECULARFLATRGB |
                   PSHADECAPS_SPECULARGOURAUDRGB | PSHADECAPS_ALPHAFLATBLEND | PSHADECAPS_ALPHAGOURAUDBLEND |
                   PSHADECAPS_FOGFLAT | PSHADECAPS_FOGGOURAUD;
  // POW2 and SQUAREONLY are restrictions, so leaving them out says that textures may have any
  // shape within the size limits.
  caps.textureCaps = PTEXTURECAPS_PERSPECTIVE | PTEXTURECAPS_ALPHA | PTEXTURECAPS_TRANSPARENCY | PTEXTURECAPS_BORDER;
  caps.textureFilterCaps = 0x3F;
  caps.textureBlendCaps = 0xFF;
  caps.textureAddressCaps = PTADDRESSCAPS_WRAP | PTADDRESSCAPS_MIRROR | PTADDRESSCAPS_CLAMP | PTADDRESSCAPS_BORDER |
                            PTADDRESSCAPS_INDEPENDENTUV;
  return caps;
}

// Knows only the primary driver, which is named by a null GUID. Any other driver is refused by
// CanCreate and has zero devices and modes.
class StockProvider final : public DisplayProvider {
 public:
  uint32_t DriverCount() override { return 1; }
  bool GetDriver(uint32_t index, DriverInfo* out) override {
    if (index != 0 || !out) return false;
    *out = {};
    // The record was zeroed first, so hasGuid stays false, which marks the primary driver.
    std::snprintf(out->description, sizeof(out->description), "Primary Display Driver");
    std::snprintf(out->name, sizeof(out->name), "display");
    return true;
  }
  bool CanCreate(const Guid* driver) override { return driver == nullptr; }
  uint32_t DeviceCount(const Guid* driver) override { return driver ? 0 : 1; }
  bool GetDevice(const Guid* driver, uint32_t index, DeviceInfo* out) override {
    if (driver || index != 0 || !out) return false;
    *out = StockDeviceInfo();
    return true;
  }
  uint32_t ModeCount(const Guid* driver) override { return driver ? 0 : sizeof(kModes) / sizeof(kModes[0]); }
  bool GetMode(const Guid* driver, uint32_t index, ModeInfo* out) override {
    // ModeCount is 0 for a driver with a GUID and 10 otherwise, so index 9 is the last one
    // accepted.
    if (driver || index >= ModeCount(driver) || !out) return false;
    *out = kModes[index];
    return true;
  }
  // A fixed answer, whatever the real desktop uses. It makes GetDisplayPixelFormat give 5-6-5
  // until a mode is set.
  uint32_t DesktopBitCount() override { return 16; }
};

StockProvider gStockProvider;
// Never null: SetDisplayProvider puts the stock provider back when given null, so callers use it
// unchecked.
DisplayProvider* gProvider = &gStockProvider;
// Bytes charged so far, changed only through Display::ChargeTextureMemory.
uint64_t gTextureMemoryUsed = 0;

}  // namespace

void SetDisplayProvider(DisplayProvider* provider) { gProvider = provider ? provider : &gStockProvider; }
DisplayProvider* GetDisplayProvider() { return gProvider; }

// Builds the record afresh on each call. Fields not set here stay zero, including the stipple
// limits.
DeviceInfo StockDeviceInfo() {
  DeviceInfo info = {};
  static const uint8_t kGuid[16] = {0x56, 0x45, 0x58, 0x4f, 0x47, 0x4c, 0x33, 0x33,
                                    0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01};
  std::memcpy(info.guid.bytes, kGuid, 16);
  std::snprintf(info.description, sizeof(info.description), "OpenGL 3.3 rendering");
  std::snprintf(info.name, sizeof(info.name), "Hardware Device");
  DeviceDesc& hw = info.hardware;
  // Tells readers which of the fields below count, so a field added here needs its flag too.
  hw.flags = DEVICEDESC_COLORMODEL | DEVICEDESC_DEVCAPS | DEVICEDESC_TRANSFORMCAPS | DEVICEDESC_LIGHTINGCAPS |
             DEVICEDESC_BCLIPPING | DEVICEDESC_LINECAPS | DEVICEDESC_TRICAPS | DEVICEDESC_DEVICERENDERBITDEPTH |
             DEVICEDESC_DEVICEZBUFFERBITDEPTH | DEVICEDESC_MAXBUFFERSIZE | DEVICEDESC_MAXVERTEXCOUNT;
  hw.colourModel = COLOURMODEL_RGB;
  hw.deviceCaps = DEVCAPS_FLOATTLVERTEX | DEVCAPS_EXECUTESYSTEMMEMORY | DEVCAPS_TLVERTEXSYSTEMMEMORY |
                  DEVCAPS_TEXTUREVIDEOMEMORY | DEVCAPS_DRAWPRIMTLVERTEX | DEVCAPS_CANRENDERAFTERFLIP;
  hw.transformCaps = TRANSFORMCAPS_CLIP;
  hw.clipping = true;
  hw.lightingCaps = LIGHTCAPS_POINT | LIGHTCAPS_SPOT | LIGHTCAPS_DIRECTIONAL | LIGHTCAPS_PARALLELPOINT;
  hw.lightingModel = LIGHTINGMODEL_RGB;
  hw.lightCount = 8;
  hw.lineCaps = hw.triangleCaps = StockPrimitiveCaps();
  hw.renderBitDepths = BITDEPTH_16 | BITDEPTH_32;
  hw.zBufferBitDepths = BITDEPTH_16 | BITDEPTH_24;
  hw.maxBufferSize = 0;
  hw.maxVertexCount = 65535;
  hw.minTextureWidth = hw.minTextureHeight = 1;
  hw.maxTextureWidth = hw.maxTextureHeight = 4096;
  // The software description is left empty: the device is a hardware device.
  return info;
}

// A driver that the provider fails to describe is skipped, not treated as an error. Stopping early
// from the callback still returns Ok.
Result EnumerateDrivers(DriverCallback callback, void* context) {
  if (!callback) return Result::DisplayInvalidParams;
  const uint32_t count = gProvider->DriverCount();
  for (uint32_t i = 0; i < count; ++i) {
    DriverInfo info;
    // The order matters: the callback must not see a record that GetDriver left unfilled.
    if (gProvider->GetDriver(i, &info) && !callback(info, context)) break;
  }
  return Result::Ok;
}

// ---- Display objects -------------------------------------------------------------------------

Display* Display::Create(const Guid* driver, Result* result) {
  // Stands in when the caller passes no result, so the code below can write its answer
  // unconditionally.
  Result dummy;
  Result& answer = result ? *result : dummy;
  if (!gProvider->CanCreate(driver)) {
    answer = Result::DisplayNotFound;
    return nullptr;
  }
  // Starts with one reference, which belongs to the caller and is given up with Release.
  Display* display = new (std::nothrow) Display();
  if (!display) {
    answer = Result::DisplayOutOfMemory;
    return nullptr;
  }
  // The GUID is copied, so the caller's need not outlive this call. Later queries rebuild the
  // pointer from hasGuid_ and guid_.
  if (driver) {
    display->hasGuid_ = true;
    display->guid_ = *driver;
  }
  answer = Result::Ok;
  return display;
}

// The presenter is owned, the window is not.
Display::~Display() { delete presenter_; }

uint32_t Display::AddRef() { return ++refCount_; }

uint32_t Display::Release() {
  // Kept in a local because the member is gone once the object deletes itself.
  const uint32_t left = --refCount_;
  if (left == 0) delete this;
  return left;
}

// Lists the modes of this object's own driver, with the same skipping and stopping rules as
// EnumerateDrivers.
Result Display::EnumerateModes(ModeCallback callback, void* context) {
  if (!callback) return Result::DisplayInvalidParams;
  const Guid* driver = hasGuid_ ? &guid_ : nullptr;
  const uint32_t count = gProvider->ModeCount(driver);
  for (uint32_t i = 0; i < count; ++i) {
    ModeInfo mode;
    if (gProvider->GetMode(driver, i, &mode) && !callback(mode, context)) break;
  }
  return Result::Ok;
}

Result Display::EnumerateDevices(DeviceCallback callback, void* context) {
  if (!callback) return Result::DisplayInvalidParams;
  const Guid* driver = hasGuid_ ? &guid_ : nullptr;
  const uint32_t count = gProvider->DeviceCount(driver);
  for (uint32_t i = 0; i < count; ++i) {
    DeviceInfo device;
    if (gProvider->GetDevice(driver, i, &device) && !callback(device, context)) break;
  }
  return Result::Ok;
}

// Only records the two values; the window itself changes later, in SetDisplayMode. The window must
// stay alive while this object uses it.
Result Display::SetCooperativeLevel(window::Window* window, CooperativeLevel level) {
  if (!window) return Result::DisplayNoWindow;
  window_ = window;
  level_ = level;
  return Result::Ok;
}

// Accepts only an exact match with a mode the provider lists. With the stock list 1024x768 at 32
// bits passes, while the same size at 24 bits gives DisplayInvalidMode. Nothing is changed before
// all checks have passed.
Result Display::SetDisplayMode(uint32_t width, uint32_t height, uint32_t bitCount) {
  if (!window_) return Result::DisplayNoWindow;
  if (level_ != CooperativeLevel::ExclusiveFullScreen) return Result::DisplayUnsupported;
  const Guid* driver = hasGuid_ ? &guid_ : nullptr;
  bool offered = false;
  const uint32_t count = gProvider->ModeCount(driver);
  for (uint32_t i = 0; i < count && !offered; ++i) {
    ModeInfo mode;
    offered = gProvider->GetMode(driver, i, &mode) && mode.width == width && mode.height == height &&
              mode.bitCount == bitCount;
  }
  if (!offered) return Result::DisplayInvalidMode;
  // The desktop is covered whole, and width and height become the render size.
  window_->Place(window::Placement::FullScreenDesktop, 0, 0, width, height);
  modeSet_ = true;
  modeWidth_ = width;
  modeHeight_ = height;
  modeBits_ = bitCount;
  return Result::Ok;
}

// Moves the window only if a mode was set and it is still full screen. The render size is kept for
// the windowed placement. Calling it without a mode set is harmless and returns Ok.
Result Display::RestoreDisplayMode() {
  if (modeSet_ && window_ && window_->IsFullScreen())
    window_->Place(window::Placement::Windowed, 100, 100, window_->RenderWidth(), window_->RenderHeight());
  // The stored size and depth may stay, since they are read only while this flag is true.
  modeSet_ = false;
  return Result::Ok;
}

// The set mode decides, otherwise the provider's desktop depth. Depths other than 8, 24 and 32
// fall back to 5-6-5.
PixelFormat Display::GetDisplayPixelFormat() const {
  const uint32_t bits = modeSet_ ? modeBits_ : gProvider->DesktopBitCount();
  if (bits == 8) return PixelFormat::Palette8();
  if (bits == 24) return PixelFormat::Rgb888();
  if (bits == 32) return PixelFormat::Xrgb8888();
  return PixelFormat::Rgb565();
}

uint64_t Display::TextureMemoryUsed() { return gTextureMemoryUsed; }

// Positive bytes charge, negative ones give back. Giving back more than is in use stops at zero
// instead of wrapping: with 100 in use, -150 leaves 0.
void Display::ChargeTextureMemory(int64_t bytes) {
  if (bytes < 0 && static_cast<uint64_t>(-bytes) > gTextureMemoryUsed)
    gTextureMemoryUsed = 0;
  else
    gTextureMemoryUsed = static_cast<uint64_t>(static_cast<int64_t>(gTextureMemoryUsed) + bytes);
}

// Either capability bit is enough to get the budget. With 10 MiB charged the answer is 64 MiB
// total and 54 MiB free. If the charges exceed the total, free is 0.
Result Display::GetAvailableVidMem(uint32_t caps, uint64_t* total, uint64_t* free) const {
  if (!total || !free) return Result::DisplayInvalidParams;
  if (!(caps & (SURFACECAPS_TEXTURE | SURFACECAPS_VIDEOMEMORY))) {
    *total = *free = 0;
    return Result::DisplayInvalidCaps;
  }
  *total = TEXTURE_MEMORY_TOTAL;
  *free = gTextureMemoryUsed >= TEXTURE_MEMORY_TOTAL ? 0 : TEXTURE_MEMORY_TOTAL - gTextureMemoryUsed;
  return Result::Ok;
}

// Checks the request and the budget before creating anything. The output is cleared first and set
// only at the end, so a failure leaves it null.
Result Display::CreateSurface(const SurfaceDesc& desc, Surface** out) {
  if (!out) return Result::DisplayInvalidParams;
  *out = nullptr;
  // A working copy, since the size and format may be filled in or replaced below.
  SurfaceDesc made = desc;
  if (!made.hasPixelFormat) {
    made.hasPixelFormat = true;
    made.pixelFormat = GetDisplayPixelFormat();
  }
  const bool primary = (desc.caps & SURFACECAPS_PRIMARY) != 0;
  if (primary) {
    if (!window_) return Result::DisplayNoWindow;
    // A primary surface takes its size and format from the mode or the window, whatever the caller
    // asked for.
    made.width = modeSet_ ? modeWidth_ : window_->RenderWidth();
    made.height = modeSet_ ? modeHeight_ : window_->RenderHeight();
    made.pixelFormat = GetDisplayPixelFormat();
  }
  // A primary surface that asks for flipping with no back buffers is made as a plain one.
  const bool flipping = primary && (desc.caps & SURFACECAPS_FLIP) && desc.backBufferCount > 0;
  if (flipping && (desc.backBufferCount != 1 || level_ != CooperativeLevel::ExclusiveFullScreen))
    return Result::DisplayInvalidCaps;

  // Widened before multiplying, so the product is not cut to 32 bits. 1024x1024 at 2 bytes per
  // pixel is 2 MiB, and 32 of those fill the budget.
  const uint64_t bytes = static_cast<uint64_t>(made.width) * made.height * made.pixelFormat.BytesPerPixel();
  const bool charged = (made.caps & SURFACECAPS_VIDEOMEMORY) != 0;
  if (charged && gTextureMemoryUsed + bytes > TEXTURE_MEMORY_TOTAL) return Result::DisplayOutOfVideoMemory;

  Result result;
  Surface* surface = Surface::Create(made, &result);
  if (!surface) return result;
  if (charged) {
    // The surface remembers its own charge, so the amount need not be worked out again from its
    // size.
    surface->charged_ = bytes;
    ChargeTextureMemory(static_cast<int64_t>(bytes));
  }
  if (primary) {
    // If this allocation fails, the surface is still created and Present tries again.
    if (!presenter_) presenter_ = new (std::nothrow) Presenter(this);
    surface->SetPresenter(this);
  }
  if (flipping) {
    // The back buffer copies the final size and format, so both halves of the pair match. Its
    // count of 0 ends the chain there.
    SurfaceDesc backDesc = made;
    backDesc.caps = SURFACECAPS_BACKBUFFER | SURFACECAPS_FLIP | SURFACECAPS_3DDEVICE | SURFACECAPS_VIDEOMEMORY;
    backDesc.backBufferCount = 0;
    Surface* back = Surface::Create(backDesc, &result);
    if (!back) {
      // The front surface has not been handed out yet, so it must be dropped here.
      surface->Release();
      return result;
    }
    // Links the pair both ways: the back buffer knows its owner, and the front finds its attached
    // buffer.
    back->owner_ = surface;
    surface->attached_ = back;
  }
  *out = surface;
  return Result::Ok;
}

Result Display::CreatePalette(const PaletteEntry* entries, Palette** out) {
  if (!out) return Result::DisplayInvalidParams;
  *out = Palette::Create(entries);
  return *out ? Result::Ok : Result::DisplayOutOfMemory;
}

Result Display::CreateClipper(Clipper** out) {
  if (!out) return Result::DisplayInvalidParams;
  *out = Clipper::Create();
  return *out ? Result::Ok : Result::DisplayOutOfMemory;
}

// Needs a window but no primary surface, since the presenter is made on first use and then kept
// until the display is destroyed.
Result Display::Present(Surface* source, const Rect* sourceArea) {
  if (!source) return Result::DisplayInvalidParams;
  if (!window_) return Result::DisplayNoWindow;
  if (!presenter_) presenter_ = new (std::nothrow) Presenter(this);
  if (!presenter_) return Result::DisplayOutOfMemory;
  return presenter_->Present(source, sourceArea);
}

}  // namespace platform::display
