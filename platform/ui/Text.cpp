// Text on a surface: the stand-in for a device context's text output. Glyphs come from
// Dear ImGui's font atlas built from the DejaVu font; their coverage blends the colour
// into the surface's pixels, so the background shows through.
#include "platform/ui/Text.h"

#include <cstdint>
#include <memory>

#include "imgui.h"
#include "platform/display/PixelConvert.h"

namespace platform::ui {

namespace {

constexpr float kTextSize = 15.0f;
const char* const kTextFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The pixels belong to the atlas and live exactly as long as it does, so the two are kept
// together.
struct TextFont {
  ImFontAtlas atlas;
  ImFont* font = nullptr;
  unsigned char* pixels = nullptr;
  int width = 0, height = 0;
};

// Keeps two built sizes. The first size ever asked for stays in slot 0; after 15 and 20, asking
// for 30 rebuilds slot 1, and 20 must then be built again. A returned pointer can therefore die at
// a later call with another size. The slots are shared without a lock.
TextFont* GetFont(float size) {
  static std::unique_ptr<TextFont> fonts[2];
  static float sizes[2] = {0, 0};
  int slot = 0;
  while (slot < 2 && fonts[slot] && sizes[slot] != size) ++slot;
  if (slot == 2) slot = 1;  // a third size replaces the second
  if (fonts[slot] && sizes[slot] == size) return fonts[slot].get();
  sizes[slot] = size;
  std::unique_ptr<TextFont>& font = fonts[slot];
  font = std::make_unique<TextFont>();
  // One atlas pixel per surface pixel: no oversampling.
  ImFontConfig config;
  config.OversampleH = 1;
  config.OversampleV = 1;
  config.PixelSnapH = true;
  font->font = font->atlas.AddFontFromFileTTF(kTextFont, size, &config);
  if (!font->font) font->font = font->atlas.AddFontDefault(&config);
  // Builds the atlas and yields one coverage byte per texel, 0 for empty and 255 for fully
  // covered.
  font->atlas.GetTexDataAsAlpha8(&font->pixels, &font->width, &font->height);
  return font.get();
}

// Windows-1252 bytes 0x80 to 0x9F; the other bytes are their own code points.
const uint16_t kHighCodes[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
                                 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                                 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Byte 0x80 becomes 0x20AC through the table, while 0xE9 stays 0xE9.
ImWchar CodePoint(unsigned char byte) {
  return byte >= 0x80 && byte < 0xA0 ? static_cast<ImWchar>(kHighCodes[byte - 0x80]) : static_cast<ImWchar>(byte);
}

}  // namespace

Result DrawTextOnSurface(display::Surface* surface, int32_t x, int32_t y, const char* text, uint32_t colourRGB) {
  return DrawTextOnSurfaceSized(surface, x, y, text, colourRGB, kTextSize);
}

Result DrawTextOnSurfaceSized(display::Surface* surface, int32_t x, int32_t y, const char* text, uint32_t colourRGB,
                              float pixelSize) {
  // Arguments and font are checked before the lock, so these early returns have nothing to unlock.
  // Once the lock is held the only way out passes Unlock.
  if (!surface || !text || pixelSize <= 0) return Result::DisplayInvalidParams;
  TextFont* font = GetFont(pixelSize);
  if (!font->font || !font->pixels) return Result::DisplayNoDc;
  display::LockedArea area;
  const Result locked = surface->Lock(nullptr, display::LOCK_WAIT, &area);
  if (!Succeeded(locked)) return locked;
  const display::PaletteEntry* palette = surface->PeekPalette() ? surface->PeekPalette()->Entries() : nullptr;
  const uint8_t colour[3] = {static_cast<uint8_t>(colourRGB >> 16), static_cast<uint8_t>(colourRGB >> 8),
                             static_cast<uint8_t>(colourRGB)};
  const uint32_t bytes = area.pixelFormat.BytesPerPixel();
  // The pen stays a float, so fractions of an advance add up instead of being lost at each glyph.
  // It moves only to the right: a line break in the text starts no new line.
  float penX = static_cast<float>(x);
  for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text); *c; ++c) {
    const ImFontGlyph* glyph = font->font->FindGlyph(CodePoint(*c));
    if (!glyph) continue;
    // The atlas gives texture coordinates as fractions of its size; adding a half rounds to the
    // nearest texel. With a width of 512, U0 = 0.25 gives column 128.
    const int u0 = static_cast<int>(glyph->U0 * font->width + 0.5f), v0 = static_cast<int>(glyph->V0 * font->height + 0.5f);
    const int gw = static_cast<int>((glyph->U1 - glyph->U0) * font->width + 0.5f);
    const int gh = static_cast<int>((glyph->V1 - glyph->V0) * font->height + 0.5f);
    const int left = static_cast<int>(penX + glyph->X0), top = y + static_cast<int>(glyph->Y0);
    for (int gy = 0; gy < gh; ++gy) {
      const int py = top + gy;
      // Clipping is done per row and per pixel, so text may start at negative coordinates or run
      // past the edges.
      if (py < 0 || py >= static_cast<int>(area.height)) continue;
      for (int gx = 0; gx < gw; ++gx) {
        const int px = left + gx;
        if (px < 0 || px >= static_cast<int>(area.width)) continue;
        const uint32_t coverage = font->pixels[(v0 + gy) * font->width + u0 + gx];
        if (coverage == 0) continue;
        // The pitch counts bytes and may exceed the width's worth of pixels, so rows are stepped
        // by it.
        uint8_t* at = static_cast<uint8_t*>(area.bits) + static_cast<size_t>(py) * area.pitch + static_cast<size_t>(px) * bytes;
        uint8_t rgba[4];
        display::PixelToRGBA(area.pixelFormat, palette, display::ReadPixel(at, area.pixelFormat.bitCount), rgba);
        // A weighted mean by coverage: colour 200 over 100 at coverage 128 gives (25600 + 12700) /
        // 255 = 150. Coverage 255 replaces the pixel entirely.
        for (int i = 0; i < 3; ++i) rgba[i] = static_cast<uint8_t>((colour[i] * coverage + rgba[i] * (255 - coverage)) / 255);
        display::WritePixel(at, area.pixelFormat.bitCount, display::RGBAToPixel(area.pixelFormat, palette, rgba));
      }
    }
    penX += glyph->AdvanceX;
  }
  surface->Unlock();
  return Result::Ok;
}

}  // namespace platform::ui
