// The windows of the user interface: each dialog, chooser and the main window's menu bar
// draws with an ImGui context of its own in an SDL window that shares the main OpenGL
// context. One event hook hands every event of such a window to its context.
#pragma once

#include <cstdint>

struct SDL_Window;
struct ImGuiContext;

namespace platform::window {
class Window;
}

namespace platform::ui {

struct Host {
  SDL_Window* window = nullptr;
  ImGuiContext* context = nullptr;
  uint32_t windowId = 0;
  bool ownsWindow = false;  // false for the main window's menu bar
  bool closeAsked = false;  // the close box was used since the last look
  bool wantsMouse = false;  // the last frame's answer: mouse events are the host's
  bool modal = false;       // a window the user must answer: its pictures are presented frames
  // Where the window's last mouse motion put the pointer, until it leaves the window: the
  // pointer for drivers that keep no mouse focus of their own (headless, scripted).
  bool pointerInside = false;
  int pointerX = 0, pointerY = 0;
};

// A new window of the given client size in pixels at (x, y) (negative: centred); null when
// no window or context can be had.
Host* Host_Create(const char* title, int x, int y, int width, int height);
// A host drawing over an existing window (its events are shared with the window's owner).
Host* Host_ForWindow(window::Window* window);
void Host_Destroy(Host* host);
// Starts an ImGui frame in the host's window (its context made current); false when the
// window cannot be drawn.
bool Host_BeginFrame(Host* host);
// Renders the frame; clear paints the background first; swap shows it (a modal window's
// picture counts as a presented frame for the input script, which then plays into it). The
// OpenGL state the host changes is put back, so that a box may come up in the middle of a
// program's own drawing.
void Host_EndFrame(Host* host, bool clear, bool swap);
// While a modal window runs: the program's windows still get their other messages
// (activation, size, move, the menu loop's end), but no input, as an owner disabled by its
// dialog. Answers true
// when the program was asked to close (a Close handed to its window) or to quit (the Quit
// posted again for the program's own loop): the modal window then ends.
bool Host_PumpWhileModal();
// Whether video exists, so that hosts can be made.
bool Host_VideoReady();

// Dialog units to pixels: a little larger than the classic 8-point font's units, so that
// the DejaVu texts fit the controls.
constexpr float kUnitX = 1.75f, kUnitY = 1.875f;

}  // namespace platform::ui
