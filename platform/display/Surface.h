// Surfaces, palettes and clippers: pictures in our own CPU memory in the exact pixel
// format asked for (5-6-5, 5-5-5, 8-bit palettised, 24, 32 bits and the texture formats
// with alpha). Lock gives the pixels and the pitch; Blt copies with stretching, colour
// fill and a source colour-key range. A 3D device may attach itself to a surface (a
// SurfaceLink) to keep its own copy of the picture in step with the CPU memory.
#pragma once

#include <algorithm>
#include <cstdint>

#include "Result.h"

namespace platform::window {
class Window;
}

namespace platform::display {

class Display;

// Rectangles: left and top inclusive, right and bottom exclusive.
struct Rect {
  int32_t left, top, right, bottom;
};

inline bool Empty(const Rect& r) { return r.right <= r.left || r.bottom <= r.top; }

inline Rect Intersect(const Rect& a, const Rect& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

// The smallest rectangle holding both.
inline Rect Union(const Rect& a, const Rect& b) {
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

enum : uint32_t {
  PIXELFORMAT_RGB = 0x1,              // red, green and blue masks are valid
  PIXELFORMAT_PALETTEINDEXED8 = 0x2,  // 8-bit indices into the surface's palette
  PIXELFORMAT_ALPHAPIXELS = 0x4,      // alphaMask is valid
};

struct PixelFormat {
  uint32_t flags;
  uint32_t bitCount;  // 8, 16, 24 or 32
  uint32_t redMask, greenMask, blueMask, alphaMask;

  bool operator==(const PixelFormat&) const = default;
  bool IsPalettised() const { return (flags & PIXELFORMAT_PALETTEINDEXED8) != 0; }
  uint32_t BytesPerPixel() const { return bitCount / 8; }

  static PixelFormat Rgb565();
  static PixelFormat Rgb555();
  static PixelFormat Argb1555();
  static PixelFormat Argb4444();
  static PixelFormat Rgb888();    // 24 bits, bytes blue, green, red
  static PixelFormat Xrgb8888();  // 32 bits without alpha
  static PixelFormat Argb8888();
  static PixelFormat Palette8();
};

// The number of set bits of a mask, and the position of its lowest set bit (0 for 0).
int CountMaskBits(uint32_t mask);
int LowestMaskBit(uint32_t mask);

enum : uint32_t {
  SURFACECAPS_PRIMARY = 0x1,        // the picture in the window
  SURFACECAPS_BACKBUFFER = 0x2,     // the back buffer of a flipping primary surface
  SURFACECAPS_FLIP = 0x4,           // part of a flip chain
  SURFACECAPS_COMPLEX = 0x8,        // created with attached surfaces
  SURFACECAPS_OFFSCREENPLAIN = 0x10,
  SURFACECAPS_TEXTURE = 0x20,
  SURFACECAPS_3DDEVICE = 0x40,      // a 3D device may render into it
  SURFACECAPS_SYSTEMMEMORY = 0x80,
  SURFACECAPS_VIDEOMEMORY = 0x100,  // counted against the texture-memory budget
  SURFACECAPS_TEXTUREMANAGE = 0x200,
  SURFACECAPS_MIPMAP = 0x400,
};

struct SurfaceDesc {
  uint32_t width, height;
  uint32_t caps;            // SURFACECAPS_*
  uint32_t backBufferCount; // 1 for a flipping primary surface, else 0
  bool hasPixelFormat;      // false: the display's pixel format
  PixelFormat pixelFormat;
  int32_t pitch;            // answered by GetDesc: bytes per row
};

// A source colour key: pixels whose value lies in low..high (both included) are left out.
struct ColourKey {
  uint32_t low, high;
};

enum : uint32_t {
  COLOURKEY_SRCBLT = 0x8,  // the only kind of key this layer keeps
};

struct PaletteEntry {
  uint8_t red, green, blue, flags;
};

// The kind of colour table a palette stands for; every palette holds 256 entries.
enum : uint32_t { PALETTECAPS_4BIT = 0x1, PALETTECAPS_8BIT = 0x4 };

class Palette {
 public:
  // A palette of 256 entries, copied from entries (all black when null).
  static Palette* Create(const PaletteEntry* entries, uint32_t caps = PALETTECAPS_8BIT);

  uint32_t AddRef();
  uint32_t Release();
  Result GetEntries(uint32_t start, uint32_t count, PaletteEntry* out) const;
  Result SetEntries(uint32_t start, uint32_t count, const PaletteEntry* entries);
  const PaletteEntry* Entries() const { return entries_; }
  // Grows with every change of the entries; a texture made from a palettised surface
  // looks at it to know when to take the colours again.
  uint64_t Version() const { return version_; }
  uint32_t GetCaps() const { return caps_; }

 private:
  Palette() = default;
  uint32_t refCount_ = 1;
  uint32_t caps_ = PALETTECAPS_8BIT;
  uint64_t version_ = 1;
  PaletteEntry entries_[256] = {};
};

// A clip list of rectangles, or the client area of a window.
class Clipper {
 public:
  static Clipper* Create();

  uint32_t AddRef();
  uint32_t Release();
  Result SetClipList(const Rect* rects, uint32_t count);
  // Copies at most capacity rectangles; count receives the number in the list.
  Result GetClipList(Rect* out, uint32_t capacity, uint32_t* count) const;
  Result SetWindow(window::Window* window);
  window::Window* GetWindow() const { return window_; }

 private:
  Clipper() = default;
  uint32_t refCount_ = 1;
  Rect rects_[16] = {};
  uint32_t rectCount_ = 0;
  bool hasList_ = false;
  window::Window* window_ = nullptr;
  friend class Surface;
};

enum : uint32_t {
  LOCK_WAIT = 0x1,
  LOCK_READONLY = 0x10,   // the pixels are not changed: the 3D copy stays valid
  LOCK_WRITEONLY = 0x20,  // the old pixels are not needed
};

struct LockedArea {
  void* bits;      // the first pixel of the locked rectangle
  int32_t pitch;   // bytes from one row to the next
  uint32_t width, height;
  PixelFormat pixelFormat;
};

enum : uint32_t {
  BLT_WAIT = 0x1000000,
  BLT_COLOURFILL = 0x400,      // fill the destination with effects->fillColour (a pixel value)
  BLT_KEYSRC = 0x8000,         // leave out the source pixels within the source's colour key
  BLT_KEYSRCOVERRIDE = 0x10000,// the same with effects->sourceKey
};

struct BltEffects {
  uint32_t fillColour;
  ColourKey sourceKey;
};

// How a 3D device keeps its copy of a surface in step with the CPU pixels (see design
// notes in Surface.cpp): the surface calls the link before the CPU reads or writes the
// pixels and after it changed them.
class Surface;

class SurfaceLink {
 public:
  virtual ~SurfaceLink() = default;
  // The CPU is about to touch the pixels: bring them up to date from the 3D copy.
  virtual void PullToMemory() = 0;
  // The CPU pixels of an area changed: the 3D copy must take them before its next use.
  virtual void MemoryChanged(const Rect& area) = 0;
  // An OpenGL texture holding the surface's current picture (the CPU pixels are taken
  // into the 3D copy first when they are newer), or 0 when there is none.
  virtual uint32_t CurrentTexture() = 0;
  // The surface goes away.
  virtual void SurfaceDestroyed() = 0;
  // While the 3D copy holds the newest picture, a blit onto the surface may be drawn into
  // it instead of reading the picture back: true when the link drew the source's area
  // (keyed pixels left out when key is given) into dest, cut to clip.
  virtual bool DrawBlit(const Rect& dest, const Rect& clip, Surface* source, const Rect& sourceArea,
                        const ColourKey* key) {
    (void)dest, (void)clip, (void)source, (void)sourceArea, (void)key;
    return false;
  }
};

class Surface {
 public:
  // A surface in CPU memory; pixel format required (Display::CreateSurface fills in the
  // display's format). Answers null with the reason in result.
  static Surface* Create(const SurfaceDesc& desc, Result* result);

  uint32_t AddRef();
  uint32_t Release();

  Result Lock(const Rect* area, uint32_t flags, LockedArea* out);
  Result Unlock();
  bool IsLocked() const { return locked_; }

  // Copies source (sourceArea or all of it) into destArea (or all of this surface),
  // stretching when the sizes differ; a clipper attached here clips the destination.
  // With BLT_COLOURFILL there is no source. A primary surface presents the source in
  // the window instead.
  Result Blt(const Rect* destArea, Surface* source, const Rect* sourceArea, uint32_t flags,
             const BltEffects* effects);

  Result SetColourKey(uint32_t flags, const ColourKey* key);  // key null removes it
  Result GetColourKey(uint32_t flags, ColourKey* out) const;
  bool HasColourKey() const { return hasColourKey_; }

  Result SetPalette(Palette* palette);       // null detaches
  Result GetPalette(Palette** out) const;    // adds a reference; NoPalette when none
  Palette* PeekPalette() const { return palette_; }

  Result SetClipper(Clipper* clipper);       // null detaches
  Clipper* PeekClipper() const { return clipper_; }

  Result GetDesc(SurfaceDesc* out) const;
  uint32_t GetWidth() const { return width_; }
  uint32_t GetHeight() const { return height_; }
  uint32_t GetCaps() const { return caps_; }
  const PixelFormat& GetPixelFormat() const { return format_; }
  int32_t GetPitch() const { return pitch_; }

  // Our surfaces live in CPU memory and are never lost; both answer Ok.
  Result IsLost() const;
  Result Restore();

  // Flipping primary surfaces: presents the attached back buffer in the window.
  Result Flip(uint32_t flags);
  // The back buffer of a flipping primary surface (a new reference).
  Result GetAttachedSurface(uint32_t caps, Surface** out);

  // Draws text (Windows-1252 bytes, taken literally) in a colour 0xRRGGBB with the
  // user-interface font on a transparent background, its top-left corner at x, y: the
  // stand-in for a device context's text output.
  Result DrawText(int32_t x, int32_t y, const char* text, uint32_t colourRGB);

  // The pixels of the whole surface for the platform layer itself (no synchronisation).
  uint8_t* RawBits() { return bits_; }
  const uint8_t* RawBits() const { return bits_; }
  // Grows with every change of the CPU pixels, the colour key or the palette binding.
  uint64_t ContentVersion() const;
  void SetLink(SurfaceLink* link) { link_ = link; }
  SurfaceLink* GetLink() const { return link_; }
  // Brings the CPU pixels up to date (a 3D device may hold a newer picture).
  void SyncToMemory();
  // Tells the linked device that the CPU pixels of an area changed.
  void MarkMemoryChanged(const Rect& area);
  uint64_t Serial() const { return serial_; }

  // The display that presents this primary surface.
  void SetPresenter(Display* display) { presenter_ = display; }

 private:
  Surface() = default;
  ~Surface();
  Result BltFill(const Rect& dest, uint32_t pixel);
  Result BltClipped(const Rect& dest, Surface* source, const Rect& sourceArea, uint32_t flags,
                    const BltEffects* effects);

  uint32_t refCount_ = 1;
  uint32_t width_ = 0, height_ = 0, caps_ = 0;
  PixelFormat format_ = {};
  int32_t pitch_ = 0;
  uint8_t* bits_ = nullptr;
  bool locked_ = false;
  bool lockedForWrite_ = false;
  Rect lockedArea_ = {};
  bool hasColourKey_ = false;
  ColourKey colourKey_ = {};
  Palette* palette_ = nullptr;
  Clipper* clipper_ = nullptr;
  Surface* attached_ = nullptr;  // back buffer of a flipping primary surface
  Surface* owner_ = nullptr;     // the primary surface a back buffer belongs to
  SurfaceLink* link_ = nullptr;
  Display* presenter_ = nullptr;
  uint64_t version_ = 1;
  uint64_t serial_ = 0;   // unique for the life of the process: names the picture's owner
  uint64_t charged_ = 0;  // bytes counted against the texture-memory budget
  friend class Display;
};

}  // namespace platform::display
