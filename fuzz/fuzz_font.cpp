// Font sheets: the input is a BMP read as a font's image. The cells are cut and trimmed,
// and a fixed text of every character, with tabs, line breaks and an inline image, is
// measured and drawn onto the back surface of a small window.
#include <cstdint>
#include <cstdlib>

#include "Bmp.h"
#include "DirectDraw.h"
#include "Draw.h"
#include "Fonts.h"
#include "FuzzData.h"
#include "Images.h"
#include "Main.h"

namespace {

// Every character from 1 to 255 (a '%' doubled), so that each cell is drawn.
const char* Text() {
  static char text[600];
  int n = 0;
  for (int c = 1; c < 256; c++) {
    text[n++] = static_cast<char>(c);
    if (c == '%') text[n++] = '%';
  }
  text[n] = '\0';
  return text;
}

// Sheets of a sensible size only: the largest sides make surfaces of half a gigabyte.
bool SmallSheet(const uint8_t* data, size_t size) {
  BMP_Info info;
  if (!BMP_Parse(data, static_cast<int>(size), &info)) return true;
  const bool small = static_cast<int64_t>(info.width) * info.height <= (1 << 20);
  BMP_Cleanup(&info);
  return small;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool started = [] {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    fuzzdata::StartDataFolder("fuzzfont");
    if (Main_InitApp(nullptr) != 1) std::abort();
    DirectDraw_Initialise(Main_GetWindow());
    if (DirectDraw_SetupWindowed(nullptr, 0, 0, 320, 240) != 1) std::abort();
    Image_Initialise();
    Font_Initialise();
    Draw_Initialise(nullptr);
    return true;
  }();
  (void)started;
  if (size > (1u << 22) || !SmallSheet(data, size)) return 0;
  fuzzdata::WriteData("font.bmp", data, size);
  Font* font = Font_Load("font.bmp");
  if (!font) return 0;
  int width = 0, lines = 0;
  Font_GetStringInfo(font, &width, &lines, "%s", Text());
  Font_SetTabWidth(font, 3, 1);
  Font_PrintF(font, 5, 5, "%s", Text());
  Font_PrintF(font, -40, 230, "A\tB\nC %b D", font->image);
  Font_SetTabWidth(font, 0, 0);
  Font_PrintF(font, 300, -10, "\t%s\n\n", Text());
  for (int c = 0; c < 256; c++) width += Font_GetCharWidth(font, c);
  Font_Remove(font);
  volatile int sink = width + lines;
  (void)sink;
  return 0;
}
