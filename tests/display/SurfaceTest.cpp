// CPU surfaces: locking, blits with stretching, colour fill, colour-key ranges,
// clippers, palettes and the display's surfaces and budget.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "TestSurface.h"
#include "platform/display/Display.h"
#include "platform/display/PixelConvert.h"
#include "platform/window/Window.h"

using namespace platform;
using namespace platform::display;

namespace {

// Writes rows of pixel values (one string per row, one character per pixel: the value
// is the character minus '0').
void Paint(Surface* surface, const std::vector<const char*>& rows) {
  // A null rectangle locks the whole surface. A failed ASSERT leaves only this helper, not the
  // test that called it.
  LockedArea area;
  ASSERT_EQ(surface->Lock(nullptr, LOCK_WAIT, &area), Result::Ok);
  // Rows are stepped by pitch, since padding can make a row longer than its pixels. Nothing checks
  // the strings against the surface, so callers must pass rows that fit its width and height.
  for (size_t y = 0; y < rows.size(); ++y)
    for (size_t x = 0; rows[y][x]; ++x)
      WritePixel(static_cast<uint8_t*>(area.bits) + y * area.pitch + x * area.pixelFormat.BytesPerPixel(),
                 area.pixelFormat.bitCount, static_cast<uint32_t>(rows[y][x] - '0'));
  // The lock has to end here, because a blit on a surface that is still locked is refused as busy.
  surface->Unlock();
}

// Reverses Paint, so pictures can be compared as text. Values above 9 become the characters that
// follow '9'. The lock is checked with EXPECT because gtest's ASSERT macros need a function that
// returns void.
std::vector<std::string> Picture(Surface* surface) {
  LockedArea area;
  EXPECT_EQ(surface->Lock(nullptr, LOCK_READONLY, &area), Result::Ok);
  std::vector<std::string> rows;
  for (uint32_t y = 0; y < area.height; ++y) {
    std::string row;
    for (uint32_t x = 0; x < area.width; ++x)
      row += static_cast<char>('0' + ReadPixel(static_cast<uint8_t*>(area.bits) + y * area.pitch +
                                                   x * area.pixelFormat.BytesPerPixel(),
                                               area.pixelFormat.bitCount));
    rows.push_back(row);
  }
  surface->Unlock();
  return rows;
}

TEST(SurfaceTest, LockGivesPitchAndTheRectangle) {
  Surface* s = MakeSurface(3, 2, PixelFormat::Rgb565());
  LockedArea area;
  ASSERT_EQ(s->Lock(nullptr, 0, &area), Result::Ok);
  EXPECT_EQ(area.pitch, 8);  // 6 bytes of pixels, rows padded to 4 bytes
  // A surface takes one lock at a time, and while it is held even a blit from the surface to
  // itself is refused.
  EXPECT_EQ(s->Lock(nullptr, 0, &area), Result::DisplaySurfaceBusy);
  EXPECT_EQ(s->Blt(nullptr, s, nullptr, 0, nullptr), Result::DisplaySurfaceBusy);
  EXPECT_EQ(s->Unlock(), Result::Ok);
  EXPECT_EQ(s->Unlock(), Result::DisplayNotLocked);
  // Right and bottom are exclusive: this is two pixels wide and one high.
  const Rect part = {1, 1, 3, 2};
  ASSERT_EQ(s->Lock(&part, 0, &area), Result::Ok);
  // One row of 8 bytes down and one 2-byte pixel across, so bits points at the rectangle's own
  // corner and not at the start of the surface.
  EXPECT_EQ(static_cast<uint8_t*>(area.bits) - s->RawBits(), 8 + 2);
  EXPECT_EQ(area.width, 2u);
  s->Unlock();
  // The right edge of 4 passes the width of 3. Lock refuses such a rectangle instead of trimming
  // it.
  const Rect outside = {2, 0, 4, 1};
  EXPECT_EQ(s->Lock(&outside, 0, &area), Result::DisplayInvalidRect);
  s->Release();
}

TEST(SurfaceTest, StretchedBltRepeatsAndDropsPixels) {
  Surface* source = MakeSurface(2, 2, PixelFormat::Palette8());
  Paint(source, {"12", "34"});
  Surface* dest = MakeSurface(4, 4, PixelFormat::Palette8());
  ASSERT_EQ(dest->Blt(nullptr, source, nullptr, BLT_WAIT, nullptr), Result::Ok);
  EXPECT_EQ(Picture(dest), (std::vector<std::string>{"1122", "1122", "3344", "3344"}));
  Surface* small = MakeSurface(1, 1, PixelFormat::Palette8());
  // Shrinking 4x4 to a single pixel keeps the top left one and does no averaging, which would make
  // no sense for palette indices.
  ASSERT_EQ(small->Blt(nullptr, dest, nullptr, 0, nullptr), Result::Ok);
  EXPECT_EQ(Picture(small), (std::vector<std::string>{"1"}));
  // The source rectangle is the right column, 2 above 4. It is stretched to three pixels wide over
  // rows 1 and 2, so "1122" becomes "2222" and "3344" becomes "4444", with the last pixel of each
  // row left from before.
  const Rect from = {1, 0, 2, 2}, to = {0, 1, 3, 3};
  ASSERT_EQ(dest->Blt(&to, source, &from, 0, nullptr), Result::Ok);
  EXPECT_EQ(Picture(dest), (std::vector<std::string>{"1122", "2222", "4444", "3344"}));
  source->Release();
  dest->Release();
  small->Release();
}

TEST(SurfaceTest, SourceColourKeyRangeLeavesPixelsOut) {
  Surface* source = MakeSurface(4, 1, PixelFormat::Palette8());
  Paint(source, {"1234"});
  Surface* dest = MakeSurface(4, 1, PixelFormat::Palette8());
  Paint(dest, {"9999"});
  // Asking for the source key when the source has none is an error; it does not fall back to a
  // plain copy.
  EXPECT_EQ(dest->Blt(nullptr, source, nullptr, BLT_KEYSRC, nullptr), Result::DisplayNoColorKey);
  // Both ends of the range are included, so 2 and 3 are left out and the 9s beneath them stay:
  // "1994".
  const ColourKey key = {2, 3};
  ASSERT_EQ(source->SetColourKey(COLOURKEY_SRCBLT, &key), Result::Ok);
  ASSERT_EQ(dest->Blt(nullptr, source, nullptr, BLT_KEYSRC | BLT_WAIT, nullptr), Result::Ok);
  EXPECT_EQ(Picture(dest), (std::vector<std::string>{"1994"}));
  BltEffects fx = {};
  // The key in the effects replaces the surface's own 2 to 3 for this call. Now 2 and 3 are
  // copied, 4 is left out, and the 4 in the result is the one the previous blit wrote.
  fx.sourceKey = {4, 4};
  ASSERT_EQ(dest->Blt(nullptr, source, nullptr, BLT_KEYSRCOVERRIDE, &fx), Result::Ok);
  EXPECT_EQ(Picture(dest), (std::vector<std::string>{"1234"}));
  source->Release();
  dest->Release();
}

TEST(SurfaceTest, ClipperCutsBltsAndFillsWithoutItRectanglesMustFit) {
  Surface* dest = MakeSurface(4, 3, PixelFormat::Palette8());
  BltEffects fx = {};
  fx.fillColour = 5;
  // This reaches two pixels past both the right and the bottom edge of the 4x3 surface. Without a
  // clipper the fill is refused as a whole; with one it is cut.
  const Rect beyond = {2, 1, 6, 5};
  EXPECT_EQ(dest->Blt(&beyond, nullptr, nullptr, BLT_COLOURFILL, &fx), Result::DisplayInvalidRect);
  Clipper* clipper = Clipper::Create();
  // The clip list stops at x = 3, short of the surface's width. Of the fill, only column 2 in rows
  // 1 and 2 remains, hence "0050" twice.
  const Rect clip = {0, 0, 3, 3};
  ASSERT_EQ(clipper->SetClipList(&clip, 1), Result::Ok);
  dest->SetClipper(clipper);
  ASSERT_EQ(dest->Blt(&beyond, nullptr, nullptr, BLT_COLOURFILL, &fx), Result::Ok);
  EXPECT_EQ(Picture(dest), (std::vector<std::string>{"0000", "0050", "0050"}));
  // A stretched blit cut by the clipper shows the part of the picture it would unclipped.
  Surface* source = MakeSurface(2, 1, PixelFormat::Palette8());
  Paint(source, {"12"});
  // Unclipped, "12" doubles to "1122". The clip keeps the first three pixels, "112", and the last
  // column keeps its 0. Fitting the source into the clipped width instead would change the scale.
  const Rect wide = {0, 0, 4, 1};
  ASSERT_EQ(dest->Blt(&wide, source, nullptr, 0, nullptr), Result::Ok);
  EXPECT_EQ(Picture(dest)[0], "1120");
  clipper->Release();
  source->Release();
  dest->Release();
}

TEST(SurfaceTest, BltsConvertBetweenFormats) {
  Surface* source = MakeSurface(2, 1, PixelFormat::Palette8());
  PaletteEntry entries[256] = {};
  // Red 0xFF, green 0x80 and blue 0x40 cut to 5, 6 and 5 bits give 31, 32 and 8, which pack to
  // 0xF800 + 0x0400 + 8 = 0xFC08.
  entries[1] = {0xFF, 0x80, 0x40, 0};
  entries[2] = {0x00, 0x00, 0xFF, 0};
  Palette* palette = Palette::Create(entries);
  // The indices get their colours from the palette attached to the source; the 16-bit destination
  // needs none.
  source->SetPalette(palette);
  Paint(source, {"12"});
  Surface* dest = MakeSurface(2, 1, PixelFormat::Rgb565());
  ASSERT_EQ(dest->Blt(nullptr, source, nullptr, 0, nullptr), Result::Ok);
  LockedArea area;
  ASSERT_EQ(dest->Lock(nullptr, LOCK_READONLY, &area), Result::Ok);
  EXPECT_EQ(ReadPixel(static_cast<uint8_t*>(area.bits), 16), 0xFC08u);
  EXPECT_EQ(ReadPixel(static_cast<uint8_t*>(area.bits) + 2, 16), 0x001Fu);
  dest->Unlock();
  palette->Release();
  source->Release();
  dest->Release();
}

TEST(SurfaceTest, PixelValuesRoundTripThroughRGBA) {
  const PixelFormat formats[] = {PixelFormat::Rgb565(), PixelFormat::Rgb555(), PixelFormat::Argb1555(),
                                 PixelFormat::Argb4444(), PixelFormat::Rgb888(), PixelFormat::Argb8888()};
  for (const PixelFormat& f : formats) {
    // Bits outside every mask have no place in RGBA and could not come back, so the test values
    // are limited to the masks. With the 15 bits of Rgb555, for example, 0xA5A5A5A5 becomes
    // 0x25A5.
    const uint32_t all = f.redMask | f.greenMask | f.blueMask | f.alphaMask;
    for (uint32_t value : {0u, all, 0x1234u & all, 0xA5A5A5A5u & all}) {
      uint8_t rgba[4];
      PixelToRGBA(f, nullptr, value, rgba);
      // Widening a component to 8 bits and cutting it again must be exact for each format,
      // otherwise repeated conversions would make colours drift.
      EXPECT_EQ(RGBAToPixel(f, nullptr, rgba), value) << f.bitCount << " bits, value " << value;
    }
  }
}

// Rows of every length up to a few blocks, so that whole blocks and the pixels left over
// both meet the rule: each component cut to its top bits, red in the high bits.
TEST(SurfaceTest, RGBARowsCutTo565PixelByPixel) {
  // A fixed seed gives the same bytes in each run, so a failure can be repeated. The seed carries
  // on from one width to the next, and its unsigned overflow simply wraps.
  uint32_t seed = 12345;
  for (uint32_t width = 1; width <= 53; ++width) {
    std::vector<uint8_t> rgba(width * 4);
    for (uint8_t& byte : rgba) {
      seed = seed * 214013u + 2531011u;
      byte = static_cast<uint8_t>(seed >> 16);
    }
    // Two extra bytes of 0xEE act as a guard behind the row, to catch a block write that runs over
    // the end.
    std::vector<uint8_t> row(width * 2 + 2, 0xEE);
    RowFromRGBA(PixelFormat::Rgb565(), nullptr, rgba.data(), width, row.data());
    for (uint32_t x = 0; x < width; ++x) {
      const uint8_t* p = &rgba[x * 4];
      // Components are cut, not rounded: a red of 0x0F gives 1, although 2 would be nearer. Alpha
      // takes no part.
      const uint32_t expected = (p[0] >> 3) << 11 | (p[1] >> 2) << 5 | p[2] >> 3;
      EXPECT_EQ(ReadPixel(&row[x * 2], 16), expected) << "width " << width << ", pixel " << x;
    }
    EXPECT_EQ(row[width * 2], 0xEE) << "width " << width;  // nothing past the row
    EXPECT_EQ(row[width * 2 + 1], 0xEE) << "width " << width;
  }
}

TEST(SurfaceTest, PaletteEntriesAreBoundsChecked) {
  Palette* palette = Palette::Create(nullptr);
  PaletteEntry entry = {1, 2, 3, 0};
  // Starting at 255, two entries would run past the last index of 256. Only one entry is passed
  // in, so the range has to be refused before the array is read.
  EXPECT_EQ(palette->SetEntries(255, 2, &entry), Result::DisplayInvalidParams);
  EXPECT_EQ(palette->SetEntries(255, 1, &entry), Result::Ok);
  PaletteEntry out;
  ASSERT_EQ(palette->GetEntries(255, 1, &out), Result::Ok);
  EXPECT_EQ(out.blue, 3);
  Surface* rgb = MakeSurface(1, 1, PixelFormat::Rgb565());
  // A palette can be attached only to a surface whose format uses one.
  EXPECT_EQ(rgb->SetPalette(palette), Result::DisplayInvalidPixelFormat);
  rgb->Release();
  palette->Release();
}

TEST(DisplayTest, ListsOneDriverItsDeviceAndModes) {
  std::vector<DriverInfo> drivers;
  // The lambda captures nothing, so the list travels through the context pointer. Returning true
  // after each entry lets the enumeration go on to the end.
  EnumerateDrivers([](const DriverInfo& d, void* c) { static_cast<std::vector<DriverInfo>*>(c)->push_back(d); return true; },
                   &drivers);
  ASSERT_EQ(drivers.size(), 1u);
  EXPECT_FALSE(drivers[0].hasGuid);
  EXPECT_STREQ(drivers[0].description, "Primary Display Driver");
  Display* display = Display::Create(nullptr, nullptr);
  ASSERT_NE(display, nullptr);
  std::vector<ModeInfo> modes;
  display->EnumerateModes([](const ModeInfo& m, void* c) { static_cast<std::vector<ModeInfo>*>(c)->push_back(m); return true; },
                          &modes);
  ASSERT_EQ(modes.size(), 10u);
  EXPECT_EQ(modes[0].width, 640u);
  EXPECT_EQ(modes[0].bitCount, 16u);
  EXPECT_EQ(modes[9].height, 1200u);
  int devices = 0;
  display->EnumerateDevices([](const DeviceInfo& d, void* c) {
    EXPECT_EQ(d.hardware.colourModel, COLOURMODEL_RGB);
    ++*static_cast<int*>(c);
    return true;
  }, &devices);
  EXPECT_EQ(devices, 1);
  // A null GUID picks the default driver, while one that matches no driver yields a null display
  // and the reason in result.
  Guid other = {{1}};
  Result result;
  EXPECT_EQ(Display::Create(&other, &result), nullptr);
  EXPECT_EQ(result, Result::DisplayNotFound);
  display->Release();
}

TEST(DisplayTest, VideoMemorySurfacesSpendTheTextureBudget) {
  Display* display = Display::Create(nullptr, nullptr);
  uint64_t total, free0, free1;
  ASSERT_EQ(display->GetAvailableVidMem(SURFACECAPS_TEXTURE, &total, &free0), Result::Ok);
  // 64 MiB, reported for surfaces with the texture capability.
  EXPECT_EQ(total, 64ull << 20);
  SurfaceDesc desc = {};
  desc.width = desc.height = 256;
  desc.caps = SURFACECAPS_TEXTURE | SURFACECAPS_VIDEOMEMORY;
  desc.hasPixelFormat = true;
  desc.pixelFormat = PixelFormat::Rgb565();
  Surface* surface;
  ASSERT_EQ(display->CreateSurface(desc, &surface), Result::Ok);
  display->GetAvailableVidMem(SURFACECAPS_TEXTURE, &total, &free1);
  // The charge is exactly width times height times 2 bytes, 131072 here, with no extra for padding
  // or bookkeeping.
  EXPECT_EQ(free0 - free1, 256u * 256 * 2);
  surface->Release();
  // Releasing the surface must return its whole charge, or the budget would shrink with each
  // texture that comes and goes.
  display->GetAvailableVidMem(SURFACECAPS_TEXTURE, &total, &free1);
  EXPECT_EQ(free1, free0);
  // This is twice the entire budget, so creation fails even with everything else released.
  desc.width = desc.height = 8192;  // 128 MiB at 16 bits
  EXPECT_EQ(display->CreateSurface(desc, &surface), Result::DisplayOutOfVideoMemory);
  display->Release();
}

// A window opens, a flipping primary surface is made in full screen and a frame flips;
// in a window the back surface is presented by a blit to the primary surface.
TEST(DisplayTest, WindowOpensAndFramesFlip) {
  window::Window* window = window::Window::Create("", 0, 0, 100, 100, nullptr);
  ASSERT_NE(window, nullptr) << window::Window::LastError();
  Display* display = Display::Create(nullptr, nullptr);
  // Exclusive full screen is taken before the mode is set, and the display mode in turn comes
  // before the primary surface, which gets its size and format from it.
  ASSERT_EQ(display->SetCooperativeLevel(window, CooperativeLevel::ExclusiveFullScreen), Result::Ok);
  EXPECT_EQ(display->SetDisplayMode(641, 480, 16), Result::DisplayInvalidMode);
  ASSERT_EQ(display->SetDisplayMode(640, 480, 16), Result::Ok);
  SurfaceDesc desc = {};
  // No width, height or pixel format is given. The back surface still turns out 640 wide and
  // Rgb565, following the 640x480 mode at 16 bits.
  desc.caps = SURFACECAPS_PRIMARY | SURFACECAPS_FLIP | SURFACECAPS_COMPLEX | SURFACECAPS_3DDEVICE;
  desc.backBufferCount = 1;
  Surface* front;
  ASSERT_EQ(display->CreateSurface(desc, &front), Result::Ok);
  Surface* back;
  ASSERT_EQ(front->GetAttachedSurface(SURFACECAPS_BACKBUFFER, &back), Result::Ok);
  EXPECT_EQ(back->GetWidth(), 640u);
  EXPECT_EQ(back->GetPixelFormat(), PixelFormat::Rgb565());
  window->Show();
  EXPECT_EQ(front->Flip(0), Result::Ok);
  // Flipping is a matter for the front surface; its attached back surface refuses.
  EXPECT_EQ(back->Flip(0), Result::DisplayNotFlippable);
  // The surface from GetAttachedSurface is released separately from the front surface it belongs
  // to.
  back->Release();
  front->Release();
  display->RestoreDisplayMode();

  ASSERT_EQ(display->SetCooperativeLevel(window, CooperativeLevel::Normal), Result::Ok);
  // In a window the primary surface follows the window's size instead of a display mode, so this
  // must come before the surface is created. That is where the expected width of 320 comes from.
  window->Place(window::Placement::Windowed, 40, 40, 320, 240);
  desc.caps = SURFACECAPS_PRIMARY;
  desc.backBufferCount = 0;
  ASSERT_EQ(display->CreateSurface(desc, &front), Result::Ok);
  EXPECT_EQ(front->GetWidth(), 320u);
  Surface* offscreen = MakeSurface(320, 240, PixelFormat::Rgb565(), SURFACECAPS_OFFSCREENPLAIN | SURFACECAPS_3DDEVICE);
  // Null rectangles mean the whole of both surfaces. The sizes match, so nothing is stretched.
  EXPECT_EQ(front->Blt(nullptr, offscreen, nullptr, BLT_WAIT, nullptr), Result::Ok);
  offscreen->Release();
  front->Release();
  display->Release();
  // Destroy() and delete are both called, and only after the display that was given this window
  // has been released.
  window->Destroy();
  delete window;
}

TEST(DisplayTest, PresentationKeepsTheAspect) {
  window::Window* window = window::Window::Create("", 0, 0, 800, 400, nullptr);
  ASSERT_NE(window, nullptr);
  window->SetRenderSize(640, 480);
  int32_t dw, dh, x, y, w, h;
  window->GetDrawableSize(&dw, &dh);
  window->GetPresentationRect(&x, &y, &w, &h);
  // The numbers below hold only for a drawable height of 400, so the test stops here if the
  // platform gives another.
  ASSERT_EQ(dh, 400);
  EXPECT_EQ(h, 400);
  // The 4:3 picture fills the height, and its width is 400 * 640 / 480 = 533 after the fraction is
  // dropped. The remaining 267 pixels are split, putting the left edge at 133.
  EXPECT_EQ(w, 533);
  EXPECT_EQ(x, (800 - 533) / 2);
  EXPECT_EQ(y, 0);
  int32_t rx, ry;
  // The middle of the picture is x = 133 + 266 = 399, which maps back to about 319.4. Integer
  // steps may land on either side, so one pixel of tolerance is allowed. Vertically, 200 * 480 /
  // 400 is exactly 240.
  window->WindowToRender(x + w / 2, 200, &rx, &ry);
  EXPECT_NEAR(rx, 320, 1);
  EXPECT_EQ(ry, 240);
  window->Destroy();
  delete window;
}

}  // namespace

namespace {

TEST(SurfaceTextTest, TextColoursOnlyPixelsUnderItsGlyphs) {
  Surface* s = MakeSurface(120, 30, PixelFormat::Rgb565());
  BltEffects fx = {};
  fx.fillColour = 0x001F;
  ASSERT_EQ(s->Blt(nullptr, nullptr, nullptr, BLT_COLOURFILL, &fx), Result::Ok);
  // The last character is a byte outside ASCII, and the call must still succeed with it in the
  // string.
  ASSERT_EQ(s->DrawText(4, 4, "Hi \x80", 0xFFFFFF), Result::Ok);
  LockedArea area;
  ASSERT_EQ(s->Lock(nullptr, LOCK_READONLY, &area), Result::Ok);
  int bright = 0, untouched = 0, outside = 0;
  for (uint32_t y = 0; y < area.height; ++y)
    for (uint32_t x = 0; x < area.width; ++x) {
      const uint32_t v = ReadPixel(static_cast<uint8_t*>(area.bits) + y * area.pitch + x * 2, 16);
      // The blue background has no red or green, so it cannot pass as bright. The limits are about
      // three quarters of the 5-bit and 6-bit maximum, which lets slightly blended glyph edges
      // count.
      if ((v >> 11) >= 24 && ((v >> 5) & 63) >= 48) ++bright;  // mostly the text's white
      if (v == 0x001F) ++untouched;
      // Anything but the exact fill colour counts, even a faint blend. The text starts at (4, 4),
      // so nothing may change left of or above that point, nor beyond x = 60.
      if (v != 0x001F && (x < 4 || y < 4 || x > 60)) ++outside;
    }
  s->Unlock();
  EXPECT_GT(bright, 20);
  // The surface has 120 * 30 = 3600 pixels, so more than half must keep the fill. Text drawn on an
  // opaque box that covered much of the surface would fail here.
  EXPECT_GT(untouched, 2000);
  EXPECT_EQ(outside, 0);
  s->Release();
}

}  // namespace
