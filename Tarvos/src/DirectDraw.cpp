/*
 * Brings up a display in full screen or in a window, shows finished frames and serves the helpers
 * around them: driver, device and mode lists, colour packing, memory queries and picture dumps.
 * DirectDraw_Initialise stores the window, then DirectDraw_Setup creates the display object, the
 * front and back surfaces, the clippers and last the 3D device that draws into the back surface.
 * DirectDraw_Flip then shows the back surface by a flip or a copy, and DirectDraw_Shutdown undoes
 * the set-up. They all work on one shared record, gDD, whose fullScreen member also decides who
 * owns the back surface. The enumerations need no set-up, as each opens a display object of its
 * own or only asks for drivers.
 */
#include "DirectDraw.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Error.h"
#include "Files.h"
#include "Main.h"
#include "dxbug.h"
#include "platform/display/PixelConvert.h"
#include "platform/system/FileReplace.h"
#include "platform/scene/Device.h"
#include "platform/window/Window.h"

using platform::Result;
namespace display = platform::display;

namespace {

// Pointers are null while the thing does not exist, and the frame functions test for that instead
// of keeping a separate "ready" flag.
struct DirectDrawState {
  platform::window::Window* window;
  display::Display* display;
  display::Surface* front;
  // Owned only in a window. In full screen it belongs to the flip chain of front, and no reference
  // is held here.
  display::Surface* back;
  // Made only in a window, where it keeps copies to the desktop inside the visible part of the
  // window.
  display::Clipper* frontClipper;
  display::Clipper* backClipper;
  // Must be set before any step of the set-up can fail, since DirectDraw_Shutdown reads it to
  // decide what to release.
  int fullScreen;
  // The size of the back surface, fixed at set-up; a window copy uses it for both rectangles.
  int width, height;
};

DirectDrawState gDD;

// The flags argument is evaluated before this test runs, so callers check the record for null
// themselves before they read its flags.
bool Valid(const void* record, uint32_t flags) { return record && (flags & DIRECTDRAW_VALID); }

// The display object of a driver: the primary driver is created without its GUID.
display::Display* CreateDisplay(const DirectDraw_Driver* driver, Result* result) {
  // No driver at all counts as the primary one, which is how a windowed set-up asks for it.
  const bool primary = !driver || (driver->flags & DIRECTDRAW_DRIVER_PRIMARY);
  return display::Display::Create(primary ? nullptr : &driver->guid, result);
}

// The display object an enumeration walks; null, with a warning, when it cannot be made.
display::Display* OpenDisplayToEnumerate(const DirectDraw_Driver* driver) {
  Result result;
  // The caller owns this object and releases it after the walk; gDD.display is not touched, so
  // lists can be made before or during a set-up.
  display::Display* dd = CreateDisplay(driver, &result);
  if (!dd) ERROR_WARNING("Unable to create DirectDraw");
  return dd;
}

// Takes the pointer by reference and clears it, so a second release of the same member does
// nothing.
void Release(display::Surface*& surface) {
  if (surface) surface->Release();
  surface = nullptr;
}

void Release(display::Clipper*& clipper) {
  if (clipper) clipper->Release();
  clipper = nullptr;
}

uint32_t DepthFlags(uint32_t depths) {
  uint32_t flags = 0;
  if (depths & display::BITDEPTH_8) flags |= DIRECTDRAW_DEVICE_8BIT;
  if (depths & display::BITDEPTH_16) flags |= DIRECTDRAW_DEVICE_16BIT;
  if (depths & display::BITDEPTH_24) flags |= DIRECTDRAW_DEVICE_24BIT;
  if (depths & display::BITDEPTH_32) flags |= DIRECTDRAW_DEVICE_32BIT;
  return flags;
}

// (component >> (8 - bits)) placed under the other components, as the engine packs colours.
uint32_t PackColour(uint32_t colour, int r, int g, int b) {
  // The shifts come from the bit counts alone, so the layout is red on top, then green, then blue
  // in the lowest bits, without gaps. Example for 5-6-5: 0xFF8040 gives red 255 >> 3 = 31, green
  // 128 >> 2 = 32 and blue 64 >> 3 = 8, packed as 31 << 11 | 32 << 5 | 8 = 0xFC08.
  const uint32_t red = (colour >> 16) & 0xFF, green = (colour >> 8) & 0xFF, blue = colour & 0xFF;
  auto cut = [](uint32_t c, int bits) { return bits >= 8 ? c << (bits - 8) : c >> (8 - bits); };
  return cut(red, r) << (g + b) | cut(green, g) << b | cut(blue, b);
}

}  // namespace

// Clears the record without releasing anything, so it belongs before the first set-up, or after
// DirectDraw_Shutdown.
void DirectDraw_Initialise(platform::window::Window* window) {
  std::memset(&gDD, 0, sizeof(gDD));
  gDD.window = window;
}

// ---- Enumerations -----------------------------------------------------------------------------

int DirectDraw_EnumDrivers(DirectDraw_Driver* list, int* count) {
  // *count is read as the room in list and later overwritten with the number of records filled. A
  // null count means no room, so nothing is written.
  struct Fill {
    DirectDraw_Driver* list;
    int room, count;
  } fill = {list, count ? *count : 0, 0};
  display::EnumerateDrivers(
      [](const display::DriverInfo& info, void* context) {
        Fill* f = static_cast<Fill*>(context);
        // Tested before the write, so a full or null list is never touched; drivers beyond the
        // room are dropped without a warning.
        if (f->count >= f->room || !f->list) return false;
        DirectDraw_Driver& d = f->list[f->count++];
        std::memset(&d, 0, sizeof(d));
        d.flags = DIRECTDRAW_VALID;
        // A driver reported without a GUID is the primary one, and only that one is marked as able
        // to run in a window. CreateDisplay relies on the primary flag to ignore the zeroed guid.
        if (info.hasGuid)
          d.guid = info.guid;
        else
          d.flags |= DIRECTDRAW_DRIVER_PRIMARY | DIRECTDRAW_DRIVER_WINDOWED;
        std::snprintf(d.desc, sizeof(d.desc), "%s (%s)", info.description, info.name);
        return true;
      },
      &fill);
  if (count) *count = fill.count;
  return 1;
}

// Uses *count as DirectDraw_EnumDrivers does: room on entry, records on return. When the display
// object cannot be made it returns 0 and leaves *count unchanged.
int DirectDraw_EnumDevices(const DirectDraw_Driver* driver, DirectDraw_Device* list, int* count) {
  display::Display* dd = OpenDisplayToEnumerate(driver);
  if (!dd) return 0;
  struct Fill {
    DirectDraw_Device* list;
    int room, count;
  } fill = {list, count ? *count : 0, 0};
  dd->EnumerateDevices(
      [](const display::DeviceInfo& info, void* context) {
        Fill* f = static_cast<Fill*>(context);
        if (f->count >= f->room || !f->list) return false;
        DirectDraw_Device& d = f->list[f->count++];
        std::memset(&d, 0, sizeof(d));
        d.flags = DIRECTDRAW_VALID;
        const display::DeviceDesc* desc = &info.software;
        // A non-zero hardware colour model marks a hardware device, and its description is then
        // the one examined; otherwise the software description is used.
        if (info.hardware.colourModel) {
          d.flags = DIRECTDRAW_VALID | DIRECTDRAW_DEVICE_HARDWARE;
          desc = &info.hardware;
        }
        if ((desc->flags & display::DEVICEDESC_COLORMODEL) && (desc->colourModel & display::COLOURMODEL_RGB))
          d.flags |= DIRECTDRAW_DEVICE_RGB;
        // Each property is taken only when the description flags it as filled in, so a device may
        // end up with neither of the two texture flags.
        if (desc->flags & display::DEVICEDESC_DEVICERENDERBITDEPTH) d.flags |= DepthFlags(desc->renderBitDepths);
        if (desc->flags & display::DEVICEDESC_DEVCAPS)
          d.flags |= (desc->deviceCaps & display::DEVCAPS_TEXTUREVIDEOMEMORY) ? DIRECTDRAW_DEVICE_VIDEOTEXTURES
                                                                             : DIRECTDRAW_DEVICE_SYSTEMTEXTURES;
        d.guid = info.guid;
        std::snprintf(d.desc, sizeof(d.desc), "%s (%s)", info.name, info.description);
        return true;
      },
      &fill);
  dd->Release();
  if (count) *count = fill.count;
  return 1;
}

// Unlike the other enumerations it insists on a valid driver record; null is a fatal error here
// and does not stand for the primary driver.
int DirectDraw_EnumModes(const DirectDraw_Driver* driver, int fullScreen, DirectDraw_Mode* list, int* count) {
  if (!driver) {
    ERROR_FATAL("NULL passed as driver to DirectDraw_EnumModes()");
    return 0;
  }
  if (!(driver->flags & DIRECTDRAW_VALID)) {
    ERROR_FATAL("Invalid driver passed to DirectDraw_EnumModes()");
    return 0;
  }
  display::Display* dd = OpenDisplayToEnumerate(driver);
  if (!dd) return 0;
  struct Fill {
    DirectDraw_Mode* list;
    int room, count, fullScreen;
    // The callback captures nothing, so the desktop depth and the full-screen choice travel to it
    // in this record.
    uint32_t desktopDepth;
  } fill = {list, count ? *count : 0, 0, fullScreen, static_cast<uint32_t>(Main_GetWindowsBitDepth())};
  dd->EnumerateModes(
      [](const display::ModeInfo& mode, void* context) {
        Fill* f = static_cast<Fill*>(context);
        if (f->count >= f->room || !f->list) return false;
        // The record is written at the next place; a dropped mode is overwritten by the next.
        DirectDraw_Mode& m = f->list[f->count];
        // Clearing also leaves the flags at 0 until the mode is accepted, so a dropped mode left
        // just past the final count does not carry DIRECTDRAW_VALID.
        std::memset(&m, 0, sizeof(m));
        m.width = mode.width;
        m.height = mode.height;
        m.depth = mode.bitCount;
        if (f->fullScreen)
          std::snprintf(m.desc, sizeof(m.desc), "%ix%i (%i bit)", static_cast<int>(m.width), static_cast<int>(m.height),
                        static_cast<int>(m.depth));
        else
          std::snprintf(m.desc, sizeof(m.desc), "%ix%i", static_cast<int>(m.width), static_cast<int>(m.height));
        // A window list keeps its first mode, then only modes of the desktop's depth.
        if (!f->fullScreen && f->count > 0 && m.depth != f->desktopDepth) return true;
        // Reached by every full-screen mode, but in a window list only by the first mode and those
        // matching the desktop. With a 16-bit desktop, the modes 640x480x8, 640x480x16 and
        // 800x600x32 leave the first two.
        m.flags = DIRECTDRAW_VALID;
        ++f->count;
        return true;
      },
      &fill);
  dd->Release();
  if (count) *count = fill.count;
  return 1;
}

// ---- Set-up --------------------------------------------------------------------------------------

// A failed set-up lets go of what it made, as a shut-down does.
static int SetupFailed(void) {
  DirectDraw_Shutdown();
  Error_SetWarningFlag();
  return 0;
}

// Returns 1 on success and 0 on failure. The steps overwrite the pointers in gDD, so an earlier
// set-up must be shut down first. The size arguments count only when no valid mode is given.
int DirectDraw_Setup(int fullScreen, const DirectDraw_Driver* driver, const DirectDraw_Device* device,
                     const DirectDraw_Mode* mode, int x, int y, int width, int height) {
  // Records without the valid flag are treated as not given: the primary driver, no chosen device,
  // and the caller's size at 16 bits.
  if (driver && !Valid(driver, driver->flags)) driver = nullptr;
  if (device && !Valid(device, device->flags)) device = nullptr;
  if (mode && !Valid(mode, mode->flags)) mode = nullptr;
  uint32_t depth = 16;
  if (mode) {
    width = static_cast<int>(mode->width);
    height = static_cast<int>(mode->height);
    depth = mode->depth;
  }
  // Returns before anything is changed, so this failure needs no clean-up and raises no warning
  // flag.
  if (width <= 0 || height <= 0) return 0;
  gDD.width = width;
  gDD.height = height;
  gDD.fullScreen = fullScreen ? 1 : 0;
  Main_SetupDisplay(fullScreen, x, y, width, height);

  Result result;
  gDD.display = CreateDisplay(driver, &result);
  if (!gDD.display) {
    ERROR_WARNING("Cannot create DirectDraw");
    return SetupFailed();
  }
  // DirectDraw lets an application change the display mode from the exclusive level, so this step
  // comes before SetDisplayMode.
  result = gDD.display->SetCooperativeLevel(
      gDD.window, fullScreen ? display::CooperativeLevel::ExclusiveFullScreen : display::CooperativeLevel::Normal);
  if (Failed(result)) {
    ERROR_WARNING("Cannot set Cooperative Level");
    return SetupFailed();
  }
  if (fullScreen && Failed(gDD.display->SetDisplayMode(static_cast<uint32_t>(width), static_cast<uint32_t>(height), depth))) {
    ERROR_WARNING("Cannot set Display Mode");
    return SetupFailed();
  }

  // In full screen, front is created as a flip chain with one back buffer attached. In a window,
  // front is the desktop itself and the back surface is created separately below, without
  // flipping.
  display::SurfaceDesc desc = {};
  desc.caps = display::SURFACECAPS_PRIMARY | display::SURFACECAPS_3DDEVICE;
  if (fullScreen) {
    desc.caps |= display::SURFACECAPS_FLIP | display::SURFACECAPS_COMPLEX;
    desc.backBufferCount = 1;
  }
  if (Failed(gDD.display->CreateSurface(desc, &gDD.front))) {
    ERROR_WARNING("Error creating front surface");
    return SetupFailed();
  }
  if (fullScreen) {
    result = gDD.front->GetAttachedSurface(display::SURFACECAPS_BACKBUFFER, &gDD.back);
    // The chain keeps the back buffer: the extra reference is not needed.
    if (Succeeded(result)) gDD.back->Release();
  } else {
    display::SurfaceDesc backDesc = {};
    backDesc.width = static_cast<uint32_t>(width);
    backDesc.height = static_cast<uint32_t>(height);
    backDesc.caps = display::SURFACECAPS_OFFSCREENPLAIN | display::SURFACECAPS_3DDEVICE;
    result = gDD.display->CreateSurface(backDesc, &gDD.back);
  }
  if (Failed(result)) {
    ERROR_WARNING("Error creating back surface");
    return SetupFailed();
  }
  // The clippers attach to surfaces that must exist by now, and the 3D device is made on the
  // finished back surface, so this order cannot be changed.
  if (!DirectDraw_CreateClipper(fullScreen, width, height)) return SetupFailed();
  if (!Main_SetupDirect3D(device, gDD.display, gDD.back, fullScreen)) return SetupFailed();
  // Left until everything has succeeded, so a failed set-up does not hide the cursor.
  if (fullScreen && gDD.window) gDD.window->ShowCursor(false);
  return 1;
}

// The 320 by 200 size, with 16 bits, is a fallback that takes effect only when mode is null or
// invalid.
int DirectDraw_SetupFullScreen(const DirectDraw_Driver* driver, const DirectDraw_Device* device,
                               const DirectDraw_Mode* mode) {
  return DirectDraw_Setup(1, driver, device, mode, 0, 0, 320, 200);
}

int DirectDraw_SetupWindowed(const DirectDraw_Device* device, int x, int y, int width, int height) {
  return DirectDraw_Setup(0, nullptr, device, nullptr, x, y, width, height);
}

// Needs gDD.display and gDD.back, and gDD.front as well in a window. On failure it returns 0, and
// a front clipper already made stays in gDD for DirectDraw_Shutdown to release.
int DirectDraw_CreateClipper(int fullScreen, int width, int height) {
  if (Failed(gDD.display->CreateClipper(&gDD.backClipper))) {
    ERROR_WARNING("Cannot set clip list");
    return 0;
  }
  // A single rectangle covering the whole back surface, so blits that reach over its edge are cut
  // off there.
  const display::Rect clip = {0, 0, width, height};
  if (Failed(gDD.backClipper->SetClipList(&clip, 1))) {
    ERROR_WARNING("Cannot set clip list");
    Release(gDD.backClipper);
    return 0;
  }
  if (Failed(gDD.back->SetClipper(gDD.backClipper))) {
    ERROR_WARNING("Cannot attach clipper to back buffer");
    Release(gDD.backClipper);
    return 0;
  }
  // Full-screen frames are shown by flipping, so no copy to the front surface needs clipping.
  if (fullScreen) return 1;
  if (Failed(gDD.display->CreateClipper(&gDD.frontClipper))) {
    ERROR_WARNING("Cannot create front clipper");
    Release(gDD.backClipper);
    return 0;
  }
  // Ties the clip list to the window rather than to fixed rectangles, so it follows the window as
  // it is moved or covered.
  if (Failed(gDD.frontClipper->SetWindow(gDD.window))) {
    ERROR_WARNING("Cannot initialise clipper from hWnd");
    Release(gDD.backClipper);
    return 0;
  }
  if (Failed(gDD.front->SetClipper(gDD.frontClipper))) {
    ERROR_WARNING("Cannot attach clipper to front buffer");
    Release(gDD.backClipper);
    return 0;
  }
  return 1;
}

// ---- Frames ------------------------------------------------------------------------------------

void DirectDraw_Flip(void) {
  // Does nothing before a set-up or after a shut-down. Only a lost surface is reported; other
  // results of the flip are ignored.
  if (!gDD.front) return;
  if (!gDD.fullScreen) {
    DirectDraw_BlitToWindow();
    return;
  }
  const Result result = gDD.front->Flip(0);
  if (result == Result::DisplaySurfaceLost) ERROR_FATAL("Surface lost");
}

void DirectDraw_BlitToWindow(void) {
  if (!gDD.front || !gDD.back) return;
  // The front surface covers the whole desktop, so the target must be in screen coordinates. A
  // client area at (100, 50) with a 640 by 480 back surface gives the rectangle 100, 50, 740, 530.
  // Both rectangles have the same size, so the picture is not stretched.
  int32_t x = 0, y = 0;
  if (gDD.window) gDD.window->GetClientOrigin(&x, &y);
  const display::Rect to = {x, y, x + gDD.width, y + gDD.height};
  const display::Rect from = {0, 0, gDD.width, gDD.height};
  const Result result = gDD.front->Blt(&to, gDD.back, &from, display::BLT_WAIT, nullptr);
  if (result == Result::DisplaySurfaceLost) ERROR_FATAL("Front surface lost");
}

// After a flip the back surface holds an older frame; this copies the shown one into it, so that
// drawing can go on from there. A window needs no such step, because its back surface is copied
// and not swapped.
void DirectDraw_ReturnFrontBuffer(void) {
  if (!gDD.fullScreen || !gDD.front || !gDD.back) return;
  gDD.back->Blt(nullptr, gDD.front, nullptr, display::BLT_WAIT, nullptr);
}

// The colour is 0xRRGGBB and is converted to the back surface's own format. The right and bottom
// edges are exclusive: x 10.5 with width 20.5 gives the edges 10 and 31, which fills 21 columns.
void DirectDraw_Clear(const DirectDraw_Rect* rect, uint32_t colour) {
  if (!gDD.back) return;
  display::BltEffects fx = {};
  fx.fillColour = DirectDraw_GetColour(gDD.back, colour);
  if (!rect) {
    gDD.back->Blt(nullptr, nullptr, nullptr, display::BLT_COLOURFILL | display::BLT_WAIT, &fx);
    return;
  }
  // The edges are truncated after adding: a fractional corner and size can reach one more pixel.
  const display::Rect area = {static_cast<int>(rect->x), static_cast<int>(rect->y),
                              static_cast<int>(rect->x + rect->width), static_cast<int>(rect->y + rect->height)};
  gDD.back->Blt(&area, nullptr, nullptr, display::BLT_COLOURFILL | display::BLT_WAIT, &fx);
}

// Answers the value a pixel of this surface holds for a 0xRRGGBB colour: packed bits for a
// direct-colour format, an index for a palettised one.
uint32_t DirectDraw_GetColour(DirectDraw_Surface* surface, uint32_t colour) {
  if (!surface) return 0;
  const display::PixelFormat& format = surface->GetPixelFormat();
  if (!format.IsPalettised()) {
    return PackColour(colour, DirectDraw_CountMaskBits(format.redMask), DirectDraw_CountMaskBits(format.greenMask),
                      DirectDraw_CountMaskBits(format.blueMask));
  }
  const display::Palette* palette = surface->PeekPalette();
  if (!palette) return 0;
  const display::PaletteEntry* entries = palette->Entries();
  // Only an exact match counts, and the lowest index wins. A colour missing from the palette gives
  // 0, which cannot be told apart from a match at index 0.
  for (uint32_t i = 0; i < 256; ++i)
    if (entries[i].red == ((colour >> 16) & 0xFF) && entries[i].green == ((colour >> 8) & 0xFF) &&
        entries[i].blue == (colour & 0xFF))
      return i;
  return 0;
}

int DirectDraw_CountMaskBits(uint32_t mask) { return display::CountMaskBits(mask); }

// Either output pointer may be null. Without a display, or when the query fails, the outputs are
// set to 0 and the result is 0.
static int AvailableMemory(uint32_t caps, uint32_t* total, uint32_t* free) {
  uint64_t t = 0, f = 0;
  const bool ok = gDD.display && Succeeded(gDD.display->GetAvailableVidMem(caps, &t, &f));
  if (total) *total = ok ? static_cast<uint32_t>(t) : 0;
  if (free) *free = ok ? static_cast<uint32_t>(f) : 0;
  return ok ? 1 : 0;
}

int DirectDraw_GetAvailTextureMem(uint32_t* total, uint32_t* free) {
  return AvailableMemory(display::SURFACECAPS_TEXTURE, total, free);
}

int DirectDraw_GetAvailVideoMem(uint32_t* total, uint32_t* free) {
  return AvailableMemory(display::SURFACECAPS_VIDEOMEMORY, total, free);
}

// Takes a size reckoned at one byte per pixel and corrects it for the device. With palettised
// 8-bit textures it stays as it is; otherwise the 16-bit format scales it, so 65536 bytes become
// 131072. If neither format is found, the value is unchanged.
void DirectDraw_AdjustTextureUsage(uint32_t* bytes) {
  platform::scene::Device* device = Main_GetDevice();
  if (!bytes || !device) return;
  display::PixelFormat format;
  if (Succeeded(device->FindPreferredTextureFormat(display::BITDEPTH_8, platform::scene::PREFERRED_PALETTISED, &format)))
    return;
  if (Succeeded(device->FindPreferredTextureFormat(display::BITDEPTH_16, 0, &format))) *bytes *= format.bitCount / 8;
}

// The palette holds 256 entries of four bytes: red, green, blue and one that is not read. The
// surfaces must be 8 and 16 bits deep and equal in size; a mismatch is a fatal error, while a null
// argument just returns.
void DirectDraw_Blt8To16(DirectDraw_Surface* target, DirectDraw_Surface* source, const uint8_t* palette) {
  if (!target || !source || !palette) return;
  if (source->GetPixelFormat().bitCount != 8) {
    ERROR_FATAL("Source surface is not 8bits deep");
    return;
  }
  if (target->GetPixelFormat().bitCount != 16) {
    ERROR_FATAL("Target surface is not 16bits deep");
    return;
  }
  if (source->GetWidth() != target->GetWidth() || source->GetHeight() != target->GetHeight()) {
    ERROR_FATAL("Source and destination surfaces differ in dimension");
    return;
  }
  display::LockedArea from, to;
  if (Failed(source->Lock(nullptr, display::LOCK_WAIT | display::LOCK_READONLY, &from))) return;
  if (Failed(target->Lock(nullptr, display::LOCK_WAIT | display::LOCK_WRITEONLY, &to))) {
    // The source is already locked at this point, so it has to be unlocked on this way out too.
    source->Unlock();
    return;
  }
  const display::PixelFormat& f = target->GetPixelFormat();
  const int r = DirectDraw_CountMaskBits(f.redMask), g = DirectDraw_CountMaskBits(f.greenMask),
            b = DirectDraw_CountMaskBits(f.blueMask);
  // Packing each palette entry once leaves a single lookup per pixel. An index is one byte, so it
  // cannot run past the 256 entries.
  uint16_t table[256];
  for (int i = 0; i < 256; ++i) {
    const uint8_t* e = palette + i * 4;
    table[i] = static_cast<uint16_t>(PackColour(static_cast<uint32_t>(e[0]) << 16 | static_cast<uint32_t>(e[1]) << 8 | e[2], r, g, b));
  }
  for (uint32_t y = 0; y < from.height; ++y) {
    // Rows are found through each surface's own pitch, which may be larger than the width in bytes
    // and may differ between the two.
    const uint8_t* s = static_cast<const uint8_t*>(from.bits) + static_cast<size_t>(y) * from.pitch;
    uint8_t* d = static_cast<uint8_t*>(to.bits) + static_cast<size_t>(y) * to.pitch;
    for (uint32_t x = 0; x < from.width; ++x) std::memcpy(d + x * 2, &table[s[x]], 2);
  }
  target->Unlock();
  source->Unlock();
}

// ---- Saving ------------------------------------------------------------------------------------

static void PutLE(uint8_t* at, uint32_t value, int bytes) {
  // Writes the lowest byte first whatever the byte order of the machine, as the BMP header needs:
  // 54 in four bytes becomes 36 00 00 00 in hexadecimal.
  for (int i = 0; i < bytes; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

// Writes an uncompressed 24-bit BMP of any surface format it can read, palettised or direct.
// Returns 1 only when the file was both written and closed without error.
int DirectDraw_SaveBMP(DirectDraw_Surface* surface, const char* fileName) {
  if (!surface || !fileName) return 0;
  // The picture is made before the file is opened: an old file is replaced only by a whole one.
  display::LockedArea area;
  if (Failed(surface->Lock(nullptr, display::LOCK_WAIT | display::LOCK_READONLY, &area))) return 0;
  const uint32_t width = area.width, height = area.height;
  // BMP rows are padded to a multiple of four bytes: 5 pixels take 15 bytes, and (15 + 3) & ~3
  // gives 16.
  const uint32_t rowSize = (width * 3 + 3) & ~3u;
  const uint32_t imageBytes = rowSize * height;
  // Zeroed memory keeps the padding bytes at 0. At least one byte is requested, so that null means
  // a failure even for an empty picture.
  uint8_t* pixels = static_cast<uint8_t*>(std::calloc(imageBytes ? imageBytes : 1, 1));
  if (!pixels) {
    surface->Unlock();
    return 0;
  }
  const display::PixelFormat& f = area.pixelFormat;
  const int r = DirectDraw_CountMaskBits(f.redMask), g = DirectDraw_CountMaskBits(f.greenMask),
            b = DirectDraw_CountMaskBits(f.blueMask);
  const display::PaletteEntry* palette = surface->PeekPalette() ? surface->PeekPalette()->Entries() : nullptr;
  const uint32_t bytes = f.BytesPerPixel();
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t* row = static_cast<const uint8_t*>(area.bits) + static_cast<size_t>(y) * area.pitch;
    // A BMP with a positive height stores its bottom row first, so surface row 0 goes to the last
    // row of the buffer.
    uint8_t* out = pixels + static_cast<size_t>(height - 1 - y) * rowSize;
    for (uint32_t x = 0; x < width; ++x, out += 3) {
      // Only the pixel's own bytes are read, also at the end of a row.
      const uint32_t value = display::ReadPixel(row + static_cast<size_t>(x) * bytes, f.bitCount);
      if (f.IsPalettised()) {
        // Bytes go out as blue, green, red, the BMP order. A palettised surface without a palette
        // gives black.
        out[0] = palette ? palette[value & 0xFF].blue : 0;
        out[1] = palette ? palette[value & 0xFF].green : 0;
        out[2] = palette ? palette[value & 0xFF].red : 0;
        continue;
      }
      // Reverses PackColour from the bit counts: each component is shifted to the top of its byte,
      // and the cast drops the bits of its neighbours. In 5-6-5, 0xFC08 gives blue 64, green 128
      // and red 248; red was 255 before packing, as the lost low bits come back as 0.
      out[0] = static_cast<uint8_t>(b <= 8 ? value << (8 - b) : value >> (b - 8));
      out[1] = static_cast<uint8_t>(g <= 8 ? (value >> b) << (8 - g) : value >> (b + g - 8));
      out[2] = static_cast<uint8_t>(r <= 8 ? (value >> (g + b)) << (8 - r) : value >> (g + b + r - 8));
    }
  }
  surface->Unlock();
  // The two headers take 14 + 40 = 54 bytes, which is also the offset of the pixels. Fields not
  // set below stay 0, among them the compression field, where 0 means uncompressed.
  uint8_t header[54] = {'B', 'M'};
  PutLE(header + 2, imageBytes + 54, 4);
  PutLE(header + 10, 54, 4);
  PutLE(header + 14, 40, 4);
  PutLE(header + 18, width, 4);
  PutLE(header + 22, height, 4);
  PutLE(header + 26, 1, 2);
  PutLE(header + 28, 24, 2);
  PutLE(header + 38, 1, 4);
  PutLE(header + 42, 1, 4);
  // The close does not depend on the write having succeeded, so an opened file is closed on every
  // path, and the pixels are freed before the result is looked at.
  File* file = File_Open(fileName, "wb");
  const bool written =
      file && File_Write(header, 1, 54, file) == 54 && File_Write(pixels, 1, imageBytes, file) == imageBytes;
  // The close writes what is still buffered and replaces the old file only when all went well.
  const bool closed = file && File_Close(file) == 0;
  std::free(pixels);
  if (written && closed) return 1;
  ERROR_WARNING("Cannot write file \"%s\": %s", fileName, std::strerror(errno));
  return 0;
}

// Writes bare RGB bytes, three per pixel with the top row first and no header, so the reader has
// to know the size. Works only with the debug flag set and a 16-bit back surface; otherwise it
// returns without a message.
void DirectDraw_DumpBackBuffer(const char* path) {
  if (!(Main_GetFlags() & MAINFLAG_DEBUG) || !gDD.back || !path) return;
  display::LockedArea area;
  if (Failed(gDD.back->Lock(nullptr, display::LOCK_WAIT | display::LOCK_READONLY, &area))) return;
  if (area.pixelFormat.bitCount != 16) {
    gDD.back->Unlock();
    return;
  }
  const size_t size = static_cast<size_t>(area.width) * area.height * 3;
  uint8_t* rgb = static_cast<uint8_t*>(std::malloc(size ? size : 1));
  if (!rgb) {
    gDD.back->Unlock();
    return;
  }
  uint8_t* out = rgb;
  for (uint32_t y = 0; y < area.height; ++y) {
    const uint8_t* row = static_cast<const uint8_t*>(area.bits) + static_cast<size_t>(y) * area.pitch;
    for (uint32_t x = 0; x < area.width; ++x) {
      // The pixel is split as 5-6-5 and each part is moved to the top of its byte: 0xFC08 becomes
      // 248, 128, 64. The output has no row padding, as out simply runs on from row to row.
      const uint32_t v = display::ReadPixel(row + x * 2, 16);
      *out++ = static_cast<uint8_t>(((v >> 11) & 0x1F) << 3);
      *out++ = static_cast<uint8_t>(((v >> 5) & 0x3F) << 2);
      *out++ = static_cast<uint8_t>((v & 0x1F) << 3);
    }
  }
  // Unlocked before the file is written, so the surface is not held during disk access.
  gDD.back->Unlock();
  if (!platform::ReplaceFileWith(path, rgb, size)) ERROR_WARNING("Cannot write file \"%s\": %s", path, std::strerror(errno));
  std::free(rgb);
}

// Releases in the reverse direction of the set-up, with the display object last because the
// surfaces and clippers were made from it. Pointers end up null, so a second call does nothing.
// The window stays stored, so DirectDraw_Setup can follow without another DirectDraw_Initialise.
void DirectDraw_Shutdown(void) {
  Release(gDD.frontClipper);
  Release(gDD.backClipper);
  // In full screen the back surface goes away with the front one; releasing it here would drop a
  // reference that DirectDraw_Setup has already given back.
  if (!gDD.fullScreen) Release(gDD.back);
  gDD.back = nullptr;
  Release(gDD.front);
  if (gDD.display) {
    if (gDD.fullScreen) gDD.display->RestoreDisplayMode();
    gDD.display->Release();
  }
  gDD.display = nullptr;
}

// The pointers are lent without an added reference: callers must not release them or keep them
// past DirectDraw_Shutdown. They are null while nothing is set up.
DirectDraw_Interface* DirectDraw_GetInterface(void) { return gDD.display; }
DirectDraw_Surface* DirectDraw_GetFrontSurface(void) { return gDD.front; }
DirectDraw_Surface* DirectDraw_GetBackSurface(void) { return gDD.back; }
// Keeps the last set-up's answer after a shut-down, so it does not tell whether a display exists.
int DirectDraw_IsFullScreen(void) { return gDD.fullScreen; }
