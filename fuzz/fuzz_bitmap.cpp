// The model library's bitmap readers: BMP files into surfaces (stretched and at their own
// size) and Targa files into 5-6-5 images copied onto a surface.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Bitmap.h"
#include "Dbug.h"
#include "FuzzFile.h"

// Writes each input to one scratch file and hands it to both readers in turn, BMP first and then
// Targa, whatever its format. Surfaces, palettes and images are given back within the run; the
// display and the path last for the whole process.
static void LoadBmp(const std::string& path) {
  static platform::display::Display* display = platform::display::Display::Create(nullptr, nullptr);
  if (display == nullptr) return;
  for (const uint32_t side : {0u, 7u}) {
    platform::display::Surface* surface = Bitmap_LoadSurface(display, path.c_str(), side, side);
    if (surface != nullptr) surface->Release();
  }
  if (platform::display::Palette* palette = Bitmap_LoadPalette(display, path.c_str())) palette->Release();
}

static void LoadTga(const std::string& path) {
  TgaImage image;
  if (!Bitmap_LoadTga(path.c_str(), &image)) {
    if (image.pixels != nullptr || image.width != 0) std::abort();  // a refusal keeps nothing
    return;
  }
  // The image is 5-6-5 while this surface is a fixed 16 by 16 in 5-5-5, so the copy meets a
  // different pixel format and, unless the picture is also 16 by 16, a different size.
  platform::display::SurfaceDesc desc = {};
  desc.width = 16;
  desc.height = 16;
  desc.caps = platform::display::SURFACECAPS_OFFSCREENPLAIN | platform::display::SURFACECAPS_SYSTEMMEMORY;
  desc.hasPixelFormat = true;
  desc.pixelFormat = platform::display::PixelFormat::Rgb555();
  if (platform::display::Surface* surface = platform::display::Surface::Create(desc, nullptr)) {
    Bitmap_CopyImageToSurface(surface, &image);
    surface->Release();
  }
  Bitmap_FreeImage(&image);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Inputs above 4 MiB (1 << 22 = 4194304 bytes) are skipped before anything is written.
  if (size > (1u << 22)) return 0;
  Dbug_SetMode(DBUG_MODE_SILENT);
  static const std::string path = FuzzPath("picture");
  if (!FuzzWrite(path, data, size)) return 0;
  LoadBmp(path);
  LoadTga(path);
  return 0;
}
