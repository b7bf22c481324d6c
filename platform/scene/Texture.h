// Textures: an image loaded from a BMP file or taken from a surface, with decal
// transparency (pixels of the transparent colour are left out) and optional mip-maps.
// Image rows stay in memory order as loaded: row 0 of a bottom-up BMP is its bottom row.
// Row 0 is drawn at v = 0. (The scene layer's own loads by name turn a file's rows over, so
// that its picture stands as in the file: SceneLayer::LoadTexture.)
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/display/Surface.h"
#include "platform/render/Device.h"
#include "platform/scene/Object.h"

namespace platform::scene {

struct TexturePaletteEntry {
  uint8_t red = 0, green = 0, blue = 0, flags = 0;
};

// The picture a texture holds. Palette-indexed images (rgb false) have depth 8 and a palette;
// rgb images describe their pixels with bit masks (depth 16, 24 or 32).
struct TextureImage {
  int width = 0, height = 0;
  int depth = 0;
  bool rgb = false;
  int bytesPerLine = 0;
  std::vector<uint8_t> pixels;  // height rows of bytesPerLine bytes
  std::vector<TexturePaletteEntry> palette;
  uint32_t redMask = 0, greenMask = 0, blueMask = 0, alphaMask = 0;
};

// Decodes a Windows bitmap (1, 4, 8, 24 or 32 bits, uncompressed). 1- and 4-bit pictures
// become 8-bit palette-indexed images. Every size is checked against the data.
Result TextureImage_ReadBmp(const uint8_t* data, size_t size, TextureImage& image);
// The colour of pixel (x, y) as 0xAARRGGBB (alpha 255 unless the image has an alpha mask).
uint32_t TextureImage_GetPixel(const TextureImage& image, int x, int y);
// Reverses the order of the image's rows.
void TextureImage_TurnOver(TextureImage& image);

class Texture : public Object {
 public:
  // Loads a BMP file; null when it cannot be read or decoded.
  static Texture* Load(const char* path);
  static Texture* LoadFromMemory(const uint8_t* data, size_t size);
  static Texture* CreateFromImage(const TextureImage& image);
  // A texture showing a surface's picture; later changes of the surface show too.
  static Texture* CreateFromSurface(display::Surface* surface);

  ObjectKind GetKind() const override { return ObjectKind::Texture; }

  // The image: callers may change its pixels in place and then call Changed. For a texture
  // made from a surface it is a copy of the surface's picture taken now.
  TextureImage* GetImage();
  const TextureImage& GetImageData() const { return image_; }
  Result Changed();
  uint32_t GetRevision() const { return revision_; }

  Result SetDecalTransparency(bool on);
  bool GetDecalTransparency() const { return decalTransparency_; }
  Result SetDecalTransparentColor(uint32_t color);  // 0x00RRGGBB compared, alpha ignored
  uint32_t GetDecalTransparentColor() const { return transparentColor_; }
  Result GenerateMIPMap(uint32_t flags);
  bool HasMipMaps() const { return mipMaps_; }

  // Texel colours as 0xAARRGGBB, rows in memory order, with decal transparency applied.
  std::vector<uint32_t> GetArgbPixels() const;

  display::Surface* GetSurface() const { return surface_; }
  // The immediate device's texture with the present picture (decal-transparent texels
  // carry alpha 0), made again after every change; null when it cannot be made.
  render::Texture* PrepareForRender();

 protected:
  void OnDestroy() override;

 private:
  Texture() = default;

  TextureImage image_;
  uint32_t revision_ = 1;
  bool decalTransparency_ = false;
  uint32_t transparentColor_ = 0;
  bool mipMaps_ = false;
  display::Surface* surface_ = nullptr;  // the source picture, when made from a surface
  uint64_t surfaceVersion_ = 0;
  uint64_t paletteVersion_ = 0;
  display::Surface* shadow_ = nullptr;   // ARGB copy handed to the immediate device
  render::Texture* renderTexture_ = nullptr;
  uint32_t shadowRevision_ = 0;
};

}  // namespace platform::scene
