// A real X display for the suites that need one, with no window manager on it: an Xvfb
// server of 800 x 600 with only its built-in fonts (SDL's own message box finds none of the
// fonts it asks for), on a display number it picks itself. The whole suite runs against it:
// SDL's X11 driver is chosen in place of the headless one. Pictures saved by the input script
// are read back as 24-bit BMPs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace xdisplay {

constexpr int kScreenWidth = 800, kScreenHeight = 600;

// The display's name (":N"), once the suite's server runs.
const std::string& DisplayName();

struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;  // top row first
  // Whether the pixel is darker than anything drawn on purpose (the cleared black).
  bool Black(int x, int y) const;
};
// A 24-bit BMP as the input script saves it; an empty picture when it cannot be read.
Picture ReadBmp(const std::string& path);

// Runs a shell command line; answers its exit status (-1 when it did not exit).
int Run(const std::string& command);

}  // namespace xdisplay
