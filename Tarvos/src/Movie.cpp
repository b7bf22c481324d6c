// Movie: AVI playback onto surfaces, and the surface helpers it is built from.
#include "Movie.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "DirectDraw.h"
#include "Error.h"
#include "Files.h"
#include "Main.h"
#include "platform/system/System.h"

using platform::Result;
namespace display = platform::display;

namespace {

// A surface that is still drawing (or busy) is tried this often before the blit gives up.
constexpr int kBlitRetries = 64;

// Set by Movie_Initialise and cleared by Movie_Shutdown; no reference is taken here. While it is
// null, Surface::Create and CreateClipper fail, so no movie can open before initialisation or
// after shutdown.
display::Display* movieDisplay = nullptr;

// Text for the debug output when a blit fails, named after the DirectDraw error codes. Results
// without a case of their own share the default text.
const char* Movie_BlitErrorName(Result result) {
  switch (result) {
    case Result::DisplayGeneric: return "DDERR_GENERIC\n";
    case Result::DisplayInvalidParams: return "DDERR_INVALIDPARAMS\n";
    case Result::DisplayInvalidObject: return "DDERR_INVALIDOBJECT\n";
    case Result::DisplayInvalidRect: return "DDERR_INVALIDRECT\n";
    case Result::DisplayInvalidPixelFormat: return "DDERR_INVALIDPIXELFORMAT\n";
    case Result::DisplayOutOfMemory: return "DDERR_OUTOFMEMORY\n";
    case Result::DisplayUnsupported: return "DDERR_UNSUPPORTED\n";
    case Result::DisplaySurfaceLost: return "DDERR_SURFACELOST\n";
    case Result::DisplaySurfaceBusy: return "DDERR_SURFACEBUSY\n";
    case Result::DisplayWasStillDrawing: return "DDERR_WASSTILLDRAWING\n";
    case Result::DisplayNoColorKey: return "DDERR_NOCOLORKEY\n";
    case Result::DisplayNoClipList: return "DDERR_NOCLIPLIST\n";
    default: return "Unkown DD error";
  }
}

// The two results that can pass by themselves, so Movie_Blt tries again on them. Other errors, a
// lost surface for instance, end its loop at once.
bool Movie_StillDrawing(Result result) {
  return result == Result::DisplayWasStillDrawing || result == Result::DisplaySurfaceBusy;
}

// Blits with waiting, again while the surface is busy (a bounded number of times).
Result Movie_Blt(display::Surface* dest, const display::Rect* destRect, display::Surface* source,
                 const display::Rect* sourceRect) {
  // Either surface may be null here: Movie_Render hands over the back buffer and the movie's
  // surface without checking them.
  if (!dest || !source) return Result::DisplayInvalidObject;
  // The key flag is set only for a source that has a colour key, because DirectDraw refuses a
  // keyed blit from a surface without one.
  const uint32_t flags = display::BLT_WAIT | (source->HasColourKey() ? display::BLT_KEYSRC : 0u);
  Result result = dest->Blt(destRect, source, sourceRect, flags, nullptr);
  // Counting starts at 1 because the blit above was the first try: at most 64 tries in all, so a
  // surface that stays busy cannot hang the caller.
  for (int attempt = 1; attempt < kBlitRetries && Movie_StillDrawing(result); attempt++)
    result = dest->Blt(destRect, source, sourceRect, flags, nullptr);
  if (result != Result::Ok) platform::DebugOutput(Movie_BlitErrorName(result));
  return result;
}

// Puts the value together byte by byte, lowest first, so neither the alignment of p nor the byte
// order of the processor matters: 40 01 00 00 (hex) gives 0x140, or 320.
uint32_t ReadU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

// Main_GetTime counts milliseconds; the movie clock works in seconds, to be multiplied by frames
// per second.
float Movie_Now() { return static_cast<float>(Main_GetTime()) / 1000.0f; }

// The frame shown after a number of seconds. A movie moved far on by SetFrame, or running
// for weeks, can be due past the last frame number: it stays at the last one.
uint32_t FrameDue(float seconds, float framesPerSecond) {
  const double due = static_cast<double>(seconds) * framesPerSecond;
  // Written as a negated test so that a NaN also gives frame 0, along with zero and negative
  // times.
  if (!(due > 0.0)) return 0;
  // The fraction is dropped: 2.5 seconds at 25 frames a second is 62.5, so frame 62. The limit is
  // tested first because converting a double too large for uint32_t is undefined.
  return due >= 4294967295.0 ? UINT32_MAX : static_cast<uint32_t>(due);
}

}  // namespace

// ---------------------------------------------------------------- surfaces

Surface::Surface(int32_t width, int32_t height, int32_t depth, bool videoMemory) {
  valid_ = Create(width, height, depth, videoMemory);
}

Surface::~Surface() { ReleaseAll(); }

// Unlocks before releasing, as the lock belongs to the surface about to go. The pointers are
// cleared so that a second call finds nothing left to release.
void Surface::ReleaseAll() {
  if (locked_) Unlock();
  if (surface_) surface_->Release();
  if (palette_) palette_->Release();
  if (clipper_) clipper_->Release();
  surface_ = nullptr;
  palette_ = nullptr;
  clipper_ = nullptr;
  valid_ = false;
}

int32_t Surface::GetWidth() const { return width_; }
int32_t Surface::GetHeight() const { return height_; }

// Makes the surface, then reads its real size, pitch and format back through a lock. Width and
// height both 0 ask for the primary surface; depth 0 leaves the pixel format out of the request.
// If a later step fails, surface_ is already stored, so the destructor still releases it.
bool Surface::Create(int32_t width, int32_t height, int32_t depth, bool videoMemory) {
  if (!movieDisplay || width < 0 || height < 0) return false;
  display::SurfaceDesc desc = {};
  desc.width = static_cast<uint32_t>(width);
  desc.height = static_cast<uint32_t>(height);
  if (width == 0 && height == 0) {
    desc.caps = display::SURFACECAPS_PRIMARY;
  } else {
    desc.caps = display::SURFACECAPS_OFFSCREENPLAIN |
                (videoMemory ? display::SURFACECAPS_VIDEOMEMORY : display::SURFACECAPS_SYSTEMMEMORY);
  }
  desc.hasPixelFormat = depth != 0;
  switch (depth) {
    case 0: break;
    case 8: desc.pixelFormat = display::PixelFormat::Palette8(); break;
    case 15: desc.pixelFormat = display::PixelFormat::Rgb555(); break;
    case 16: desc.pixelFormat = display::PixelFormat::Rgb565(); break;
    case 24: desc.pixelFormat = display::PixelFormat::Rgb888(); break;
    case 32: desc.pixelFormat = display::PixelFormat::Xrgb8888(); break;
    default: return false;
  }
  display::Surface* created = nullptr;
  if (movieDisplay->CreateSurface(desc, &created) != Result::Ok || !created) return false;
  surface_ = created;
  depth_ = depth;
  videoMemory_ = videoMemory;
  // One lock fills in the description.
  if (!Lock()) return false;
  Unlock();
  // format_ is known only after the lock above. A palette that cannot be made does not fail the
  // surface: palette_ is just not set, and the palette methods check for that.
  if (format_.IsPalettised()) {
    display::Palette* palette = nullptr;
    if (movieDisplay->CreatePalette(nullptr, &palette) == Result::Ok) {
      surface_->SetPalette(palette);
      palette_ = palette;
    }
  }
  // Both 16-bit layouts report a bitCount of 16, so the mask bits decide: 5+5+5 is 15 for 555,
  // 5+6+5 is 16 for 565.
  is555_ = format_.bitCount == 16 &&
           CountBits(format_.redMask) + CountBits(format_.greenMask) + CountBits(format_.blueMask) == 15;
  return true;
}

// Builds the new surface in a temporary and swaps it in, so a failed creation leaves this one as
// it was. The old surface leaves with the temporary, whose destructor releases it. The pixels are
// not copied across.
bool Surface::Resize(int32_t width, int32_t height) {
  Surface replacement;
  if (!replacement.Create(width, height, depth_, videoMemory_)) return false;
  if (locked_) Unlock();
  std::swap(surface_, replacement.surface_);
  std::swap(width_, replacement.width_);
  std::swap(height_, replacement.height_);
  std::swap(pitch_, replacement.pitch_);
  std::swap(format_, replacement.format_);
  std::swap(is555_, replacement.is555_);
  // The old address pointed into the surface just swapped out; the next Lock supplies a new one.
  bits_ = nullptr;
  // Clipper and palette stay with this object and are not swapped, so they have to be attached to
  // the new surface. Any palette that Create made for the temporary is released with it.
  if (clipper_) surface_->SetClipper(clipper_);
  if (palette_) surface_->SetPalette(palette_);
  valid_ = true;
  return true;
}

// Answers 15 for the 555 layout although its pixels take 16 bits. Code that needs bytes per pixel
// must use format_.bitCount, as PutPixel does.
int32_t Surface::GetBitDepth() const { return is555_ ? 15 : static_cast<int32_t>(format_.bitCount); }

// Locks do not nest: a second call answers 0 and leaves the first in force, which SurfaceLock
// relies on. Each successful lock refreshes the address, pitch, size and format, since the address
// and pitch may differ from one lock to the next.
int Surface::Lock() {
  if (locked_ || !surface_) return 0;
  display::LockedArea area = {};
  if (surface_->Lock(nullptr, display::LOCK_WAIT, &area) != Result::Ok) return 0;
  locked_ = true;
  bits_ = static_cast<uint8_t*>(area.bits);
  pitch_ = area.pitch;
  width_ = static_cast<int32_t>(area.width);
  height_ = static_cast<int32_t>(area.height);
  format_ = area.pixelFormat;
  return 1;
}

int Surface::Unlock() {
  if (!locked_ || !surface_) return 0;
  if (surface_->Unlock() != Result::Ok) return 0;
  locked_ = false;
  return 1;
}

// Keeps the top five bits of each 8-bit channel: (255, 128, 0) becomes 31, 16, 0 and packs to
// 0x7E00. Larger inputs would spill into the neighbouring field, so MatchColour masks them first.
uint32_t Surface::Pack555(uint32_t red, uint32_t green, uint32_t blue) {
  return (red >> 3) << 10 | (green >> 3) << 5 | blue >> 3;
}

// Green keeps six bits here: (255, 128, 0) becomes 31, 32, 0 and packs to 0xFC00.
uint32_t Surface::Pack565(uint32_t red, uint32_t green, uint32_t blue) {
  return (red >> 3) << 11 | (green >> 2) << 5 | blue >> 3;
}

// On an 8-bit surface the colour is taken to be a palette index already: red is answered.
uint32_t Surface::MatchColour(uint32_t red, uint32_t green, uint32_t blue) const {
  red &= 0xFF, green &= 0xFF, blue &= 0xFF;
  // Switches on GetBitDepth, not on bitCount, to tell 555 from 565. Deeper surfaces get 0xRRGGBB,
  // so (255, 128, 0) is 0xFF8000.
  switch (GetBitDepth()) {
    case 8: return red;
    case 15: return Pack555(red, green, blue);
    case 16: return Pack565(red, green, blue);
    default: return red << 16 | green << 8 | blue;
  }
}

// Filled by the blitter, without a lock. The fill colour is a raw pixel value, so it must first be
// matched to the surface's format.
void Surface::Fill(uint32_t red, uint32_t green, uint32_t blue) {
  if (!surface_) return;
  display::BltEffects effects = {};
  effects.fillColour = MatchColour(red, green, blue);
  surface_->Blt(nullptr, nullptr, nullptr, display::BLT_COLOURFILL | display::BLT_WAIT, &effects);
}

// The surface must be locked by the caller, as DrawLine does. Points outside are skipped, so lines
// may run off the edges.
void Surface::PutPixel(int32_t x, int32_t y, uint32_t value) {
  if (!bits_ || x < 0 || y < 0 || x >= width_ || y >= height_) return;
  const int32_t bytes = static_cast<int32_t>(format_.bitCount / 8);
  // The pitch is in bytes and may be more than width times pixel size, so rows are stepped by it.
  // The value is stored lowest byte first: 0xFC00 on a 16-bit surface is written as 00, FC.
  uint8_t* p = bits_ + static_cast<ptrdiff_t>(y) * pitch_ + static_cast<ptrdiff_t>(x) * bytes;
  for (int32_t i = 0; i < bytes; i++) p[i] = static_cast<uint8_t>(value >> (8 * i));
}

// Bresenham's line in whole numbers, for any direction, with both end points drawn. Each point
// goes through PutPixel, which does the clipping.
void Surface::DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t red, uint32_t green, uint32_t blue) {
  SurfaceLock lock(this);
  if (!lock.GetBits()) return;
  const uint32_t value = MatchColour(red, green, blue);
  const int32_t dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1);
  const int32_t sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
  // dy is kept negative, so one error term serves both axes. From (0,0) to (3,1), dx is 3, dy is
  // -1 and error starts at 2; the points drawn are (0,0), (1,0), (2,1) and (3,1).
  int32_t error = dx + dy;
  for (;;) {
    PutPixel(x1, y1, value);
    if (x1 == x2 && y1 == y2) break;
    // Taken once before either step, so that both tests see the same error; a diagonal move is
    // both steps in one round.
    const int32_t twice = 2 * error;
    if (twice >= dy) error += dy, x1 += sx;
    if (twice <= dx) error += dx, y1 += sy;
  }
}

void Surface::DrawRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t red, uint32_t green, uint32_t blue,
                       bool filled) {
  // Corners outside are pulled to the nearest edge: on a surface 100 wide, x = 200 becomes 99.
  x1 = ClampX(x1), x2 = ClampX(x2), y1 = ClampY(y1), y2 = ClampY(y2);
  if (!filled) {
    DrawLine(x1, y1, x2, y1, red, green, blue);
    DrawLine(x2, y1, x2, y2, red, green, blue);
    DrawLine(x2, y2, x1, y2, red, green, blue);
    DrawLine(x1, y2, x1, y1, red, green, blue);
    return;
  }
  // Holds one lock across all the rows. The lock inside each DrawLine then fails to take hold, but
  // its GetBits still finds the surface locked, and its destructor leaves this outer lock alone.
  SurfaceLock lock(this);
  for (int32_t y = y1; y < y2; y++) DrawLine(x1, y, x2, y, red, green, blue);
}

int32_t Surface::ClampX(int32_t x) const { return x < 0 ? 0 : (x >= width_ ? width_ - 1 : x); }
int32_t Surface::ClampY(int32_t y) const { return y < 0 ? 0 : (y >= height_ ? height_ - 1 : y); }

// A null area stands for the whole surface. With areas of different sizes the picture is stretched
// to fit the destination.
Result Surface::Blit(Area* sourceArea, Surface* source, Area* destArea) {
  if (!source) return Result::DisplayInvalidObject;
  display::Rect sourceRect, destRect;
  if (sourceArea) sourceArea->GetRect(&sourceRect);
  if (destArea) destArea->GetRect(&destRect);
  return Movie_Blt(surface_, destArea ? &destRect : nullptr, source->surface_, sourceArea ? &sourceRect : nullptr);
}

Result Surface::BlitAt(int32_t x, int32_t y, Surface* source) {
  if (!source) return Result::DisplayInvalidObject;
  // The destination has the source's own size, so the picture is not scaled.
  Area dest(x, y, source->GetWidth(), source->GetHeight());
  return Blit(nullptr, source, &dest);
}

void Surface::SetColourKey(uint32_t red, uint32_t green, uint32_t blue) {
  if (!surface_) return;
  // On an 8-bit surface red names the palette entry whose colour is the key: its index.
  const uint32_t value = GetBitDepth() == 8 ? (red & 0xFF) : MatchColour(red, green, blue);
  // A key is a range of pixel values; equal ends make it a single colour.
  const display::ColourKey key = {value, value};
  if (surface_->SetColourKey(display::COLOURKEY_SRCBLT, &key) == Result::Ok) colourKeySet_ = true;
}

// Attaches the new clipper before letting go of the old one, so a failure leaves the old one in
// clipper_. Without a window the clipper has no clip list yet; SetClipRect gives it one.
bool Surface::CreateClipper(platform::window::Window* window) {
  if (!movieDisplay || !surface_) return false;
  display::Clipper* clipper = nullptr;
  if (movieDisplay->CreateClipper(&clipper) != Result::Ok) return false;
  if (window) clipper->SetWindow(window);
  if (surface_->SetClipper(clipper) != Result::Ok) {
    clipper->Release();
    return false;
  }
  if (clipper_) clipper_->Release();
  clipper_ = clipper;
  return true;
}

void Surface::SetClipRect() {
  if (!clipper_) return;
  // Right and bottom are exclusive, so this covers the whole surface. The size is the one from the
  // last lock or Resize.
  const display::Rect rect = {0, 0, width_, height_};
  clipper_->SetClipList(&rect, 1);
}

void Surface::SetPaletteEntry(int32_t index, uint32_t red, uint32_t green, uint32_t blue, int32_t count) {
  // One entry is set per call: any count other than 1 is ignored, as is an index outside 0 to 255.
  if (!palette_ || count != 1 || index < 0 || index > 255) return;
  const display::PaletteEntry entry = {static_cast<uint8_t>(red), static_cast<uint8_t>(green),
                                       static_cast<uint8_t>(blue), 0};
  palette_->SetEntries(static_cast<uint32_t>(index), 1, &entry);
}

// Null when there is no palette, the surface is not 8-bit or the index is out of range. The three
// colour getters turn that into 0, which a caller cannot tell from a black entry.
const display::PaletteEntry* Surface::PaletteEntryAt(int32_t index) const {
  if (!palette_ || GetBitDepth() != 8 || index < 0 || index > 255) return nullptr;
  return &palette_->Entries()[index];
}

uint32_t Surface::GetPaletteRed(int32_t index) const {
  const display::PaletteEntry* e = PaletteEntryAt(index);
  return e ? e->red : 0;
}

uint32_t Surface::GetPaletteGreen(int32_t index) const {
  const display::PaletteEntry* e = PaletteEntryAt(index);
  return e ? e->green : 0;
}

uint32_t Surface::GetPaletteBlue(int32_t index) const {
  const display::PaletteEntry* e = PaletteEntryAt(index);
  return e ? e->blue : 0;
}

int32_t Surface::CountBits(uint32_t mask) { return display::CountMaskBits(mask); }

// Gives the shift of a colour field: 0x07E0, the green of 565, gives 5. An empty mask answers -1
// at once, as the loop would never find a set bit.
int32_t Surface::LowestBit(uint32_t mask) {
  if (!mask) return -1;
  int32_t bit = 0;
  while (!(mask & 1)) mask >>= 1, bit++;
  return bit;
}

// Answers 0 when there is no display provider.
int32_t Surface::GetDesktopDepth() {
  display::DisplayProvider* provider = display::GetDisplayProvider();
  return provider ? static_cast<int32_t>(provider->DesktopBitCount()) : 0;
}

// locked_ records whether this object took the lock itself. Inside another lock it stays false,
// and the destructor then does not unlock.
SurfaceLock::SurfaceLock(Surface* surface) : surface_(surface), locked_(surface && surface->Lock()) {}

SurfaceLock::~SurfaceLock() {
  if (locked_) surface_->Unlock();
}

// Asks the surface and not locked_, so a nested SurfaceLock can still reach the pixels under the
// outer lock.
uint8_t* SurfaceLock::GetBits() const { return surface_ && surface_->IsLocked() ? surface_->GetBits() : nullptr; }

// ---------------------------------------------------------------- movies

Movie::Movie(const char* fileName) {
  // The constructor cannot return an error, so each failure just leaves early; open_ is set at the
  // very end, once stream, surface and frame reader all exist. The other methods test it before
  // they touch those.
  const char* path = File_VerifyFilename(fileName);
  if (!path) return;
  platform::video::VideoResult result = platform::video::AviVideoStream::OpenPath(path, &stream_);
  if (result != platform::video::VideoResult::Ok) {
    ERROR_WARNING("Cannot play movie \"%s\": %s.", fileName, platform::video::VideoResultText(result));
    return;
  }
  info_ = stream_->GetInfo();
  // A rate or scale of 0 gives no frame timing at all.
  if (info_.rate == 0 || info_.scale == 0) {
    ERROR_WARNING("Cannot play movie \"%s\": it has no frame rate.", fileName);
    stream_.reset();
    return;
  }
  // Compares rate with limit times scale, which avoids a rounded division; 64 bits keep the
  // product from overflowing.
  if (uint64_t{info_.rate} > uint64_t{MOVIE_MAXFRAMERATE} * info_.scale) {
    ERROR_WARNING("Cannot play movie \"%s\": more than %i frames a second.", fileName, MOVIE_MAXFRAMERATE);
    stream_.reset();
    return;
  }
  left_ = info_.left, top_ = info_.top, right_ = info_.right, bottom_ = info_.bottom;
  // The surface has the size of the frame rectangle, not of the whole bitmap. Depth 0 asks for no
  // particular format, so the one received is looked up below.
  surface_ = new Surface(right_ - left_, bottom_ - top_, 0, false);
  if (!surface_->IsValid()) {
    ERROR_WARNING("Cannot play movie \"%s\": no surface for its frames.", fileName);
    stream_.reset();
    return;
  }
  // The reader must deliver the surface's own layout, because CopyFrameToSurface moves pixels
  // without converting them.
  const platform::video::FramePixelFormat format = surface_->GetBitDepth() == 15
                                                       ? platform::video::FramePixelFormat::Rgb555
                                                       : platform::video::FramePixelFormat::Rgb565;
  if (stream_->OpenFrameReader(format, &frames_) != platform::video::VideoResult::Ok) {
    stream_.reset();
    return;
  }
  startTime_ = Movie_Now();
  // The rate is a fraction: 30000 over 1001 gives about 29.97 frames a second.
  framesPerSecond_ = static_cast<float>(info_.rate) / static_cast<float>(info_.scale);
  frame_ = 0;
  open_ = true;
}

Movie::~Movie() {
  // The reader was opened from the stream, so it goes first.
  frames_.reset();
  stream_.reset();
  delete surface_;
}

// Shows frame_ first and then works out which frame is due for the next call. So frame 0, or the
// frame given to SetFrame, is shown by the next Update however late it comes. Frames are skipped
// when calls come slower than the frame rate. If no frame can be had, the surface keeps its last
// picture.
int Movie::Update() {
  if (!open_) return 0;
  if (const uint8_t* packed = frames_->GetFrame(frame_)) CopyFrameToSurface(packed);
  currentTime_ = Movie_Now();
  frame_ = FrameDue(currentTime_ - startTime_, framesPerSecond_);
  return 1;
}

// Only 15- and 16-bit surfaces are filled. The bitmap's rows run bottom-up, each as long
// as its own stride; the frame rectangle picks the part that the surface shows.
void Movie::CopyFrameToSurface(const uint8_t* packed) {
  const int32_t depth = surface_->GetBitDepth();
  if (depth != 15 && depth != 16) return;
  // The packed frame starts with a bitmap header: its own size at byte 0, width at 4, height at 8.
  // The pixels follow directly after it.
  const uint32_t headerBytes = ReadU32(packed);
  const int32_t bitmapWidth = static_cast<int32_t>(ReadU32(packed + 4));
  const int32_t bitmapHeight = static_cast<int32_t>(ReadU32(packed + 8));
  // Rows are padded to a multiple of 4 bytes: 5 pixels take 10 bytes, and (10 + 3) & ~3 gives 12.
  const uint32_t stride = (static_cast<uint32_t>(bitmapWidth) * 2 + 3) & ~3u;
  const uint8_t* pixels = packed + headerBytes;
  SurfaceLock lock(surface_);
  uint8_t* bits = lock.GetBits();
  if (!bits) return;
  // Copies no more than both the surface and the part of the bitmap right of left_ and below top_
  // can supply.
  const int32_t width = std::min(surface_->GetWidth(), bitmapWidth - left_);
  const int32_t height = std::min(surface_->GetHeight(), bitmapHeight - top_);
  for (int32_t y = 0; y < height; y++) {
    // Turns the picture upright: with 240 rows and top_ 0, surface row 0 comes from bitmap row
    // 239. left_ counts pixels, hence the two bytes each.
    const uint8_t* row = pixels + static_cast<size_t>(bitmapHeight - 1 - (top_ + y)) * stride + left_ * 2;
    // Copied row by row, since the surface's pitch and the bitmap's stride may differ.
    std::memcpy(bits + static_cast<ptrdiff_t>(y) * surface_->GetPitch(), row, static_cast<size_t>(width) * 2);
  }
}

void Movie::SetFrame(uint32_t frame) {
  if (!open_) return;
  frame_ = frame;
  // Moves the start back so that the clock agrees with the frame: frame 50 at 25 frames a second
  // puts the start 2 seconds ago. Without this, Update would jump back to the old position after
  // one frame.
  startTime_ = Movie_Now() - static_cast<float>(frame) / framesPerSecond_;
}

uint32_t Movie::GetLength() const { return open_ ? stream_->GetLength() : 0; }

display::Surface* Movie::GetSurface() const { return open_ ? surface_->GetInterface() : nullptr; }

// Makes black the transparent colour; Movie_Blt then finds the key on the surface and blits with
// it.
void Movie::SetColourKey() {
  if (!open_) return;
  surface_->SetColourKey(0, 0, 0);
  colourKeySet_ = true;
}

// ---------------------------------------------------------------- plain functions

void Movie_Initialise(display::Display* display) { movieDisplay = display; }

// Drops the pointer only; movies and surfaces still alive are left to their owners.
void Movie_Shutdown(void) { movieDisplay = nullptr; }

// Gives an object even when the file cannot be played; Movie_IsOpen tells the difference, and it
// must go to Movie_Free either way.
Movie* Movie_Load(const char* fileName) { return new Movie(fileName); }

void Movie_Free(Movie* movie) { delete movie; }

int Movie_Update(Movie* movie) { return movie ? movie->Update() : 0; }

// Draws what the last Movie_Update left on the movie's surface and does not advance the movie. A
// null destination fills the whole back buffer. Answers 1 only if the blit succeeded.
int Movie_Render(Movie* movie, Area* destination) {
  if (!movie || !movie->IsOpen()) return 0;
  display::Rect rect;
  if (destination) destination->GetRect(&rect);
  return Movie_Blt(DirectDraw_GetBackSurface(), destination ? &rect : nullptr, movie->GetSurface(), nullptr) ==
         Result::Ok;
}

void Movie_SetFrame(Movie* movie, uint32_t frame) {
  if (movie) movie->SetFrame(frame);
}

uint32_t Movie_GetFrame(Movie* movie) { return movie && movie->IsOpen() ? movie->GetFrame() : 0; }

uint32_t Movie_GetLength(Movie* movie) { return movie ? movie->GetLength() : 0; }

int Movie_IsOpen(Movie* movie) { return movie && movie->IsOpen(); }
