// Text on a surface with the user-interface font: the stand-in for a device context's
// text output (Surface::DrawText).
#pragma once

#include <cstdint>

#include "platform/display/Surface.h"

namespace platform::ui {

// Draws Windows-1252 bytes, taken literally, in a colour 0xRRGGBB on a transparent
// background, the top-left corner at x, y.
Result DrawTextOnSurface(display::Surface* surface, int32_t x, int32_t y, const char* text, uint32_t colourRGB);
// The same with the font at another height in pixels.
Result DrawTextOnSurfaceSized(display::Surface* surface, int32_t x, int32_t y, const char* text, uint32_t colourRGB,
                              float pixelSize);

}  // namespace platform::ui
