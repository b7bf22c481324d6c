// Bitmap: bitmap files into surfaces, palettes, colour matching and Targa images.
#include "Bitmap.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Dbug.h"
#include "File.h"
#include "platform/display/PixelConvert.h"
#include "platform/system/System.h"

using platform::Result;
using platform::display::Palette;
using platform::display::PaletteEntry;
using platform::display::PixelFormat;
using platform::display::Surface;

// ---------------------------------------------------------------------------------------
// Bitmap files

bool Bitmap_LoadImage(const char* name, BitmapImage* out) {
  // Emptying the result before the checks means that a null name or a file that does not open
  // leaves an empty picture with zero counts, not the caller's old contents.
  out->image = platform::scene::TextureImage{};
  out->bitCount = 0;
  out->colourCount = 0;
  if (name == nullptr) return false;
  uint32_t length = 0;
  uint8_t* bytes = LibFile_Load(name, "rb", 0, &length);
  if (bytes == nullptr) return false;
  bool decoded = platform::scene::TextureImage_ReadBmp(bytes, length, out->image) == Result::Ok;
  if (decoded) {
    // The header fields are picked out only after TextureImage_ReadBmp has accepted the file.
    // Numbers are little-endian, and the top byte is cast first because shifting a promoted int
    // left by 24 could reach its sign bit.
    const uint32_t headerSize = bytes[14] | bytes[15] << 8 | bytes[16] << 16 | static_cast<uint32_t>(bytes[17]) << 24;
    // A 12-byte header keeps its bit count at offset 24; the longer ones keep it at 28.
    out->bitCount = headerSize == 12 ? (bytes[24] | bytes[25] << 8) : (bytes[28] | bytes[29] << 8);
    // The table's length as the header gives it: colours used, or 2 to the bit count.
    const uint32_t used = headerSize >= 40 ? (bytes[46] | bytes[47] << 8 | bytes[48] << 16 |
                                              static_cast<uint32_t>(bytes[49]) << 24)
                                           : 0;
    // The picture's own form decides whether there is a table: RGB pictures keep the 0 set above.
    // With a colours-used field of 0, a 4-bit file gives 1 << 4 = 16; a field of 1000 is cut to
    // 256.
    if (!out->image.rgb) out->colourCount = std::min<uint32_t>(used != 0 ? used : 1u << out->bitCount, 256);
  }
  LIBMEM_FREE(bytes);
  return decoded;
}

// Searched from top to bottom by Bitmap_SurfaceErrorText; a result without a row here gets that
// function's general text.
static const struct {
  Result result;
  const char* name;
} kSurfaceErrors[] = {
    {Result::DisplayInvalidParams, "DDERR_INVALIDPARAMS"},
    {Result::DisplayOutOfMemory, "DDERR_OUTOFMEMORY"},
    {Result::DisplayInvalidCaps, "DDERR_INVALIDCAPS"},
    {Result::DisplayIncompatiblePrimary, "DDERR_INCOMPATIBLEPRIMARY"},
    {Result::DisplayInvalidPixelFormat, "DDERR_INVALIDPIXELFORMAT"},
    {Result::DisplayInvalidObject, "DDERR_INVALIDOBJECT"},
    {Result::DisplayNoCooperativeLevelSet, "DDERR_NOCOOPERATIVELEVELSET"},
    {Result::DisplayNoAlphaHw, "DDERR_NOALPHAHW"},
    {Result::DisplayNoFlipHw, "DDERR_NOFLIPHW"},
    {Result::DisplayNoExclusiveMode, "DDERR_NOEXCLUSIVEMODE"},
    {Result::DisplayNoZBufferHw, "DDERR_NOZBUFFERHW"},
    {Result::DisplayNoOverlayHw, "DDERR_NOOVERLAYHW"},
    {Result::DisplayOutOfVideoMemory, "DDERR_OUTOFVIDEOMEMORY"},
    {Result::DisplayNoDriverHw, "DDERR_NODIRECTDRAWHW"},
    {Result::DisplayPrimarySurfaceAlreadyExists, "DDERR_PRIMARYSURFACEALREADYEXISTS"},
    {Result::DisplayNoEmulation, "DDERR_NOEMULATION"},
    {Result::DisplayUnsupportedMode, "DDERR_UNSUPPORTEDMODE"},
    {Result::DisplayNoMipMapHw, "DDERR_NOMIPMAPHW"},
};

// The text lives in one static buffer, so the next call that finds a name overwrites it, and the
// caller must not free it. The longest name makes a text of 59 characters, which fits the 96
// bytes.
const char* Bitmap_SurfaceErrorText(Result result) {
  static char text[96];
  for (const auto& entry : kSurfaceErrors)
    if (entry.result == result) {
      std::snprintf(text, sizeof text, "Surface Creationm error : %s", entry.name);
      return text;
    }
  return "Unknown surface creation error";
}

void Bitmap_ReportSurfaceError(Result result) { platform::DebugOutput(Bitmap_SurfaceErrorText(result)); }

// The colour of a bitmap pixel as red, green, blue, alpha bytes; its index through `index`
// for palette-indexed pictures.
static void Bitmap_SourcePixel(const platform::scene::TextureImage& image, uint32_t x, uint32_t y, uint8_t rgba[4],
                               int* index) {
  // The pixel arrives packed with alpha in the top byte, so 0xFF102030 becomes 0x10, 0x20, 0x30,
  // 0xFF. Here y counts rows as the image stores them; the caller has already turned it round.
  const uint32_t argb = platform::scene::TextureImage_GetPixel(image, static_cast<int>(x), static_cast<int>(y));
  rgba[0] = static_cast<uint8_t>(argb >> 16);
  rgba[1] = static_cast<uint8_t>(argb >> 8);
  rgba[2] = static_cast<uint8_t>(argb);
  rgba[3] = static_cast<uint8_t>(argb >> 24);
  *index = image.rgb ? -1 : image.pixels[static_cast<size_t>(y) * image.bytesPerLine + x];
}

// One destination pixel: palette-indexed pictures keep their indices on palettised surfaces,
// everything else goes through the colour.
static uint32_t Bitmap_DestinationPixel(const Surface* surface, const uint8_t rgba[4], int index) {
  const PixelFormat& format = surface->GetPixelFormat();
  // A kept index shows the right colour only if the surface's palette has the file's colours in
  // the file's order, which Bitmap_CreateSurface arranges. An index of -1 marks an RGB picture and
  // falls through to colour conversion.
  if (format.IsPalettised() && index >= 0) return static_cast<uint32_t>(index);
  const Palette* palette = surface->PeekPalette();
  return platform::display::RGBAToPixel(format, palette != nullptr ? palette->Entries() : nullptr, rgba);
}

// Walks over the destination pixels and picks one source pixel for each, so enlarging repeats
// pixels and shrinking skips them, with no blending.
Result Bitmap_CopyToSurface(Surface* surface, const BitmapImage* bitmap, uint32_t x, uint32_t y, uint32_t width,
                            uint32_t height) {
  if (surface == nullptr || bitmap == nullptr) return Result::DisplayGeneric;
  surface->Restore();
  const platform::scene::TextureImage& image = bitmap->image;
  const uint32_t imageWidth = static_cast<uint32_t>(image.width), imageHeight = static_cast<uint32_t>(image.height);
  // Zero stands for the full picture size, not for what remains after x or y. With x = 10 and
  // width = 0 the rectangle therefore fails the test below.
  if (width == 0) width = imageWidth;
  if (height == 0) height = imageHeight;
  // The first two tests guarantee that the subtractions cannot wrap, and comparing with the
  // remainder avoids an overflow in x + width. A picture with no columns or rows is refused here
  // too.
  if (x >= imageWidth || y >= imageHeight || width > imageWidth - x || height > imageHeight - y)
    return Result::DisplayInvalidRect;
  platform::display::LockedArea area = {};
  // The null rectangle locks the whole surface. From here on the code must reach Unlock, so the
  // loops below have no early return.
  Result result = surface->Lock(nullptr, platform::display::LOCK_WAIT | platform::display::LOCK_WRITEONLY, &area);
  if (result != Result::Ok) return result;
  const uint32_t bytes = area.pixelFormat.BytesPerPixel();
  for (uint32_t row = 0; row < area.height; row++) {
    // Rows lie pitch bytes apart, which may be more than the width times the pixel size.
    uint8_t* out = static_cast<uint8_t*>(area.bits) + static_cast<size_t>(row) * area.pitch;
    // (x, y) counts from the picture's top left, as the picture is seen; the image keeps the
    // file's rows, bottom row first.
    const uint32_t fromTop = y + static_cast<uint32_t>(static_cast<uint64_t>(row) * height / area.height);
    // Stretching a picture 4 rows high onto 8, destination row 5 gives fromTop = 5 * 4 / 8 = 2 and
    // sourceY = 4 - 1 - 2 = 1.
    const uint32_t sourceY = imageHeight - 1 - fromTop;
    for (uint32_t column = 0; column < area.width; column++) {
      // The product is taken in 64 bits so that large sizes cannot overflow. As column is below
      // area.width, the quotient stays below width, and sourceX stays inside the rectangle checked
      // above.
      const uint32_t sourceX = x + static_cast<uint32_t>(static_cast<uint64_t>(column) * width / area.width);
      uint8_t rgba[4];
      int index;
      Bitmap_SourcePixel(image, sourceX, sourceY, rgba, &index);
      platform::display::WritePixel(out + column * bytes, area.pixelFormat.bitCount,
                                    Bitmap_DestinationPixel(surface, rgba, index));
    }
  }
  return surface->Unlock();
}

// The bitmap's colour table as palette entries, padded to 256 with black.
static void Bitmap_TableEntries(const BitmapImage* bitmap, PaletteEntry* entries) {
  // The caller passes an uninitialised stack array, so the clearing is what gives the entries past
  // the table a value.
  std::memset(entries, 0, 256 * sizeof(PaletteEntry));
  const size_t count = std::min<size_t>(bitmap->image.palette.size(), 256);
  for (size_t i = 0; i < count; i++) {
    const platform::scene::TexturePaletteEntry& colour = bitmap->image.palette[i];
    entries[i] = {colour.red, colour.green, colour.blue, 0};
  }
}

// Makes the surface and its palette but copies no pixels; Bitmap_LoadSurface does that next. The
// caller owns the surface returned.
static Surface* Bitmap_CreateSurface(platform::display::Display* display, const BitmapImage* bitmap, uint32_t width,
                                     uint32_t height) {
  platform::display::SurfaceDesc desc = {};
  desc.width = width;
  desc.height = height;
  desc.caps = platform::display::SURFACECAPS_OFFSCREENPLAIN | platform::display::SURFACECAPS_SYSTEMMEMORY;
  desc.hasPixelFormat = true;
  // The format follows the file's depth. Files of 1 and 4 bits also get one byte per pixel, since
  // their indices are stored unpacked.
  if (bitmap->bitCount <= 8) desc.pixelFormat = PixelFormat::Palette8();
  else if (bitmap->bitCount == 16) desc.pixelFormat = PixelFormat::Rgb555();
  else if (bitmap->bitCount == 24) desc.pixelFormat = PixelFormat::Rgb888();
  else desc.pixelFormat = PixelFormat::Xrgb8888();
  Surface* surface = nullptr;
  const Result result = display->CreateSurface(desc, &surface);
  // A null surface counts as a failure even when the result is Ok; the report then carries the
  // general text, as Ok has no row in the table.
  if (result != Result::Ok || surface == nullptr) {
    Bitmap_ReportSurfaceError(result);
    return nullptr;
  }
  if (bitmap->bitCount <= 8) {
    PaletteEntry entries[256];
    Bitmap_TableEntries(bitmap, entries);
    // The entry array holds 256 colours in both cases; only the capability flag depends on the
    // count. A table of 16 colours gets the 4-bit flag, one of 17 the 8-bit flag.
    const uint32_t caps = bitmap->colourCount > 16 ? platform::display::PALETTECAPS_8BIT : platform::display::PALETTECAPS_4BIT;
    Palette* palette = Palette::Create(entries, caps);
    if (palette != nullptr) {
      surface->SetPalette(palette);
      // This gives up the reference obtained from Create, so the surface has to hold its own from
      // SetPalette on.
      palette->Release();
    }
  }
  return surface;
}

Surface* Bitmap_LoadSurface(platform::display::Display* display, const char* name, uint32_t width, uint32_t height) {
  if (display == nullptr) return nullptr;
  BitmapImage bitmap;
  if (!Bitmap_LoadImage(name, &bitmap)) return nullptr;
  // One zero is enough to replace both sizes: 64 x 0 gives the bitmap's own width and height, not
  // a scaled 64-wide picture.
  if (width == 0 || height == 0) {
    width = static_cast<uint32_t>(bitmap.image.width);
    height = static_cast<uint32_t>(bitmap.image.height);
  }
  Surface* surface = Bitmap_CreateSurface(display, &bitmap, width, height);
  if (surface == nullptr) return nullptr;
  // A surface that did not take the picture is no use to the caller.
  if (Bitmap_CopyToSurface(surface, &bitmap, 0, 0, 0, 0) != Result::Ok) {
    // The surface was made in this call and nobody else has it yet, so it must be released before
    // returning null.
    surface->Release();
    return nullptr;
  }
  return surface;
}

// Only the pixels are rewritten: the picture is stretched to the surface's present size, and no
// palette is set from the file.
Result Bitmap_ReloadSurface(Surface* surface, const char* name) {
  BitmapImage bitmap;
  if (!Bitmap_LoadImage(name, &bitmap)) {
    DBUG_WARNING("handle is null\n");
    return Result::DisplayGeneric;
  }
  const Result result = Bitmap_CopyToSurface(surface, &bitmap, 0, 0, 0, 0);
  if (result != Result::Ok) DBUG_WARNING("ddcopybitmap failed\n");
  return result;
}

// The colour table of a bitmap file of 8 bits or fewer with a 40-byte header: its count is
// the header's colours-used field, or 2 to the bit count when that is 0, at most 256 and no
// more than the file holds.
static uint32_t Bitmap_ReadFileTable(const char* name, PaletteEntry* entries) {
  uint32_t length = 0;
  uint8_t* bytes = LibFile_Load(name, "rb", 0, &length);
  if (bytes == nullptr) return 0;
  uint32_t count = 0;
  // 54 is the 14-byte file header plus a 40-byte information header. The test covers the fixed
  // offsets read below and keeps length - 54 from wrapping.
  if (length >= 54) {
    const uint32_t headerSize = bytes[14] | bytes[15] << 8 | bytes[16] << 16 | static_cast<uint32_t>(bytes[17]) << 24;
    const uint32_t bits = bytes[28] | bytes[29] << 8;
    const uint32_t used = bytes[46] | bytes[47] << 8 | bytes[48] << 16 | static_cast<uint32_t>(bytes[49]) << 24;
    if (headerSize >= 40 && bits <= 8) {
      count = used != 0 ? used : (1u << bits);
      // The last limit counts the four-byte entries that the file has room for: a file of 94 bytes
      // yields at most (94 - 54) / 4 = 10, whatever its header claims.
      count = std::min<uint32_t>({count, 256, (length - 54) / 4});
      for (uint32_t i = 0; i < count; i++) {
        // The file stores blue, green, red and a fourth byte that is ignored. Entries from count
        // onwards are not touched, which lets Bitmap_LoadPalette keep its defaults there.
        const uint8_t* bgr = bytes + 54 + 4 * i;
        entries[i] = {bgr[2], bgr[1], bgr[0], 0};
      }
    }
  }
  LIBMEM_FREE(bytes);
  return count;
}

Palette* Bitmap_LoadPalette(platform::display::Display* display, const char* name) {
  PaletteEntry entries[256];
  // Red takes the top three bits of the index, green the next three and blue the low two, each
  // scaled to 0..255. Index 227 (binary 11100011) gives 255, 0, 255.
  for (uint32_t i = 0; i < 256; i++)
    entries[i] = {static_cast<uint8_t>(((i >> 5) & 7) * 255 / 7), static_cast<uint8_t>(((i >> 2) & 7) * 255 / 7),
                  static_cast<uint8_t>((i & 3) * 255 / 3), 0};
  // The file's colours go over the defaults from entry 0 up. A 16-colour file replaces entries 0
  // to 15, and a file that cannot be read leaves all the defaults, so a palette is still made.
  if (name != nullptr) Bitmap_ReadFileTable(name, entries);
  Palette* palette = nullptr;
  if (display == nullptr || display->CreatePalette(entries, &palette) != Result::Ok) return nullptr;
  return palette;
}

// Red is the lowest byte: (1, 2, 3) gives 0x030201. Bitmap_ColorMatch takes its colour apart in
// the same order.
uint32_t Bitmap_MakeColorRef(uint8_t red, uint8_t green, uint8_t blue) {
  return red + 256u * green + 65536u * blue;
}

// Finds the value by experiment: writes the colour to the surface's first pixel, reads back what
// was stored, then restores the pixel. Given BITMAP_CLR_INVALID as the colour, it writes nothing
// and returns the first pixel's present value.
uint32_t Bitmap_ColorMatch(Surface* surface, uint32_t colour) {
  if (surface == nullptr) return BITMAP_CLR_INVALID;
  platform::display::LockedArea area = {};
  // The lock is not write-only, unlike the one in Bitmap_CopyToSurface, because the pixel is read
  // as well.
  if (surface->Lock(nullptr, platform::display::LOCK_WAIT, &area) != Result::Ok) return BITMAP_CLR_INVALID;
  uint8_t* first = static_cast<uint8_t*>(area.bits);
  const uint32_t bitCount = area.pixelFormat.bitCount;
  const uint32_t saved = platform::display::ReadPixel(first, bitCount);
  if (colour != BITMAP_CLR_INVALID) {
    const uint8_t rgba[4] = {static_cast<uint8_t>(colour), static_cast<uint8_t>(colour >> 8),
                             static_cast<uint8_t>(colour >> 16), 255};
    const Palette* palette = surface->PeekPalette();
    platform::display::WritePixel(first, bitCount, platform::display::RGBAToPixel(
                                                        area.pixelFormat, palette != nullptr ? palette->Entries() : nullptr, rgba));
  }
  uint32_t value = platform::display::ReadPixel(first, bitCount);
  // Keeps just the bits that belong to the pixel, for example 0xFFFF at 16 bits. The test leaves
  // out 32 because shifting a 32-bit value by 32 is undefined.
  if (bitCount < 32) value &= (1u << bitCount) - 1;
  // Must come before Unlock, while the memory is still accessible, so that the picture ends up
  // unchanged.
  platform::display::WritePixel(first, bitCount, saved);
  surface->Unlock();
  return value;
}

Result Bitmap_SetColorKey(Surface* surface, uint32_t colour) {
  if (surface == nullptr) return Result::DisplayInvalidParams;
  const uint32_t value = Bitmap_ColorMatch(surface, colour);
  // Low and high ends are equal, so the key is a single pixel value and not a range.
  const platform::display::ColourKey key = {value, value};
  return surface->SetColourKey(platform::display::COLOURKEY_SRCBLT, &key);
}

// ---------------------------------------------------------------------------------------
// Targa images

enum { TGA_HEADER_SIZE = 18 };

// The channels come out as 0..31, not scaled to 8 bits, and bit 15 is dropped.
void Bitmap_Unpack555(uint16_t pixel, uint8_t* red, uint8_t* green, uint8_t* blue) {
  *red = static_cast<uint8_t>((pixel >> 10) & 0x1F);
  *green = static_cast<uint8_t>((pixel >> 5) & 0x1F);
  *blue = static_cast<uint8_t>(pixel & 0x1F);
}

// Red and green move up one bit; green's new low bit is 0.
uint16_t Bitmap_555To565(uint16_t pixel) {
  uint8_t red, green, blue;
  Bitmap_Unpack555(pixel, &red, &green, &blue);
  // White, 0x7FFF, becomes 0xF800 | 0x07C0 | 0x001F = 0xFFDF, one green step short of 0xFFFF.
  return static_cast<uint16_t>(red << 11 | green << 6 | blue);
}

// Low bits are cut off, not rounded: (255, 128, 8) gives 31, 32 and 1, packed as 0xFC01.
uint16_t Bitmap_PackRGB565(uint8_t red, uint8_t green, uint8_t blue) {
  return static_cast<uint16_t>((red >> 3) << 11 | (green >> 2) << 5 | (blue >> 3));
}

// Width and height must be set already, and the source must hold that many pixels without padding
// between rows. Row order is kept; Bitmap_FlipImage turns the picture afterwards.
bool Bitmap_ConvertTgaPixels(TgaImage* image, const uint8_t* pixels, uint32_t bitsPerPixel) {
  const size_t count = static_cast<size_t>(image->width) * image->height;
  // The old pointer is overwritten without being freed, so the image must not own pixels at this
  // point; Bitmap_LoadTga clears it first.
  image->pixels = static_cast<uint16_t*>(LIBMEM_ALLOC(count * sizeof(uint16_t) + 1));
  if (image->pixels == nullptr) return false;
  for (size_t i = 0; i < count; i++) {
    if (bitsPerPixel == 24) {
      const uint8_t* bgr = pixels + 3 * i;
      image->pixels[i] = Bitmap_PackRGB565(bgr[2], bgr[1], bgr[0]);
    } else {
      // Low byte first: the bytes 0x1F, 0x7C make 0x7C1F. Every depth other than 24 takes this
      // branch, so the caller must have limited it to 16 or 24.
      image->pixels[i] = Bitmap_555To565(static_cast<uint16_t>(pixels[2 * i] | pixels[2 * i + 1] << 8));
    }
  }
  // Describes the converted pixels, no longer the file's depth.
  image->bitsPerPixel = 16;
  return true;
}

void Bitmap_FlipImage(TgaImage* image) {
  // The height test also keeps height - 1 from wrapping when there are no rows.
  if (image->pixels == nullptr || image->width == 0 || image->height < 2) return;
  uint16_t* low = image->pixels;
  uint16_t* high = image->pixels + static_cast<size_t>(image->height - 1) * image->width;
  // The two row pointers move towards each other until they meet or cross. With 5 rows, 0 and 4
  // then 1 and 3 are swapped, and the middle row stays where it is.
  for (; low < high; low += image->width, high -= image->width)
    std::swap_ranges(low, low + image->width, high);
}

void Bitmap_FreeImage(TgaImage* image) {
  LIBMEM_FREE(image->pixels);
  // Clearing the pointer along with the sizes leaves no stale address behind for a second call to
  // free.
  std::memset(image, 0, sizeof *image);
}

// The header as this reader takes it: no image ID or colour map, uncompressed true colour,
// origin 0, 16 or 24 bits, descriptor 0, and all the pixels inside the file.
static bool Bitmap_CheckTgaHeader(const uint8_t* bytes, uint32_t length, TgaImage* image) {
  // Must come first: the tests below read up to byte 17, and the subtraction at the end relies on
  // it not to wrap.
  if (length < TGA_HEADER_SIZE) return false;
  static const uint8_t kZero[5] = {};
  if (bytes[0] != 0 || bytes[1] != 0 || bytes[2] != 2 || std::memcmp(bytes + 3, kZero, 5) != 0 ||
      std::memcmp(bytes + 8, kZero, 4) != 0 || bytes[17] != 0 || (bytes[16] != 16 && bytes[16] != 24))
    return false;
  image->width = bytes[12] | bytes[13] << 8;
  image->height = bytes[14] | bytes[15] << 8;
  // Computed in 64 bits, since 65535 x 65535 x 3 does not fit in 32. Bytes after the pixels are
  // accepted.
  const uint64_t pixelBytes = static_cast<uint64_t>(image->width) * image->height * (bytes[16] / 8);
  return pixelBytes <= length - TGA_HEADER_SIZE;
}

bool Bitmap_LoadTga(const char* path, TgaImage* image) {
  std::memset(image, 0, sizeof *image);
  uint32_t length = 0;
  uint8_t* bytes = LibFile_Load(path, "rb", 0, &length);
  if (bytes == nullptr) return false;
  // The order matters: the header check fills in the width and height that the conversion uses,
  // and the conversion runs only if the check passed.
  const bool loaded = Bitmap_CheckTgaHeader(bytes, length, image) &&
                      Bitmap_ConvertTgaPixels(image, bytes + TGA_HEADER_SIZE, bytes[16]);
  LIBMEM_FREE(bytes);
  if (!loaded) {
    // The header check may have stored sizes before it refused the file, so they are wiped to give
    // the caller an empty image.
    Bitmap_FreeImage(image);
    return false;
  }
  // The file's rows come bottom first, while Bitmap_CopyImageToSurface copies row 0 to the top of
  // the surface.
  Bitmap_FlipImage(image);
  return true;
}

Result Bitmap_CopyImageToSurface(Surface* surface, const TgaImage* image) {
  if (surface == nullptr || image == nullptr || image->pixels == nullptr) return Result::DisplayInvalidParams;
  platform::display::LockedArea area = {};
  const Result result = surface->Lock(nullptr, platform::display::LOCK_WAIT, &area);
  if (result != Result::Ok) return result;
  if (area.pixelFormat.bitCount == 16) {
    // Red in the top five bits means 5-6-5; any other 16-bit layout is handled as 5-5-5.
    const bool is565 = area.pixelFormat.redMask == 0xF800;
    // Nothing is stretched here: the common top left part is copied, and the surface keeps its
    // pixels outside it.
    const uint32_t width = std::min(area.width, image->width);
    const uint32_t height = std::min(area.height, image->height);
    for (uint32_t y = 0; y < height; y++) {
      // The pitch is in bytes, so the row address is worked out on a byte pointer before the cast.
      // Source rows are image->width pixels apart even when fewer are copied.
      uint16_t* out = reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(area.bits) + static_cast<size_t>(y) * area.pitch);
      const uint16_t* in = image->pixels + static_cast<size_t>(y) * image->width;
      // For 5-5-5, red and green move down one bit, dropping green's lowest, and blue stays:
      // 0xFFDF becomes 0x7FE0 | 0x1F = 0x7FFF. This exactly undoes Bitmap_555To565.
      for (uint32_t x = 0; x < width; x++)
        out[x] = is565 ? in[x] : static_cast<uint16_t>((in[x] >> 1 & 0x7FE0) | (in[x] & 0x1F));
    }
  }
  return surface->Unlock();
}
