// Surfaces in CPU memory. A surface that a 3D device renders into carries a SurfaceLink:
// before the CPU reads or writes the pixels the link brings them up to date from the
// device's frame, and after the CPU changed them the link marks the device's copy stale.
#include "Surface.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "Display.h"
#include "PixelConvert.h"
#include "platform/ui/Text.h"

namespace platform::display {

// ---- Pixel formats -----------------------------------------------------------------------

PixelFormat PixelFormat::Rgb565() { return {PIXELFORMAT_RGB, 16, 0xF800, 0x07E0, 0x001F, 0}; }
PixelFormat PixelFormat::Rgb555() { return {PIXELFORMAT_RGB, 16, 0x7C00, 0x03E0, 0x001F, 0}; }
PixelFormat PixelFormat::Argb1555() {
  return {PIXELFORMAT_RGB | PIXELFORMAT_ALPHAPIXELS, 16, 0x7C00, 0x03E0, 0x001F, 0x8000};
}
PixelFormat PixelFormat::Argb4444() {
  return {PIXELFORMAT_RGB | PIXELFORMAT_ALPHAPIXELS, 16, 0x0F00, 0x00F0, 0x000F, 0xF000};
}
PixelFormat PixelFormat::Rgb888() { return {PIXELFORMAT_RGB, 24, 0xFF0000, 0x00FF00, 0x0000FF, 0}; }
PixelFormat PixelFormat::Xrgb8888() { return {PIXELFORMAT_RGB, 32, 0xFF0000, 0x00FF00, 0x0000FF, 0}; }
PixelFormat PixelFormat::Argb8888() {
  return {PIXELFORMAT_RGB | PIXELFORMAT_ALPHAPIXELS, 32, 0xFF0000, 0x00FF00, 0x0000FF, 0xFF000000u};
}
PixelFormat PixelFormat::Palette8() { return {PIXELFORMAT_RGB | PIXELFORMAT_PALETTEINDEXED8, 8, 0, 0, 0, 0}; }

int CountMaskBits(uint32_t mask) { return __builtin_popcount(mask); }
int LowestMaskBit(uint32_t mask) { return mask ? __builtin_ctz(mask) : 0; }

// ---- Palettes ------------------------------------------------------------------------------

Palette* Palette::Create(const PaletteEntry* entries, uint32_t caps) {
  Palette* palette = new (std::nothrow) Palette();
  if (palette) palette->caps_ = caps;
  if (palette && entries) std::memcpy(palette->entries_, entries, sizeof(palette->entries_));
  return palette;
}

uint32_t Palette::AddRef() { return ++refCount_; }

uint32_t Palette::Release() {
  const uint32_t left = --refCount_;
  if (left == 0) delete this;
  return left;
}

Result Palette::GetEntries(uint32_t start, uint32_t count, PaletteEntry* out) const {
  if (!out || start > 256 || count > 256 - start) return Result::DisplayInvalidParams;
  std::memcpy(out, entries_ + start, count * sizeof(PaletteEntry));
  return Result::Ok;
}

Result Palette::SetEntries(uint32_t start, uint32_t count, const PaletteEntry* entries) {
  if (!entries || start > 256 || count > 256 - start) return Result::DisplayInvalidParams;
  std::memcpy(entries_ + start, entries, count * sizeof(PaletteEntry));
  ++version_;
  return Result::Ok;
}

// ---- Clippers ------------------------------------------------------------------------------

Clipper* Clipper::Create() { return new (std::nothrow) Clipper(); }

uint32_t Clipper::AddRef() { return ++refCount_; }

uint32_t Clipper::Release() {
  const uint32_t left = --refCount_;
  if (left == 0) delete this;
  return left;
}

Result Clipper::SetClipList(const Rect* rects, uint32_t count) {
  if (count > 16 || (count && !rects)) return Result::DisplayInvalidParams;
  for (uint32_t i = 0; i < count; ++i) rects_[i] = rects[i];
  rectCount_ = count;
  hasList_ = true;
  window_ = nullptr;
  return Result::Ok;
}

Result Clipper::GetClipList(Rect* out, uint32_t capacity, uint32_t* count) const {
  if (!count) return Result::DisplayInvalidParams;
  if (!hasList_) return Result::DisplayNoClipList;
  *count = rectCount_;
  for (uint32_t i = 0; i < rectCount_ && i < capacity && out; ++i) out[i] = rects_[i];
  return Result::Ok;
}

Result Clipper::SetWindow(window::Window* window) {
  window_ = window;
  hasList_ = false;
  rectCount_ = 0;
  return Result::Ok;
}

// ---- Surfaces ------------------------------------------------------------------------------

namespace {

bool ValidFormat(const PixelFormat& f) {
  if (f.IsPalettised()) return f.bitCount == 8;
  if (!(f.flags & PIXELFORMAT_RGB)) return false;
  if (f.bitCount != 16 && f.bitCount != 24 && f.bitCount != 32) return false;
  return f.redMask && f.greenMask && f.blueMask;
}

bool Inside(const Rect& r, uint32_t width, uint32_t height) {
  return r.left >= 0 && r.top >= 0 && r.right <= static_cast<int32_t>(width) &&
         r.bottom <= static_cast<int32_t>(height) && !Empty(r);
}

}  // namespace

Surface* Surface::Create(const SurfaceDesc& desc, Result* result) {
  Result dummy;
  Result& answer = result ? *result : dummy;
  if (desc.width == 0 || desc.height == 0 || desc.width > 16384 || desc.height > 16384 || !desc.hasPixelFormat ||
      !ValidFormat(desc.pixelFormat)) {
    answer = Result::DisplayInvalidParams;
    return nullptr;
  }
  Surface* surface = new (std::nothrow) Surface();
  static uint64_t serials = 0;
  if (surface) surface->serial_ = ++serials;
  if (!surface) {
    answer = Result::DisplayOutOfMemory;
    return nullptr;
  }
  surface->width_ = desc.width;
  surface->height_ = desc.height;
  surface->caps_ = desc.caps;
  surface->format_ = desc.pixelFormat;
  // Rows padded to 4 bytes, as display memory usually is: callers must use the pitch.
  surface->pitch_ = static_cast<int32_t>((desc.width * desc.pixelFormat.BytesPerPixel() + 3) & ~3u);
  surface->bits_ = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(surface->pitch_) * desc.height, 1));
  if (!surface->bits_) {
    delete surface;
    answer = Result::DisplayOutOfMemory;
    return nullptr;
  }
  answer = Result::Ok;
  return surface;
}

Surface::~Surface() {
  if (link_) link_->SurfaceDestroyed();
  if (palette_) palette_->Release();
  if (clipper_) clipper_->Release();
  if (charged_) Display::ChargeTextureMemory(-static_cast<int64_t>(charged_));
  std::free(bits_);
}

uint32_t Surface::AddRef() {
  // A back buffer lives as long as its primary surface: references go to the chain.
  if (owner_) return owner_->AddRef();
  return ++refCount_;
}

uint32_t Surface::Release() {
  if (owner_) return owner_->Release();
  const uint32_t left = --refCount_;
  if (left == 0) {
    if (attached_) {
      attached_->owner_ = nullptr;
      delete attached_;
    }
    delete this;
  }
  return left;
}

uint64_t Surface::ContentVersion() const { return version_ + (palette_ ? palette_->Version() : 0); }

void Surface::SyncToMemory() {
  if (link_) link_->PullToMemory();
}

void Surface::MarkMemoryChanged(const Rect& area) {
  ++version_;
  if (link_) link_->MemoryChanged(area);
}

Result Surface::Lock(const Rect* area, uint32_t flags, LockedArea* out) {
  if (!out) return Result::DisplayInvalidParams;
  if (locked_) return Result::DisplaySurfaceBusy;
  Rect r = {0, 0, static_cast<int32_t>(width_), static_cast<int32_t>(height_)};
  if (area) {
    if (!Inside(*area, width_, height_)) return Result::DisplayInvalidRect;
    r = *area;
  }
  SyncToMemory();
  locked_ = true;
  lockedForWrite_ = !(flags & LOCK_READONLY);
  lockedArea_ = r;
  out->bits = bits_ + static_cast<size_t>(r.top) * pitch_ + static_cast<size_t>(r.left) * format_.BytesPerPixel();
  out->pitch = pitch_;
  out->width = static_cast<uint32_t>(r.right - r.left);
  out->height = static_cast<uint32_t>(r.bottom - r.top);
  out->pixelFormat = format_;
  return Result::Ok;
}

Result Surface::Unlock() {
  if (!locked_) return Result::DisplayNotLocked;
  locked_ = false;
  if (lockedForWrite_) MarkMemoryChanged(lockedArea_);
  lockedForWrite_ = false;
  return Result::Ok;
}

Result Surface::SetColourKey(uint32_t flags, const ColourKey* key) {
  if (!(flags & COLOURKEY_SRCBLT)) return Result::DisplayUnsupported;
  hasColourKey_ = key != nullptr;
  if (key) colourKey_ = *key;
  ++version_;
  return Result::Ok;
}

Result Surface::GetColourKey(uint32_t flags, ColourKey* out) const {
  if (!out || !(flags & COLOURKEY_SRCBLT)) return Result::DisplayInvalidParams;
  if (!hasColourKey_) return Result::DisplayNoColorKey;
  *out = colourKey_;
  return Result::Ok;
}

Result Surface::SetPalette(Palette* palette) {
  if (palette && !format_.IsPalettised()) return Result::DisplayInvalidPixelFormat;
  if (palette == palette_) return Result::Ok;
  // Keeps ContentVersion growing whatever the versions of the palettes are.
  version_ += (palette_ ? palette_->Version() : 0) + 1;
  if (palette) palette->AddRef();
  if (palette_) palette_->Release();
  palette_ = palette;
  return Result::Ok;
}

Result Surface::GetPalette(Palette** out) const {
  if (!out) return Result::DisplayInvalidParams;
  *out = palette_;
  if (!palette_) return Result::DisplayNoPaletteAttached;
  palette_->AddRef();
  return Result::Ok;
}

Result Surface::SetClipper(Clipper* clipper) {
  if (clipper) clipper->AddRef();
  if (clipper_) clipper_->Release();
  clipper_ = clipper;
  return Result::Ok;
}

Result Surface::GetDesc(SurfaceDesc* out) const {
  if (!out) return Result::DisplayInvalidParams;
  out->width = width_;
  out->height = height_;
  out->caps = caps_;
  out->backBufferCount = attached_ ? 1 : 0;
  out->hasPixelFormat = true;
  out->pixelFormat = format_;
  out->pitch = pitch_;
  return Result::Ok;
}

Result Surface::IsLost() const { return Result::Ok; }
Result Surface::Restore() { return Result::Ok; }

Result Surface::Flip(uint32_t) {
  if (!(caps_ & SURFACECAPS_PRIMARY) || !attached_) return Result::DisplayNotFlippable;
  if (!presenter_) return Result::DisplayNoWindow;
  return presenter_->Present(attached_, nullptr);
}

Result Surface::GetAttachedSurface(uint32_t caps, Surface** out) {
  if (!out) return Result::DisplayInvalidParams;
  *out = nullptr;
  if (!attached_ || (caps & ~attached_->caps_)) return Result::DisplayNotFound;
  attached_->AddRef();
  *out = attached_;
  return Result::Ok;
}

Result Surface::DrawText(int32_t x, int32_t y, const char* text, uint32_t colourRGB) {
  return ui::DrawTextOnSurface(this, x, y, text, colourRGB);
}

// ---- Blits ---------------------------------------------------------------------------------

Result Surface::Blt(const Rect* destArea, Surface* source, const Rect* sourceArea, uint32_t flags,
                    const BltEffects* effects) {
  if (locked_ || (source && source->locked_)) return Result::DisplaySurfaceBusy;
  const Rect whole = {0, 0, static_cast<int32_t>(width_), static_cast<int32_t>(height_)};
  if (flags & BLT_COLOURFILL) {
    if (!effects) return Result::DisplayInvalidParams;
    return BltClipped(destArea ? *destArea : whole, nullptr, {}, flags, effects);
  }
  if (!source) return Result::DisplayInvalidParams;
  const Rect sourceWhole = {0, 0, static_cast<int32_t>(source->width_), static_cast<int32_t>(source->height_)};
  const Rect from = sourceArea ? *sourceArea : sourceWhole;
  if (!Inside(from, source->width_, source->height_)) return Result::DisplayInvalidRect;
  if (caps_ & SURFACECAPS_PRIMARY) {
    if (!presenter_) return Result::DisplayNoWindow;
    return presenter_->Present(source, &from);
  }
  if ((flags & BLT_KEYSRCOVERRIDE) && !effects) return Result::DisplayInvalidParams;
  if ((flags & BLT_KEYSRC) && !source->hasColourKey_) return Result::DisplayNoColorKey;
  return BltClipped(destArea ? *destArea : whole, source, from, flags, effects);
}

Result Surface::BltClipped(const Rect& dest, Surface* source, const Rect& sourceArea, uint32_t flags,
                           const BltEffects* effects) {
  if (Empty(dest)) return Result::DisplayInvalidRect;
  const Rect whole = {0, 0, static_cast<int32_t>(width_), static_cast<int32_t>(height_)};
  // The areas the destination may be written in: the clip list, or the whole surface
  // for a clipper bound to a window; without a clipper the rectangle must fit.
  Rect areas[16];
  uint32_t count = 0;
  if (clipper_ && clipper_->hasList_) {
    for (uint32_t i = 0; i < clipper_->rectCount_; ++i) areas[count++] = Intersect(clipper_->rects_[i], whole);
  } else if (clipper_) {
    areas[count++] = whole;
  } else {
    if (!Inside(dest, width_, height_)) return Result::DisplayInvalidRect;
    areas[count++] = whole;
  }
  const bool keyed = (flags & (BLT_KEYSRC | BLT_KEYSRCOVERRIDE)) != 0;
  const ColourKey key = (flags & BLT_KEYSRCOVERRIDE) ? effects->sourceKey : (source ? source->colourKey_ : ColourKey{});
  // A picture onto the 3D frame is drawn into it by the 3D device: reading the frame back
  // would wait for the whole render.
  if (source && link_ && count == 1 && link_->DrawBlit(dest, Intersect(dest, areas[0]), source, sourceArea,
                                                        keyed ? &key : nullptr))
    return Result::Ok;
  if (source) source->SyncToMemory();
  SyncToMemory();
  bool changed = false;
  Rect touched = {};
  for (uint32_t i = 0; i < count; ++i) {
    const Rect clip = Intersect(dest, areas[i]);
    if (Empty(clip)) continue;
    touched = changed ? Union(touched, clip) : clip;
    changed = true;
    if (!source) {
      BltFill(clip, effects->fillColour);
      continue;
    }
    // The source pixel of each destination pixel comes from the whole rectangles, so a
    // clipped stretch shows the same part of the picture as an unclipped one.
    const int32_t dw = dest.right - dest.left, dh = dest.bottom - dest.top;
    const int32_t sw = sourceArea.right - sourceArea.left, sh = sourceArea.bottom - sourceArea.top;
    const bool sameFormat = source->format_ == format_ &&
                            (!format_.IsPalettised() || source->palette_ == palette_ || !source->palette_);
    const uint32_t sbytes = source->format_.BytesPerPixel(), dbytes = format_.BytesPerPixel();
    const PaletteEntry* spal = source->palette_ ? source->palette_->Entries() : nullptr;
    const PaletteEntry* dpal = palette_ ? palette_->Entries() : nullptr;
    std::vector<int32_t> columns(static_cast<size_t>(clip.right - clip.left));
    for (int32_t x = clip.left; x < clip.right; ++x)
      columns[x - clip.left] = sourceArea.left + static_cast<int32_t>(static_cast<int64_t>(x - dest.left) * sw / dw);
    const bool straight = sw == dw && !keyed && sameFormat;
    for (int32_t y = clip.top; y < clip.bottom; ++y) {
      const int32_t sy = sourceArea.top + static_cast<int32_t>(static_cast<int64_t>(y - dest.top) * sh / dh);
      const uint8_t* srow = source->bits_ + static_cast<size_t>(sy) * source->pitch_;
      uint8_t* drow = bits_ + static_cast<size_t>(y) * pitch_;
      if (straight) {
        std::memmove(drow + static_cast<size_t>(clip.left) * dbytes, srow + static_cast<size_t>(columns[0]) * sbytes,
                     static_cast<size_t>(clip.right - clip.left) * dbytes);
        continue;
      }
      for (int32_t x = clip.left; x < clip.right; ++x) {
        uint32_t value = ReadPixel(srow + static_cast<size_t>(columns[x - clip.left]) * sbytes, source->format_.bitCount);
        if (keyed && value >= key.low && value <= key.high) continue;
        if (!sameFormat) {
          uint8_t rgba[4];
          PixelToRGBA(source->format_, spal, value, rgba);
          value = RGBAToPixel(format_, dpal, rgba);
        }
        WritePixel(drow + static_cast<size_t>(x) * dbytes, format_.bitCount, value);
      }
    }
  }
  if (changed) MarkMemoryChanged(touched);
  return Result::Ok;
}

Result Surface::BltFill(const Rect& dest, uint32_t pixel) {
  const uint32_t bytes = format_.BytesPerPixel();
  const int32_t width = dest.right - dest.left;
  uint8_t* first = bits_ + static_cast<size_t>(dest.top) * pitch_ + static_cast<size_t>(dest.left) * bytes;
  if (bytes == 1) {
    for (int32_t y = dest.top; y < dest.bottom; ++y, first += pitch_) std::memset(first, static_cast<int>(pixel & 0xFF), width);
    return Result::Ok;
  }
  for (int32_t x = 0; x < width; ++x) WritePixel(first + static_cast<size_t>(x) * bytes, format_.bitCount, pixel);
  const size_t rowBytes = static_cast<size_t>(width) * bytes;
  for (int32_t y = dest.top + 1; y < dest.bottom; ++y) std::memcpy(first + static_cast<size_t>(y - dest.top) * pitch_, first, rowBytes);
  return Result::Ok;
}

}  // namespace platform::display
