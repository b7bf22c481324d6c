// tim: PlayStation TIM images read whole into a record (image and colour-table blocks with
// their video-memory places), with the accessors through which the HMD writer reads them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/display/Surface.h"

struct TimImageBlock {
  const uint8_t* data;  // the pixel words, inside the record's file data
  uint16_t x;           // VRAM x, in 16-bit words
  uint16_t width;       // in 16-bit words
  uint16_t y;
  uint16_t height;
};

struct TimClutBlock {
  uint16_t x, y, width, height;
  uint32_t* entries;  // width * height converted entries (STP bit 0, red 1-5, green 6-10, blue 11-15)
};

struct TimImage {
  uint32_t id;
  uint32_t flags;  // bits 0-2 pixel mode, bit 3 a colour-table block follows
  TimImageBlock* images;
  TimClutBlock* cluts;
  uint32_t imageCount;
  uint32_t clutCount;
  uint8_t* fileData;
  uint32_t fileSize;
};

enum : uint32_t { TIM_FLAG_CLUT = 0x08, TIM_PIXEL_MODE_MASK = 0x07 };

// Reads the file; false (record empty) when it cannot be read, or, with a warning naming the
// file, when its blocks do not add up or its format is one no export can place (a pixel mode
// above 4, a colour table beside 15- or 24-bit pixels, a table of no whole number of 16-entry
// palettes, or of 256-entry ones for 8-bit pixels).
bool Tim_Load(TimImage* image, const char* path);
// Parses data already held by the record (fileData, fileSize, which it then owns); false,
// with the record emptied and its data freed, when the blocks do not fit the data exactly or
// the format is refused as above.
bool Tim_Parse(TimImage* image);
// Frees what the record holds and empties it; the record itself stays the caller's.
void Tim_Free(TimImage* image);

// Accessors answer 0 for a missing record or a block index outside the blocks.
uint32_t Tim_GetImageX(const TimImage* image, uint32_t block);
uint32_t Tim_GetImageY(const TimImage* image, uint32_t block);
uint32_t Tim_GetImageWidth(const TimImage* image, uint32_t block);
uint32_t Tim_GetImageHeight(const TimImage* image, uint32_t block);
const uint8_t* Tim_GetImageData(const TimImage* image, uint32_t block);
uint32_t Tim_GetClutX(const TimImage* image, uint32_t block);
uint32_t Tim_GetClutY(const TimImage* image, uint32_t block);
uint32_t Tim_GetClutWidth(const TimImage* image, uint32_t block);
uint32_t Tim_GetClutHeight(const TimImage* image, uint32_t block);
uint32_t Tim_GetClutRed(const TimImage* image, uint32_t block, uint32_t entry);
uint32_t Tim_GetClutGreen(const TimImage* image, uint32_t block, uint32_t entry);
uint32_t Tim_GetClutBlue(const TimImage* image, uint32_t block, uint32_t entry);
uint32_t Tim_GetClutStp(const TimImage* image, uint32_t block, uint32_t entry);
uint32_t Tim_GetImageCount(const TimImage* image);
uint32_t Tim_GetClutCount(const TimImage* image);
// 4, 8, 15, 24, 0 (mixed) or -1: by the named colour table's size when the image has one,
// else by the pixel mode.
int32_t Tim_GetBitDepth(const TimImage* image, uint32_t clutBlock);
// A TIM colour (red 0-4, green 5-9, blue 10-14, STP 15) as a converted entry.
uint32_t Tim_ConvertColour(uint16_t colour);
// Checks that a rectangle of a surface, placed at (x, y) of an image block, lies inside the
// block (16-bit words across, rows down) and that the surface can be locked over it; false
// otherwise. Nothing is copied: the image keeps its pixels and the surface its own.
bool Tim_CopyFromSurface(TimImage* image, uint32_t block, platform::display::Surface* surface, uint32_t x, uint32_t y,
                         const platform::display::Rect& rectangle);
