// Fonts: bitmap fonts cut from one image of 10 x 19 equal cells holding the characters 32 to
// 221, each cell trimmed on its right to the character's width. Text is measured and drawn
// onto the back surface with line breaks, tab stops and inline images.
//
// Formats are printf formats (from code, never from data) with one conversion of their own:
// %b takes an Image and draws it inline, its top-left corner at the pen.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "Images.h"

enum { FONT_COLUMNS = 10, FONT_ROWS = 19, FONT_FIRSTCHAR = 32, FONT_CELLS = FONT_COLUMNS * FONT_ROWS };

struct Font {
  Image* image;  // colour-keyed
  ImageRect cells[FONT_CELLS];
  uint32_t lineHeight;
  uint32_t tabWidth;
  uint32_t reserved;
  Font* next;  // free-list link; a record in use points to itself
};

void Font_Initialise(void);
void Font_Shutdown(void);

Font* Font_Load(const char* imageFile);
Font* Font_Create(Image* image);
void Font_Remove(Font* font);
void Font_RunThroughLists(void (*function)(Font* font, void* data), void* data);

// Draw formatted text with its top-left corner at (x, y); answer the width of the widest line.
int Font_PrintF(Font* font, int x, int y, const char* format, ...);
int Font_VPrintF(Font* font, int x, int y, const char* format, va_list args);
// Measure without drawing.
int Font_GetStringWidth(Font* font, const char* format, ...);
int Font_GetStringLines(Font* font, const char* format, ...);
void Font_GetStringInfo(Font* font, int* width, int* lines, const char* format, ...);
void Font_VGetStringInfo(Font* font, int* width, int* lines, const char* format, va_list args);

// One character (as an unsigned byte), drawn when draw is set; answers its width (0 for a
// character without a cell).
int Font_OutputChar(Font* font, int x, int y, int character, int draw);
int Font_GetCharWidth(Font* font, int character);
int Font_GetHeight(Font* font);
// Tab stops every width pixels, or every width spaces when inSpaces is set; 0 turns tabs off.
void Font_SetTabWidth(Font* font, int width, int inSpaces);
void Font_GetPenColour(Font* font, float* r, float* g, float* b);
