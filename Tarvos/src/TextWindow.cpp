// TextWindow: the circular text buffer with its pages, the word-wrapping layout and the
// drawing of the newest lines that fit.
#include "TextWindow.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "Fonts.h"
#include "Memory.h"

namespace {

// Keeps printed text in a circular buffer and, at each update, lays it out afresh in word-wrapped
// lines and draws the newest that fit. The print functions only store characters;
// TextWindow_Update picks the stretch to show, passes it through LayOut and DrawLines and saves
// the line starts, from which the next update finds a whole line to begin with once the buffer has
// wrapped. An overlay text has its own array and timer and takes the place of the normal text
// while its flag is set.
enum { TEXTWINDOW_FORMATTED = 1024 };
// Separates pages: TextWindow_VPrintF counts these to find a page, and LayOut stops at the first
// one it meets.
constexpr char kPageBreak = 7;
constexpr float kOverlayTime = 25.0f;  // one second

// Text laid out in lines: where each line starts (a position in the text) and how wide it is.
struct Layout {
  int32_t starts[TEXTWINDOW_MAXLINES];
  int widths[TEXTWINDOW_MAXLINES];
  int count;
  int32_t end;  // the position after the last character laid out
};

// A stretch of a circular text: count characters from start, wrapping at size.
struct Stretch {
  const char* text;
  uint32_t size;
  int32_t start;
  uint32_t count;
};

// The next index in a circular text: with a size of 100, position 99 is followed by 0.
int32_t Advance(int32_t position, uint32_t size) { return position + 1 >= static_cast<int32_t>(size) ? 0 : position + 1; }

// Opens a new line; a full table drops its oldest line so that the newest are kept.
void BeginLine(Layout* layout, int32_t start) {
  if (layout->count == TEXTWINDOW_MAXLINES) {
    // Both tables move down by one entry together, so a start and its width keep the same index.
    std::memmove(layout->starts, layout->starts + 1, sizeof layout->starts - sizeof layout->starts[0]);
    std::memmove(layout->widths, layout->widths + 1, sizeof layout->widths - sizeof layout->widths[0]);
    layout->count--;
  }
  layout->starts[layout->count] = start;
  layout->widths[layout->count] = 0;
  layout->count++;
}

// Word wrap: each white-space character marks where a following line may start; a line
// that would grow wider than the window goes on at the last mark with the word since then.
void LayOut(Font* font, float windowWidth, const Stretch& stretch, Layout* layout) {
  layout->count = 0;
  layout->end = stretch.start;
  if (stretch.size == 0) return;
  BeginLine(layout, stretch.start);
  // lineWidth covers the whole current line, wordWidth only the part since its last white space.
  // mark is the position just behind that white space, or -1 while the line has none.
  int lineWidth = 0, wordWidth = 0;
  int32_t mark = -1;
  int32_t position = stretch.start;
  for (uint32_t i = 0; i < stretch.count; i++, position = Advance(position, stretch.size)) {
    // The cast matters for isspace, whose behaviour is undefined for negative values other than
    // EOF, as a plain char above 127 can be.
    const unsigned char c = static_cast<unsigned char>(stretch.text[position]);
    if (c == kPageBreak) break;
    if (c == '\n') {
      layout->widths[layout->count - 1] = lineWidth;
      BeginLine(layout, Advance(position, stretch.size));
      lineWidth = wordWidth = 0;
      mark = -1;
      continue;
    }
    const int width = Font_GetCharWidth(font, c);
    // White space is added without a width test, so it may hang over the window's edge; only a
    // following visible character causes the break.
    if (std::isspace(c)) {
      lineWidth += width;
      wordWidth = 0;
      mark = Advance(position, stretch.size);
      continue;
    }
    // In a window 70 wide with characters of 10, "aaaa bbbb" reaches 70 after the second b. The
    // third would make 80, so the line closes at 70 - 20 = 50 and the next starts at position 5
    // with the 20 already measured. Without a mark there is nowhere to break, and a word wider
    // than the window runs on.
    if (static_cast<float>(lineWidth + width) > windowWidth && mark >= 0) {
      layout->widths[layout->count - 1] = lineWidth - wordWidth;
      BeginLine(layout, mark);
      lineWidth = wordWidth;
      mark = -1;
    }
    lineWidth += width;
    wordWidth += width;
  }
  layout->widths[layout->count - 1] = lineWidth;
  layout->end = position;
}

// Draws the newest lines that fit (moved back by scroll lines); answers 1 when some did not
// fit.
int DrawLines(TextWindow* window, const Stretch& stretch, const Layout& layout, int scroll, float* bottom) {
  const int lineHeight = Font_GetHeight(window->font);
  const int visible = static_cast<int>(window->visibleLines);
  const int count = layout.count;
  const int range = count - visible + 1;
  // The double remainder brings any scroll, negative ones too, into 0 to range - 1. With 10 lines
  // and 4 visible the range is 7, so -1 becomes 6, the oldest view.
  scroll = range > 0 ? ((scroll % range) + range) % range : 0;
  int first = 0, last = count - 1, row = 0;
  if (count > visible) {
    first = count - visible - scroll;
    last = count - scroll - 1;
    row = -first;
  }
  float lowest = -1.0f;
  for (int line = first; line <= last; line++) {
    const float y = window->y + static_cast<float>((line + row) * lineHeight);
    float x = window->x;
    if (window->flags & TEXTWINDOW_CENTRED) x += (window->width - static_cast<float>(layout.widths[line])) / 2.0f;
    // A line reaches up to the start of the next, so the white space or newline that ended it is
    // passed to the font as well.
    const int32_t end = line + 1 < count ? layout.starts[line + 1] : layout.end;
    int pen = static_cast<int>(x);
    for (int32_t position = layout.starts[line]; position != end; position = Advance(position, stretch.size))
      pen += Font_OutputChar(window->font, pen, static_cast<int>(y), static_cast<unsigned char>(stretch.text[position]), 1);
    if (y > lowest) lowest = y;
  }
  // When no line was drawn, lowest is still -1 and *bottom keeps the value it had.
  if (bottom != nullptr && lowest >= 0.0f) *bottom = lowest + static_cast<float>(lineHeight);
  return count > visible;
}

void UpdateVisibleLines(TextWindow* window) {
  const int lineHeight = Font_GetHeight(window->font);
  // The division drops a partly visible line: a height of 100 with lines of 12 gives 8. A font
  // height of 0 is caught before it can divide.
  window->visibleLines = lineHeight > 0 && window->height > 0.0f ? static_cast<uint32_t>(static_cast<int>(window->height) / lineHeight) : 0;
}

}  // namespace

// A bufferSize of 0 gives a window without a text buffer, which can still show overlays. The font
// is kept as a pointer and not freed by TextWindow_Remove, so it must outlive the window's
// updates.
TextWindow* TextWindow_Create(Font* font, const TextWindowRect* rect, uint32_t bufferSize) {
  TextWindow* window = static_cast<TextWindow*>(Mem_Alloc(sizeof(TextWindow)));
  if (window == nullptr) return nullptr;
  std::memset(window, 0, sizeof *window);
  if (bufferSize > 0) {
    window->buffer = static_cast<char*>(Mem_Alloc(bufferSize));
    if (window->buffer == nullptr) {
      Mem_Free(window);
      return nullptr;
    }
    std::memset(window->buffer, 0, bufferSize);
  }
  window->font = font;
  if (rect != nullptr) {
    window->x = rect->x;
    window->y = rect->y;
    window->width = rect->width;
    window->height = rect->height;
  }
  window->bufferSize = bufferSize;
  window->flags = TEXTWINDOW_CENTRED;
  return window;
}

void TextWindow_EnableCentering(TextWindow* window, int on) {
  if (window == nullptr) return;
  if (on) {
    window->flags |= TEXTWINDOW_CENTRED;
  } else {
    window->flags &= ~static_cast<uint32_t>(TEXTWINDOW_CENTRED);
  }
}

void TextWindow_Remove(TextWindow* window) {
  if (window == nullptr) return;
  Mem_Free(window->buffer);
  Mem_Free(window);
}

void TextWindow_ChangePosition(TextWindow* window, float x, float y) {
  if (window == nullptr) return;
  window->x = x;
  window->y = y;
}

void TextWindow_ChangeSize(TextWindow* window, float width, float height) {
  if (window == nullptr) return;
  // Takes effect at the next update, which recomputes the visible lines and wraps the text anew.
  window->width = width;
  window->height = height;
}

void TextWindow_VPrintF(TextWindow* window, int page, const char* format, va_list args) {
  if (window == nullptr || format == nullptr) return;
  char text[TEXTWINDOW_FORMATTED];
  // Longer text is cut to 1023 characters and a terminating zero.
  std::vsnprintf(text, sizeof text, format, args);
  const char* from = text;
  // Page 0 starts at the beginning; for page 2 of a text, two page breaks are passed over. A text
  // with fewer breaks than that prints nothing.
  for (int skipped = 0; skipped < page; skipped++) {
    from = std::strchr(from, kPageBreak);
    if (from == nullptr) return;
    from++;
  }
  if (window->bufferSize == 0) return;
  for (; *from != '\0'; from++) {
    window->buffer[window->writePosition] = *from;
    // From the first wrap on, the flag tells TextWindow_Update that old text also lies behind the
    // write position.
    if (++window->writePosition >= static_cast<int32_t>(window->bufferSize)) {
      window->writePosition = 0;
      window->flags |= TEXTWINDOW_WRAPPED;
    }
  }
}

void TextWindow_PrintF(TextWindow* window, const char* format, ...) {
  va_list args;
  va_start(args, format);
  TextWindow_VPrintF(window, 0, format, args);
  va_end(args);
}

void TextWindow_PagePrintF(TextWindow* window, int page, const char* format, ...) {
  va_list args;
  va_start(args, format);
  TextWindow_VPrintF(window, page, format, args);
  va_end(args);
}

void TextWindow_PrintFOverlay(TextWindow* window, int atOnce, const char* format, ...) {
  if (window == nullptr || format == nullptr) return;
  va_list args;
  va_start(args, format);
  std::vsnprintf(window->overlay, sizeof window->overlay, format, args);
  va_end(args);
  // With atOnce the timer starts at 0, so the first update with a positive frame time draws the
  // text and then ends the overlay. Otherwise, at a frame time of 1, it is drawn 26 times, as the
  // timer must fall below 0.
  window->overlayTimer = atOnce ? 0.0f : kOverlayTime;
  window->flags |= TEXTWINDOW_OVERLAY;
}

int TextWindow_Update(TextWindow* window, int scroll, float frameTime, float* bottom) {
  if (bottom != nullptr) *bottom = 0.0f;
  if (window == nullptr) return 0;
  // While an overlay shows, the buffer is neither laid out nor drawn, and the saved line starts
  // stay as they were.
  if (window->flags & TEXTWINDOW_OVERLAY) return TextWindow_UpdateOverlay(window, frameTime, bottom);
  UpdateVisibleLines(window);
  if (window->bufferSize == 0) return 0;

  // After the buffer wrapped, the oldest whole line still in it is the line start of the
  // last layout that follows the write position most closely.
  const uint32_t size = window->bufferSize;
  int32_t start = 0;
  uint32_t count = static_cast<uint32_t>(window->writePosition);
  if (window->flags & TEXTWINDOW_WRAPPED) {
    uint32_t nearest = size;
    for (uint32_t line = 0; line < window->lineCount && line < TEXTWINDOW_MAXLINES; line++) {
      // Distance forward from the write position, with negative differences brought into 0 to size
      // - 1. For a size of 100, a write position of 30 and line starts 10, 45 and 80, the
      // distances are 80, 15 and 50; the text then starts at 45 and is 100 - 15 = 85 characters
      // long.
      const int64_t distance = ((static_cast<int64_t>(window->lineStarts[line]) - window->writePosition) % size + size) % size;
      if (distance > 0 && distance < nearest) nearest = static_cast<uint32_t>(distance);
    }
    start = static_cast<int32_t>((static_cast<uint32_t>(window->writePosition) + nearest) % size);
    count = size - nearest;
    if (count == 0) count = size;  // no line start known: the whole buffer from its oldest character
  }
  const Stretch stretch = {window->buffer, size, start, count};
  Layout layout;
  LayOut(window->font, window->width, stretch, &layout);
  // These are buffer positions, not offsets from start, so they still hold after the write
  // position has moved on.
  std::memcpy(window->lineStarts, layout.starts, sizeof(int32_t) * static_cast<size_t>(layout.count));
  window->lineCount = static_cast<uint32_t>(layout.count);
  DrawLines(window, stretch, layout, scroll, bottom);
  return 0;
}

int TextWindow_UpdateOverlay(TextWindow* window, float frameTime, float* bottom) {
  if (window == nullptr) return 0;
  UpdateVisibleLines(window);
  // The overlay always starts at 0 and ends at its terminating zero, so this stretch does not
  // wrap.
  const Stretch stretch = {window->overlay, sizeof window->overlay, 0, static_cast<uint32_t>(std::strlen(window->overlay))};
  Layout layout;
  LayOut(window->font, window->width, stretch, &layout);
  const int tooLong = DrawLines(window, stretch, layout, 0, bottom);
  window->overlayTimer -= frameTime;
  // Tested after drawing, so the text is still shown in the update that ends it.
  if (window->overlayTimer < 0.0f) window->flags &= ~static_cast<uint32_t>(TEXTWINDOW_OVERLAY);
  return tooLong;
}

void TextWindow_Clear(TextWindow* window) {
  if (window == nullptr) return;
  if (window->buffer != nullptr) std::memset(window->buffer, 0, window->bufferSize);
  std::memset(window->overlay, 0, sizeof window->overlay);
  window->lineCount = 0;
  window->writePosition = 0;
  // The flag must go together with the write position; otherwise the next update would lay out the
  // zeroed buffer as old text.
  window->flags &= ~static_cast<uint32_t>(TEXTWINDOW_WRAPPED);
}

// The counts are those of the latest update, not of text printed since; a null window gives zeros.
void TextWindow_GetInfo(TextWindow* window, uint32_t* lineCount, uint32_t* visibleLines) {
  if (lineCount != nullptr) *lineCount = window ? window->lineCount : 0;
  if (visibleLines != nullptr) *visibleLines = window ? window->visibleLines : 0;
}
