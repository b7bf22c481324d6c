// Images: 2D pictures for the screen. A plain image is a surface that is blitted to the back
// surface (optionally colour-keyed); a texture image is drawn as a screen quad through the
// immediate 3D device with a blend mode and an amount. Fonts are images too. The module owns
// every Image record and its surface; callers hold the records as handles.
#pragma once

#include <cstdint>

struct BMP_Info;

namespace platform::display {
class Surface;
}
namespace platform::render {
class Texture;
class Viewport;
}

enum ImageFlag : uint32_t {
  IMAGE_TRANSPARENT = 0x2,  // colour-keyed
  IMAGE_TEXTURE = 0x4,      // drawn through the 3D device
};

struct Image {
  platform::display::Surface* surface;
  platform::render::Texture* texture;  // texture images only
  uint32_t textureHandle;              // texture images in texture-handle mode only
  uint32_t width, height;
  uint32_t lowPenPixel, highPenPixel;  // surface pixels of the pen colours
  uint32_t lowPenColour;               // 0x00BBGGRR
  uint32_t flags;                      // ImageFlag
  Image* next;                         // free-list link; a record in use points to itself
};

struct ImageRect {
  float x, y, width, height;
};
struct ImagePoint {
  float x, y;
};
struct ImageSize {
  float width, height;
};

// Blend codes of Image_DisplayScaled: 0 none; 1 darken by the amount, 2 add, 3 mix, each
// scaled by the global alpha; 4, 5 and 6 are 1, 2 and 3 with the amount as given.
enum { IMAGE_BLEND_NONE = 0, IMAGE_BLEND_DARKEN = 1, IMAGE_BLEND_ADD = 2, IMAGE_BLEND_MIX = 3 };

// Colours: r | g << 8 | b << 16, bytes 0..255.
uint32_t Image_RGB2CR(int r, int g, int b);
void Image_CR2RGB(uint32_t colour, int* r, int* g, int* b);

void Image_Initialise(void);
void Image_Shutdown(void);

// A BMP (8-bit palettised or 24-bit) as a plain image in the display's 16-bit format; the two
// further arguments are not used. Null with a warning on failure.
Image* Image_LoadBMP(const char* file, int unused1, int unused2);
// An 8-bit palettised BMP as a texture image. Null with a warning on failure.
Image* Image_LoadBMPTexture(const char* file);
Image* Image_Create(platform::display::Surface* surface, uint32_t width, uint32_t height, uint32_t lowColour,
                    uint32_t highColour);
void Image_Remove(Image* image);
void Image_RemoveAll(void);

// The handle that names an image in texts (0 for none), and the image in use it names.
uint32_t Image_GetHandle(const Image* image);
Image* Image_FromHandle(uint32_t handle);

void Image_SetupTrans(Image* image);
// Colour components 0..1.
void Image_SetupTransColours(Image* image, float lowR, float lowG, float lowB, float highR, float highG, float highB);
uint32_t Image_GetWidth(const Image* image);
uint32_t Image_GetHeight(const Image* image);
void Image_GetPenZero(const Image* image, float* r, float* g, float* b);

// The immediate viewport that texture images are drawn into (the previous one is released).
void Image_SetViewport(platform::render::Viewport* viewport);
void Image_SetAlpha(float alpha);
// source: part of the image (none: all of it); position: top-left corner on the back surface
// (none: the whole back surface); size: the drawn size (none: the source's size). Texture
// images need all three.
void Image_DisplayScaled(Image* image, const ImageRect* source, const ImagePoint* position, const ImageSize* size,
                         int blend, float amount);
void Image_Display(Image* image, const ImageRect* source, const ImagePoint* position, const ImageSize* size);

void* Image_LockSurface(Image* image, int* pitch, int* bitsPerPixel);
void Image_UnlockSurface(Image* image);
// The high pen pixel with its four bytes reversed, and the mask of a pixel's bits as the
// top bits of a 32-bit word: what the font loader compares pixels read big-endian with.
uint32_t Image_GetPen255Pixel(const Image* image);
uint32_t Image_GetPixelMask(const Image* image);
// A colour 0x00BBGGRR as a pixel of the surface's format.
uint32_t Image_RGB2SurfaceColour(platform::display::Surface* surface, uint32_t colour);
// Copies a parsed BMP (8 or 24 bits) into a 16-bit surface of its size, rows top first.
int Image_CopyDataToSurface(platform::display::Surface* surface, const BMP_Info* info);

int Image_GetPixel(Image* image, int x, int y, uint32_t* value);
// Fills a caller-owned record from a surface it takes over.
Image* Image_InitFromSurface(Image* record, platform::display::Surface* surface, uint32_t width, uint32_t height);
// Copies the back surface's top-left corner into a new surface of a caller-owned record.
Image* Image_CreateFromBackBuffer(Image* record, int width, int height);
int Image_SaveBMP(Image* image, const char* file);

