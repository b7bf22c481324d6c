// DirectDraw: the display drivers, their 3D devices and display modes for the display
// choice; the display set-up (full screen with flipping, or a window with an off-screen
// back buffer); presentation, clearing, colours as pixel values, texture and video
// memory, and saving the back buffer or a surface.
#pragma once

#include <cstdint>

#include "platform/display/Display.h"

namespace platform::window {
class Window;
}

typedef platform::display::Surface DirectDraw_Surface;
typedef platform::display::Display DirectDraw_Interface;

enum {
  DIRECTDRAW_VALID = 0x1,
  // Drivers.
  DIRECTDRAW_DRIVER_PRIMARY = 0x10,     // the primary display driver: created without a GUID
  DIRECTDRAW_DRIVER_WINDOWED = 0x20,    // can run in a window
  // Devices.
  DIRECTDRAW_DEVICE_8BIT = 0x10,
  DIRECTDRAW_DEVICE_16BIT = 0x20,
  DIRECTDRAW_DEVICE_24BIT = 0x40,
  DIRECTDRAW_DEVICE_32BIT = 0x80,
  DIRECTDRAW_DEVICE_RGB = 0x1000,
  DIRECTDRAW_DEVICE_HARDWARE = 0x2000,
  DIRECTDRAW_DEVICE_VIDEOTEXTURES = 0x4000,
  DIRECTDRAW_DEVICE_SYSTEMTEXTURES = 0x8000,
};

struct DirectDraw_Driver {
  platform::display::Guid guid;  // unset for the primary display driver
  char desc[256];                // "%s (%s)" of description and name
  uint32_t flags;
};

struct DirectDraw_Device {
  platform::display::Guid guid;
  char desc[256];                // "%s (%s)" of name and description
  uint32_t flags;
};

struct DirectDraw_Mode {
  uint32_t width, height, depth;
  char desc[256];                // "%ix%i (%i bit)" full screen, "%ix%i" windowed
  uint32_t flags;
};

// A colour rectangle in floats (truncated to x, y, x + width, y + height).
struct DirectDraw_Rect {
  float x, y, width, height;
};

void DirectDraw_Initialise(platform::window::Window* window);
// The enumerations fill the caller's list: count gives the room on entry (entries beyond
// it are not kept) and the number filled on return.
int DirectDraw_EnumDrivers(DirectDraw_Driver* list, int* count);
int DirectDraw_EnumDevices(const DirectDraw_Driver* driver, DirectDraw_Device* list, int* count);
int DirectDraw_EnumModes(const DirectDraw_Driver* driver, int fullScreen, DirectDraw_Mode* list, int* count);

int DirectDraw_Setup(int fullScreen, const DirectDraw_Driver* driver, const DirectDraw_Device* device,
                     const DirectDraw_Mode* mode, int x, int y, int width, int height);
int DirectDraw_SetupFullScreen(const DirectDraw_Driver* driver, const DirectDraw_Device* device,
                               const DirectDraw_Mode* mode);
int DirectDraw_SetupWindowed(const DirectDraw_Device* device, int x, int y, int width, int height);
int DirectDraw_CreateClipper(int fullScreen, int width, int height);

void DirectDraw_Flip(void);
void DirectDraw_BlitToWindow(void);
void DirectDraw_ReturnFrontBuffer(void);
void DirectDraw_Clear(const DirectDraw_Rect* rect, uint32_t colour);
uint32_t DirectDraw_GetColour(DirectDraw_Surface* surface, uint32_t colour);
int DirectDraw_CountMaskBits(uint32_t mask);
int DirectDraw_GetAvailTextureMem(uint32_t* total, uint32_t* free);
int DirectDraw_GetAvailVideoMem(uint32_t* total, uint32_t* free);
void DirectDraw_AdjustTextureUsage(uint32_t* bytes);
// palette: 256 entries of red, green, blue and an unused byte.
void DirectDraw_Blt8To16(DirectDraw_Surface* target, DirectDraw_Surface* source, const uint8_t* palette);
int DirectDraw_SaveBMP(DirectDraw_Surface* surface, const char* fileName);
void DirectDraw_DumpBackBuffer(const char* path);
void DirectDraw_Shutdown(void);

DirectDraw_Interface* DirectDraw_GetInterface(void);
DirectDraw_Surface* DirectDraw_GetFrontSurface(void);
DirectDraw_Surface* DirectDraw_GetBackSurface(void);
int DirectDraw_IsFullScreen(void);
