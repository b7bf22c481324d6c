// Images: loading BMPs into surfaces, the image pool, colour keys and drawing, by blits for
// plain images and by screen quads through the immediate 3D device for texture images.
#include "Images.h"

#include <cstring>

#include "Bmp.h"
#include "Containers.h"
#include "DirectDraw.h"
#include "Error.h"
#include "Files.h"
#include "Main.h"
#include "Memory.h"
#include "Pool.h"
#include "dxbug.h"
#include "platform/display/Display.h"
#include "platform/display/Surface.h"
#include "platform/render/Device.h"

namespace display = platform::display;
namespace render = platform::render;
using platform::Failed;
using platform::Result;

namespace {

// State shared by the functions below. alpha scales the amount for blends 1 to 3, and viewport
// holds a reference of its own, taken and dropped by Image_SetViewport.
struct ImageModule {
  int initialised = 0;
  Pool<Image> pool{__FILE__, POOL_MAXBLOCKS};
  float alpha = 1.0f;
  render::Viewport* viewport = nullptr;
};

ImageModule imageModule;

// Palette entries are four bytes apart, and the first three are read as red, green and blue. The
// index is not checked against the palette's size.
uint32_t CrFromPalette(const BMP_Info& info, int index) {
  const uint8_t* entry = info.palette + index * 4;
  return Image_RGB2CR(entry[0], entry[1], entry[2]);
}

// The pens of a parsed BMP: palette entries 0 and 255, or black without a palette.
void PensOf(const BMP_Info& info, uint32_t* low, uint32_t* high) {
  *low = *high = 0;
  // A 24-bit picture has no pens, so both stay 0.
  if (!info.palettised) return;
  *low = CrFromPalette(info, 0);
  *high = CrFromPalette(info, 255);
}

// Where a mask puts its component: how many bits, above how many.
struct ComponentPlace {
  int bits, shift;
};

// For the mask 0xF800 this gives 5 bits above 11.
ComponentPlace PlaceOf(uint32_t mask) { return {display::CountMaskBits(mask), display::LowestMaskBit(mask)}; }

// One pixel component cut to its mask's bits and moved to its place.
uint32_t Component(uint8_t value, ComponentPlace place) {
  // A component missing from the format adds nothing to the pixel. Otherwise the top bits are
  // kept: 255 in 5 bits above 11 is 31 << 11 = 0xF800, and values 0 to 7 become 0. The shift
  // requires masks of at most 8 bits.
  if (place.bits == 0) return 0;
  return (static_cast<uint32_t>(value) >> (8 - place.bits)) << place.shift;
}

// Source copies from the BMP's rows (bottom-up) into a 16-bit surface's rows (top first).
int CopyRows(const display::LockedArea& area, const BMP_Info& info) {
  const display::PixelFormat& format = area.pixelFormat;
  switch (format.bitCount) {
    case 8: ERROR_WARNING("Why have I got an 8 bit surface"); return 0;
    case 24: ERROR_WARNING("Why have I got an 24 bit surface"); return 0;
    case 32: ERROR_WARNING("Why have I got a 32 bit surface"); return 0;
    case 16: break;
    default: return 0;
  }
  // The masks are the same for the whole surface, so they are taken apart once instead of at each
  // pixel.
  const ComponentPlace redPlace = PlaceOf(format.redMask), greenPlace = PlaceOf(format.greenMask),
                       bluePlace = PlaceOf(format.blueMask);
  for (int row = 0; row < info.height; row++) {
    const uint8_t* source = info.pixels + static_cast<size_t>(row) * info.pitch;
    // Turns the picture over: with height 3, file row 0 goes to surface row 2 and row 2 to row 0.
    // Both pitches are in bytes, so the cast to 16-bit pixels comes after the row offset.
    uint16_t* target =
        reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(area.bits) + static_cast<size_t>(info.height - 1 - row) * area.pitch);
    for (int x = 0; x < info.width; x++) {
      uint8_t red, green, blue;
      if (info.bytesPerPixel == 1) {
        const uint8_t* entry = info.palette + source[x] * 4;
        red = entry[0];
        green = entry[1];
        blue = entry[2];
      } else {
        // Without a palette a pixel is three bytes, stored blue first.
        blue = source[x * 3];
        green = source[x * 3 + 1];
        red = source[x * 3 + 2];
      }
      target[x] = static_cast<uint16_t>(Component(red, redPlace) | Component(green, greenPlace) |
                                        Component(blue, bluePlace));
    }
  }
  return 1;
}

// The caller owns the one reference returned. The description names no pixel format, so CopyRows
// has to read the masks from the surface it gets.
display::Surface* CreatePlainSurface(uint32_t width, uint32_t height) {
  display::Display* display = DirectDraw_GetInterface();
  if (display == nullptr) return nullptr;
  display::SurfaceDesc desc = {};
  desc.width = width;
  desc.height = height;
  desc.caps = display::SURFACECAPS_OFFSCREENPLAIN | display::SURFACECAPS_SYSTEMMEMORY;
  display::Surface* surface = nullptr;
  const Result result = display->CreateSurface(desc, &surface);
  if (Failed(result)) {
    DXBUG_SETERROR(result, DXBUG_DDRAW);
    return nullptr;
  }
  return surface;
}

// Clears both pointers after the release, so calling it again on the same record releases nothing
// twice.
void ReleaseImageObjects(Image* image) {
  if (image->texture != nullptr) image->texture->Release();
  if (image->surface != nullptr) image->surface->Release();
  image->texture = nullptr;
  image->surface = nullptr;
}

float Limit(float value, float low, float high) {
  // Written as a negated comparison because comparisons with NaN are false: NaN fails value >= low
  // and comes out as low.
  if (!(value >= low)) return low;  // NaN too
  return value > high ? high : value;
}

// Rectangle of float coordinates as whole pixels (truncated).
display::Rect PixelRect(float x, float y, float width, float height) {
  // Converting a float outside int's range is undefined, so values are limited first. The bound of
  // 1e9 also keeps left + width at 2e9 or less, below the int maximum of 2147483647.
  const int left = static_cast<int>(Limit(x, -1e9f, 1e9f));
  const int top = static_cast<int>(Limit(y, -1e9f, 1e9f));
  return {left, top, left + static_cast<int>(Limit(width, -1e9f, 1e9f)), top + static_cast<int>(Limit(height, -1e9f, 1e9f))};
}

// Draws the source part of the texture as a screen quad through the module's viewport, then
// restores the render states and the earlier viewport. Without a viewport or device it draws
// nothing and reports no error.
void DisplayTexture(Image* image, const ImageRect* source, const ImagePoint* position, const ImageSize* size, int blend,
                    float amount) {
  render::Device* device = Main_GetImmediateDevice();
  if (imageModule.viewport == nullptr || device == nullptr) return;
  // Blends 4 to 6 are the same three modes without the module's alpha. With alpha 0.2 and amount
  // 0.5, blend 2 draws at 0.1, while blend 5 becomes blend 2 and stays at 0.5.
  if (blend >= 4 && blend <= 6) {
    blend -= 3;
  } else if (blend >= 1 && blend <= 3) {
    amount *= imageModule.alpha;
  }
  amount = Limit(amount, 0.0f, 1.0f);
  // These checks come before the viewport and render states change, so an early return leaves
  // nothing to restore.
  if (source == nullptr) return ERROR_FATAL("'src' must be specified for texture images");
  if (position == nullptr) return ERROR_FATAL("'destPos' must be specified for texture images");
  if (size == nullptr) return ERROR_FATAL("'destSize' must be specified for texture images");

  render::Viewport* saved = device->GetCurrentViewport();
  // Holds the current viewport across the switch; the matching Release follows once it has been
  // put back.
  if (saved != nullptr) saved->AddRef();
  device->SetCurrentViewport(imageModule.viewport);

  // A size of 0 is replaced by 1 to avoid dividing by zero.
  const float textureWidth = image->width ? static_cast<float>(image->width) : 1.0f;
  const float textureHeight = image->height ? static_cast<float>(image->height) : 1.0f;
  // Texture coordinates are fractions of the full size: a source at x 64 with width 32 in a
  // texture 256 wide runs from 0.25 to 0.375.
  const float u0 = source->x / textureWidth, u1 = (source->x + source->width) / textureWidth;
  // Texture rows are in memory order, bottom row of the picture first.
  const float vTop = (source->y + source->height) / textureHeight, vBottom = source->y / textureHeight;
  const float left = position->x, top = position->y;
  const float right = left + size->width, bottom = top + size->height;
  // Truncated, so 0.5 becomes 127 and only a full 1.0 reaches 255.
  const uint32_t level = static_cast<uint32_t>(amount * 255.0f);
  uint32_t colour = 0xFFFFFFFFu;  // blend 0: the texture as it is
  // The multiplication copies level into all four bytes, 127 giving 0x7F7F7F7F, because this mode
  // works through the colour channels and not through alpha.
  if (blend == IMAGE_BLEND_DARKEN) colour = level * 0x01010101u;
  // White in the colour channels leaves the texture's own colours unchanged; the level goes into
  // alpha, which the blend factors below use.
  if (blend == IMAGE_BLEND_ADD || blend == IMAGE_BLEND_MIX) colour = level << 24 | 0x00FFFFFFu;
  // Top left, top right, bottom left, bottom right: the strip order in which four vertices make
  // two triangles sharing a diagonal.
  const render::TransformedVertex quad[4] = {
      {left, top, 0.0f, 1.0f, colour, 0, u0, vTop},
      {right, top, 0.0f, 1.0f, colour, 0, u1, vTop},
      {left, bottom, 0.0f, 1.0f, colour, 0, u0, vBottom},
      {right, bottom, 0.0f, 1.0f, colour, 0, u1, vBottom},
  };

  // Depending on the mode, the texture is selected by its handle as a render state or by its
  // interface. Image_LoadBMPTexture fetches the handle under the same flag.
  if (Main_GetFlags() & MAINFLAG_TEXTUREHANDLES) {
    Main_ChangeRenderState(render::RENDERSTATE_TEXTUREHANDLE, image->textureHandle);
  } else {
    device->SetTexture(0, image->texture);
  }
  // Blend 0 draws opaque: blending left on by an earlier image must not apply to it.
  Main_ChangeRenderState(render::RENDERSTATE_ALPHABLENDENABLE, blend >= 1 && blend <= 3);
  if (blend == IMAGE_BLEND_DARKEN) {
    // The source adds nothing and the screen is multiplied by one minus the source colour, so
    // level 0 leaves the screen as it is and bright texels at level 255 turn it black.
    Main_ChangeRenderState(render::RENDERSTATE_SRCBLEND, render::BLEND_ZERO);
    Main_ChangeRenderState(render::RENDERSTATE_DESTBLEND, render::BLEND_INVSRCCOLOR);
  } else if (blend == IMAGE_BLEND_ADD) {
    // The texture is scaled by alpha and added to an unchanged screen.
    Main_ChangeRenderState(render::RENDERSTATE_SRCBLEND, render::BLEND_SRCALPHA);
    Main_ChangeRenderState(render::RENDERSTATE_DESTBLEND, render::BLEND_ONE);
  } else if (blend == IMAGE_BLEND_MIX) {
    // Crossfade: with alpha 0.25 the result is a quarter texture and three quarters screen.
    Main_ChangeRenderState(render::RENDERSTATE_SRCBLEND, render::BLEND_SRCALPHA);
    Main_ChangeRenderState(render::RENDERSTATE_DESTBLEND, render::BLEND_INVSRCALPHA);
  }
  Main_ChangeRenderState(render::RENDERSTATE_ZENABLE, 0);
  Main_ChangeRenderState(render::RENDERSTATE_ZWRITEENABLE, 0);

  // If the scene cannot begin, only the drawing is skipped; the states and viewport below are
  // restored either way.
  if (!Failed(device->BeginScene())) {
    device->DrawPrimitive(render::PT_TRIANGLESTRIP, render::FVF_TLVERTEX, quad, 4, 0);
    device->EndScene();
  }
  Main_RestoreStates(0);
  if (saved != nullptr) {
    device->SetCurrentViewport(saved);
    saved->Release();
  }
}

// Blits onto the back surface. A null source means the whole image, and a null position passes no
// target rectangle, in which case size is ignored.
void DisplaySurface(Image* image, const ImageRect* source, const ImagePoint* position, const ImageSize* size) {
  display::Surface* back = DirectDraw_GetBackSurface();
  if (back == nullptr || image->surface == nullptr) return;
  const display::Rect from = source ? PixelRect(source->x, source->y, source->width, source->height)
                                    : display::Rect{0, 0, static_cast<int32_t>(image->width), static_cast<int32_t>(image->height)};
  display::Rect to = {};
  if (position != nullptr) {
    if (size != nullptr) {
      to = PixelRect(position->x, position->y, size->width, size->height);
    } else {
      // Without a size the target takes the source's dimensions after truncation, so the blit does
      // not scale.
      to = PixelRect(position->x, position->y, static_cast<float>(from.right - from.left), static_cast<float>(from.bottom - from.top));
    }
  }
  uint32_t flags = display::BLT_WAIT;
  // The colour key stored on the surface takes effect only when the blit asks for it, so images
  // without the flag are drawn whole.
  if (image->flags & IMAGE_TRANSPARENT) flags |= display::BLT_KEYSRC;
  back->Blt(position ? &to : nullptr, image->surface, &from, flags, nullptr);
}

}  // namespace

// Red goes in the lowest byte: 255, 128, 0 gives 0x000080FF. Components are masked, not limited,
// so 256 wraps to 0.
uint32_t Image_RGB2CR(int r, int g, int b) {
  return static_cast<uint32_t>(r & 0xFF) | static_cast<uint32_t>(g & 0xFF) << 8 | static_cast<uint32_t>(b & 0xFF) << 16;
}

void Image_CR2RGB(uint32_t colour, int* r, int* g, int* b) {
  if (r) *r = static_cast<int>(colour & 0xFF);
  if (g) *g = static_cast<int>((colour >> 8) & 0xFF);
  if (b) *b = static_cast<int>((colour >> 16) & 0xFF);
}

// May run again only after Image_Shutdown, which clears the flag tested here.
void Image_Initialise(void) {
  if (imageModule.initialised) return ERROR_FATAL("Images already initialised");
  imageModule.pool.Clear();
  imageModule.alpha = 1.0f;
  imageModule.initialised = 1;
}

// Images are removed before the pool's blocks are freed, because releasing their surfaces reads
// the records. Setting a null viewport drops the module's reference.
void Image_Shutdown(void) {
  Image_RemoveAll();
  imageModule.pool.FreeBlocks();
  Image_SetViewport(nullptr);
  imageModule.initialised = 0;
}

// Answers 1 when the picture was copied. Palettised 8-bit and 24-bit sources are the ones meant to
// pass, and the surface must be 16-bit, which CopyRows checks after the lock.
int Image_CopyDataToSurface(display::Surface* surface, const BMP_Info* info) {
  if (surface == nullptr || info == nullptr) return 0;
  if (info->bitCount < 8) {
    ERROR_WARNING("Please use 8/24 bit surfaces");
    return 0;
  }
  if (info->bitCount == 16) {
    ERROR_WARNING("16 bit image specified - surely BMP's cant do that");
    return 0;
  }
  if (info->bitCount == 32) {
    ERROR_WARNING("32 bit images are no fun - 8 and 24 only please");
    return 0;
  }
  // A larger surface is accepted and keeps its old contents outside the picture; a smaller one
  // would be written past its end.
  if (surface->GetWidth() < static_cast<uint32_t>(info->width) || surface->GetHeight() < static_cast<uint32_t>(info->height))
    return 0;
  display::LockedArea area;
  const Result locked = surface->Lock(nullptr, display::LOCK_WAIT | display::LOCK_WRITEONLY, &area);
  if (Failed(locked)) {
    ERROR_WARNING("Could not lock surface");
    return 0;
  }
  // The result is kept so that the surface is unlocked even when CopyRows refuses the format.
  const int copied = CopyRows(area, *info);
  surface->Unlock();
  return copied;
}

// Makes a plain image: file to memory, parsed picture, system-memory surface, then image record.
// The two int parameters are ignored. Each failure inside falls through to the common cleanup, so
// the file data is released on success and failure alike.
Image* Image_LoadBMP(const char* file, int, int) {
  int size = 0;
  void* data = File_LoadBinary(file, &size);
  if (data == nullptr) {
    ERROR_WARNING("Cannot load image %s: the file is missing", file ? file : "");
    return nullptr;
  }
  Image* image = nullptr;
  BMP_Info info;
  if (BMP_Parse(data, size, &info)) {
    uint32_t low = 0, high = 0;
    PensOf(info, &low, &high);
    display::Surface* surface = CreatePlainSurface(static_cast<uint32_t>(info.width), static_cast<uint32_t>(info.height));
    if (surface == nullptr) {
      ERROR_WARNING("Could not create surface");
    } else if (!Image_CopyDataToSurface(surface, &info)) {
      ERROR_WARNING("Could not copy image to surface");
      // Until Image_Create succeeds the surface belongs to this function, so both failure paths
      // after its creation must release it.
      surface->Release();
    } else {
      image = Image_Create(surface, static_cast<uint32_t>(info.width), static_cast<uint32_t>(info.height), low, high);
      if (image == nullptr) {
        ERROR_WARNING("Could not create image");
        surface->Release();
      }
    }
  }
  // Has to wait until the pixels are copied, since CopyRows reads them through info. It also runs
  // when parsing failed.
  BMP_Cleanup(&info);
  Mem_Free(data);
  if (image == nullptr) ERROR_WARNING("Cannot load image %s", file);
  return image;
}

// Uses the file twice: here for the pen colours, then in the container loader for the surface. A
// picture BMP_Parse rejects does not stop the load; its pens are just left at 0.
Image* Image_LoadBMPTexture(const char* file) {
  int size = 0;
  void* data = File_LoadBinary(file, &size);
  if (data == nullptr) {
    ERROR_WARNING("Cannot load image %s: the file is missing", file ? file : "");
    return nullptr;
  }
  uint32_t low = 0, high = 0;
  BMP_Info info;
  if (BMP_Parse(data, size, &info)) PensOf(info, &low, &high);
  BMP_Cleanup(&info);
  Mem_Free(data);

  // The container module's loader makes the texture surface (managed).
  int width = 0, height = 0;
  display::Surface* surface = Container_LoadTextureSurface(file, 1, &width, &height, nullptr);
  if (surface == nullptr) return nullptr;

  Image* image = Image_Create(surface, static_cast<uint32_t>(width), static_cast<uint32_t>(height), low, high);
  if (image == nullptr) {
    surface->Release();
    return nullptr;
  }
  Result result = Result::Ok;
  image->texture = render::Texture::FromSurface(surface, &result);
  if (image->texture == nullptr) {
    DXBUG_SETERROR(result, DXBUG_D3DIM);
    // The image owns the surface by now, so removing the image releases it. A separate Release
    // would drop the reference twice.
    Image_Remove(image);
    return nullptr;
  }
  if (Main_GetFlags() & MAINFLAG_TEXTUREHANDLES) image->textureHandle = image->texture->GetHandle();
  // Set last, once a texture exists, because Image_DisplayScaled uses this flag to choose the quad
  // path over the blit.
  image->flags |= IMAGE_TEXTURE;
  return image;
}

// Takes over the caller's surface reference without adding one; on null the caller still has to
// release it. The pens are converted to the surface's pixel format once, here, and the high pen is
// kept only in that form.
Image* Image_Create(display::Surface* surface, uint32_t width, uint32_t height, uint32_t lowColour, uint32_t highColour) {
  Image* image = imageModule.pool.Take(__LINE__);
  if (image == nullptr) return nullptr;
  image->surface = surface;
  image->width = width;
  image->height = height;
  image->lowPenColour = lowColour;
  image->lowPenPixel = Image_RGB2SurfaceColour(surface, lowColour);
  image->highPenPixel = Image_RGB2SurfaceColour(surface, highColour);
  return image;
}

// Releases the texture and surface before giving the record back. Removing a record no longer in
// use does nothing.
void Image_Remove(Image* image) {
  if (image == nullptr) return ERROR_FATAL("NULL passed to Image_Remove()");
  if (!Pool<Image>::InUse(image)) return;
  ReleaseImageObjects(image);
  imageModule.pool.Give(image);
}

void Image_RemoveAll(void) {
  imageModule.pool.ForEachInUse([](Image* image) { Image_Remove(image); });
}

// Answers 0 for a record that is not in use. Fonts write this handle into formatted text and turn
// it back into a pointer with Image_FromHandle.
uint32_t Image_GetHandle(const Image* image) {
  return Pool<Image>::InUse(image) ? imageModule.pool.HandleOf(image) : 0;
}

Image* Image_FromHandle(uint32_t handle) { return imageModule.pool.FromHandle(handle); }

void Image_SetupTrans(Image* image) {
  if (image == nullptr) return ERROR_FATAL("NULL passed as image to Image_SetupTrans()");
  // Low and high ends are equal, so exactly one pixel value is transparent: that of the low pen.
  const display::ColourKey key = {image->lowPenPixel, image->lowPenPixel};
  if (image->surface != nullptr) image->surface->SetColourKey(display::COLOURKEY_SRCBLT, &key);
  image->flags |= IMAGE_TRANSPARENT;
}

// Keys out a range of colours given as components from 0 to 1. The image's stored pens do not
// change, so Image_GetPenZero still reports the picture's own colour.
void Image_SetupTransColours(Image* image, float lowR, float lowG, float lowB, float highR, float highG, float highB) {
  if (image == nullptr) return ERROR_FATAL("NULL passed as image to Image_SetupTrans()");
  // Limited before scaling, so 1.5 gives 255, NaN gives 0 and 0.5 is truncated to 127.
  auto byte = [](float component) { return static_cast<int>(Limit(component, 0.0f, 1.0f) * 255.0f); };
  const uint32_t low = Image_RGB2CR(byte(lowR), byte(lowG), byte(lowB));
  const uint32_t high = Image_RGB2CR(byte(highR), byte(highG), byte(highB));
  const display::ColourKey key = {Image_RGB2SurfaceColour(image->surface, low), Image_RGB2SurfaceColour(image->surface, high)};
  if (image->surface != nullptr) image->surface->SetColourKey(display::COLOURKEY_SRCBLT, &key);
  image->flags |= IMAGE_TRANSPARENT;
}

uint32_t Image_GetWidth(const Image* image) { return image ? image->width : 0; }
uint32_t Image_GetHeight(const Image* image) { return image ? image->height : 0; }

void Image_GetPenZero(const Image* image, float* r, float* g, float* b) {
  int red = 0, green = 0, blue = 0;
  if (image != nullptr) Image_CR2RGB(image->lowPenColour, &red, &green, &blue);
  if (r) *r = static_cast<float>(red) / 255.0f;
  if (g) *g = static_cast<float>(green) / 255.0f;
  if (b) *b = static_cast<float>(blue) / 255.0f;
}

void Image_SetViewport(render::Viewport* viewport) {
  // The new viewport is referenced before the old one is released. If both are the same object,
  // the other order could destroy it in between.
  if (viewport != nullptr) viewport->AddRef();
  if (imageModule.viewport != nullptr) imageModule.viewport->Release();
  imageModule.viewport = viewport;
}

// Stored unlimited; DisplayTexture limits the product of alpha and amount to 0 to 1 when it draws.
void Image_SetAlpha(float alpha) { imageModule.alpha = alpha; }

// Chooses the path by the image's kind. For plain images blend and amount have no effect; texture
// images need source, position and size, all non-null.
void Image_DisplayScaled(Image* image, const ImageRect* source, const ImagePoint* position, const ImageSize* size,
                         int blend, float amount) {
  if (image == nullptr) return ERROR_FATAL("NULL passed as image to Image_DisplayScaled()");
  if (image->flags & IMAGE_TEXTURE) return DisplayTexture(image, source, position, size, blend, amount);
  DisplaySurface(image, source, position, size);
}

// Blend 0 draws opaque, so the amount of 0 passed with it does not make a texture image vanish.
void Image_Display(Image* image, const ImageRect* source, const ImagePoint* position, const ImageSize* size) {
  Image_DisplayScaled(image, source, position, size, 0, 0.0f);
}

// A non-null result leaves the surface locked until Image_UnlockSurface is called; after null
// there is nothing to unlock. pitch receives the bytes from one row to the next.
void* Image_LockSurface(Image* image, int* pitch, int* bitsPerPixel) {
  if (image == nullptr || image->surface == nullptr) return nullptr;
  display::LockedArea area;
  if (Failed(image->surface->Lock(nullptr, display::LOCK_WAIT, &area))) return nullptr;
  if (pitch) *pitch = area.pitch;
  if (bitsPerPixel) *bitsPerPixel = static_cast<int>(area.pixelFormat.bitCount);
  return area.bits;
}

void Image_UnlockSurface(Image* image) {
  if (image != nullptr && image->surface != nullptr) image->surface->Unlock();
}

uint32_t Image_GetPen255Pixel(const Image* image) {
  if (image == nullptr || image->surface == nullptr) return 0;
  // Puts the pixel's lowest byte on top, matching a word built from the bytes in memory order:
  // 0x1234 becomes 0x34120000.
  return __builtin_bswap32(image->highPenPixel);
}

uint32_t Image_GetPixelMask(const Image* image) {
  if (image == nullptr || image->surface == nullptr) return 0;
  const uint32_t bits = image->surface->GetPixelFormat().bitCount;
  // A shift by 32 would be undefined, so a depth of 0 answers 0. A depth of 16 gives 0xFFFF0000,
  // covering the pixel's two bytes at the top of the word.
  if (bits == 0 || bits > 32) return 0;
  return 0xFFFFFFFFu << (32 - bits);
}

// Converts a packed colour to a pixel value by the surface's masks. With 5, 6 and 5 bits, full red
// and blue without green give 0xF81F. A null surface gives 0.
uint32_t Image_RGB2SurfaceColour(display::Surface* surface, uint32_t colour) {
  if (surface == nullptr) return 0;
  const display::PixelFormat& format = surface->GetPixelFormat();
  int r, g, b;
  Image_CR2RGB(colour, &r, &g, &b);
  uint32_t pixel = Component(static_cast<uint8_t>(r), PlaceOf(format.redMask)) |
                   Component(static_cast<uint8_t>(g), PlaceOf(format.greenMask)) |
                   Component(static_cast<uint8_t>(b), PlaceOf(format.blueMask));
  // Drops bits above the pixel's depth. At 32 bits the step is skipped, because shifting a 32-bit
  // one by 32 is undefined.
  if (format.bitCount < 32) pixel &= (1u << format.bitCount) - 1;
  return pixel;
}

int Image_GetPixel(Image* image, int x, int y, uint32_t* value) {
  if (image == nullptr || image->surface == nullptr || value == nullptr) return 0;
  if (x < 0 || y < 0 || static_cast<uint32_t>(x) >= image->width || static_cast<uint32_t>(y) >= image->height) return 0;
  display::LockedArea area;
  if (Failed(image->surface->Lock(nullptr, display::LOCK_WAIT | display::LOCK_READONLY, &area))) return 0;
  // The record's size was given by whoever created the image, so the locked area is checked as
  // well before memory is read. This path must unlock too.
  if (static_cast<uint32_t>(x) >= area.width || static_cast<uint32_t>(y) >= area.height) {
    image->surface->Unlock();
    return 0;
  }
  const uint32_t bytes = area.pixelFormat.BytesPerPixel();
  const uint8_t* pixel = static_cast<const uint8_t*>(area.bits) + static_cast<size_t>(y) * area.pitch + static_cast<size_t>(x) * bytes;
  uint32_t read = 0;
  // Lowest byte first, so the bytes 34 12 give 0x1234. That is the form of the stored pen pixels,
  // and the reverse of what Image_GetPen255Pixel answers.
  for (uint32_t i = 0; i < bytes && i < 4; i++) read |= static_cast<uint32_t>(pixel[i]) << (8 * i);
  image->surface->Unlock();
  *value = read;
  return 1;
}

// Fills a record the caller provides instead of taking one from the pool. Clearing it leaves no
// texture, no flags and zero pens. The surface reference passes to the record without an extra
// AddRef.
Image* Image_InitFromSurface(Image* record, display::Surface* surface, uint32_t width, uint32_t height) {
  if (record == nullptr) return nullptr;
  std::memset(static_cast<void*>(record), 0, sizeof *record);
  record->surface = surface;
  record->width = width;
  record->height = height;
  // Pointing to itself marks the record as in use.
  record->next = record;
  return record;
}

// Copies the top-left width by height pixels of the back surface into a new surface. The record is
// written only after the copy succeeds, so on null it keeps its old contents.
Image* Image_CreateFromBackBuffer(Image* record, int width, int height) {
  display::Surface* back = DirectDraw_GetBackSurface();
  if (record == nullptr || back == nullptr || width <= 0 || height <= 0) return nullptr;
  display::Surface* surface = CreatePlainSurface(static_cast<uint32_t>(width), static_cast<uint32_t>(height));
  if (surface == nullptr) return nullptr;
  const display::Rect area = {0, 0, width, height};
  // Source and target use the same rectangle, so the copy is unscaled.
  const Result result = surface->Blt(&area, back, &area, display::BLT_WAIT, nullptr);
  if (Failed(result)) {
    DXBUG_SETERROR(result, DXBUG_DDRAW);
    surface->Release();
    return nullptr;
  }
  return Image_InitFromSurface(record, surface, static_cast<uint32_t>(width), static_cast<uint32_t>(height));
}

// Answers 0 without an image or surface, and otherwise whatever DirectDraw_SaveBMP reports.
int Image_SaveBMP(Image* image, const char* file) {
  if (image == nullptr || image->surface == nullptr) return 0;
  return DirectDraw_SaveBMP(image->surface, file);
}
