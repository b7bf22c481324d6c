// Bitmap: Windows bitmap files into display surfaces for the tool's texture loading, surface
// creation failures named on the debugger channel, a few surface helpers (palettes, colour
// matching and keys) and a reader of uncompressed Targa images.
//
// A bitmap keeps its rows in memory order as loaded (row 0 of a bottom-up file is its bottom
// row), as every texture image of the scene layer does. Bitmaps of 8 bits or fewer become
// 8-bit palettised surfaces carrying the bitmap's colour table.
#pragma once

#include <cstdint>

#include "platform/display/Display.h"
#include "platform/display/Surface.h"
#include "platform/scene/Texture.h"

// A decoded bitmap (the stand-in for a device-independent bitmap section): its picture and
// the bit depth and colour-table length of its file.
struct BitmapImage {
  platform::scene::TextureImage image;
  uint32_t bitCount;    // 1, 4, 8, 16, 24 or 32
  uint32_t colourCount; // entries of the colour table, 0 above 8 bits
};

// A 16-bit image of the Targa reader: rows top to bottom, 5-6-5 pixels.
struct TgaImage {
  uint32_t width;
  uint32_t height;
  uint32_t bitsPerPixel;
  uint16_t* pixels;  // tracked block
};

// A GDI colour reference: red + 256 green + 65536 blue; all bits set for "invalid".
enum : uint32_t { BITMAP_CLR_INVALID = 0xFFFFFFFFu };

// A new off-screen surface in system memory holding the bitmap file, stretched to width x
// height (0, 0: the bitmap's own size). Null when the file does not open or decode, or the
// surface cannot be made (named by Bitmap_ReportSurfaceError).
platform::display::Surface* Bitmap_LoadSurface(platform::display::Display* display, const char* name, uint32_t width,
                                               uint32_t height);
// "Surface Creationm error : " and the name of the result, on the debugger channel.
void Bitmap_ReportSurfaceError(platform::Result result);
// The text Bitmap_ReportSurfaceError sends.
const char* Bitmap_SurfaceErrorText(platform::Result result);
// Copies the bitmap, or its part from (x, y) of width x height (0: all of it), stretched onto
// the whole surface. DisplayGeneric for a missing surface or bitmap.
platform::Result Bitmap_CopyToSurface(platform::display::Surface* surface, const BitmapImage* bitmap, uint32_t x,
                                      uint32_t y, uint32_t width, uint32_t height);
// Decodes a bitmap file; false when it does not open or is no bitmap.
bool Bitmap_LoadImage(const char* name, BitmapImage* out);

// Loads the bitmap file again into an existing surface.
platform::Result Bitmap_ReloadSurface(platform::display::Surface* surface, const char* name);
// A palette of 256 entries: the bitmap file's colour table over a default 3-3-2 palette.
platform::display::Palette* Bitmap_LoadPalette(platform::display::Display* display, const char* name);
// The surface's pixel value for a colour (BITMAP_CLR_INVALID when the surface cannot be locked).
uint32_t Bitmap_ColorMatch(platform::display::Surface* surface, uint32_t colour);
platform::Result Bitmap_SetColorKey(platform::display::Surface* surface, uint32_t colour);
uint32_t Bitmap_MakeColorRef(uint8_t red, uint8_t green, uint8_t blue);

// Uncompressed true-colour Targa files of 16 or 24 bits, converted to 5-6-5 and turned top row
// first. False, with the image empty, for any other file.
bool Bitmap_LoadTga(const char* path, TgaImage* image);
void Bitmap_FreeImage(TgaImage* image);
void Bitmap_FlipImage(TgaImage* image);
// Copies a 16-bit image into a 16-bit surface (5-5-5 surfaces get converted pixels).
platform::Result Bitmap_CopyImageToSurface(platform::display::Surface* surface, const TgaImage* image);
void Bitmap_Unpack555(uint16_t pixel, uint8_t* red, uint8_t* green, uint8_t* blue);
uint16_t Bitmap_555To565(uint16_t pixel);
uint16_t Bitmap_PackRGB565(uint8_t red, uint8_t green, uint8_t blue);
// The file's pixels (bottom row first, 16 or 24 bits) into image->pixels as 5-6-5; false when
// memory runs out.
bool Bitmap_ConvertTgaPixels(TgaImage* image, const uint8_t* pixels, uint32_t bitsPerPixel);
