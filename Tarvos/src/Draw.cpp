// Draw: the clip window, the locked surface with its pixel writer, and the shapes. Lines and
// circles are clipped before they are walked, so that far or non-finite ends cost nothing;
// every point is still tested against the clip window as it is plotted.
#include "Draw.h"

#include <cmath>
#include <cstddef>
#include <cstdlib>

#include "DirectDraw.h"
#include "Error.h"
#include "Viewports.h"
#include "platform/display/Surface.h"

namespace display = platform::display;

namespace {

// A writer stores one pixel value with no bounds test of its own, so a caller must have passed the
// point through Inside first.
typedef void (*DrawPixelFunc)(int x, int y, uint32_t colour);

// The state shared by all the functions here. The clip window lasts from one Draw_SetClipWindow to
// the next, while the surface fields hold only between Draw_LockSurface and Draw_UnlockSurface.
struct DrawModule {
  int initialised;
  float left, top, right, bottom;  // right and bottom exclusive
  // While a surface is locked:
  uint8_t* bits;
  int lockedWidth, lockedHeight;  // the locked surface's size: no pixel is written outside it
  // Bytes from the start of one row to the start of the next, which can be more than the width
  // times the pixel size.
  int pitch;
  int bitsPerPixel;
  uint32_t redMask, greenMask, blueMask;
  // Widths of the three masks in bits, for example 5, 6 and 5; Draw_GetColour builds its shifts
  // from them.
  int redBits, greenBits, blueBits;
  // Null whenever no surface is locked, which Draw_LineActual uses as its test.
  DrawPixelFunc writer;
};

DrawModule drawModule;

uint8_t* PixelAt(int x, int y, int bytes) {
  // Both products are widened before multiplying, so a large surface cannot overflow int and a
  // negative pitch would still step correctly.
  return drawModule.bits + static_cast<ptrdiff_t>(y) * drawModule.pitch + static_cast<ptrdiff_t>(x) * bytes;
}

void Draw_Pixel8(int x, int y, uint32_t colour) { *PixelAt(x, y, 1) = static_cast<uint8_t>(colour); }

void Draw_Pixel16(int x, int y, uint32_t colour) {
  *reinterpret_cast<uint16_t*>(PixelAt(x, y, 2)) = static_cast<uint16_t>(colour);
}

// Plotting the same pixel twice with the same colour restores what was there, so shapes that touch
// a pixel twice cancel themselves at that spot.
void Draw_Pixel16XOR(int x, int y, uint32_t colour) {
  *reinterpret_cast<uint16_t*>(PixelAt(x, y, 2)) ^= static_cast<uint16_t>(colour);
}

// The 5-6-5 average of the pixel there and the colour.
void Draw_Pixel16HalfTrans(int x, int y, uint32_t colour) {
  uint16_t* pixel = reinterpret_cast<uint16_t*>(PixelAt(x, y, 2));
  // Each channel loses its lowest bit before the two are added, so the sum fits the channel and
  // cannot carry into its neighbour. Two full reds of 31 give 15 + 15 = 30, not 31.
  const uint32_t o = *pixel, n = colour & 0xFFFF;
  const uint32_t red = (((o >> 12) + (n >> 12)) << 11) & drawModule.redMask;
  const uint32_t green = ((((o & drawModule.greenMask) >> 6) + ((n & drawModule.greenMask) >> 6)) << 5) & drawModule.greenMask;
  const uint32_t blue = (((o & drawModule.blueMask) >> 1) + ((n & drawModule.blueMask) >> 1)) & drawModule.blueMask;
  *pixel = static_cast<uint16_t>(red | green | blue);
}

// Written byte by byte, lowest first, because a three-byte pixel has no integer type of its own
// and need not be aligned. With 8 bits a channel, Draw_GetColour's value lands as blue, green,
// red.
void Draw_Pixel24(int x, int y, uint32_t colour) {
  uint8_t* pixel = PixelAt(x, y, 3);
  pixel[0] = static_cast<uint8_t>(colour);
  pixel[1] = static_cast<uint8_t>(colour >> 8);
  pixel[2] = static_cast<uint8_t>(colour >> 16);
}

void Draw_Pixel32(int x, int y, uint32_t colour) { *reinterpret_cast<uint32_t*>(PixelAt(x, y, 4)) = colour; }

// Takes floats so that callers can test before converting: NaN fails every comparison, and -0.5 is
// rejected instead of being truncated to column 0. The locked size is tested as well because the
// clip window was measured from the back surface at an earlier moment.
bool Inside(float x, float y) {
  return x >= drawModule.left && x < drawModule.right && y >= drawModule.top && y < drawModule.bottom && x >= 0.0f &&
         y >= 0.0f && x < static_cast<float>(drawModule.lockedWidth) && y < static_cast<float>(drawModule.lockedHeight);
}

void Plot(int x, int y, uint32_t colour) {
  if (Inside(static_cast<float>(x), static_cast<float>(y))) drawModule.writer(x, y, colour);
}

// The caller's line is passed in so that the error names the public function that was called too
// early. The false return makes that function give up if Error_Fatal comes back.
bool CheckInitialised(int line) {
  if (drawModule.initialised) return true;
  Error_Fatal(__FILE__, line, "Draw not initialised");
  return false;
}

// One list: the back surface is locked once around the body; nothing is drawn when it
// cannot be locked or has no pixel writer.
template <typename Body>
void DrawList(int line, int effect, Body body) {
  // The body runs only with a surface locked and a writer chosen, so it may call Draw_GetColour
  // and the writer without further tests. A return inside the body leaves only the body, and the
  // unlock below is still reached.
  if (!CheckInitialised(line)) return;
  display::Surface* back = DirectDraw_GetBackSurface();
  if (back == nullptr || !Draw_LockSurface(back, effect)) return;
  body();
  Draw_UnlockSurface(back);
}

float Clamp01(float value) {
  // Written as a negated test because NaN would slip through a plain "less than zero", and
  // converting it to an integer later is undefined.
  if (!(value >= 0.0f)) return 0.0f;  // NaN too
  return value > 1.0f ? 1.0f : value;
}

// Cuts a segment to the clip window grown by a margin (Liang-Barsky). Ends inside stay
// exactly as they are; false when nothing of the segment is inside or an end is not finite.
bool ClipSegment(double* x0, double* y0, double* x1, double* y1) {
  // NaN would fail every comparison below and so pass as a visible segment.
  if (!std::isfinite(*x0) || !std::isfinite(*y0) || !std::isfinite(*x1) || !std::isfinite(*y1)) return false;
  // Cut ends fall two pixels outside the window, so truncating them to whole pixels does not
  // shorten the part that shows.
  const double margin = 2.0;
  const double left = drawModule.left - margin, right = drawModule.right + margin;
  const double top = drawModule.top - margin, bottom = drawModule.bottom + margin;
  const double dx = *x1 - *x0, dy = *y1 - *y0;
  double t0 = 0.0, t1 = 1.0;
  // One entry for each edge, in the order left, right, top, bottom: p is the movement towards the
  // outside of that edge, q the start's distance inside it. A negative q means the start is
  // outside.
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {*x0 - left, right - *x0, *y0 - top, bottom - *y0};
  for (int i = 0; i < 4; i++) {
    // The segment runs parallel to this edge, so it is either wholly outside it or not limited by
    // it; this also avoids a division by zero.
    if (p[i] == 0.0) {
      if (q[i] < 0.0) return false;
      continue;
    }
    // The fraction of the segment at which it crosses the edge. With left at -2 and x going from
    // -100 to 100, p is -200 and q is -98, so t is 0.49 and the new start is -100 + 0.49 * 200 =
    // -2.
    const double t = q[i] / p[i];
    // Negative p enters through this edge and can only raise t0; positive p leaves and can only
    // lower t1. Once the two would cross, nothing is left inside.
    if (p[i] < 0.0) {
      if (t > t1) return false;
      if (t > t0) t0 = t;
    } else {
      if (t < t0) return false;
      if (t < t1) t1 = t;
    }
  }
  // Ends far beyond the window lose their precision in the cut; they are held to the grown
  // window so that they stay whole numbers of pixels near it.
  auto hold = [](double v, double low, double high) { return v < low ? low : v > high ? high : v; };
  const double sx = *x0, sy = *y0;
  // Both cuts are measured from the original start, and an end whose fraction was not moved is not
  // recomputed, which keeps it exact.
  if (t1 < 1.0) {
    *x1 = hold(sx + t1 * dx, left, right);
    *y1 = hold(sy + t1 * dy, top, bottom);
  }
  if (t0 > 0.0) {
    *x0 = hold(sx + t0 * dx, left, right);
    *y0 = hold(sy + t0 * dy, top, bottom);
  }
  return true;
}

// Bresenham's line along the major axis with the error term 2 x minor - major, both ends
// included, every point clipped.
void WalkLine(int x0, int y0, int x1, int y1, uint32_t colour) {
  // The differences must fit an int, which ClippedLine ensures by cutting the ends to the window
  // first.
  const int dx = std::abs(x1 - x0), dy = std::abs(y1 - y0);
  const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  const bool steep = dy > dx;
  const int major = steep ? dy : dx, minor = steep ? dx : dy;
  // Every point steps along the major axis, and along the minor one when the error says so.
  const int majorX = steep ? 0 : sx, majorY = steep ? sy : 0;
  const int minorX = steep ? sx : 0, minorY = steep ? 0 : sy;
  // From (0,0) to (4,2) the major length is 4, the minor 2 and the error starts at 0, giving
  // (0,0), (1,0), (2,1), (3,1), (4,2). Equal ends give a major length of 0 and one point.
  int error = 2 * minor - major;
  for (int i = 0, x = x0, y = y0; i <= major; i++, x += majorX, y += majorY) {
    Plot(x, y, colour);
    if (error > 0) {
      x += minorX;
      y += minorY;
      error -= 2 * major;
    }
    error += 2 * minor;
  }
}

void ClippedLine(double x0, double y0, double x1, double y1, uint32_t colour) {
  // Clipping comes before the conversion because a double beyond the range of int has no defined
  // result when cast.
  if (!ClipSegment(&x0, &y0, &x1, &y1)) return;
  WalkLine(static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1), static_cast<int>(y1), colour);
}

// One filled rectangle: columns from max(x, left) up to x + width held to right - 1, rows
// likewise.
void FillRect(float x, float y, float width, float height, uint32_t colour) {
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(width) || !std::isfinite(height)) return;
  // Starting at the window's edge keeps the loops no longer than the window, however far outside
  // the rectangle begins. A zero or negative size leaves the end at or before the start and draws
  // nothing.
  const float startX = x > drawModule.left ? x : drawModule.left;
  const float startY = y > drawModule.top ? y : drawModule.top;
  float endX = x + width, endY = y + height;
  if (endX > drawModule.right - 1.0f) endX = drawModule.right - 1.0f;
  if (endY > drawModule.bottom - 1.0f) endY = drawModule.bottom - 1.0f;
  // Stepping keeps the fraction of the start: x 10.5 with width 3 visits 10.5, 11.5 and 12.5,
  // which fill columns 10, 11 and 12.
  for (float py = startY; py < endY; py += 1.0f)
    for (float px = startX; px < endX; px += 1.0f) Plot(static_cast<int>(px), static_cast<int>(py), colour);
}

}  // namespace

void Draw_Initialise(const DrawRect* window) {
  // Set before the clip window, since Draw_SetClipWindow refuses to run without it.
  drawModule.initialised = 1;
  Draw_SetClipWindow(window);
}

// A null window selects the whole back surface, and with no back surface the window is empty. The
// size is read only here, so the call has to be repeated when the back surface changes size.
void Draw_SetClipWindow(const DrawRect* window) {
  if (!CheckInitialised(__LINE__)) return;
  display::Surface* back = DirectDraw_GetBackSurface();
  drawModule.left = window && window->x > 0.0f ? window->x : 0.0f;
  drawModule.top = window && window->y > 0.0f ? window->y : 0.0f;
  drawModule.right = back ? static_cast<float>(back->GetWidth()) : 0.0f;
  drawModule.bottom = back ? static_cast<float>(back->GetHeight()) : 0.0f;
  // The right edge comes from the requested x, not the clamped left: x -10 with width 100 gives
  // columns 0 to 89.
  if (window && window->x + window->width < drawModule.right) drawModule.right = window->x + window->width;
  if (window && window->y + window->height < drawModule.bottom) drawModule.bottom = window->y + window->height;
}

// Returns the window after it was cut to the back surface, which can be smaller than the one asked
// for.
void Draw_GetClipWindow(DrawRect* window) {
  if (window == nullptr) return;
  *window = {drawModule.left, drawModule.top, drawModule.right - drawModule.left, drawModule.bottom - drawModule.top};
}

int Draw_LockSurface(display::Surface* surface, int effect) {
  if (surface == nullptr) return 0;
  display::LockedArea area;
  // A failed lock returns before any field is touched, so there is nothing to undo.
  if (platform::Failed(surface->Lock(nullptr, display::LOCK_WAIT, &area))) return 0;
  drawModule.bits = static_cast<uint8_t*>(area.bits);
  drawModule.lockedWidth = static_cast<int>(area.width);
  drawModule.lockedHeight = static_cast<int>(area.height);
  drawModule.pitch = area.pitch;
  drawModule.bitsPerPixel = static_cast<int>(area.pixelFormat.bitCount);
  drawModule.redMask = area.pixelFormat.redMask;
  drawModule.greenMask = area.pixelFormat.greenMask;
  drawModule.blueMask = area.pixelFormat.blueMask;
  drawModule.redBits = display::CountMaskBits(drawModule.redMask);
  drawModule.greenBits = display::CountMaskBits(drawModule.greenMask);
  drawModule.blueBits = display::CountMaskBits(drawModule.blueMask);
  // Has to follow the copying of the pixel format, because the writer is chosen by bitsPerPixel. A
  // depth without a writer releases the surface again, so a result of 0 means the caller must not
  // unlock.
  if (!Draw_SetDrawPixelFunc(effect)) {
    Draw_UnlockSurface(surface);
    return 0;
  }
  return 1;
}

void Draw_UnlockSurface(display::Surface* surface) {
  if (surface != nullptr) surface->Unlock();
  // Cleared even for a null surface, so that Draw_GetColour and Draw_LineActual notice that
  // nothing is locked.
  drawModule.bits = nullptr;
  drawModule.lockedWidth = drawModule.lockedHeight = 0;
  drawModule.writer = nullptr;
}

// The effects exist only at 16 bits; at the other depths the effect is ignored and pixels are
// overwritten.
int Draw_SetDrawPixelFunc(int effect) {
  switch (drawModule.bitsPerPixel) {
    case 8: drawModule.writer = Draw_Pixel8; break;
    case 16:
      drawModule.writer = effect == DRAW_EFFECT_XOR ? Draw_Pixel16XOR
                          : effect == DRAW_EFFECT_HALFTRANS ? Draw_Pixel16HalfTrans
                                                            : Draw_Pixel16;
      break;
    case 24: drawModule.writer = Draw_Pixel24; break;
    case 32: drawModule.writer = Draw_Pixel32; break;
    default: drawModule.writer = nullptr; break;
  }
  return drawModule.writer != nullptr;
}

// The value suits only the surface locked at the moment, so it should not be kept for another
// format.
uint32_t Draw_GetColour(float r, float g, float b) {
  if (drawModule.bits == nullptr) {
    ERROR_FATAL("Must be called after Draw_LockSurface()");
    return 0;
  }
  // An 8-bit surface gets the value 0 whatever colour is asked for.
  if (drawModule.bitsPerPixel == 8) return 0;
  // Each channel is scaled to 0..255 and then loses its low bits to fit its mask. At 5-6-5, (1.0,
  // 0.5, 0.0) becomes 31, 31 and 0, packed as 31 << 11 | 31 << 5 = 0xFBE0.
  const uint32_t red = static_cast<uint32_t>(Clamp01(r) * 255.0f) >> (8 - drawModule.redBits);
  const uint32_t green = static_cast<uint32_t>(Clamp01(g) * 255.0f) >> (8 - drawModule.greenBits);
  const uint32_t blue = static_cast<uint32_t>(Clamp01(b) * 255.0f) >> (8 - drawModule.blueBits);
  return red << (drawModule.greenBits + drawModule.blueBits) | green << drawModule.blueBits | blue;
}

// For a caller that holds its own lock through Draw_LockSurface; the colour is already a pixel
// value. Without a lock it does nothing.
void Draw_LineActual(int x0, int y0, int x1, int y1, uint32_t colour) {
  if (drawModule.writer == nullptr) return;
  ClippedLine(x0, y0, x1, y1, colour);
}

void Draw_DotList(const Vec2* points, int count, float r, float g, float b, int effect) {
  DrawList(__LINE__, effect, [&] {
    const uint32_t colour = Draw_GetColour(r, g, b);
    // A null array or a count of zero or less draws nothing, though the surface is still locked
    // and unlocked.
    for (int i = 0; points != nullptr && i < count; i++)
      if (Inside(points[i].x, points[i].y)) drawModule.writer(static_cast<int>(points[i].x), static_cast<int>(points[i].y), colour);
  });
}

void Draw_LineList(const Vec2* from, const Vec2* to, int count, float r, float g, float b, int effect) {
  DrawList(__LINE__, effect, [&] {
    const uint32_t colour = Draw_GetColour(r, g, b);
    for (int i = 0; from != nullptr && to != nullptr && i < count; i++) ClippedLine(from[i].x, from[i].y, to[i].x, to[i].y, colour);
  });
}

void Draw_WorldLineList(Viewport* viewport, const Vec3* from, const Vec3* to, int count, float r, float g, float b,
                        int effect) {
  const bool projectable = viewport != nullptr;
  DrawList(__LINE__, effect, [&] {
    const uint32_t colour = Draw_GetColour(r, g, b);
    for (int i = 0; projectable && from != nullptr && to != nullptr && i < count; i++) {
      float start[2], end[2];
      // Projection happens per line while the surface is locked; ClippedLine drops a line whose
      // projected ends are not finite.
      Viewport_WorldToScreen(viewport, start, &from[i]);
      Viewport_WorldToScreen(viewport, end, &to[i]);
      ClippedLine(start[0], start[1], end[0], end[1], colour);
    }
  });
}

void Draw_RectList(const DrawRect* rects, int count, float r, float g, float b, int effect) {
  DrawList(__LINE__, effect, [&] {
    const uint32_t colour = Draw_GetColour(r, g, b);
    for (int i = 0; rects != nullptr && i < count; i++) FillRect(rects[i].x, rects[i].y, rects[i].width, rects[i].height, colour);
  });
}

void Draw_RectList2(const DrawColourRect* rects, int count, int effect) {
  DrawList(__LINE__, effect, [&] {
    for (int i = 0; rects != nullptr && i < count; i++) {
      const DrawColourRect& rect = rects[i];
      // The colour is worked out for each rectangle here, inside the lock, because Draw_GetColour
      // needs the locked format.
      FillRect(rect.x, rect.y, rect.width, rect.height, Draw_GetColour(rect.r, rect.g, rect.b));
    }
  });
}

void Draw_Circle(const Vec2* centre, float radius, int segments, float r, float g, float b, int effect) {
  // Nothing of a circle that is not finite or lies wholly outside the clip window is drawn.
  const auto visible = [&] {
    if (centre == nullptr || segments <= 0) return false;
    // A negative radius traces the same circle from the opposite side, so its size is what counts
    // for the reach.
    const double cx = centre->x, cy = centre->y, reach = std::fabs(static_cast<double>(radius));
    if (!std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(reach)) return false;
    return cx + reach >= drawModule.left && cx - reach < drawModule.right && cy + reach >= drawModule.top &&
           cy - reach < drawModule.bottom;
  };
  DrawList(__LINE__, effect, [&] {
    if (!visible()) return;
    const uint32_t colour = Draw_GetColour(r, g, b);
    // The circle is a ring of separate dots, one per segment, not joined by lines. Four segments
    // of radius 10 around (100,100) give (100,110), (110,100), (100,90) and (90,100).
    const float step = 6.2831855f / static_cast<float>(segments);
    for (int i = 0; i < segments; i++) {
      const float angle = static_cast<float>(i) * step;
      const float x = std::sin(angle) * radius + centre->x;
      const float y = std::cos(angle) * radius + centre->y;
      if (Inside(x, y)) drawModule.writer(static_cast<int>(x), static_cast<int>(y), colour);
    }
  });
}
