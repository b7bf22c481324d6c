// The main window: one SDL2 window with an OpenGL 3.3 core context, a message pump that
// turns SDL events into the messages the engine's window procedures handle, the cursor,
// mouse capture, and full screen on the desktop. At process exit the window leaves full
// screen and closes (the game ends without shutdown calls).
#pragma once

#include <cstdint>

namespace platform::window {

enum class MessageType : uint32_t {
  None,
  Close,         // the user asked to close the window
  Destroy,       // the window is going away
  Quit,          // the application is asked to end
  ActivateApp,   // active: 1 when the application gained the focus, 0 when it lost it
  Activate,      // the same, for the window
  NcActivate,
  Move,          // x, y: the new client origin on the desktop
  Size,          // x, y: the new client size
  KeyDown,       // key: SDL scan code
  KeyUp,
  SysKeyDown,    // keys pressed with Alt held, and F10
  SysKeyUp,
  MouseMove,     // x, y: client position in render pixels
  LButtonDown,
  LButtonUp,
  LButtonDblClk,
  RButtonDown,
  RButtonUp,
  RButtonDblClk,
  WindowPosChanging,  // flags: the position change (see WINDOWPOS_*)
  EnterMenuLoop,
  ExitMenuLoop,
  Command,       // x: a command identifier chosen from a menu bar
};

enum : uint32_t { WINDOWPOS_NOOWNERZORDER = 0x200 };
enum : uint32_t { MODIFIER_CTRL = 1, MODIFIER_SHIFT = 2, MODIFIER_ALT = 4 };

struct Message {
  MessageType type;
  int32_t x, y;       // positions or sizes (see above)
  uint32_t key;       // KeyDown, KeyUp, SysKeyDown, SysKeyUp
  uint32_t virtualKey;  // the same keys as virtual-key codes 1-255 (0: a key without one)
  uint32_t modifiers;   // MODIFIER_* held with the key
  uint32_t repeat;      // 1 for a fresh press, more while the key repeats
  uint32_t active;    // ActivateApp, Activate, NcActivate
  uint32_t flags;     // WindowPosChanging
  uint32_t time;      // milliseconds
};

class Window;

// A window procedure: answers 0 when it handled the message.
using WindowProc = intptr_t (*)(Window* window, Message& message);

// Where to put the window.
enum class Placement { Windowed, FullScreenDesktop };

class Window {
 public:
  // Creates the window (hidden until Show) with its OpenGL context. The title is empty
  // unless given. Null when SDL or OpenGL 3.3 cannot be had; LastError() then tells why.
  static Window* Create(const char* title, int32_t x, int32_t y, uint32_t width, uint32_t height,
                        WindowProc procedure);
  static const char* LastError();
  // The first window created and not yet destroyed.
  static Window* Main();

  void Destroy();

  void SetProcedure(WindowProc procedure) { procedure_ = procedure; }
  WindowProc Procedure() const { return procedure_; }
  // The default handling of a message (what a procedure hands on): Close asks for
  // Destroy, everything else is ignored.
  intptr_t DefaultProc(Message& message);

  void SetTitle(const char* text);
  // Places the window: the client rectangle in desktop pixels for a window, or the
  // whole desktop. The render size is the size of the picture presented in it.
  void Place(Placement placement, int32_t x, int32_t y, uint32_t width, uint32_t height);
  void SetRenderSize(uint32_t width, uint32_t height);
  uint32_t RenderWidth() const { return renderWidth_; }
  uint32_t RenderHeight() const { return renderHeight_; }
  bool IsFullScreen() const { return fullScreen_; }
  void Show();
  void Focus();

  // The client area in drawable pixels and the rectangle inside it where the render-size
  // picture is shown (aspect kept, centred).
  void GetDrawableSize(int32_t* width, int32_t* height) const;
  void GetPresentationRect(int32_t* x, int32_t* y, int32_t* width, int32_t* height) const;
  // The client origin on the desktop.
  void GetClientOrigin(int32_t* x, int32_t* y) const;

  // Makes the window's OpenGL context current; swaps its buffers.
  bool MakeCurrent();
  void SwapBuffers();

  // The cursor: shown or hidden; its position in render pixels of the client area
  // (false when it cannot be read); moved to a render-pixel position.
  void ShowCursor(bool show);
  bool GetCursorPos(int32_t* x, int32_t* y) const;
  void SetCursorPos(int32_t x, int32_t y);
  // While captured, the window keeps receiving the mouse outside its client area.
  void CaptureMouse(bool capture);

  // Window-pixel position to render pixels (not clamped).
  void WindowToRender(int32_t wx, int32_t wy, int32_t* rx, int32_t* ry) const;

  // Room above the picture (a menu bar): the picture and the mouse positions start below it,
  // and a windowed Place makes the window that much taller.
  void SetTopInset(int32_t pixels) { topInset_ = pixels; }
  int32_t TopInset() const { return topInset_; }
  // Drawn over the presented picture just before each swap (a menu bar).
  using Overlay = void (*)(Window* window, void* context);
  void SetOverlay(Overlay overlay, void* context) {
    overlay_ = overlay;
    overlayContext_ = context;
  }

  void* NativeHandle() const { return sdlWindow_; }
  void* GLContext() const { return glContext_; }

 private:
  Window() = default;
  void* sdlWindow_ = nullptr;
  void* glContext_ = nullptr;
  WindowProc procedure_ = nullptr;
  uint32_t renderWidth_ = 0, renderHeight_ = 0;
  bool fullScreen_ = false;
  int32_t topInset_ = 0;
  Overlay overlay_ = nullptr;
  void* overlayContext_ = nullptr;
};

// The message pump: takes the next waiting message (false when there is none). Messages
// for the user-interface host (while a dialog runs) are routed there first.
bool PeekMessage(Message* out);
// Sleeps until an event arrives (or timeoutMs passes, when not negative); the event is
// translated into the queue. False when nothing came.
bool WaitMessage(int32_t timeoutMs = -1);
// The virtual-key code of an SDL key code: letters and digits as their upper-case
// characters, the named keys as the window system numbers them; 0 for keys without one.
uint32_t VirtualKeyFromSdlKey(int32_t sdlKey);
// Whether any window of the application has the keyboard focus.
bool ApplicationHasFocus();
// Hands a message to the main window's procedure (or its default handling).
intptr_t DispatchMessage(Message& message);
// Puts a message of our own in the queue (Quit from the engine, tests).
void PostMessage(const Message& message);

// An OpenGL 3.3 context for rendering without a window: the main window's when there is
// one, else a hidden window's. False when none can be made.
bool AcquireGLContext();
// The context is shared: code that changes its states or bindings says so here, so that the
// 3D device, which keeps what it set last, sets its own again. A present counts as a change.
void NoteGLStateChanged();
uint64_t GLStateChanges();

// A hook that sees every SDL event before translation (the user-interface host).
using EventHook = bool (*)(const void* sdlEvent, void* context);  // true: swallowed
void SetEventHook(EventHook hook, void* context);

// The main window presents no faster than its display refreshes, where the display gives a
// refresh rate (on by default; off for benchmarks, which measure unthrottled frames).
void SetPresentPacing(bool on);
// The wait in nanoseconds before a present at the time now on a display of the refresh rate
// (0 or less: unknown, no wait), given when the next present is due; moves that on by one
// refresh.
int64_t PresentWait(int refreshRate, int64_t now, int64_t* next);

// Desktop size in pixels.
void GetDesktopSize(uint32_t* width, uint32_t* height);

}  // namespace platform::window
