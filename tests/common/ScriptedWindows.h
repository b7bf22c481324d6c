// For suites that drive real windows with the input script: a watchdog that ends a test
// whose modal window was never answered, the script written to a file and loaded, and a
// click delivered to a window as the window system delivers it.
#pragma once

#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/window/InputScript.h"

namespace scripted {

// Ends the process when the test has not finished in time: a modal loop waiting for an
// answer that never comes must not hang the suite.
class Watchdog {
 public:
  explicit Watchdog(int seconds = 60)
      : thread_([this, seconds] {
          for (int i = 0; i < seconds * 10 && !done_; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
          if (!done_) {
            std::fprintf(stderr, "a window was left waiting for its user\n");
            std::_Exit(1);
          }
        }) {}
  ~Watchdog() {
    done_ = true;
    thread_.join();
  }

 private:
  std::atomic<bool> done_{false};
  std::thread thread_;
};

// Loads the script text (one command a line, as the input script reads it); frames count
// from this load on.
inline void LoadScript(const std::string& text) {
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("vexo_script_" + std::to_string(getpid()) + ".txt");
  std::ofstream(path) << text;
  ASSERT_TRUE(platform::window::InputScript_LoadFile(path.c_str())) << text;
  std::filesystem::remove(path);
}

// A left click at a pixel of the window: the pointer moves there and the button goes down
// and up, as the window system reports them.
inline void ClickInWindow(SDL_Window* window, int x, int y) {
  SDL_WarpMouseInWindow(window, x, y);
  SDL_Event motion{};
  motion.type = SDL_MOUSEMOTION;
  motion.motion.x = x;
  motion.motion.y = y;
  motion.motion.windowID = SDL_GetWindowID(window);
  SDL_PushEvent(&motion);
  for (const bool down : {true, false}) {
    SDL_Event event{};
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.button = SDL_BUTTON_LEFT;
    event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.button.clicks = 1;
    event.button.x = x;
    event.button.y = y;
    event.button.windowID = SDL_GetWindowID(window);
    SDL_PushEvent(&event);
  }
}

// The pixel at the centre of a control laid out at (x, y) with the size (width, height) in
// dialog units: a unit is 1.75 pixels across and 1.875 down, and the controls start 4
// pixels in from the window's corner.
inline int CentreX(int x, int width) { return static_cast<int>((x + width / 2.0) * 1.75 + 4); }
inline int CentreY(int y, int height) { return static_cast<int>((y + height / 2.0) * 1.875 + 4); }

}  // namespace scripted
