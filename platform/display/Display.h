// The display: drivers, their 3D devices and display modes, the cooperative level and
// mode of the window, surface creation, presentation of the back surface in the window
// (scaled with its aspect kept) and the fixed texture-memory budget.
//
// One driver is offered ("Primary Display Driver", no GUID) with one hardware 3D device;
// the modes are 640x480, 800x600, 1024x768, 1280x960 and 1600x1200 at 16 and 32 bits; the
// desktop depth is reported as 16. Full screen is the window's desktop full screen with
// the mode as the render size; the monitor's mode never changes. Tests may replace the
// lists with a DisplayProvider of their own.
#pragma once

#include <cstdint>

#include "Result.h"
#include "Surface.h"

namespace platform::window {
class Window;
}

namespace platform::display {

// Identifiers of drivers and devices: 16 bytes of our own.
struct Guid {
  uint8_t bytes[16];
  bool operator==(const Guid&) const = default;
};

struct DriverInfo {
  bool hasGuid;  // false for the primary display driver
  Guid guid;
  char description[128];
  char name[64];
};

struct ModeInfo {
  uint32_t width, height, bitCount;
};

// What a 3D device offers, in the terms of the engine's device records and the tool's
// capability text (the words keep the published bit values of those records).
struct PrimitiveCaps {
  uint32_t miscCaps, rasterCaps, zCompareCaps, sourceBlendCaps, destBlendCaps, alphaCompareCaps,
      shadeCaps, textureCaps, textureFilterCaps, textureBlendCaps, textureAddressCaps;
  uint32_t stippleWidth, stippleHeight;
};

struct DeviceDesc {
  uint32_t flags;             // DEVICEDESC_* : which fields below are valid
  uint32_t colourModel;       // COLOURMODEL_*
  uint32_t deviceCaps;        // DEVCAPS_*
  uint32_t transformCaps;     // TRANSFORMCAPS_*
  bool clipping;
  uint32_t lightingCaps;      // LIGHTCAPS_*
  uint32_t lightingModel;     // LIGHTINGMODEL_*
  uint32_t lightCount;
  PrimitiveCaps lineCaps, triangleCaps;
  uint32_t renderBitDepths;   // BITDEPTH_* bits
  uint32_t zBufferBitDepths;  // BITDEPTH_* bits
  uint32_t maxBufferSize, maxVertexCount;
  uint32_t minTextureWidth, minTextureHeight, maxTextureWidth, maxTextureHeight;
  uint32_t minStippleWidth, maxStippleWidth, minStippleHeight, maxStippleHeight;
};

enum : uint32_t {
  DEVICEDESC_COLORMODEL = 0x1, DEVICEDESC_DEVCAPS = 0x2, DEVICEDESC_TRANSFORMCAPS = 0x4,
  DEVICEDESC_LIGHTINGCAPS = 0x8, DEVICEDESC_BCLIPPING = 0x10, DEVICEDESC_LINECAPS = 0x20,
  DEVICEDESC_TRICAPS = 0x40, DEVICEDESC_DEVICERENDERBITDEPTH = 0x80,
  DEVICEDESC_DEVICEZBUFFERBITDEPTH = 0x100, DEVICEDESC_MAXBUFFERSIZE = 0x200,
  DEVICEDESC_MAXVERTEXCOUNT = 0x400,
};
enum : uint32_t { COLOURMODEL_MONO = 0x1, COLOURMODEL_RGB = 0x2 };
enum : uint32_t { BITDEPTH_8 = 0x800, BITDEPTH_16 = 0x400, BITDEPTH_24 = 0x200, BITDEPTH_32 = 0x100 };
enum : uint32_t {
  DEVCAPS_FLOATTLVERTEX = 0x1, DEVCAPS_SORTINCREASINGZ = 0x2, DEVCAPS_SORTDECREASINGZ = 0x4,
  DEVCAPS_SORTEXACT = 0x8, DEVCAPS_EXECUTESYSTEMMEMORY = 0x10, DEVCAPS_EXECUTEVIDEOMEMORY = 0x20,
  DEVCAPS_TLVERTEXSYSTEMMEMORY = 0x40, DEVCAPS_TLVERTEXVIDEOMEMORY = 0x80,
  DEVCAPS_TEXTURESYSTEMMEMORY = 0x100, DEVCAPS_TEXTUREVIDEOMEMORY = 0x200,
  DEVCAPS_DRAWPRIMTLVERTEX = 0x400, DEVCAPS_CANRENDERAFTERFLIP = 0x800,
  DEVCAPS_TEXTURENONLOCALVIDMEM = 0x1000,
};
enum : uint32_t { TRANSFORMCAPS_CLIP = 0x1 };
enum : uint32_t {
  LIGHTCAPS_POINT = 0x1, LIGHTCAPS_SPOT = 0x2, LIGHTCAPS_DIRECTIONAL = 0x4, LIGHTCAPS_PARALLELPOINT = 0x8,
};
enum : uint32_t { LIGHTINGMODEL_RGB = 0x1, LIGHTINGMODEL_MONO = 0x2 };
enum : uint32_t {
  PMISCCAPS_MASKPLANES = 0x1, PMISCCAPS_MASKZ = 0x2, PMISCCAPS_LINEPATTERNREP = 0x4,
  PMISCCAPS_CONFORMANT = 0x8, PMISCCAPS_CULLNONE = 0x10, PMISCCAPS_CULLCW = 0x20,
  PMISCCAPS_CULLCCW = 0x40,
};
enum : uint32_t {
  PRASTERCAPS_DITHER = 0x1, PRASTERCAPS_ROP2 = 0x2, PRASTERCAPS_XOR = 0x4, PRASTERCAPS_PAT = 0x8,
  PRASTERCAPS_ZTEST = 0x10, PRASTERCAPS_SUBPIXEL = 0x20, PRASTERCAPS_SUBPIXELX = 0x40,
  PRASTERCAPS_FOGVERTEX = 0x80, PRASTERCAPS_FOGTABLE = 0x100, PRASTERCAPS_STIPPLE = 0x200,
  PRASTERCAPS_ANTIALIASSORTDEPENDENT = 0x400, PRASTERCAPS_ANTIALIASSORTINDEPENDENT = 0x800,
  PRASTERCAPS_ANTIALIASEDGES = 0x1000, PRASTERCAPS_MIPMAPLODBIAS = 0x2000,
  PRASTERCAPS_ZBIAS = 0x4000, PRASTERCAPS_ZBUFFERLESSHSR = 0x8000, PRASTERCAPS_FOGRANGE = 0x10000,
  PRASTERCAPS_ANISOTROPY = 0x20000,
};
enum : uint32_t {
  PCMPCAPS_NEVER = 0x1, PCMPCAPS_LESS = 0x2, PCMPCAPS_EQUAL = 0x4, PCMPCAPS_LESSEQUAL = 0x8,
  PCMPCAPS_GREATER = 0x10, PCMPCAPS_NOTEQUAL = 0x20, PCMPCAPS_GREATEREQUAL = 0x40,
  PCMPCAPS_ALWAYS = 0x80,
};
enum : uint32_t {
  PBLENDCAPS_ZERO = 0x1, PBLENDCAPS_ONE = 0x2, PBLENDCAPS_SRCCOLOR = 0x4, PBLENDCAPS_INVSRCCOLOR = 0x8,
  PBLENDCAPS_SRCALPHA = 0x10, PBLENDCAPS_INVSRCALPHA = 0x20, PBLENDCAPS_DESTALPHA = 0x40,
  PBLENDCAPS_INVDESTALPHA = 0x80, PBLENDCAPS_DESTCOLOR = 0x100, PBLENDCAPS_INVDESTCOLOR = 0x200,
  PBLENDCAPS_SRCALPHASAT = 0x400, PBLENDCAPS_BOTHSRCALPHA = 0x800, PBLENDCAPS_BOTHINVSRCALPHA = 0x1000,
};
enum : uint32_t {
  PSHADECAPS_COLORFLATMONO = 0x1, PSHADECAPS_COLORFLATRGB = 0x2, PSHADECAPS_COLORGOURAUDMONO = 0x4,
  PSHADECAPS_COLORGOURAUDRGB = 0x8, PSHADECAPS_COLORPHONGMONO = 0x10, PSHADECAPS_COLORPHONGRGB = 0x20,
  PSHADECAPS_SPECULARFLATMONO = 0x40, PSHADECAPS_SPECULARFLATRGB = 0x80,
  PSHADECAPS_SPECULARGOURAUDMONO = 0x100, PSHADECAPS_SPECULARGOURAUDRGB = 0x200,
  PSHADECAPS_SPECULARPHONGMONO = 0x400, PSHADECAPS_SPECULARPHONGRGB = 0x800,
  PSHADECAPS_ALPHAFLATBLEND = 0x1000, PSHADECAPS_ALPHAFLATSTIPPLED = 0x2000,
  PSHADECAPS_ALPHAGOURAUDBLEND = 0x4000, PSHADECAPS_ALPHAGOURAUDSTIPPLED = 0x8000,
  PSHADECAPS_ALPHAPHONGBLEND = 0x10000, PSHADECAPS_ALPHAPHONGSTIPPLED = 0x20000,
  PSHADECAPS_FOGFLAT = 0x40000, PSHADECAPS_FOGGOURAUD = 0x80000, PSHADECAPS_FOGPHONG = 0x100000,
};
enum : uint32_t {
  PTEXTURECAPS_PERSPECTIVE = 0x1, PTEXTURECAPS_POW2 = 0x2, PTEXTURECAPS_ALPHA = 0x4,
  PTEXTURECAPS_TRANSPARENCY = 0x8, PTEXTURECAPS_BORDER = 0x10, PTEXTURECAPS_SQUAREONLY = 0x20,
};
enum : uint32_t {
  PTFILTERCAPS_NEAREST = 0x1, PTFILTERCAPS_LINEAR = 0x2, PTFILTERCAPS_MIPNEAREST = 0x4,
  PTFILTERCAPS_MIPLINEAR = 0x8, PTFILTERCAPS_LINEARMIPNEAREST = 0x10, PTFILTERCAPS_LINEARMIPLINEAR = 0x20,
};
enum : uint32_t {
  PTBLENDCAPS_DECAL = 0x1, PTBLENDCAPS_MODULATE = 0x2, PTBLENDCAPS_DECALALPHA = 0x4,
  PTBLENDCAPS_MODULATEALPHA = 0x8, PTBLENDCAPS_DECALMASK = 0x10, PTBLENDCAPS_MODULATEMASK = 0x20,
  PTBLENDCAPS_COPY = 0x40, PTBLENDCAPS_ADD = 0x80,
};
enum : uint32_t {
  PTADDRESSCAPS_WRAP = 0x1, PTADDRESSCAPS_MIRROR = 0x2, PTADDRESSCAPS_CLAMP = 0x4,
  PTADDRESSCAPS_BORDER = 0x8, PTADDRESSCAPS_INDEPENDENTUV = 0x10,
};

struct DeviceInfo {
  Guid guid;
  char description[128];
  char name[64];
  DeviceDesc hardware;  // colourModel 0 when the device is not a hardware device
  DeviceDesc software;
};

// The source of the lists above. The stock provider describes this machine's display;
// tests install fakes to drive the engine's display choice.
class DisplayProvider {
 public:
  virtual ~DisplayProvider() = default;
  virtual uint32_t DriverCount() = 0;
  virtual bool GetDriver(uint32_t index, DriverInfo* out) = 0;
  // The devices and modes of the driver with that GUID (null: the primary driver).
  virtual bool CanCreate(const Guid* driver) = 0;
  virtual uint32_t DeviceCount(const Guid* driver) = 0;
  virtual bool GetDevice(const Guid* driver, uint32_t index, DeviceInfo* out) = 0;
  virtual uint32_t ModeCount(const Guid* driver) = 0;
  virtual bool GetMode(const Guid* driver, uint32_t index, ModeInfo* out) = 0;
  virtual uint32_t DesktopBitCount() = 0;
};

// Installs a provider (null: the stock one). The provider must outlive its use.
void SetDisplayProvider(DisplayProvider* provider);
DisplayProvider* GetDisplayProvider();

// The stock device: a hardware RGB device rendering at 16 and 32 bits with textures in
// video memory, and its description.
DeviceInfo StockDeviceInfo();

using DriverCallback = bool (*)(const DriverInfo& driver, void* context);       // false stops
using ModeCallback = bool (*)(const ModeInfo& mode, void* context);             // false stops
using DeviceCallback = bool (*)(const DeviceInfo& device, void* context);       // false stops

Result EnumerateDrivers(DriverCallback callback, void* context);

enum class CooperativeLevel { Normal, ExclusiveFullScreen };

// The texture-memory budget: 64 MiB total; video-memory surfaces and textures count.
constexpr uint64_t TEXTURE_MEMORY_TOTAL = 64ull * 1024 * 1024;

class Display {
 public:
  // A display object for a driver (null: the primary driver). NotFound when the
  // provider refuses it.
  static Display* Create(const Guid* driver, Result* result);

  uint32_t AddRef();
  uint32_t Release();

  Result EnumerateModes(ModeCallback callback, void* context);
  Result EnumerateDevices(DeviceCallback callback, void* context);

  Result SetCooperativeLevel(window::Window* window, CooperativeLevel level);
  // Full screen only: the window covers the desktop and the render size becomes the mode.
  Result SetDisplayMode(uint32_t width, uint32_t height, uint32_t bitCount);
  Result RestoreDisplayMode();
  // The pixel format of the display's surfaces (5-6-5 at 16 bits, 8-8-8 at 32, 8-bit
  // palettised at 8).
  PixelFormat GetDisplayPixelFormat() const;

  // Primary surfaces need the cooperative level; a flipping primary surface
  // (SURFACECAPS_FLIP | SURFACECAPS_COMPLEX, backBufferCount 1) gets its back buffer
  // attached. Video-memory surfaces count against the texture budget.
  Result CreateSurface(const SurfaceDesc& desc, Surface** out);
  Result CreatePalette(const PaletteEntry* entries, Palette** out);
  Result CreateClipper(Clipper** out);

  // caps SURFACECAPS_TEXTURE or SURFACECAPS_VIDEOMEMORY: the fixed budget.
  Result GetAvailableVidMem(uint32_t caps, uint64_t* total, uint64_t* free) const;

  // Shows the source rectangle of a surface in the window, scaled into the client area
  // with its aspect kept (black bars), and swaps the window's buffers.
  Result Present(Surface* source, const Rect* sourceArea);

  window::Window* GetWindow() const { return window_; }
  bool IsFullScreen() const { return level_ == CooperativeLevel::ExclusiveFullScreen; }

  // The budget, kept by every display object together.
  static uint64_t TextureMemoryUsed();
  static void ChargeTextureMemory(int64_t bytes);

 private:
  Display() = default;
  ~Display();
  uint32_t refCount_ = 1;
  bool hasGuid_ = false;
  Guid guid_ = {};
  window::Window* window_ = nullptr;
  CooperativeLevel level_ = CooperativeLevel::Normal;
  bool modeSet_ = false;
  uint32_t modeWidth_ = 0, modeHeight_ = 0, modeBits_ = 16;
  class Presenter* presenter_ = nullptr;
};

}  // namespace platform::display
