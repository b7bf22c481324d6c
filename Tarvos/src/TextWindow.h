// TextWindow: a screen rectangle of text. Text printed into it goes into a circular buffer,
// is word-wrapped to the window's width with its font, and the lines that fit are drawn, the
// newest at the bottom when there are more. An overlay text can be shown for a while instead.
#pragma once

#include <cstdarg>
#include <cstdint>

struct Font;

enum { TEXTWINDOW_OVERLAYTEXT = 1024, TEXTWINDOW_MAXLINES = 256 };

enum TextWindowFlag : uint32_t {
  TEXTWINDOW_WRAPPED = 0x1,  // the buffer has wrapped
  TEXTWINDOW_OVERLAY = 0x2,  // the overlay is shown
  TEXTWINDOW_CENTRED = 0x4,  // lines are centred
};

struct TextWindowRect {
  float x, y, width, height;
};

struct TextWindow {
  Font* font;
  float x, y, width, height;
  char* buffer;  // bufferSize characters, owned by the window
  char overlay[TEXTWINDOW_OVERLAYTEXT];
  uint32_t bufferSize;
  int32_t writePosition;
  int32_t lineStarts[TEXTWINDOW_MAXLINES];
  uint32_t lineCount;
  uint32_t visibleLines;
  float overlayTimer;  // time units (1/25 s) left for the overlay
  uint32_t flags;      // TextWindowFlag
};

// Null when memory is short. A window with an empty buffer shows nothing.
TextWindow* TextWindow_Create(Font* font, const TextWindowRect* rect, uint32_t bufferSize);
void TextWindow_EnableCentering(TextWindow* window, int on);
void TextWindow_Remove(TextWindow* window);
void TextWindow_ChangePosition(TextWindow* window, float x, float y);
void TextWindow_ChangeSize(TextWindow* window, float width, float height);

// Pages of a text are separated by the character 7; a page that the text lacks adds nothing.
void TextWindow_PrintF(TextWindow* window, const char* format, ...) __attribute__((format(printf, 2, 3)));
void TextWindow_PagePrintF(TextWindow* window, int page, const char* format, ...) __attribute__((format(printf, 3, 4)));
void TextWindow_VPrintF(TextWindow* window, int page, const char* format, va_list args);
// Shown instead of the buffer for one second, or for one update when atOnce is set.
void TextWindow_PrintFOverlay(TextWindow* window, int atOnce, const char* format, ...) __attribute__((format(printf, 3, 4)));

// Lays out and draws the window; scroll moves the view back by lines. bottom: the lowest
// pixel row used plus one line. Answers 1 when an overlay was too long to show whole.
int TextWindow_Update(TextWindow* window, int scroll, float frameTime, float* bottom);
int TextWindow_UpdateOverlay(TextWindow* window, float frameTime, float* bottom);
void TextWindow_Clear(TextWindow* window);
void TextWindow_GetInfo(TextWindow* window, uint32_t* lineCount, uint32_t* visibleLines);
