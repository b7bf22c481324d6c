/*
 * Turns bitmap files, caller-made images and display surfaces into one picture form, and that
 * picture into a texture for the immediate device. Loading decodes into image_, while a texture
 * made from a surface reads the surface afresh when its pixels are asked for. GetArgbPixels
 * flattens either source to 32-bit colours with transparency worked in, and PrepareForRender
 * copies these into shadow_, from which renderTexture_ is made. The setters and Changed raise
 * revision_, which PrepareForRender compares with shadowRevision_, so code that edits pixels in
 * place has to call Changed before the next render.
 */
#include "platform/scene/Texture.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <memory>

namespace platform::scene {

namespace {

constexpr int kMaxTextureSide = 16384;

// Assembles a little-endian number of up to four bytes, independent of the host's byte order and
// of p's alignment. The caller has checked that the bytes exist.
uint32_t ReadLe(const uint8_t* p, int bytes) {
  uint32_t value = 0;
  for (int i = 0; i < bytes; i++) value |= static_cast<uint32_t>(p[i]) << (8 * i);
  return value;
}

// Expands a mask's field to 0..255. The field runs from the mask's lowest to its highest set
// bit, so that a mask with gaps cannot give a value past the top of its field; a mask of
// all 32 bits is a field of 32 bits.
uint32_t MaskedByte(uint32_t pixel, uint32_t mask) {
  // An absent mask means an absent component; countr_zero would give a shift of 32 here.
  if (!mask) return 0;
  const int shift = std::countr_zero(mask);
  const int bits = 32 - std::countl_zero(mask) - shift;
  const uint32_t value = (pixel & mask) >> shift;
  // Wide fields keep their top eight bits; narrow ones are scaled so that a full field becomes
  // 255. Mask 0x7C00 has shift 10 and 5 bits, so a field of 16 gives 16 * 255 / 31 = 131.
  if (bits >= 8) return value >> (bits - 8);
  return value * 255 / ((1u << bits) - 1);
}

// File entries are stored blue, green, red. The limit of 256 is tested first so that the product
// cannot overflow, and at > size before size - at, which would wrap.
Result ReadPalette(const uint8_t* data, size_t size, size_t at, size_t entries, int entrySize,
                        TextureImage& image) {
  if (entries > 256 || at > size || entries * entrySize > size - at) return Result::SceneBadFile;
  // All 256 entries exist even when the file has fewer, so any 8-bit index finds a colour; those
  // past the file's entries are black.
  image.palette.assign(256, TexturePaletteEntry{});
  for (size_t i = 0; i < entries; i++) {
    const uint8_t* p = data + at + i * entrySize;
    image.palette[i] = {p[2], p[1], p[0], 0};
  }
  return Result::Ok;
}

}  // namespace

// Reads the header, then palette or masks, then the pixel rows. A failure may leave image partly
// filled, so it is usable only after Ok. The minimum of 26 bytes is the 14-byte file header plus
// the 12-byte bitmap header.
Result TextureImage_ReadBmp(const uint8_t* data, size_t size, TextureImage& image) {
  image = TextureImage{};
  if (!data || size < 26 || data[0] != 'B' || data[1] != 'M') return Result::SceneBadFile;
  const uint32_t pixelOffset = ReadLe(data + 10, 4);
  const uint32_t headerSize = ReadLe(data + 14, 4);
  int32_t width, height;
  uint32_t bits, compression = 0, colorsUsed = 0;
  int paletteEntrySize = 4;
  if (headerSize == 12) {
    width = static_cast<int32_t>(ReadLe(data + 18, 2));
    height = static_cast<int32_t>(ReadLe(data + 20, 2));
    bits = ReadLe(data + 24, 2);
    paletteEntrySize = 3;
  } else if (headerSize >= 40 && size >= 14 + 40) {
    width = static_cast<int32_t>(ReadLe(data + 18, 4));
    height = static_cast<int32_t>(ReadLe(data + 22, 4));
    bits = ReadLe(data + 28, 2);
    compression = ReadLe(data + 30, 4);
    colorsUsed = ReadLe(data + 46, 4);
  } else {
    return Result::SceneBadFile;
  }
  const bool topDown = height < 0;
  // INT32_MIN has no positive counterpart in 32 bits; it becomes 0 and the next test refuses it.
  if (topDown) height = height == INT32_MIN ? 0 : -height;
  if (width <= 0 || height <= 0 || width > kMaxTextureSide || height > kMaxTextureSide)
    return Result::SceneBadFile;
  const size_t paletteAt = 14 + static_cast<size_t>(headerSize);
  size_t dataStart = paletteAt;  // where header, masks and palette end
  if (bits <= 8) {
    if (bits != 1 && bits != 4 && bits != 8) return Result::SceneBadFile;
    if (compression != 0) return Result::SceneBadFile;
    // A count of zero means the full palette of the bit depth, 16 colours for 4 bits.
    const size_t entries = colorsUsed ? colorsUsed : (1u << bits);
    if (ReadPalette(data, size, paletteAt, entries, paletteEntrySize, image) != Result::Ok)
      return Result::SceneBadFile;
    dataStart += entries * paletteEntrySize;
    image.rgb = false;
    image.depth = 8;
  } else if (bits == 16 || bits == 24 || bits == 32) {
    image.rgb = true;
    image.depth = static_cast<int>(bits);
    if (compression == 3 && bits != 24) {
      // The masks follow the 40-byte header, inside larger headers or after it.
      const size_t masksAt = 14 + 40;
      if (masksAt + 12 > size) return Result::SceneBadFile;
      image.redMask = ReadLe(data + masksAt, 4);
      image.greenMask = ReadLe(data + masksAt + 4, 4);
      image.blueMask = ReadLe(data + masksAt + 8, 4);
      // With a 40-byte header the palette position is 54 and the masks end at 66, so 66 wins; with
      // a 108-byte header the masks lie inside it and 122 stands.
      dataStart = std::max(dataStart, masksAt + 12);
    } else if (compression == 0) {
      if (bits == 16) {
        image.redMask = 0x7C00, image.greenMask = 0x03E0, image.blueMask = 0x001F;
      } else {
        image.redMask = 0xFF0000, image.greenMask = 0xFF00, image.blueMask = 0xFF;
      }
    } else {
      return Result::SceneBadFile;
    }
  } else {
    return Result::SceneBadFile;
  }
  // File rows are padded to a multiple of four bytes: 3 pixels of 24 bits are 72 bits, which round
  // up to 12 bytes.
  const size_t rowSize = (static_cast<size_t>(width) * bits + 31) / 32 * 4;
  // The pixels start behind everything read above and fit in the file.
  if (pixelOffset < dataStart || pixelOffset > size || rowSize * static_cast<size_t>(height) > size - pixelOffset)
    return Result::SceneBadFile;
  image.width = width;
  image.height = height;
  const uint8_t* rows = data + pixelOffset;
  if (bits >= 8) {
    image.bytesPerLine = static_cast<int>(rowSize);
    image.pixels.assign(rows, rows + rowSize * height);
  } else {
    // Spread 1- and 4-bit indices to one byte per pixel.
    image.bytesPerLine = (width + 3) / 4 * 4;
    image.pixels.assign(static_cast<size_t>(image.bytesPerLine) * height, 0);
    const int perByte = 8 / static_cast<int>(bits);
    const uint8_t mask = static_cast<uint8_t>((1u << bits) - 1);
    for (int y = 0; y < height; y++)
      for (int x = 0; x < width; x++) {
        const uint8_t byte = rows[y * rowSize + x / perByte];
        // The leftmost pixel sits in the highest bits. At 4 bits, x = 0 shifts by 4 and x = 1 by
        // 0.
        const int shift = (perByte - 1 - x % perByte) * static_cast<int>(bits);
        image.pixels[static_cast<size_t>(y) * image.bytesPerLine + x] = (byte >> shift) & mask;
      }
  }
  // Images keep their rows in the order of a bottom-up file: a top-down file is turned over.
  if (topDown) TextureImage_TurnOver(image);
  return Result::Ok;
}

// Swaps rows from both ends towards the middle, padding included; of 5 rows, row 2 stays. An image
// with fewer pixel bytes than its sizes claim is left as it is.
void TextureImage_TurnOver(TextureImage& image) {
  const size_t line = static_cast<size_t>(image.bytesPerLine);
  const size_t height = image.height > 0 ? static_cast<size_t>(image.height) : 0;
  if (line == 0 || image.pixels.size() < line * height) return;
  for (size_t y = 0; y < height / 2; y++)
    std::swap_ranges(image.pixels.begin() + y * line, image.pixels.begin() + (y + 1) * line,
                     image.pixels.begin() + (height - 1 - y) * line);
}

// A position outside the picture gives 0, fully transparent black, while a palette index without
// an entry gives opaque black.
uint32_t TextureImage_GetPixel(const TextureImage& image, int x, int y) {
  if (x < 0 || y < 0 || x >= image.width || y >= image.height) return 0;
  const int bytes = image.depth / 8;
  const size_t at = static_cast<size_t>(y) * image.bytesPerLine + static_cast<size_t>(x) * bytes;
  if (bytes <= 0 || at + bytes > image.pixels.size()) return 0;
  const uint32_t pixel = ReadLe(image.pixels.data() + at, bytes);
  if (!image.rgb) {
    if (pixel >= image.palette.size()) return 0xFF000000;
    const TexturePaletteEntry& e = image.palette[pixel];
    return 0xFF000000u | e.red << 16 | e.green << 8 | e.blue;
  }
  const uint32_t alpha = image.alphaMask ? MaskedByte(pixel, image.alphaMask) : 255;
  return alpha << 24 | MaskedByte(pixel, image.redMask) << 16 | MaskedByte(pixel, image.greenMask) << 8 |
         MaskedByte(pixel, image.blueMask);
}

// The image is copied once its buffer is known to hold all rows, so later changes to the caller's
// image do not reach the texture.
Texture* Texture::CreateFromImage(const TextureImage& image) {
  if (image.width <= 0 || image.height <= 0 || image.depth <= 0 || image.bytesPerLine <= 0) return nullptr;
  if (image.pixels.size() < static_cast<size_t>(image.bytesPerLine) * image.height) return nullptr;
  Texture* texture = new Texture();
  texture->image_ = image;
  return texture;
}

Texture* Texture::LoadFromMemory(const uint8_t* data, size_t size) {
  TextureImage image;
  if (TextureImage_ReadBmp(data, size, image) != Result::Ok) return nullptr;
  Texture* texture = new Texture();
  texture->image_ = std::move(image);
  return texture;
}

Texture* Texture::Load(const char* path) {
  if (!path || !*path) return nullptr;
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path, "rb"), std::fclose);
  if (!file) return nullptr;
  std::vector<uint8_t> bytes;
  uint8_t buffer[65536];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) {
    bytes.insert(bytes.end(), buffer, buffer + got);
    // The limit of 1 GiB is tested after each chunk, so an endless stream cannot fill memory.
    if (bytes.size() > (size_t{1} << 30)) return nullptr;
  }
  Texture* texture = LoadFromMemory(bytes.data(), bytes.size());
  if (texture) {
    // The file's base name, as the texture's name.
    const char* base = path;
    for (const char* p = path; *p; p++)
      if (*p == '/' || *p == '\\') base = p + 1;
    texture->SetName(base);
  }
  return texture;
}

Result Texture::Changed() {
  revision_++;
  return Result::Ok;
}

// Transparency is part of the alpha values in the render copy, so switching it has to invalidate
// that copy.
Result Texture::SetDecalTransparency(bool on) {
  decalTransparency_ = on;
  revision_++;
  return Result::Ok;
}

Result Texture::SetDecalTransparentColor(uint32_t color) {
  transparentColor_ = color;
  revision_++;
  return Result::Ok;
}

// Only sets a flag that PrepareForRender passes to the render texture; without the new revision
// its early return would skip that step.
Result Texture::GenerateMIPMap(uint32_t) {
  mipMaps_ = true;
  revision_++;
  return Result::Ok;
}

// A copy of a surface's picture in the image form.
static bool ImageFromSurface(display::Surface* surface, TextureImage& image) {
  display::LockedArea area;
  // A failed lock returns before image is touched, so the caller keeps its earlier picture.
  if (surface->Lock(nullptr, display::LOCK_WAIT | display::LOCK_READONLY, &area) != Result::Ok) return false;
  const display::PixelFormat& format = area.pixelFormat;
  image = TextureImage{};
  image.width = static_cast<int>(area.width);
  image.height = static_cast<int>(area.height);
  image.depth = static_cast<int>(format.bitCount);
  image.rgb = !format.IsPalettised();
  // Rows are packed without padding here, while the surface's pitch may be wider, so each row is
  // copied on its own.
  image.bytesPerLine = static_cast<int>(area.width * format.BytesPerPixel());
  image.redMask = format.redMask;
  image.greenMask = format.greenMask;
  image.blueMask = format.blueMask;
  image.alphaMask = (format.flags & display::PIXELFORMAT_ALPHAPIXELS) ? format.alphaMask : 0;
  image.pixels.resize(static_cast<size_t>(image.bytesPerLine) * image.height);
  for (int y = 0; y < image.height; y++)
    std::memcpy(image.pixels.data() + static_cast<size_t>(y) * image.bytesPerLine,
                static_cast<const uint8_t*>(area.bits) + static_cast<ptrdiff_t>(y) * area.pitch, image.bytesPerLine);
  surface->Unlock();
  if (!image.rgb) {
    image.palette.assign(256, TexturePaletteEntry{});
    if (const display::Palette* palette = surface->PeekPalette())
      for (int i = 0; i < 256; i++) {
        const display::PaletteEntry& e = palette->Entries()[i];
        image.palette[i] = {e.red, e.green, e.blue, e.flags};
      }
  }
  return true;
}

// Takes a counted reference that OnDestroy releases. No pixels are read yet.
Texture* Texture::CreateFromSurface(display::Surface* surface) {
  if (!surface || surface->GetWidth() == 0 || surface->GetHeight() == 0) return nullptr;
  Texture* texture = new Texture();
  texture->surface_ = surface;
  surface->AddRef();
  return texture;
}

// For a surface texture, each call that can lock the surface overwrites image_, and with it edits
// made through the pointer from an earlier call.
TextureImage* Texture::GetImage() {
  if (surface_) ImageFromSurface(surface_, image_);
  return &image_;
}

std::vector<uint32_t> Texture::GetArgbPixels() const {
  TextureImage fromSurface;
  const TextureImage& image = surface_ && ImageFromSurface(surface_, fromSurface) ? fromSurface : image_;
  std::vector<uint32_t> out(static_cast<size_t>(image.width) * image.height);
  // Colours are compared after their components are widened to 8 bits. A matching texel loses its
  // alpha but keeps its colour: with key 0xFF00FF, 0xFFFF00FF becomes 0x00FF00FF.
  const uint32_t key = transparentColor_ & 0xFFFFFF;
  for (int y = 0; y < image.height; y++)
    for (int x = 0; x < image.width; x++) {
      uint32_t c = TextureImage_GetPixel(image, x, y);
      if (decalTransparency_ && (c & 0xFFFFFF) == key) c &= 0xFFFFFF;
      out[static_cast<size_t>(y) * image.width + x] = c;
    }
  return out;
}

render::Texture* Texture::PrepareForRender() {
  if (surface_) {
    // The source surface changed since the copy was made: take it again.
    const display::Palette* palette = surface_->PeekPalette();
    const uint64_t version = surface_->ContentVersion();
    const uint64_t paletteVersion = palette ? palette->Version() : 0;
    // A new surface or palette version becomes a new revision, so the single test below covers
    // surface changes and setter calls alike.
    if (version != surfaceVersion_ || paletteVersion != paletteVersion_) {
      surfaceVersion_ = version;
      paletteVersion_ = paletteVersion;
      revision_++;
    }
  }
  if (renderTexture_ && shadowRevision_ == revision_) return renderTexture_;
  const std::vector<uint32_t> pixels = GetArgbPixels();
  const uint32_t width = surface_ ? surface_->GetWidth() : static_cast<uint32_t>(image_.width);
  const uint32_t height = surface_ ? surface_->GetHeight() : static_cast<uint32_t>(image_.height);
  // The copy below relies on these sizes. A surface that could not be locked leaves image_ as the
  // source, whose size may differ.
  if (width == 0 || height == 0 || pixels.size() != static_cast<size_t>(width) * height) return nullptr;
  // A shadow of the wrong size cannot be reused. The render texture made from it goes too, so that
  // both are made anew.
  if (shadow_ && (shadow_->GetWidth() != width || shadow_->GetHeight() != height)) {
    if (renderTexture_) renderTexture_->Release();
    shadow_->Release();
    renderTexture_ = nullptr;
    shadow_ = nullptr;
  }
  if (!shadow_) {
    display::SurfaceDesc desc = {};
    desc.width = width;
    desc.height = height;
    desc.caps = display::SURFACECAPS_TEXTURE | display::SURFACECAPS_SYSTEMMEMORY;
    desc.hasPixelFormat = true;
    desc.pixelFormat = display::PixelFormat::Argb8888();
    Result result;
    shadow_ = display::Surface::Create(desc, &result);
    if (!shadow_) return nullptr;
  }
  display::LockedArea area;
  if (shadow_->Lock(nullptr, display::LOCK_WAIT | display::LOCK_WRITEONLY, &area) != Result::Ok) return nullptr;
  for (uint32_t y = 0; y < height; y++)
    std::memcpy(static_cast<uint8_t*>(area.bits) + static_cast<ptrdiff_t>(y) * area.pitch,
                pixels.data() + static_cast<size_t>(y) * width, width * 4);
  shadow_->Unlock();
  if (!renderTexture_) {
    Result result;
    renderTexture_ = render::Texture::FromSurface(shadow_, &result);
    if (!renderTexture_) return nullptr;
  }
  renderTexture_->SetMipMaps(mipMaps_);
  // Set only after everything succeeded, so a failed attempt is repeated at the next call. The
  // returned texture stays owned by this object.
  shadowRevision_ = revision_;
  return renderTexture_;
}

void Texture::OnDestroy() {
  // The render texture is released before the shadow surface it was made from.
  if (renderTexture_) renderTexture_->Release();
  if (shadow_) shadow_->Release();
  if (surface_) surface_->Release();
  renderTexture_ = nullptr;
  shadow_ = nullptr;
  surface_ = nullptr;
}

}  // namespace platform::scene
