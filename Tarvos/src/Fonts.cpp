// Fonts: cutting the cells from the font image, the font pool, and formatting, measuring and
// drawing text.
#include "Fonts.h"

#include <cstdio>
#include <cstring>
#include <cwchar>

#include "Error.h"
#include "Pool.h"

namespace {

enum { FONT_TEXT = 1024, FONT_MAXMARKERS = 64, FONT_MARKERLENGTH = 13 };  // @[0x, 8 digits, ]

Pool<Font> fontPool{__FILE__, POOL_MAXBLOCKS};

// ---- Formatting ------------------------------------------------------------------------------------
//
// The text is formatted here rather than by vsnprintf alone: %b takes an Image, which is
// written into the text as the marker @[0x<8 hex digits>] naming the image's pool handle.
// The places of the markers written are kept beside the text, so that only they draw images:
// the same characters coming from an argument are plain text.

struct FontMarker {
  // Index in FontText::text of the marker's '@'. PrintCore compares it with its read position to
  // tell a real marker from the same characters in plain text.
  int offset;
  uint32_t handle;
};

// Result of one formatting pass. The text stays null-terminated and holds at most 1023 characters,
// length excludes the terminator, and markers are stored in rising order of offset because text is
// only ever appended.
struct FontText {
  char text[FONT_TEXT];
  int length;
  FontMarker markers[FONT_MAXMARKERS];
  int markerCount;
};

// Cuts the run to what still fits, keeping one byte for the terminator. With length at 1020 there
// is room for 3 characters, so a run of 10 adds 3; at 1023 nothing is added.
void Append(FontText* out, const char* text, size_t length) {
  const size_t room = FONT_TEXT - 1 - static_cast<size_t>(out->length);
  if (length > room) length = room;
  std::memcpy(out->text + out->length, text, length);
  out->length += static_cast<int>(length);
  out->text[out->length] = '\0';
}

// Formats one conversion with snprintf straight into the text (cut where it is full).
template <typename Value>
void AppendConversion(FontText* out, const char* spec, Value value) {
  // Unlike in Append, room includes the terminator, because snprintf counts it in the size it is
  // given.
  const size_t room = FONT_TEXT - static_cast<size_t>(out->length);
  const int written = std::snprintf(out->text + out->length, room, spec, value);
  if (written <= 0) return;
  // snprintf answers the length it wanted to write, not what it stored. With room 10 and a result
  // of 25, 9 characters are in the text, so length grows by room - 1. Adding 25 would put length
  // past the real end.
  out->length += static_cast<size_t>(written) < room ? written : static_cast<int>(room - 1);
}

void AppendMarker(FontText* out, const Image* image) {
  char marker[FONT_MARKERLENGTH + 1];
  std::snprintf(marker, sizeof marker, "@[0x%08x]", Image_GetHandle(image));
  // A marker that does not fit whole is left out.
  if (out->length + FONT_MARKERLENGTH > FONT_TEXT - 1 || out->markerCount >= FONT_MAXMARKERS) return;
  // The offset has to be taken before Append moves length to the end of the marker.
  out->markers[out->markerCount++] = {out->length, Image_GetHandle(image)};
  Append(out, marker, FONT_MARKERLENGTH);
}

// Length modifier of a conversion. It decides which type va_arg must read, since reading the wrong
// type would put every later argument out of step.
enum class Length { None, Char, Short, Long, LongLong, Size, Max, PtrDiff, LongDouble };

// One conversion: spec holds "%", the flags, width, precision and length as written (a '*' is
// replaced by its argument), and ends with the conversion character.
void FormatConversion(FontText* out, char* spec, Length length, char conversion, va_list* args) {
  switch (conversion) {
    case 'd':
    case 'i':
      switch (length) {
        case Length::Long: AppendConversion(out, spec, va_arg(*args, long)); break;
        case Length::LongLong: AppendConversion(out, spec, va_arg(*args, long long)); break;
        case Length::Size: AppendConversion(out, spec, va_arg(*args, long)); break;
        case Length::Max: AppendConversion(out, spec, va_arg(*args, intmax_t)); break;
        case Length::PtrDiff: AppendConversion(out, spec, va_arg(*args, ptrdiff_t)); break;
        // char and short arrive promoted to int, so both are read as int. The "hh" or "h" still in
        // spec makes snprintf narrow the value: 300 under %hhd comes out as 44.
        default: AppendConversion(out, spec, va_arg(*args, int)); break;
      }
      break;
    case 'u':
    case 'o':
    case 'x':
    case 'X':
      switch (length) {
        case Length::Long: AppendConversion(out, spec, va_arg(*args, unsigned long)); break;
        case Length::LongLong: AppendConversion(out, spec, va_arg(*args, unsigned long long)); break;
        case Length::Size: AppendConversion(out, spec, va_arg(*args, size_t)); break;
        case Length::Max: AppendConversion(out, spec, va_arg(*args, uintmax_t)); break;
        case Length::PtrDiff: AppendConversion(out, spec, va_arg(*args, ptrdiff_t)); break;
        default: AppendConversion(out, spec, va_arg(*args, unsigned int)); break;
      }
      break;
    case 'c':
      if (length == Length::Long) {
        (void)va_arg(*args, wint_t);  // wide characters are not drawn
      } else {
        AppendConversion(out, spec, va_arg(*args, int));
      }
      break;
    case 's':
      if (length == Length::Long) {
        (void)va_arg(*args, const wchar_t*);
      } else {
        const char* text = va_arg(*args, const char*);
        // A null string would be undefined behaviour in snprintf, so readable text takes its
        // place.
        AppendConversion(out, spec, text ? text : "(null)");
      }
      break;
    case 'p': AppendConversion(out, spec, va_arg(*args, void*)); break;
    case 'f': case 'F': case 'e': case 'E': case 'g': case 'G': case 'a': case 'A':
      if (length == Length::LongDouble) {
        AppendConversion(out, spec, va_arg(*args, long double));
      } else {
        AppendConversion(out, spec, va_arg(*args, double));
      }
      break;
    // The pointer is still taken from the list, so that the conversions after it get their own
    // arguments.
    case 'n': (void)va_arg(*args, void*); break;  // nothing is written through an argument
    case 'b': AppendMarker(out, va_arg(*args, const Image*)); break;
    default: Append(out, spec, std::strlen(spec)); break;  // not a conversion: the text as written
  }
}

// Reads a number or a '*' argument of a conversion into spec; answers where it ends.
const char* ReadNumber(const char* p, char* spec, size_t* used, size_t size, va_list* args) {
  if (*p == '*') {
    *used += static_cast<size_t>(std::snprintf(spec + *used, size - *used, "%d", va_arg(*args, int)));
    return p + 1;
  }
  while (*p >= '0' && *p <= '9' && *used + 1 < size) spec[(*used)++] = *p++;
  while (*p >= '0' && *p <= '9') p++;
  return p;
}

// Walks the format once: plain runs are copied whole, "%%" gives one percent sign, and other
// conversions are rebuilt in spec for FormatConversion. Earlier contents of out are discarded.
void FormatText(FontText* out, const char* format, va_list args) {
  out->length = 0;
  out->markerCount = 0;
  out->text[0] = '\0';
  va_list walk;
  // Works on a copy, because the helpers advance the list through a pointer and a va_list
  // parameter may be an array type whose address does not match va_list*.
  va_copy(walk, args);
  const char* p = format;
  while (*p != '\0') {
    if (*p != '%') {
      const char* next = std::strchr(p, '%');
      const size_t run = next ? static_cast<size_t>(next - p) : std::strlen(p);
      Append(out, p, run);
      p += run;
      continue;
    }
    if (p[1] == '%') {
      Append(out, "%", 1);
      p += 2;
      continue;
    }
    // The limits below keep spec within its 64 bytes: flags stop at 16, the width at 39 and the
    // precision at 51 characters, which leaves room for two length letters, the conversion
    // character and the terminator.
    char spec[64];
    size_t used = 0;
    spec[used++] = *p++;
    while (*p != '\0' && std::strchr("-+ #0'", *p) != nullptr && used < 16) spec[used++] = *p++;
    // A '*' needs up to 11 characters, as in -2147483648, and at most 16 are used by now, so it
    // fits under the limit of 40.
    p = ReadNumber(p, spec, &used, 40, &walk);
    if (*p == '.') {
      spec[used++] = *p++;
      p = ReadNumber(p, spec, &used, 52, &walk);
    }
    Length length = Length::None;
    const char* lengthStart = p;
    // The two-letter forms are tested before the single letters; otherwise "ll" would be taken as
    // 'l' with a second 'l' as the conversion character.
    if (p[0] == 'h' && p[1] == 'h') { length = Length::Char; p += 2; }
    else if (p[0] == 'l' && p[1] == 'l') { length = Length::LongLong; p += 2; }
    else if (*p == 'h') { length = Length::Short; p++; }
    else if (*p == 'l') { length = Length::Long; p++; }
    else if (*p == 'q') { length = Length::LongLong; p++; }
    else if (*p == 'L') { length = Length::LongDouble; p++; }
    else if (*p == 'z') { length = Length::Size; p++; }
    else if (*p == 'j') { length = Length::Max; p++; }
    else if (*p == 't') { length = Length::PtrDiff; p++; }
    // Nothing of the unfinished conversion is added; the text formatted up to here stands.
    if (*p == '\0') break;  // a conversion cut off by the end of the format
    const char conversion = *p++;
    // snprintf sees the standard length letters; 'q' becomes "ll".
    for (const char* l = lengthStart; l < p - 1 && used < 60; l++) {
      if (*l == 'q') {
        spec[used++] = 'l';
        spec[used++] = 'l';
      } else {
        spec[used++] = *l;
      }
    }
    spec[used++] = conversion;
    spec[used] = '\0';
    FormatConversion(out, spec, length, conversion, &walk);
  }
  va_end(walk);
}

// ---- Measuring and drawing -------------------------------------------------------------------

int PrintCore(Font* font, int x, int y, int draw, int* lines, const char* format, va_list args) {
  // Set before the checks, so a null font or format reports 0 lines; otherwise the count starts at
  // 1, even for empty text.
  if (lines != nullptr) *lines = 0;
  if (font == nullptr || format == nullptr) return 0;
  // Only the format is refused for holding a marker's opening. An argument may contain it and is
  // drawn as ordinary characters, since no marker was recorded at that place.
  if (std::strstr(format, "@[") != nullptr) {
    ERROR_FATAL("Invalid character sequence in string");
    return 0;
  }
  FontText text;
  FormatText(&text, format, args);

  int w = 0, widest = 0, lineCount = 1, marker = 0;
  int lineHeight = static_cast<int>(font->lineHeight);
  for (int i = 0; i < text.length;) {
    const unsigned char c = static_cast<unsigned char>(text.text[i]);
    // Markers lie in text order, so one index that moves forward is enough and no search is
    // needed.
    if (marker < text.markerCount && text.markers[marker].offset == i) {
      // If the handle no longer leads to an image, nothing is drawn and no width is added, but the
      // marker's 13 characters are still skipped below.
      Image* image = Image_FromHandle(text.markers[marker].handle);
      if (image != nullptr) {
        if (draw) {
          const ImagePoint at = {static_cast<float>(x + w), static_cast<float>(y)};
          Image_Display(image, nullptr, &at, nullptr);
        }
        w += static_cast<int>(image->width);
        // A tall image pushes the next line down. With a line height of 16 and an image 40 high,
        // the next line starts 40 lower, after which the height goes back to 16.
        if (static_cast<int>(image->height) > lineHeight) lineHeight = static_cast<int>(image->height);
      }
      marker++;
      i += FONT_MARKERLENGTH;
      continue;
    }
    if (c == '\n') {
      if (w > widest) widest = w;
      w = 0;
      y += lineHeight;
      lineHeight = static_cast<int>(font->lineHeight);
      lineCount++;
    } else if (c == '\t') {
      const int tab = static_cast<int>(font->tabWidth);
      // Moves to the next tab stop, counted from x and not from the screen edge. With tab 64, w 70
      // becomes 64 + 70 - 6 = 128; a w of 64 already on a stop also goes to 128. A tab width of 0
      // skips this, which also avoids a division by zero.
      if (tab > 0) w = tab + w - (w % tab);
    } else {
      w += Font_OutputChar(font, x + w, y, c, draw);
    }
    i++;
  }
  if (lines != nullptr) *lines = lineCount;
  // The last line has no line break to update widest, so it is compared here.
  return w > widest ? w : widest;
}

// The cell of a character, or null.
const ImageRect* CellOf(const Font* font, int character) {
  // The mask turns a negative char into its byte value. 'A' is 65, so index 33: row 3, column 3.
  // Bytes below 32 or above 221 have no cell.
  const int index = (character & 0xFF) - FONT_FIRSTCHAR;
  if (index < 0 || index >= FONT_CELLS) return nullptr;
  return &font->cells[index];
}

// Trims each cell on its right: top-row pixels of the pen colour at the cell's right end
// are not part of the character.
void MeasureCells(Font* font, const uint8_t* bits, int pitch, int bitsPerPixel) {
  // Pen and mask use the same byte order as value below. A 16-bit pixel 0x1234 lies in memory as
  // 34 12, gives value 0x34120000, and is compared under the mask 0xFFFF0000.
  const uint32_t pen = Image_GetPen255Pixel(font->image);
  const uint32_t mask = Image_GetPixelMask(font->image);
  const int bytes = bitsPerPixel / 8;
  // Whole division: leftover pixels at the image's right and bottom edges belong to no cell.
  const int cellWidth = static_cast<int>(font->image->width) / FONT_COLUMNS;
  const int cellHeight = static_cast<int>(font->image->height) / FONT_ROWS;
  for (int row = 0; row < FONT_ROWS; row++) {
    for (int column = 0; column < FONT_COLUMNS; column++) {
      ImageRect& cell = font->cells[row * FONT_COLUMNS + column];
      cell = {static_cast<float>(cellWidth * column), static_cast<float>(cellHeight * row), static_cast<float>(cellWidth),
              static_cast<float>(cellHeight)};
      if (cellHeight == 0) continue;
      const uint8_t* line = bits + static_cast<size_t>(cellHeight * row) * pitch;
      // Runs from the right and stops at the first pixel of another colour. In a cell 16 wide
      // whose top row has the pen in columns 10 to 15, the width becomes 10. Column 0 is not
      // tested, so a width of at least 1 remains.
      for (int k = cellWidth - 1; k >= 1; k--) {
        // The pixel's bytes in memory order as the top of a big-endian word; only the
        // pixel's own bytes are read.
        const uint8_t* pixel = line + static_cast<size_t>(cellWidth * column + k) * bytes;
        uint32_t value = 0;
        for (int b = 0; b < bytes && b < 4; b++) value |= static_cast<uint32_t>(pixel[b]) << (24 - 8 * b);
        if ((value & mask) != pen) break;
        cell.width -= 1.0f;
      }
    }
  }
  font->lineHeight = static_cast<uint32_t>(font->cells[0].height);
  // The first cell is the space, so the default tab is eight spaces wide. It has to be set after
  // the loop, once the space has been trimmed.
  font->tabWidth = 8 * static_cast<uint32_t>(font->cells[0].width);
}

}  // namespace

void Font_Initialise(void) { fontPool.Clear(); }

// Images are released through their fonts before the blocks that hold the font records go. This
// must run before Image_Shutdown, because Font_Remove still reads the image records.
void Font_Shutdown(void) {
  fontPool.ForEachInUse([](Font* font) { Font_Remove(font); });
  fontPool.FreeBlocks();
}

// On success the font takes over the image and Font_Remove will remove it; on null the image stays
// with the caller. The cells, line height and tab width are not filled in here; Font_Load does
// that through MeasureCells.
Font* Font_Create(Image* image) {
  Font* font = fontPool.Take(__LINE__);
  if (font != nullptr) font->image = image;
  return font;
}

void Font_Remove(Font* font) {
  if (font == nullptr) return ERROR_FATAL("NULL passed to Font_Remove()");
  // A record that was already given back is ignored, so a second removal does not remove the image
  // twice.
  if (!Pool<Font>::InUse(font)) return;
  if (font->image != nullptr) Image_Remove(font->image);
  font->image = nullptr;
  fontPool.Give(font);
}

void Font_RunThroughLists(void (*function)(Font* font, void* data), void* data) {
  if (function == nullptr) return;
  fontPool.ForEachInUse([&](Font* font) { function(font, data); });
}

// Loads the image, wraps it in a font, and measures the cells while the surface is locked. Until
// Font_Create succeeds a failure must remove the image directly; after that Font_Remove does it
// along with the record.
Font* Font_Load(const char* imageFile) {
  Image* image = Image_LoadBMP(imageFile, 0, 0);
  if (image == nullptr) return nullptr;
  Font* font = Font_Create(image);
  if (font == nullptr) {
    Image_Remove(image);
    return nullptr;
  }
  // Makes the low pen colour transparent, so that only the glyph pixels of a cell are drawn.
  Image_SetupTrans(image);
  int pitch = 0, bitsPerPixel = 0;
  const uint8_t* bits = static_cast<const uint8_t*>(Image_LockSurface(image, &pitch, &bitsPerPixel));
  if (bits == nullptr) {
    Font_Remove(font);
    return nullptr;
  }
  MeasureCells(font, bits, pitch, bitsPerPixel);
  Image_UnlockSurface(image);
  return font;
}

int Font_VPrintF(Font* font, int x, int y, const char* format, va_list args) {
  return PrintCore(font, x, y, 1, nullptr, format, args);
}

int Font_PrintF(Font* font, int x, int y, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int width = PrintCore(font, x, y, 1, nullptr, format, args);
  va_end(args);
  return width;
}

// Either result pointer may be null: PrintCore checks lines and this function checks width.
void Font_VGetStringInfo(Font* font, int* width, int* lines, const char* format, va_list args) {
  const int measured = PrintCore(font, 0, 0, 0, lines, format, args);
  if (width != nullptr) *width = measured;
}

void Font_GetStringInfo(Font* font, int* width, int* lines, const char* format, ...) {
  va_list args;
  va_start(args, format);
  Font_VGetStringInfo(font, width, lines, format, args);
  va_end(args);
}

int Font_GetStringWidth(Font* font, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int width = PrintCore(font, 0, 0, 0, nullptr, format, args);
  va_end(args);
  return width;
}

// Counts line breaks plus one, so "a\n" gives 2 lines. A null font or format gives 0.
int Font_GetStringLines(Font* font, const char* format, ...) {
  int lines = 0;
  va_list args;
  va_start(args, format);
  PrintCore(font, 0, 0, 0, &lines, format, args);
  va_end(args);
  return lines;
}

int Font_OutputChar(Font* font, int x, int y, int character, int draw) {
  if (font == nullptr) return 0;
  const ImageRect* cell = CellOf(font, character);
  if (cell == nullptr) return 0;
  if (draw && font->image != nullptr) {
    const ImagePoint at = {static_cast<float>(x), static_cast<float>(y)};
    // The source is the trimmed cell and no size is given, so the glyph is drawn unscaled and the
    // pen-coloured columns to its right stay off the screen.
    Image_Display(font->image, cell, &at, nullptr);
  }
  return static_cast<int>(cell->width);
}

int Font_GetCharWidth(Font* font, int character) { return Font_OutputChar(font, 0, 0, character, 0); }

int Font_GetHeight(Font* font) { return font ? static_cast<int>(font->lineHeight) : 0; }

// With a space 6 pixels wide, a width of 4 in spaces gives tab stops every 24 pixels. Negative
// widths become 0.
void Font_SetTabWidth(Font* font, int width, int inSpaces) {
  if (font == nullptr) return;
  if (inSpaces) width *= Font_GetCharWidth(font, ' ');
  font->tabWidth = width > 0 ? static_cast<uint32_t>(width) : 0;
}

// A null font reports black, because Image_GetPenZero accepts a null image.
void Font_GetPenColour(Font* font, float* r, float* g, float* b) {
  Image_GetPenZero(font ? font->image : nullptr, r, g, b);
}
