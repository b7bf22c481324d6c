// The BMP reader and the copy of what it reads into a 5-6-5 surface: BMP files are outside
// data (textures, images, fonts).
#include <cstdint>
#include <cstddef>

#include "Bmp.h"
#include "Images.h"
#include "platform/display/Surface.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 24)) return 0;
  BMP_Info info;
  if (!BMP_Parse(data, static_cast<int>(size), &info)) return 0;
  // Every row the reader promised must be readable, and every palette index must resolve.
  uint32_t sum = 0;
  for (int row = 0; row < info.height; row++) {
    const uint8_t* line = info.pixels + static_cast<size_t>(row) * info.pitch;
    for (int i = 0; i < info.pitch; i++) sum += line[i];
  }
  if (info.palettised) sum += info.palette[1023];
  // Pictures of a sensible size go through the copy into a surface as images do.
  if (static_cast<int64_t>(info.width) * info.height <= (1 << 20)) {
    platform::display::SurfaceDesc desc = {};
    desc.width = static_cast<uint32_t>(info.width);
    desc.height = static_cast<uint32_t>(info.height);
    desc.caps = platform::display::SURFACECAPS_OFFSCREENPLAIN | platform::display::SURFACECAPS_SYSTEMMEMORY;
    desc.hasPixelFormat = true;
    desc.pixelFormat = platform::display::PixelFormat::Rgb565();
    if (platform::display::Surface* surface = platform::display::Surface::Create(desc, nullptr)) {
      Image_CopyDataToSurface(surface, &info);
      surface->Release();
    }
  }
  BMP_Cleanup(&info);
  volatile uint32_t sink = sum;
  (void)sink;
  return 0;
}
