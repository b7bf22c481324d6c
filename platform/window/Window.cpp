// One OpenGL context serves the whole process: it is made with the first window (the
// main window, or a hidden one for rendering without a window) and made current on
// whichever window presents, so that every texture, framebuffer and vertex array stays
// usable whatever window exists.
#include "Window.h"

#include "InputScript.h"

#include <SDL2/SDL.h>
#include <strings.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <new>
#include <thread>

#include "platform/system/System.h"
#include "platform/ui/Dialog.h"

namespace platform::window {

namespace {

Window* gMain = nullptr;
SDL_Window* gHiddenWindow = nullptr;  // carries the context while there is no main window
SDL_GLContext gContext = nullptr;
char gLastError[256] = "";
std::deque<Message> gQueue;
EventHook gHook = nullptr;
void* gHookContext = nullptr;
bool gExitRegistered = false;

void SetError(const char* what) { std::snprintf(gLastError, sizeof(gLastError), "%s: %s", what, SDL_GetError()); }

// At process exit the display is given back: full screen left, windows closed.
void RestoreAtExit() {
  if (gMain && gMain->NativeHandle()) SDL_SetWindowFullscreen(static_cast<SDL_Window*>(gMain->NativeHandle()), 0);
  if (gMain) gMain->Destroy();
  if (gContext) SDL_GL_DeleteContext(gContext);
  gContext = nullptr;
  if (gHiddenWindow) SDL_DestroyWindow(gHiddenWindow);
  gHiddenWindow = nullptr;
  if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// Drivers without a pointer of their own answer no global mouse position.
bool DriverHasMouse() {
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver && std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0;
}

bool InitVideo() {
  // Mesa's software rasteriser hands every frame to all its threads and waits for the
  // last one; at these frame sizes four threads finish sooner than one per core. Drivers
  // on real hardware ignore the setting, and a value set by the user stands.
  setenv("LP_NUM_THREADS", "4", 0);
  if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    SetError("SDL video");
    return false;
  }
  if (!gExitRegistered) {
    std::atexit(RestoreAtExit);
    gExitRegistered = true;
  }
  return true;
}

void SetContextAttributes() {
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
}

bool EnsureContext(SDL_Window* window) {
  if (gContext) return SDL_GL_MakeCurrent(window, gContext) == 0;
  gContext = SDL_GL_CreateContext(window);
  if (!gContext) {
    SetError("OpenGL 3.3 context");
    return false;
  }
  SDL_GL_SetSwapInterval(0);
  return true;
}

// The rectangle of a render-size picture scaled into an area, aspect kept, centred.
void FitRect(int32_t areaWidth, int32_t areaHeight, uint32_t renderWidth, uint32_t renderHeight, int32_t* x,
             int32_t* y, int32_t* width, int32_t* height) {
  if (renderWidth == 0 || renderHeight == 0 || areaWidth <= 0 || areaHeight <= 0) {
    *x = *y = 0;
    *width = std::max(areaWidth, 0);
    *height = std::max(areaHeight, 0);
    return;
  }
  // Compare areaWidth / renderWidth with areaHeight / renderHeight without rounding.
  if (static_cast<int64_t>(areaWidth) * renderHeight <= static_cast<int64_t>(areaHeight) * renderWidth) {
    *width = areaWidth;
    *height = static_cast<int32_t>(static_cast<int64_t>(areaWidth) * renderHeight / renderWidth);
  } else {
    *height = areaHeight;
    *width = static_cast<int32_t>(static_cast<int64_t>(areaHeight) * renderWidth / renderHeight);
  }
  *x = (areaWidth - *width) / 2;
  *y = (areaHeight - *height) / 2;
}

Message MakeMessage(MessageType type, uint32_t time) {
  Message message = {};
  message.type = type;
  message.time = time;
  return message;
}

// One SDL event to the messages it stands for (appended to the queue).
void Translate(const SDL_Event& event) {
  Window* main = gMain;
  const uint32_t time = event.common.timestamp;
  switch (event.type) {
    case SDL_QUIT:
      gQueue.push_back(MakeMessage(MessageType::Close, time));
      break;
    case SDL_WINDOWEVENT: {
      Message message = MakeMessage(MessageType::None, time);
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE: message.type = MessageType::Close; gQueue.push_back(message); break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
        case SDL_WINDOWEVENT_FOCUS_LOST:
          // The application's activation follows all its windows (NoteFocus); this is the
          // main window's own.
          if (!main || event.window.windowID != SDL_GetWindowID(static_cast<SDL_Window*>(main->NativeHandle()))) break;
          message.active = event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED ? 1 : 0;
          message.type = MessageType::Activate;
          gQueue.push_back(message);
          break;
        case SDL_WINDOWEVENT_MOVED:
          message.type = MessageType::Move;
          message.x = event.window.data1;
          message.y = event.window.data2;
          gQueue.push_back(message);
          break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          message.type = MessageType::Size;
          message.x = event.window.data1;
          message.y = event.window.data2;
          gQueue.push_back(message);
          break;
        default: break;
      }
      break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      // Keys of the other windows (a dialog's, one that is gone) are not the main window's.
      if (main && event.key.windowID != 0 &&
          event.key.windowID != SDL_GetWindowID(static_cast<SDL_Window*>(main->NativeHandle())))
        break;
      const bool down = event.type == SDL_KEYDOWN;
      const SDL_Scancode code = event.key.keysym.scancode;
      // Keys pressed with Alt, the Alt keys themselves and F10 are system keys.
      const bool system = (event.key.keysym.mod & KMOD_ALT) || code == SDL_SCANCODE_LALT ||
                          code == SDL_SCANCODE_RALT || code == SDL_SCANCODE_F10;
      Message message = MakeMessage(system ? (down ? MessageType::SysKeyDown : MessageType::SysKeyUp)
                                           : (down ? MessageType::KeyDown : MessageType::KeyUp),
                                    time);
      message.key = static_cast<uint32_t>(code);
      message.virtualKey = VirtualKeyFromSdlKey(event.key.keysym.sym);
      message.modifiers = ((event.key.keysym.mod & KMOD_CTRL) ? uint32_t{MODIFIER_CTRL} : 0u) |
                          ((event.key.keysym.mod & KMOD_SHIFT) ? uint32_t{MODIFIER_SHIFT} : 0u) |
                          ((event.key.keysym.mod & KMOD_ALT) ? uint32_t{MODIFIER_ALT} : 0u);
      message.repeat = 1;
      gQueue.push_back(message);
      break;
    }
    case SDL_MOUSEMOTION: {
      Message message = MakeMessage(MessageType::MouseMove, time);
      if (main) main->WindowToRender(event.motion.x, event.motion.y, &message.x, &message.y);
      gQueue.push_back(message);
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      const bool down = event.type == SDL_MOUSEBUTTONDOWN;
      const bool left = event.button.button == SDL_BUTTON_LEFT;
      if (!left && event.button.button != SDL_BUTTON_RIGHT) break;
      // Every second click in a row is a double click (as the window system reports it).
      const bool doubleClick = down && event.button.clicks >= 2 && event.button.clicks % 2 == 0;
      MessageType type;
      if (left)
        type = !down ? MessageType::LButtonUp : doubleClick ? MessageType::LButtonDblClk : MessageType::LButtonDown;
      else
        type = !down ? MessageType::RButtonUp : doubleClick ? MessageType::RButtonDblClk : MessageType::RButtonDown;
      Message message = MakeMessage(type, time);
      if (main) main->WindowToRender(event.button.x, event.button.y, &message.x, &message.y);
      gQueue.push_back(message);
      break;
    }
    default: break;
  }
}

// Message boxes through SDL, for every program that links the window service: SDL shows a
// box with or without a window, but only on a driver with a real display.
bool IsHeadlessDriver(const char* driver) {
  return driver != nullptr && (strcasecmp(driver, "offscreen") == 0 || strcasecmp(driver, "dummy") == 0);
}

bool DisplayAvailable() {
  if (IsHeadlessDriver(std::getenv("SDL_VIDEODRIVER"))) return false;
  if (SDL_WasInit(SDL_INIT_VIDEO) != 0 && IsHeadlessDriver(SDL_GetCurrentVideoDriver())) return false;
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x11 != nullptr && x11[0] != '\0') || (wayland != nullptr && wayland[0] != '\0');
}

// SDL's own box first; where it cannot show (SDL's X11 box wants fonts a plain machine lacks),
// the box is one of the user interface's dialogs.
int ShowMessageBoxOnDisplay(const char* text, const char* caption, int count, const char* const labels[],
                            int defaultIndex) {
  if (!DisplayAvailable() || count < 1 || count > 3) return -1;
  SDL_MessageBoxButtonData data[3];
  for (int i = 0; i < count; i++) {
    data[i].flags = i == defaultIndex ? SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT : 0;
    data[i].buttonid = i;
    data[i].text = labels[i];
  }
  const SDL_MessageBoxData box = {SDL_MESSAGEBOX_INFORMATION, nullptr, caption, text, count, data, nullptr};
  int chosen = -1;
  if (SDL_ShowMessageBox(&box, &chosen) == 0 && chosen >= 0 && chosen < count) return chosen;
  return ui::RunMessageBox(text, caption, count, labels, defaultIndex);
}

void ShowCursorThroughSdl() {
  if (SDL_WasInit(SDL_INIT_VIDEO) != 0) SDL_ShowCursor(SDL_ENABLE);
}

// Installed before main runs, so that a fatal error at start-up has its box too.
[[maybe_unused]] const bool messageBoxesInstalled = (SetMessageBoxDisplay(ShowMessageBoxOnDisplay, ShowCursorThroughSdl), true);

bool gAppActive = false;
bool gFocusCheckPending = false;

// The application is active while any of its windows has the focus: a window losing it
// to another of ours changes nothing, so the loss is judged once the events are in.
void NoteFocus(const SDL_Event& event) {
  if (event.type != SDL_WINDOWEVENT) return;
  if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
    gFocusCheckPending = false;
    if (!gAppActive) {
      gAppActive = true;
      Message message = MakeMessage(MessageType::ActivateApp, event.common.timestamp);
      message.active = 1;
      gQueue.push_back(message);
    }
  } else if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
    gFocusCheckPending = true;
  }
}

void CheckFocusLost() {
  if (!gFocusCheckPending) return;
  gFocusCheckPending = false;
  if (gAppActive && !SDL_GetKeyboardFocus()) {
    gAppActive = false;
    Message message = MakeMessage(MessageType::ActivateApp, SDL_GetTicks());
    message.active = 0;
    gQueue.push_back(message);
  }
}

// A key belongs to the window that had the keyboard when it went down: its repeats and its
// release go there too, though the focus has moved on (a dialog that closed on the key gives
// the focus back to the main window) or that window is gone.
uint32_t gKeyOwner[SDL_NUM_SCANCODES];

void GiveKeyToItsOwner(SDL_Event& event) {
  if (event.type != SDL_KEYDOWN && event.type != SDL_KEYUP) return;
  const int code = event.key.keysym.scancode;
  if (code <= 0 || code >= SDL_NUM_SCANCODES) return;
  uint32_t& owner = gKeyOwner[code];
  if (event.type == SDL_KEYDOWN && (!event.key.repeat || owner == 0)) {
    owner = event.key.windowID;
    return;
  }
  if (owner != 0) event.key.windowID = owner;
  if (event.type == SDL_KEYUP) owner = 0;
}

void TakeEvent(const SDL_Event& taken) {
  SDL_Event event = taken;
  GiveKeyToItsOwner(event);
  NoteFocus(event);
  if (gHook && gHook(&event, gHookContext)) return;
  Translate(event);
}


}  // namespace

uint32_t VirtualKeyFromSdlKey(int32_t key) {
  if (key >= 'a' && key <= 'z') return static_cast<uint32_t>(key - 'a' + 'A');
  if (key >= '0' && key <= '9') return static_cast<uint32_t>(key);
  if (key >= SDLK_F1 && key <= SDLK_F12) return 0x70 + static_cast<uint32_t>(key - SDLK_F1);
  switch (key) {
    case SDLK_BACKSPACE: return 0x08;
    case SDLK_TAB: return 0x09;
    case SDLK_RETURN: case SDLK_KP_ENTER: return 0x0D;
    case SDLK_LSHIFT: case SDLK_RSHIFT: return 0x10;
    case SDLK_LCTRL: case SDLK_RCTRL: return 0x11;
    case SDLK_LALT: case SDLK_RALT: return 0x12;
    case SDLK_PAUSE: return 0x13;
    case SDLK_CAPSLOCK: return 0x14;
    case SDLK_ESCAPE: return 0x1B;
    case SDLK_SPACE: return 0x20;
    case SDLK_PAGEUP: return 0x21;
    case SDLK_PAGEDOWN: return 0x22;
    case SDLK_END: return 0x23;
    case SDLK_HOME: return 0x24;
    case SDLK_LEFT: return 0x25;
    case SDLK_UP: return 0x26;
    case SDLK_RIGHT: return 0x27;
    case SDLK_DOWN: return 0x28;
    case SDLK_INSERT: return 0x2D;
    case SDLK_DELETE: return 0x2E;
    case SDLK_KP_0: case SDLK_KP_1: case SDLK_KP_2: case SDLK_KP_3: case SDLK_KP_4:
    case SDLK_KP_5: case SDLK_KP_6: case SDLK_KP_7: case SDLK_KP_8: case SDLK_KP_9:
      return 0x60 + static_cast<uint32_t>(key == SDLK_KP_0 ? 0 : key - SDLK_KP_1 + 1);
    case SDLK_KP_MULTIPLY: return 0x6A;
    case SDLK_KP_PLUS: return 0x6B;
    case SDLK_KP_MINUS: return 0x6D;
    case SDLK_KP_PERIOD: return 0x6E;
    case SDLK_KP_DIVIDE: return 0x6F;
    case SDLK_SEMICOLON: return 0xBA;
    case SDLK_EQUALS: return 0xBB;
    case SDLK_COMMA: return 0xBC;
    case SDLK_MINUS: return 0xBD;
    case SDLK_PERIOD: return 0xBE;
    case SDLK_SLASH: return 0xBF;
    case SDLK_BACKQUOTE: return 0xC0;
    case SDLK_LEFTBRACKET: return 0xDB;
    case SDLK_BACKSLASH: return 0xDC;
    case SDLK_RIGHTBRACKET: return 0xDD;
    case SDLK_QUOTE: return 0xDE;
    default: return 0;
  }
}

bool ApplicationHasFocus() { return SDL_WasInit(SDL_INIT_VIDEO) && SDL_GetKeyboardFocus() != nullptr; }

bool WaitMessage(int32_t timeoutMs) {
  if (!gQueue.empty()) return true;
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return false;
  SDL_Event event;
  const int got = timeoutMs < 0 ? SDL_WaitEvent(&event) : SDL_WaitEventTimeout(&event, timeoutMs);
  if (!got) return false;
  TakeEvent(event);
  CheckFocusLost();
  return true;
}

Window* Window::Create(const char* title, int32_t x, int32_t y, uint32_t width, uint32_t height,
                       WindowProc procedure) {
  if (!InitVideo()) return nullptr;
  SetContextAttributes();
  SDL_Window* sdl = SDL_CreateWindow(title ? title : "", x, y, static_cast<int>(std::max(width, 1u)),
                                     static_cast<int>(std::max(height, 1u)),
                                     SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!sdl) {
    SetError("window");
    return nullptr;
  }
  if (!EnsureContext(sdl)) {
    SDL_DestroyWindow(sdl);
    return nullptr;
  }
  Window* window = new (std::nothrow) Window();
  if (!window) {
    SDL_DestroyWindow(sdl);
    return nullptr;
  }
  window->sdlWindow_ = sdl;
  window->glContext_ = gContext;
  window->procedure_ = procedure;
  window->renderWidth_ = width;
  window->renderHeight_ = height;
  if (!gMain) {
    gMain = window;
    if (!InputScript_Active()) InputScript_Load();
  }
  return window;
}

const char* Window::LastError() { return gLastError; }
Window* Window::Main() { return gMain; }

void Window::Destroy() {
  if (!sdlWindow_) return;
  SDL_Window* sdl = static_cast<SDL_Window*>(sdlWindow_);
  SDL_SetWindowFullscreen(sdl, 0);
  SDL_CaptureMouse(SDL_FALSE);
  // The shared context moves to a hidden window so that it outlives this one.
  if (gContext && SDL_GL_GetCurrentWindow() == sdl) {
    if (!gHiddenWindow)
      gHiddenWindow = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (gHiddenWindow) SDL_GL_MakeCurrent(gHiddenWindow, gContext);
  }
  SDL_DestroyWindow(sdl);
  sdlWindow_ = nullptr;
  if (gMain == this) gMain = nullptr;
  Message message = MakeMessage(MessageType::Destroy, SDL_GetTicks());
  if (procedure_) procedure_(this, message);
}

intptr_t Window::DefaultProc(Message& message) {
  if (message.type == MessageType::Close) PostMessage(MakeMessage(MessageType::Destroy, message.time));
  return 0;
}

void Window::SetTitle(const char* text) {
  if (sdlWindow_) SDL_SetWindowTitle(static_cast<SDL_Window*>(sdlWindow_), text ? text : "");
}

void Window::Place(Placement placement, int32_t x, int32_t y, uint32_t width, uint32_t height) {
  renderWidth_ = width;
  renderHeight_ = height;
  if (!sdlWindow_) return;
  if (!DriverHasMouse()) {
    // Without a display, a window's drawing surface keeps the size the window was made
    // with: a new size takes a new window, which takes the context over.
    SDL_Window* fresh = SDL_CreateWindow("", 0, 0, static_cast<int>(std::max(width, 1u)),
                                         static_cast<int>(std::max(height, 1u)),
                                         SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS);
    if (fresh && EnsureContext(fresh)) {
      SDL_SetWindowPosition(fresh, x, y);
      SDL_DestroyWindow(static_cast<SDL_Window*>(sdlWindow_));
      sdlWindow_ = fresh;
      fullScreen_ = placement == Placement::FullScreenDesktop;
      return;
    }
    if (fresh) SDL_DestroyWindow(fresh);
    EnsureContext(static_cast<SDL_Window*>(sdlWindow_));
  }
  SDL_Window* sdl = static_cast<SDL_Window*>(sdlWindow_);
  if (placement == Placement::FullScreenDesktop) {
    // Where no window manager answers the request for full screen, the window must already
    // cover its display.
    SDL_Rect display;
    if (!(SDL_GetWindowFlags(sdl) & SDL_WINDOW_FULLSCREEN) &&
        SDL_GetDisplayBounds(std::max(SDL_GetWindowDisplayIndex(sdl), 0), &display) == 0) {
      SDL_SetWindowPosition(sdl, display.x, display.y);
      SDL_SetWindowSize(sdl, display.w, display.h);
    }
    SDL_SetWindowFullscreen(sdl, SDL_WINDOW_FULLSCREEN_DESKTOP);
    fullScreen_ = true;
    return;
  }
  SDL_SetWindowFullscreen(sdl, 0);
  fullScreen_ = false;
  SDL_SetWindowBordered(sdl, SDL_TRUE);
  SDL_SetWindowSize(sdl, static_cast<int>(std::max(width, 1u)), static_cast<int>(std::max(height, 1u)) + topInset_);
  SDL_SetWindowPosition(sdl, x, y);
}

void Window::SetRenderSize(uint32_t width, uint32_t height) {
  renderWidth_ = width;
  renderHeight_ = height;
}

void Window::Show() {
  if (!sdlWindow_) return;
  SDL_Window* sdl = static_cast<SDL_Window*>(sdlWindow_);
  SDL_ShowWindow(sdl);
  if (DriverHasMouse()) return;
  // Without a display nothing else gives a window the keyboard: the shown window takes it.
  SDL_Event focus{};
  focus.type = SDL_WINDOWEVENT;
  focus.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
  focus.window.windowID = SDL_GetWindowID(sdl);
  SDL_PushEvent(&focus);
}

void Window::Focus() {
  if (sdlWindow_) SDL_RaiseWindow(static_cast<SDL_Window*>(sdlWindow_));
}

void Window::GetDrawableSize(int32_t* width, int32_t* height) const {
  int w = 0, h = 0;
  if (sdlWindow_) SDL_GL_GetDrawableSize(static_cast<SDL_Window*>(sdlWindow_), &w, &h);
  *width = w;
  *height = h;
}

void Window::GetPresentationRect(int32_t* x, int32_t* y, int32_t* width, int32_t* height) const {
  int32_t w = 0, h = 0;
  GetDrawableSize(&w, &h);
  const int32_t inset = std::min(topInset_, h);
  FitRect(w, h - inset, renderWidth_, renderHeight_, x, y, width, height);
  *y += inset;
}

void Window::GetClientOrigin(int32_t* x, int32_t* y) const {
  int wx = 0, wy = 0;
  if (sdlWindow_) SDL_GetWindowPosition(static_cast<SDL_Window*>(sdlWindow_), &wx, &wy);
  *x = wx;
  *y = wy;
}

void Window::WindowToRender(int32_t wx, int32_t wy, int32_t* rx, int32_t* ry) const {
  int w = 0, h = 0;
  if (sdlWindow_) SDL_GetWindowSize(static_cast<SDL_Window*>(sdlWindow_), &w, &h);
  int32_t px, py, pw, ph;
  const int32_t inset = std::min(topInset_, static_cast<int32_t>(h));
  FitRect(w, h - inset, renderWidth_, renderHeight_, &px, &py, &pw, &ph);
  py += inset;
  if (pw <= 0 || ph <= 0) {
    *rx = wx;
    *ry = wy;
    return;
  }
  // Floor division so that positions left of or above the picture stay negative.
  const int64_t nx = static_cast<int64_t>(wx - px) * renderWidth_, ny = static_cast<int64_t>(wy - py) * renderHeight_;
  *rx = static_cast<int32_t>(nx >= 0 ? nx / pw : -((-nx + pw - 1) / pw));
  *ry = static_cast<int32_t>(ny >= 0 ? ny / ph : -((-ny + ph - 1) / ph));
}

bool Window::MakeCurrent() {
  if (!sdlWindow_ || !gContext) return false;
  return SDL_GL_MakeCurrent(static_cast<SDL_Window*>(sdlWindow_), gContext) == 0;
}

namespace {

bool gPacePresents = true;
int64_t gNextPresent = 0;  // steady-clock nanoseconds

// The main window's pictures follow each other no faster than its display refreshes, as a
// flip that waits for the vertical blank would show them. Without a known refresh rate, or
// for the input script, every picture goes at once.
void PacePresent(SDL_Window* window) {
  if (!gPacePresents || InputScript_Active()) return;
  SDL_DisplayMode mode = {};
  const int display = SDL_GetWindowDisplayIndex(window);
  if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0) return;
  const int64_t now =
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
  const int64_t wait = PresentWait(mode.refresh_rate, now, &gNextPresent);
  if (wait > 0) std::this_thread::sleep_for(std::chrono::nanoseconds(wait));
}

}  // namespace

int64_t PresentWait(int refreshRate, int64_t now, int64_t* next) {
  if (refreshRate <= 0) return 0;
  const int64_t period = 1000000000LL / refreshRate;
  // Not yet due: wait for it. Late, or due further off than a refresh (a clock that jumped):
  // now, and the next a refresh later.
  const int64_t wait = *next > now && *next - now <= period ? *next - now : 0;
  *next = (wait ? *next : now) + period;
  return wait;
}

void SetPresentPacing(bool on) { gPacePresents = on; }

void Window::SwapBuffers() {
  if (!sdlWindow_) return;
  NoteGLStateChanged();
  if (overlay_) overlay_(this, overlayContext_);
  const bool main = this == gMain;
  if (main) InputScript_BeforePresent(sdlWindow_);
  if (main) PacePresent(static_cast<SDL_Window*>(sdlWindow_));
  SDL_GL_SwapWindow(static_cast<SDL_Window*>(sdlWindow_));
  if (main) InputScript_AfterPresent(sdlWindow_);
}

void Window::ShowCursor(bool show) { SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE); }

bool Window::GetCursorPos(int32_t* x, int32_t* y) const {
  if (!sdlWindow_) return false;
  if (!DriverHasMouse()) {
    // No global position: the one SDL keeps from warps and motion, relative to the window.
    int wx = 0, wy = 0;
    SDL_GetMouseState(&wx, &wy);
    WindowToRender(wx, wy, x, y);
    return true;
  }
  int gx = 0, gy = 0, wx = 0, wy = 0;
  SDL_GetGlobalMouseState(&gx, &gy);
  SDL_GetWindowPosition(static_cast<SDL_Window*>(sdlWindow_), &wx, &wy);
  WindowToRender(gx - wx, gy - wy, x, y);
  return true;
}

void Window::SetCursorPos(int32_t x, int32_t y) {
  if (!sdlWindow_) return;
  int w = 0, h = 0;
  SDL_GetWindowSize(static_cast<SDL_Window*>(sdlWindow_), &w, &h);
  int32_t px, py, pw, ph;
  const int32_t inset = std::min(topInset_, static_cast<int32_t>(h));
  FitRect(w, h - inset, renderWidth_, renderHeight_, &px, &py, &pw, &ph);
  py += inset;
  const int wx = renderWidth_ ? px + static_cast<int>(static_cast<int64_t>(x) * pw / renderWidth_) : x;
  const int wy = renderHeight_ ? py + static_cast<int>(static_cast<int64_t>(y) * ph / renderHeight_) : y;
  SDL_WarpMouseInWindow(static_cast<SDL_Window*>(sdlWindow_), wx, wy);
}

void Window::CaptureMouse(bool capture) { SDL_CaptureMouse(capture ? SDL_TRUE : SDL_FALSE); }

bool PeekMessage(Message* out) {
  if (!out) return false;
  if (gQueue.empty() && SDL_WasInit(SDL_INIT_VIDEO)) {
    SDL_Event event;
    while (gQueue.empty() && SDL_PollEvent(&event)) TakeEvent(event);
    CheckFocusLost();
  }
  if (gQueue.empty()) return false;
  *out = gQueue.front();
  gQueue.pop_front();
  return true;
}

intptr_t DispatchMessage(Message& message) {
  Window* main = gMain;
  if (!main) return 0;
  if (main->Procedure()) return main->Procedure()(main, message);
  return main->DefaultProc(message);
}

void PostMessage(const Message& message) { gQueue.push_back(message); }

namespace {
uint64_t gGLStateChanges = 0;
}  // namespace

void NoteGLStateChanged() { gGLStateChanges++; }

uint64_t GLStateChanges() { return gGLStateChanges; }

bool AcquireGLContext() {
  if (gMain) return gMain->MakeCurrent();
  if (!InitVideo()) return false;
  if (!gHiddenWindow) {
    SetContextAttributes();
    gHiddenWindow = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!gHiddenWindow) {
      SetError("hidden window");
      return false;
    }
  }
  return EnsureContext(gHiddenWindow);
}

void SetEventHook(EventHook hook, void* context) {
  gHook = hook;
  gHookContext = context;
}

void GetDesktopSize(uint32_t* width, uint32_t* height) {
  SDL_DisplayMode mode = {};
  if (InitVideo() && SDL_GetDesktopDisplayMode(0, &mode) == 0) {
    *width = static_cast<uint32_t>(mode.w);
    *height = static_cast<uint32_t>(mode.h);
  } else {
    *width = 640;
    *height = 480;
  }
}

}  // namespace platform::window
