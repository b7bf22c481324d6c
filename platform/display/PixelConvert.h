// Conversion of pixel rows between a surface's pixel format and 8-bit RGBA (bytes red,
// green, blue, alpha): the common ground of blits across formats, texture uploads, the
// read-back of 3D frames and presentation.
#pragma once

#include <cstdint>

#include "Surface.h"

namespace platform::display {

// Reads one pixel value (bitCount 8, 16, 24 or 32) at a byte address.
uint32_t ReadPixel(const uint8_t* at, uint32_t bitCount);
void WritePixel(uint8_t* at, uint32_t bitCount, uint32_t value);

// A pixel value to RGBA; palettised values go through the palette (black without one).
// Formats without alpha give alpha 255.
void PixelToRGBA(const PixelFormat& format, const PaletteEntry* palette, uint32_t value, uint8_t rgba[4]);
// RGBA to a pixel value: each component cut to its mask's bit count (the engine's rule);
// palettised formats answer the first palette entry with those colours (0 when none).
uint32_t RGBAToPixel(const PixelFormat& format, const PaletteEntry* palette, const uint8_t rgba[4]);

// A row of width pixels to RGBA. With a colour key, keyed pixels get alpha 0.
void RowToRGBA(const PixelFormat& format, const PaletteEntry* palette, const uint8_t* source,
               uint32_t width, uint8_t* rgba, const ColourKey* key);
// A row of RGBA to pixels (alpha ignored unless the format has alpha bits).
void RowFromRGBA(const PixelFormat& format, const PaletteEntry* palette, const uint8_t* rgba,
                 uint32_t width, uint8_t* destination);

}  // namespace platform::display
