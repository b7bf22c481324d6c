/*
 * Gives SDL windows their own ImGui contexts and keeps the live ones in one list. Input arrives
 * through an event hook, which finds the host by window id and feeds its context; drawing goes
 * through Host_BeginFrame and Host_EndFrame, which must be called as a pair. The end of a frame
 * records whether ImGui wants the mouse, and the hook uses that answer for the events that follow.
 * Creation and destruction need an OpenGL context that is already current, because hosts reuse it
 * instead of making one. A modal loop calls Host_PumpWhileModal to keep the message queue moving
 * between its frames.
 */
#include "Host.h"

#include <SDL2/SDL.h>

// Must come before the OpenGL header, which otherwise declares only function pointer types and not
// the functions called here.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include <algorithm>
#include <vector>

#include "imgui.h"
#include "imgui_impl_opengl3.h"
#include "imgui_impl_sdl.h"
#include "platform/window/InputScript.h"
#include "platform/window/Window.h"

namespace platform::ui {

namespace {

constexpr float kFontSize = 14.0f;
const char* const kFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The pointers do not own their hosts. Host_Destroy takes a host out before deleting it, so the
// event hook cannot meet a dead one.
std::vector<Host*> gHosts;
// The hook is installed with the first host and stays; with an empty list it claims no event.
bool gHookInstalled = false;

// Keeps the last position for Host_BeginFrame, which falls back on it when ImGui has no valid
// mouse position.
void NotePointer(Host* host, const SDL_Event& e) {
  if (e.type == SDL_MOUSEMOTION) {
    host->pointerInside = true;
    host->pointerX = e.motion.x;
    host->pointerY = e.motion.y;
  } else if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_LEAVE) {
    host->pointerInside = false;
  }
}

// Mouse and key events of a host's window go to its context; a dialog's window keeps all
// of its events, the main window gives the mouse to its menu bar only while the bar wants it.
bool RouteEvent(const void* event, void*) {
  const SDL_Event* e = static_cast<const SDL_Event*>(event);
  uint32_t id = 0;
  // SDL stores the window id in a different union member for each event type, so it must be read
  // through the matching one. Types not listed belong to no host and are left unclaimed.
  switch (e->type) {
    case SDL_WINDOWEVENT: id = e->window.windowID; break;
    case SDL_KEYDOWN: case SDL_KEYUP: id = e->key.windowID; break;
    case SDL_TEXTINPUT: id = e->text.windowID; break;
    case SDL_MOUSEMOTION: id = e->motion.windowID; break;
    case SDL_MOUSEBUTTONDOWN: case SDL_MOUSEBUTTONUP: id = e->button.windowID; break;
    case SDL_MOUSEWHEEL: id = e->wheel.windowID; break;
    default: return false;
  }
  for (Host* host : gHosts) {
    if (host->windowId != id) continue;
    // The SDL backend writes into the current ImGui context. An event may arrive while another
    // context is in use, so that one is put back at once.
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(host->context);
    ImGui_ImplSDL2_ProcessEvent(e);
    ImGui::SetCurrentContext(previous);
    NotePointer(host, *e);
    // A borrowed window's keys and window events are reported as unclaimed even though ImGui has
    // seen them. The mouse answer dates from the last finished frame.
    if (!host->ownsWindow) {
      const bool mouse = e->type == SDL_MOUSEMOTION || e->type == SDL_MOUSEBUTTONDOWN ||
                         e->type == SDL_MOUSEBUTTONUP || e->type == SDL_MOUSEWHEEL;
      return mouse && host->wantsMouse;
    }
    // Only a flag is set: the window stays until its user looks at the flag and destroys the host.
    if (e->type == SDL_WINDOWEVENT && e->window.event == SDL_WINDOWEVENT_CLOSE) host->closeAsked = true;
    return true;
  }
  return false;
}

// What Host_EndFrame changes of the OpenGL state besides what the ImGui renderer restores.
struct KeptGlState {
  GLint drawFramebuffer, readFramebuffer;
  GLint viewport[4];
  GLboolean scissor;
  GLfloat clearColour[4];
};

KeptGlState KeepGlState() {
  KeptGlState kept;
  // Drawing and reading can be bound to different framebuffers, and binding GL_FRAMEBUFFER
  // replaces both, so each is kept separately.
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &kept.drawFramebuffer);
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &kept.readFramebuffer);
  glGetIntegerv(GL_VIEWPORT, kept.viewport);
  kept.scissor = glIsEnabled(GL_SCISSOR_TEST);
  glGetFloatv(GL_COLOR_CLEAR_VALUE, kept.clearColour);
  return kept;
}

void RestoreGlState(const KeptGlState& kept) {
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(kept.drawFramebuffer));
  glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(kept.readFramebuffer));
  glViewport(kept.viewport[0], kept.viewport[1], kept.viewport[2], kept.viewport[3]);
  if (kept.scissor) glEnable(GL_SCISSOR_TEST);
  else glDisable(GL_SCISSOR_TEST);
  glClearColor(kept.clearColour[0], kept.clearColour[1], kept.clearColour[2], kept.clearColour[3]);
}

// Builds the ImGui context and both backends for host->window, using whatever OpenGL context is
// current. On failure host->context is null again and the caller still has to dispose of the host
// and its window. The caller's ImGui context is current again afterwards in either case.
bool StartContext(Host* host) {
  ImGuiContext* previous = ImGui::GetCurrentContext();
  host->context = ImGui::CreateContext();
  ImGui::SetCurrentContext(host->context);
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // nothing is written beside the program
  io.LogFilename = nullptr;
  // When the font file yields no font, ImGui's built-in one is used, so a context has a font in
  // either case.
  if (!io.Fonts->AddFontFromFileTTF(kFontPath, kFontSize)) io.Fonts->AddFontDefault();
  ImGui::StyleColorsLight();
  ImGuiStyle& style = ImGui::GetStyle();
  style.WindowRounding = 0.0f;
  style.FrameBorderSize = 1.0f;
  SDL_GL_MakeCurrent(host->window, SDL_GL_GetCurrentContext());
  const bool ok = ImGui_ImplSDL2_InitForOpenGL(host->window, SDL_GL_GetCurrentContext()) &&
                  ImGui_ImplOpenGL3_Init("#version 330 core");
  if (!ok) {
    ImGui::DestroyContext(host->context);
    host->context = nullptr;
  }
  ImGui::SetCurrentContext(previous == host->context ? nullptr : previous);
  return ok;
}

void Register(Host* host) {
  gHosts.push_back(host);
  if (!gHookInstalled) {
    window::SetEventHook(RouteEvent, nullptr);
    gHookInstalled = true;
  }
}

}  // namespace

bool Host_PumpWhileModal() {
  using window::MessageType;
  window::Message message;
  bool closing = false;
  // Empties the queue without waiting. Input and Command messages are taken out and dropped, so
  // that none of them reaches the program once the dialog has gone.
  while (window::PeekMessage(&message)) {
    switch (message.type) {
      case MessageType::KeyDown: case MessageType::KeyUp: case MessageType::SysKeyDown: case MessageType::SysKeyUp:
      case MessageType::MouseMove: case MessageType::LButtonDown: case MessageType::LButtonUp:
      case MessageType::LButtonDblClk: case MessageType::RButtonDown: case MessageType::RButtonUp:
      case MessageType::RButtonDblClk: case MessageType::Command:
        break;
      case MessageType::Quit:
        // Returning at once is needed: another turn of the loop would take the reposted Quit out
        // again. Messages behind it stay queued.
        window::PostMessage(message);  // for the program's own loop, after the dialog
        return true;
      case MessageType::Close:
        // Only the window system asks a disabled owner to close (a signal, a session's
        // end): the owner hears it, and no dialog may keep the program from ending.
        window::DispatchMessage(message);
        // The loop goes on after a Close, so messages already waiting are still delivered before
        // the answer is given.
        closing = true;
        break;
      default:
        window::DispatchMessage(message);
        break;
    }
  }
  return closing;
}

bool Host_VideoReady() { return window::AcquireGLContext(); }

// Each failure undoes what was made before it, so null leaves no window or host behind. The host
// is registered last, when its context is ready for events.
Host* Host_Create(const char* title, int x, int y, int width, int height) {
  if (!Host_VideoReady() || !SDL_GL_GetCurrentContext()) return nullptr;
  SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 1);
  const int px = x < 0 ? static_cast<int>(SDL_WINDOWPOS_CENTERED) : x;
  const int py = y < 0 ? static_cast<int>(SDL_WINDOWPOS_CENTERED) : y;
  // A zero or negative size becomes 1. With high-DPI allowed the drawable may have more pixels
  // than the window size, which is why Host_EndFrame asks for the drawable's size.
  SDL_Window* sdl = SDL_CreateWindow(title ? title : "", px, py, std::max(width, 1), std::max(height, 1),
                                     SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!sdl) return nullptr;
  Host* host = new Host();
  host->window = sdl;
  host->windowId = SDL_GetWindowID(sdl);
  host->ownsWindow = true;
  if (!StartContext(host)) {
    SDL_DestroyWindow(sdl);
    delete host;
    return nullptr;
  }
  Register(host);
  return host;
}

// The window is borrowed: Host_Destroy removes the context but leaves the window to its owner.
Host* Host_ForWindow(window::Window* window) {
  if (!window || !window->NativeHandle()) return nullptr;
  Host* host = new Host();
  host->window = static_cast<SDL_Window*>(window->NativeHandle());
  host->windowId = SDL_GetWindowID(host->window);
  host->ownsWindow = false;
  // StartContext picks up the current OpenGL context, so the window's own must be made current
  // first.
  window->MakeCurrent();
  if (!StartContext(host)) {
    delete host;
    return nullptr;
  }
  Register(host);
  return host;
}

void Host_Destroy(Host* host) {
  if (!host) return;
  gHosts.erase(std::remove(gHosts.begin(), gHosts.end(), host), gHosts.end());
  if (host->context) {
    ImGuiContext* previous = ImGui::GetCurrentContext();
    // The backends release their objects through the current OpenGL and ImGui contexts, so both
    // are selected before the shutdown calls, and the ImGui context goes last.
    SDL_GL_MakeCurrent(host->window, SDL_GL_GetCurrentContext());
    ImGui::SetCurrentContext(host->context);
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext(host->context);
    // If the caller was using the context just destroyed, none is left current instead of a
    // dangling pointer.
    ImGui::SetCurrentContext(previous == host->context ? nullptr : previous);
  }
  if (host->ownsWindow && host->window) {
    // The shared context must not stay current on a window that goes away.
    if (window::Window::Main()) window::Window::Main()->MakeCurrent();
    else window::AcquireGLContext();
    SDL_DestroyWindow(host->window);
    // As an owned window does, a closing dialog hands the focus back to the main window.
    if (window::Window::Main()) {
      SDL_Window* main = static_cast<SDL_Window*>(window::Window::Main()->NativeHandle());
      SDL_SetWindowInputFocus(main);
    }
  }
  delete host;
}

// On success the host's ImGui context stays current for the caller's widgets. On false no frame
// was started, so Host_EndFrame must not be called.
bool Host_BeginFrame(Host* host) {
  if (!host || !host->context) return false;
  if (SDL_GL_MakeCurrent(host->window, SDL_GL_GetCurrentContext()) != 0) return false;
  ImGui::SetCurrentContext(host->context);
  ImGui_ImplOpenGL3_NewFrame();
  window::NoteGLStateChanged();
  ImGui_ImplSDL2_NewFrame();
  ImGuiIO& io = ImGui::GetIO();
  // Has to stand between the SDL backend's update, which may leave the position invalid, and
  // ImGui::NewFrame, which consumes it.
  if (!ImGui::IsMousePosValid(&io.MousePos) && host->pointerInside)
    io.MousePos = ImVec2(static_cast<float>(host->pointerX), static_cast<float>(host->pointerY));
  ImGui::NewFrame();
  return true;
}

// Works on the current ImGui context, so the one selected by Host_BeginFrame must still be
// current.
void Host_EndFrame(Host* host, bool clear, bool swap) {
  ImGui::Render();
  host->wantsMouse = ImGui::GetIO().WantCaptureMouse;
  int width = 0, height = 0;
  SDL_GL_GetDrawableSize(host->window, &width, &height);
  const KeptGlState kept = KeepGlState();
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  // The scissor test would also limit glClear, so it goes off before the background is painted.
  glDisable(GL_SCISSOR_TEST);
  glViewport(0, 0, width, height);
  if (clear) {
    glClearColor(0.9f, 0.9f, 0.9f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
  if (swap) {
    if (host->modal) window::InputScript_BeforePresent(host->window);
    SDL_GL_SwapWindow(host->window);
    if (host->modal) window::InputScript_AfterPresent(host->window);
  }
  // Comes after the swap, so the window is presented while its own framebuffer is still bound.
  RestoreGlState(kept);
  window::NoteGLStateChanged();
}

}  // namespace platform::ui
