// One OpenGL context serves the whole process: it is made with the first window (the
// main window, or a hidden one for rendering without a window) and made current on
// whichever window presents, so that every texture, framebuffer and vertex array stays
// usable whatever window exists.
#include "Window.h"

#include "InputScript.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <new>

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
          message.active = event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED ? 1 : 0;
          message.type = MessageType::ActivateApp;
          gQueue.push_back(message);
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
      const bool down = event.type == SDL_KEYDOWN;
      const SDL_Scancode code = event.key.keysym.scancode;
      // Keys pressed with Alt, the Alt keys themselves and F10 are system keys.
      const bool system = (event.key.keysym.mod & KMOD_ALT) || code == SDL_SCANCODE_LALT ||
                          code == SDL_SCANCODE_RALT || code == SDL_SCANCODE_F10;
      Message message = MakeMessage(system ? (down ? MessageType::SysKeyDown : MessageType::SysKeyUp)
                                           : (down ? MessageType::KeyDown : MessageType::KeyUp),
                                    time);
      message.key = static_cast<uint32_t>(code);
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

}  // namespace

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
    SDL_SetWindowFullscreen(sdl, SDL_WINDOW_FULLSCREEN_DESKTOP);
    fullScreen_ = true;
    return;
  }
  SDL_SetWindowFullscreen(sdl, 0);
  fullScreen_ = false;
  SDL_SetWindowBordered(sdl, SDL_TRUE);
  SDL_SetWindowSize(sdl, static_cast<int>(std::max(width, 1u)), static_cast<int>(std::max(height, 1u)));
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
  FitRect(w, h, renderWidth_, renderHeight_, x, y, width, height);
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
  FitRect(w, h, renderWidth_, renderHeight_, &px, &py, &pw, &ph);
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

void Window::SwapBuffers() {
  if (!sdlWindow_) return;
  const bool main = this == gMain;
  if (main) InputScript_BeforePresent();
  SDL_GL_SwapWindow(static_cast<SDL_Window*>(sdlWindow_));
  if (main) InputScript_AfterPresent();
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
  FitRect(w, h, renderWidth_, renderHeight_, &px, &py, &pw, &ph);
  const int wx = renderWidth_ ? px + static_cast<int>(static_cast<int64_t>(x) * pw / renderWidth_) : x;
  const int wy = renderHeight_ ? py + static_cast<int>(static_cast<int64_t>(y) * ph / renderHeight_) : y;
  SDL_WarpMouseInWindow(static_cast<SDL_Window*>(sdlWindow_), wx, wy);
}

void Window::CaptureMouse(bool capture) { SDL_CaptureMouse(capture ? SDL_TRUE : SDL_FALSE); }

bool PeekMessage(Message* out) {
  if (!out) return false;
  if (gQueue.empty() && SDL_WasInit(SDL_INIT_VIDEO)) {
    SDL_Event event;
    while (gQueue.empty() && SDL_PollEvent(&event)) {
      if (gHook && gHook(&event, gHookContext)) continue;
      Translate(event);
    }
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
