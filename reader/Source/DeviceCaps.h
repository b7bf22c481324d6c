// A 3D device's capabilities as lines of text, one section at a time: every builder clears
// the shared line buffer, writes its lines from line 0 on and answers how many it wrote.
#pragma once

#include <cstdint>

#include "platform/display/Display.h"

namespace reader {

using platform::display::DeviceDesc;
using platform::display::PrimitiveCaps;

enum { CAPS_LINES = 500, CAPS_LINE_SIZE = 1024 };

// The line buffer the builders write.
const char* CapsLine(int index);

int CapsLinesGeneral(const DeviceDesc* desc);
int CapsLinesColourModel(const DeviceDesc* desc);
int CapsLinesTransform(const DeviceDesc* desc);
int CapsLinesLighting(const DeviceDesc* desc);
int CapsLinesDevice(const DeviceDesc* desc);
int CapsLinesMisc(const PrimitiveCaps* caps, uint32_t descFlags, bool line);
int CapsLinesRaster(const PrimitiveCaps* caps, uint32_t descFlags, bool line);
int CapsLinesCompare(uint32_t compareCaps, uint32_t descFlags, bool line);
int CapsLinesBlend(uint32_t blendCaps, uint32_t descFlags, bool line);
int CapsLinesShade(const PrimitiveCaps* caps, uint32_t descFlags, bool line);
int CapsLinesTexture(const PrimitiveCaps* caps, uint32_t descFlags, bool line);
int CapsLinesTextureFilter(const PrimitiveCaps* caps, uint32_t descFlags, bool line);
int CapsLinesTextureBlend(const PrimitiveCaps* caps, uint32_t descFlags, bool line);
int CapsLinesTextureAddress(const PrimitiveCaps* caps, uint32_t descFlags, bool line);
int CapsLinesStipple(const PrimitiveCaps* caps, uint32_t descFlags, bool line);

// 8, 16, 24 or 32 for the smallest depth present among the BITDEPTH_* flags; 0 for none.
int CapsBitDepth(uint32_t depths);

}  // namespace reader
