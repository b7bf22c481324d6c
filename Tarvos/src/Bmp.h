// Bmp: reads the headers of a Windows BMP held in memory and finds its pixel rows and palette.
// It reads uncompressed bottom-up BMPs of 8, 16, 24 or 32 bits (and knows 1- and 4-bit ones
// only well enough to say so); everything it reads is checked against the data first.
#pragma once

#include <cstdint>

struct BMP_Info {
  int width, height;       // pixels; rows are stored bottom-up
  int bitCount;            // 1, 4, 8, 16, 24 or 32
  int bytesPerPixel;       // 1, 2, 3, 4, or 0 below 8 bits
  int pitch;               // bytes from one stored row to the next (a multiple of 4)
  const uint8_t* pixels;   // the first stored row (the bottom row of the picture)
  int palettised;          // 8 bits with a palette
  int paletteCount;        // entries the file holds (1 to 256)
  uint8_t* palette;        // 256 entries of red, green, blue, 0 (missing entries black); 8 bits only
};

// 1 when the data is a BMP this reader can take; the info then points into data (which must
// outlive it) and owns a palette copy. 0 with a warning otherwise, the info cleared.
int BMP_Parse(const void* data, int size, BMP_Info* info);
// Frees the palette copy.
void BMP_Cleanup(BMP_Info* info);
