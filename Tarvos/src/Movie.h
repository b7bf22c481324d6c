// Movie: AVI playback onto a surface. The one module built of classes: a Surface with
// drawing helpers, a scoped SurfaceLock, integer and float Areas, and the Movie, with a
// plain function interface over them. A movie shows, at each update, the frame that the
// previous update computed from the time since it started. Only uncompressed video is
// played; a movie that cannot be opened stays closed and answers 0 to everything.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/display/Display.h"
#include "platform/video/AviFile.h"

namespace platform::window {
class Window;
}

// A rectangle as its corner and size; Area in whole pixels, FloatArea in floats that
// GetRect truncates to whole pixels.
template <typename T>
class AreaOf {
 public:
  AreaOf(T x, T y, T width, T height) : y_(y), x_(x), width_(width), height_(height) {}
  virtual ~AreaOf() = default;
  T& Y() { return y_; }
  T& X() { return x_; }
  T& Width() { return width_; }
  T& Height() { return height_; }
  void GetRect(platform::display::Rect* rect) const {
    rect->left = static_cast<int32_t>(x_);
    rect->top = static_cast<int32_t>(y_);
    rect->right = static_cast<int32_t>(x_ + width_);
    rect->bottom = static_cast<int32_t>(y_ + height_);
  }

 private:
  T y_, x_, width_, height_;
};

using Area = AreaOf<int32_t>;
using FloatArea = AreaOf<float>;

class Surface {
 public:
  Surface() = default;  // creates nothing
  // depth: 0 the display's format, 8 (palettised), 15, 16, 24 or 32 bits.
  Surface(int32_t width, int32_t height, int32_t depth, bool videoMemory);
  virtual ~Surface();
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;
  virtual int32_t GetWidth() const;
  virtual int32_t GetHeight() const;

  // A surface of this size (the primary surface when both are 0), off-screen in video or
  // system memory.
  bool Create(int32_t width, int32_t height, int32_t depth, bool videoMemory);
  bool Resize(int32_t width, int32_t height);
  int32_t GetPitch() const { return pitch_; }
  uint8_t* GetBits() const { return bits_; }
  platform::display::Surface* GetInterface() const { return surface_; }
  bool IsLocked() const { return locked_; }
  bool IsValid() const { return valid_; }
  // 15 for a 5-5-5 surface, else the format's bits per pixel.
  int32_t GetBitDepth() const;

  int Lock();
  int Unlock();

  uint32_t MatchColour(uint32_t red, uint32_t green, uint32_t blue) const;
  static uint32_t Pack555(uint32_t red, uint32_t green, uint32_t blue);
  static uint32_t Pack565(uint32_t red, uint32_t green, uint32_t blue);
  void Fill(uint32_t red, uint32_t green, uint32_t blue);
  void PutPixel(int32_t x, int32_t y, uint32_t value);
  void DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t red, uint32_t green, uint32_t blue);
  void DrawRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t red, uint32_t green, uint32_t blue,
                bool filled);
  int32_t ClampX(int32_t x) const;
  int32_t ClampY(int32_t y) const;

  // Copies source (sourceArea or all of it) into destArea (or all of this surface), with
  // the source's colour key when it has one. A busy surface is tried again a bounded
  // number of times; failures go to the debugger channel by name.
  platform::Result Blit(Area* sourceArea, Surface* source, Area* destArea);
  platform::Result BlitAt(int32_t x, int32_t y, Surface* source);
  // For an 8-bit surface red is the palette index whose colour is the key.
  void SetColourKey(uint32_t red, uint32_t green, uint32_t blue);
  bool CreateClipper(platform::window::Window* window);
  void SetClipRect();
  void SetPaletteEntry(int32_t index, uint32_t red, uint32_t green, uint32_t blue, int32_t count);
  uint32_t GetPaletteRed(int32_t index) const;
  uint32_t GetPaletteGreen(int32_t index) const;
  uint32_t GetPaletteBlue(int32_t index) const;

  static int32_t CountBits(uint32_t mask);
  static int32_t LowestBit(uint32_t mask);  // -1 for 0
  static int32_t GetDesktopDepth();

 private:
  void ReleaseAll();
  const platform::display::PaletteEntry* PaletteEntryAt(int32_t index) const;

  platform::display::Clipper* clipper_ = nullptr;
  bool locked_ = false;
  int32_t depth_ = 0;
  platform::display::Palette* palette_ = nullptr;
  bool colourKeySet_ = false;
  bool is555_ = false;
  bool valid_ = false;
  bool videoMemory_ = false;
  platform::display::Surface* surface_ = nullptr;
  // The surface's description as the last lock found it.
  int32_t width_ = 0, height_ = 0, pitch_ = 0;
  uint8_t* bits_ = nullptr;
  platform::display::PixelFormat format_ = {};
};

// Locks a surface for its lifetime unless it was locked already.
class SurfaceLock {
 public:
  explicit SurfaceLock(Surface* surface);
  ~SurfaceLock();
  SurfaceLock(const SurfaceLock&) = delete;
  SurfaceLock& operator=(const SurfaceLock&) = delete;
  uint8_t* GetBits() const;

 private:
  Surface* surface_;
  bool locked_;
};

// Faster streams are refused at open: no display shows them, and their frame numbers
// would run away from the clock.
constexpr int MOVIE_MAXFRAMERATE = 1000;

class Movie {
 public:
  explicit Movie(const char* fileName);
  virtual ~Movie();
  Movie(const Movie&) = delete;
  Movie& operator=(const Movie&) = delete;

  // 0 when closed; else shows the frame due and works out the next one.
  int Update();
  void SetFrame(uint32_t frame);
  uint32_t GetFrame() const { return frame_; }
  uint32_t GetLength() const;
  bool IsOpen() const { return open_; }
  platform::display::Surface* GetSurface() const;
  Surface* GetMovieSurface() const { return surface_; }
  void SetColourKey();
  float GetFramesPerSecond() const { return framesPerSecond_; }

 private:
  void CopyFrameToSurface(const uint8_t* packed);

  std::unique_ptr<platform::video::AviVideoStream> stream_;
  std::unique_ptr<platform::video::AviFrameReader> frames_;
  platform::video::VideoStreamInfo info_;
  bool colourKeySet_ = false;
  bool open_ = false;
  int32_t left_ = 0, top_ = 0, right_ = 0, bottom_ = 0;
  float startTime_ = 0.0f, currentTime_ = 0.0f;
  float framesPerSecond_ = 0.0f;
  uint32_t frame_ = 0;
  Surface* surface_ = nullptr;
};

// The display whose surfaces movies use (the engine's DirectDraw interface).
void Movie_Initialise(platform::display::Display* display);
void Movie_Shutdown(void);
Movie* Movie_Load(const char* fileName);
void Movie_Free(Movie* movie);
int Movie_Update(Movie* movie);
// Blits the movie to the back surface (into the rectangle, or all of it); 0 when closed.
int Movie_Render(Movie* movie, Area* destination);
void Movie_SetFrame(Movie* movie, uint32_t frame);
uint32_t Movie_GetFrame(Movie* movie);
uint32_t Movie_GetLength(Movie* movie);
int Movie_IsOpen(Movie* movie);
