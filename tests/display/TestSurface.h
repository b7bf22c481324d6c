// A CPU surface of a given size, pixel format and capabilities, for the display suites.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "platform/display/Display.h"

inline platform::display::Surface* MakeSurface(
    uint32_t width, uint32_t height, const platform::display::PixelFormat& format,
    uint32_t caps = platform::display::SURFACECAPS_OFFSCREENPLAIN) {
  platform::display::SurfaceDesc desc = {};
  desc.width = width;
  desc.height = height;
  desc.caps = caps;
  desc.hasPixelFormat = true;
  desc.pixelFormat = format;
  platform::Result result;
  platform::display::Surface* surface = platform::display::Surface::Create(desc, &result);
  EXPECT_EQ(result, platform::Result::Ok);
  return surface;
}
