// Main (window half): the main window and its two window procedures, the per-frame engine
// step, the display placement, the retained-mode device on the back surface and its
// quality, the render-state cache and the small services around them.
#include <cstdio>
#include <cstring>

#include "DirectDraw.h"
#include "Error.h"
#include "Input.h"
#include "Main.h"
#include "MainModule.h"
#include "dxbug.h"
#include "platform/display/Display.h"
#include "platform/render/Device.h"
#include "platform/scene/Device.h"
#include "platform/scene/SceneLayer.h"
#include "platform/system/System.h"
#include "platform/window/Window.h"

using platform::Result;
namespace display = platform::display;
namespace render = platform::render;
namespace scene = platform::scene;
namespace window = platform::window;

namespace {

// Owns the main window, the retained-mode device and the render-state cache in the one record
// gWin, and shares mode flags, the quit mark and the active mark with the entry half through
// Main_Module. Main_InitApp makes the window, Main_SetupDisplay gives it its mode and size, and
// Main_SetupDirect3D makes the device that Main_Setup3D then needs. In each frame Main_LoopUpdate
// sends waiting messages through the window procedures, which set quit, appActive and the mouse
// buttons, then reads input, updates the device and flips. Main_ChangeRenderState notes old values
// as it writes new ones, and Main_RestoreStates writes back those still marked.
enum { MAIN_RENDERSTATES = 200 };

// saved holds the value read before the change that marked the entry; it means something only
// while changed is non-zero.
struct RenderStateEntry {
  uint32_t saved;
  int changed;
};

struct MainWindowState {
  window::Window* window;
  uint32_t windowStyle;
  int appWidth, appHeight;
  scene::SceneLayer* sceneLayer;
  scene::Device* device;
  // Comes from device and is replaced together with it; null until Main_SetupDirect3D has
  // succeeded, which makes the two device accessors below report failure.
  render::Device* immediate;
  int fogMethod;
  // The device's running triangle count at the last per-interval query; Main_GetTrianglesDrawn
  // subtracts it.
  uint64_t lastTriangles;
  RenderStateEntry renderStates[MAIN_RENDERSTATES];
  MainRenderStateTarget target;  // where the cache reads and writes render states
};

MainWindowState gWin;

// The style word of the windowed display, as the window system knew it.
constexpr uint32_t kWindowedStyle = 0x80C80000;  // popup window with a dialog frame
constexpr uint32_t kInitialStyle = 0x80080000;   // popup with a system menu

// Answers 0 both when there is no device yet and when the device refuses, so the cache needs just
// one failure test.
int DeviceGetRenderState(uint32_t state, uint32_t* value) {
  return gWin.immediate && Succeeded(gWin.immediate->GetRenderState(state, value));
}

int DeviceSetRenderState(uint32_t state, uint32_t value) {
  return gWin.immediate && Succeeded(gWin.immediate->SetRenderState(state, value));
}

const MainRenderStateTarget kDeviceTarget = {DeviceGetRenderState, DeviceSetRenderState};

// Mouse buttons: held apart with -dualmouse, else both buttons act as one.
void MouseButton(bool left, bool down) {
  InputMouseButtons* b = Input_GetMouseButtons();
  if (Main_Module.flags & MAINFLAG_DUALMOUSE) {
    int& held = left ? b->leftDown : b->rightDown;
    int& released = left ? b->leftReleased : b->rightReleased;
    held = down ? 1 : 0;
    released = down ? 0 : 1;
    return;
  }
  // With the buttons joined, a press of either marks both as held and a release of either marks
  // both as released. The old release marks are cleared only when nothing was held: left down,
  // then right down, leaves them as they were, since the second press continues the first.
  if (down) {
    if (!b->leftDown) b->leftReleased = b->rightReleased = 0;
    b->leftDown = b->rightDown = 1;
  } else {
    b->leftReleased = b->rightReleased = 1;
    b->leftDown = b->rightDown = 0;
  }
}

// The button messages both procedures handle alike; true when the message was one.
bool HandleMouseButton(window::Message& message) {
  using window::MessageType;
  switch (message.type) {
    case MessageType::LButtonDown: MouseButton(true, true); return true;
    case MessageType::LButtonUp: MouseButton(true, false); return true;
    case MessageType::RButtonDown: MouseButton(false, true); return true;
    case MessageType::RButtonUp: MouseButton(false, false); return true;
    // A double click sets its own mark and leaves the held and released marks as they were.
    case MessageType::LButtonDblClk: Input_GetMouseButtons()->leftDoubleClick = 1; return true;
    case MessageType::RButtonDblClk: Input_GetMouseButtons()->rightDoubleClick = 1; return true;
    default: return false;
  }
}

intptr_t DefaultProcedure(window::Window* w, window::Message& message) {
  return w ? w->DefaultProc(message) : 0;
}

}  // namespace

// ---- Window procedures ---------------------------------------------------------------------------

intptr_t Main_WndProc(window::Window* w, window::Message& message) {
  // The mode is looked up for each message, so after Main_SetupDisplay changes the flag the next
  // message already goes to the other procedure, with no need to register a new one.
  if (Main_Module.flags & MAINFLAG_FULLSCREEN) return Main_WndProcFullScreen(w, message);
  return Main_WndProcWindowed(w, message);
}

// In full screen a button release is kept until the game clears it, as in a window: a
// release followed by a mouse move in the same pump must not be lost.
intptr_t Main_WndProcFullScreen(window::Window* w, window::Message& message) {
  using window::MessageType;
  switch (message.type) {
    case MessageType::Destroy:
    case MessageType::Close:
    case MessageType::Quit:
      // Setting quit only asks the state loop to end. Here the message still goes on to the
      // default handling, while the windowed procedure answers 0 and stops it.
      Main_Module.quit = 1;
      return DefaultProcedure(w, message);
    case MessageType::ActivateApp:
      // Main_PumpMessages filters this message out in full screen, so this case serves messages
      // that reach the procedure by another way.
      Main_Module.appActive = message.active ? 1 : 0;
      return 0;
    // Answering 0 without the default handling keeps these messages from having any effect in full
    // screen.
    case MessageType::Move:
    case MessageType::Size:
    case MessageType::Activate:
    case MessageType::NcActivate:
    case MessageType::KeyDown:
    case MessageType::KeyUp:
    case MessageType::SysKeyDown:
    case MessageType::MouseMove:
    case MessageType::EnterMenuLoop:
    case MessageType::ExitMenuLoop:
      return 0;
    case MessageType::WindowPosChanging:
      // The flag is cleared in the message itself, so the sender finds the changed flags after the
      // call; this is why the procedures take the message by non-const reference.
      message.flags &= ~static_cast<uint32_t>(window::WINDOWPOS_NOOWNERZORDER);
      return 0;
    default:
      if (HandleMouseButton(message)) return 0;
      return DefaultProcedure(w, message);
  }
}

intptr_t Main_WndProcWindowed(window::Window* w, window::Message& message) {
  using window::MessageType;
  switch (message.type) {
    case MessageType::Destroy:
    case MessageType::Close:
    case MessageType::Quit:
      Main_Module.quit = 1;
      return 0;
    case MessageType::Activate:
      return 0;
    case MessageType::ActivateApp:
      Main_Module.appActive = message.active ? 1 : 0;
      return 0;
    case MessageType::LButtonDown:
    case MessageType::RButtonDown:
      // Capture keeps the mouse messages coming to this window while a button is held and the
      // pointer is outside it; without it the release could be missed and the button would seem
      // stuck down.
      if (w) w->CaptureMouse(true);
      HandleMouseButton(message);
      return 0;
    case MessageType::LButtonUp:
    case MessageType::RButtonUp:
      if (w) w->CaptureMouse(false);
      HandleMouseButton(message);
      return 0;
    default:
      if (HandleMouseButton(message)) return 0;
      return DefaultProcedure(w, message);
  }
}

// ---- Window ----------------------------------------------------------------------------------------

int Main_InitApp(void*) {
  // A second call keeps the existing window and reports success. The 100 by 100 size is a
  // placeholder until Main_SetupDisplay places the window.
  if (gWin.window) return 1;
  gWin.window = window::Window::Create("", 0, 0, 100, 100, reinterpret_cast<window::WindowProc>(Main_WndProc));
  if (!gWin.window) {
    std::fprintf(stderr, "Main: %s\n", window::Window::LastError());
    platform::ShowMessageBox("Unable to Create Main Window", "Fatal Error", platform::MessageBoxButtons::Ok);
    return 0;
  }
  gWin.windowStyle = kInitialStyle;
  gWin.window->Focus();
  return 1;
}

// Clearing the pointer makes a repeated call harmless and lets Main_InitApp make a new window. The
// scene layer and the device are not released here.
void Main_DestroyWindow(void) {
  if (!gWin.window) return;
  gWin.window->Destroy();
  delete gWin.window;
  gWin.window = nullptr;
}

void Main_SetupDisplay(int fullScreen, int x, int y, int width, int height) {
  // Size and mode are recorded before the window test, so the size and mode getters answer
  // correctly even with no window. The flag also has to be set before the window is placed, so
  // that messages arriving during the placement reach the procedure of the new mode.
  gWin.appWidth = width;
  gWin.appHeight = height;
  if (fullScreen) Main_Module.flags |= MAINFLAG_FULLSCREEN;
  else Main_Module.flags &= ~static_cast<unsigned int>(MAINFLAG_FULLSCREEN);
  Error_SetFullScreen(fullScreen ? 1 : 0);
  if (!gWin.window) return;
  if (fullScreen) {
    gWin.window->Place(window::Placement::FullScreenDesktop, 0, 0, static_cast<uint32_t>(width),
                       static_cast<uint32_t>(height));
  } else {
    gWin.windowStyle = kWindowedStyle;
    // The rectangle holds edges, not sizes: 640 by 480 at (10, 20) becomes (10, 20, 650, 500), and
    // the subtraction below gives 640 by 480 back. Taking the size from the rectangle means a
    // change made in Main_AdjustWindowRect would carry through.
    MainRect rect = {x, y, x + width, y + height};
    Main_AdjustWindowRect(&rect);
    gWin.window->Place(window::Placement::Windowed, rect.left, rect.top, static_cast<uint32_t>(rect.right - rect.left),
                       static_cast<uint32_t>(rect.bottom - rect.top));
  }
  gWin.window->ShowCursor(false);
  gWin.window->Show();
  gWin.window->Focus();
}

// The window system places our windows by their client area and draws the frame around
// it, so the client rectangle is the window rectangle.
void Main_AdjustWindowRect(MainRect* rect) { (void)rect; }

// ---- The 3D device ---------------------------------------------------------------------------------

int Main_SetupDirect3D(const DirectDraw_Device* device, display::Display* directDraw, display::Surface* back,
                       int fullScreen) {
  // A null device is allowed: it counts as having no flags, so it gets vertex fog, and a null guid
  // is passed on when the device is made.
  const uint32_t deviceFlags = device ? device->flags : 0;
  if (deviceFlags & DIRECTDRAW_DEVICE_VIDEOTEXTURES) Main_Module.flags |= MAINFLAG_VIDEOMEMTEXTURES;
  // Table fog needs a hardware device and no MAINFLAG_VERTEXFOG; either condition failing gives
  // vertex fog.
  gWin.fogMethod =
      ((Main_Module.flags & MAINFLAG_VERTEXFOG) || !(deviceFlags & DIRECTDRAW_DEVICE_HARDWARE)) ? MAIN_FOG_VERTEX
                                                                                                 : MAIN_FOG_TABLE;
  // The layer is made once and kept for later calls, while the device is made anew each time.
  if (!gWin.sceneLayer) gWin.sceneLayer = scene::SceneLayer::Create();
  if (!gWin.sceneLayer) {
    ERROR_WARNING("Unable to create lpD3DRM1");
    return 0;
  }
  Result result;
  scene::Device* made =
      gWin.sceneLayer->CreateDeviceFromSurface(device ? &device->guid : nullptr, directDraw, back, 0, &result);
  if (!made) {
    DXBUG_SETERROR(result, DXBUG_DDRAW);
    ERROR_WARNING("Unable to create Device");
    DXBUG_SETERROR(result, DXBUG_D3DRM);
    return 0;
  }
  // The old device is released only after the new one exists, so a failed call leaves the previous
  // device in use.
  if (gWin.device) gWin.device->Release();
  gWin.device = made;
  // Must be fetched again with each new device, because the earlier pointer came from the device
  // just released.
  gWin.immediate = made->GetImmediateDevice();
  // The new device has its own count; an old, larger baseline would make the unsigned difference
  // in Main_GetTrianglesDrawn wrap to a huge number.
  gWin.lastTriangles = 0;
  if (fullScreen) made->SetBufferCount(2);
  return 1;
}

void Main_Setup3D(int renderQuality, int dither, int filtered, int mipMap, int linearMipMap) {
  // Without filtered, both mipmap arguments are ignored and the nearest texel is used. Filtered
  // alone gives linear; filtered with mipMap gives one of the two mipmap filters, chosen by
  // linearMipMap, and is the one case that sets MAINFLAG_MIPMAP.
  uint32_t textureQuality = scene::TEXTUREFILTER_NEAREST;
  if (filtered && !mipMap) {
    textureQuality = scene::TEXTUREFILTER_LINEAR;
  } else if (filtered) {
    textureQuality = linearMipMap ? scene::TEXTUREFILTER_LINEARMIPLINEAR : scene::TEXTUREFILTER_MIPLINEAR;
    Main_Module.flags |= MAINFLAG_MIPMAP;
  }
  if (!gWin.device) {
    ERROR_FATAL("Device not initialised");
    return;
  }
  // Quality 1 is unlit flat, 2 is flat and 3 is Gouraud; any other number, 0 included, falls back
  // to wireframe.
  uint32_t quality = scene::RENDER_WIREFRAME;
  if (renderQuality == 3) quality = scene::RENDER_GOURAUD;
  else if (renderQuality == 1) quality = scene::RENDER_UNLITFLAT;
  else if (renderQuality == 2) quality = scene::RENDER_FLAT;
  gWin.device->SetDither(dither != 0);
  gWin.device->SetQuality(quality);
  gWin.device->SetTextureQuality(textureQuality);
}

void Main_UpdateDevice(void) {
  // Limits the device update to one per frame. If the game has already called this during the
  // frame, the call in Main_LoopUpdate does nothing; the flag is cleared there once the frame has
  // been flipped.
  if (Main_Module.flags & MAINFLAG_DEVICEUPDATED) return;
  if (gWin.device) gWin.device->Update();
  Main_Module.flags |= MAINFLAG_DEVICEUPDATED;
}

// ---- Frame -------------------------------------------------------------------------------------------

void Main_LoopUpdate(int clear) {
  // Messages are pumped before the input hooks run, so these see the button state of this frame.
  // Either hook may be null.
  Main_PumpMessages();
  MainServices* services = Main_GetServices();
  if (services->readKeys) services->readKeys();
  if (services->readMouse) services->readMouse();
  Main_UpdateDevice();
  // The update has to come before the flip, so that the finished frame is what gets shown. The
  // clear follows the flip so that it prepares the next frame instead of wiping this one.
  DirectDraw_Flip();
  if (clear) DirectDraw_Clear(nullptr, 0);
  Main_Module.flags &= ~static_cast<unsigned int>(MAINFLAG_DEVICEUPDATED);
}

void Main_PumpMessages(void) {
  window::Message message;
  // Runs until the queue is empty; a message the filter refuses has already been taken from the
  // queue and is dropped.
  while (window::PeekMessage(&message))
    if (Main_FilterMessage(&message)) window::DispatchMessage(message);
}

int Main_FilterMessage(const window::Message* message) {
  using window::MessageType;
  // A window lets everything through. In full screen, activation changes and system keys stop
  // here, so appActive does not follow them through this pump.
  if (!(Main_Module.flags & MAINFLAG_FULLSCREEN)) return 1;
  const MessageType t = message->type;
  return (t == MessageType::ActivateApp || t == MessageType::SysKeyDown || t == MessageType::SysKeyUp) ? 0 : 1;
}

// ---- Render-state cache -----------------------------------------------------------------------------

void Main_ChangeRenderState(uint32_t state, uint32_t value) {
  // The state number indexes renderStates directly, so 0 to 199 is the whole valid range.
  if (state >= MAIN_RENDERSTATES) {
    ERROR_FATAL("RenderState type is out of range");
    return;
  }
  // A target with a null get means none was set, and the device is used.
  const MainRenderStateTarget& target = gWin.target.get ? gWin.target : kDeviceTarget;
  uint32_t current = 0;
  // Without the current value there would be nothing to restore later, so a failed read ends the
  // call before anything is written. This is also what happens when no device exists.
  if (!target.get(state, &current)) {
    ERROR_FATAL("Failed to GetRenderState(%i)", static_cast<int>(state));
    return;
  }
  // An equal value is neither written nor recorded, which spares the device a needless state
  // change.
  if (current == value) return;
  target.set(state, value);
  RenderStateEntry& entry = gWin.renderStates[state];
  // The value from before the write is kept: a state at 5 that is changed to 9 stores 5.
  if (!entry.changed) {
    entry.saved = current;
    entry.changed = 1;
  } else if (entry.saved == current) {
    entry.changed = 0;
  }
}

void Main_RestoreStates(int restore) {
  // With 0 the call does nothing at all, and the marks stay for a later call.
  if (!restore) return;
  const MainRenderStateTarget& target = gWin.target.get ? gWin.target : kDeviceTarget;
  for (uint32_t state = 0; state < MAIN_RENDERSTATES; ++state) {
    RenderStateEntry& entry = gWin.renderStates[state];
    if (!entry.changed) continue;
    // Writes straight to the target, not through Main_ChangeRenderState, which would record the
    // restore as a new change. With the mark cleared, a second call writes nothing.
    target.set(state, entry.saved);
    entry.changed = 0;
  }
}

void Main_SetRenderStateTarget(const MainRenderStateTarget* target) {
  // The target is copied, so the caller's record need not outlive the call; null goes back to the
  // device. The saved values belong to the old target and are dropped without being written, so
  // call Main_RestoreStates first if they matter.
  gWin.target = target ? *target : MainRenderStateTarget{};
  std::memset(gWin.renderStates, 0, sizeof(gWin.renderStates));
}

// ---- Small services ----------------------------------------------------------------------------------

void Main_PauseTime(int pause) {
  // A single flag, not a counter: one resume ends any number of pauses.
  if (pause) Main_Module.flags |= MAINFLAG_TIMEPAUSED;
  else Main_Module.flags &= ~static_cast<unsigned int>(MAINFLAG_TIMEPAUSED);
}

int Main_IsTimePaused(void) { return (Main_Module.flags & MAINFLAG_TIMEPAUSED) != 0; }

void Main_SetTitle(const char* text) {
  if (gWin.window) gWin.window->SetTitle(text);
}

uint32_t Main_GetTrianglesDrawn(int total) {
  const uint64_t count = gWin.device ? gWin.device->GetTrianglesDrawn() : 0;
  // Asking for the total leaves the baseline alone. Otherwise the answer is the growth since the
  // last such query: counts of 1000 and then 1500 give 1000 and then 500.
  if (total) return static_cast<uint32_t>(count);
  const uint64_t since = count - gWin.lastTriangles;
  gWin.lastTriangles = count;
  return static_cast<uint32_t>(since);
}

int Main_GetWindowsBitDepth(void) { return static_cast<int>(display::GetDisplayProvider()->DesktopBitCount()); }

// No CD drive and no mixer control exist here: nothing is set or read.
int Main_CDVolume(float* left, float* right, int set) {
  // Setting holds both values to 0.0 to 1.0 in the caller's own variables; reading leaves them
  // untouched. Either way the answer is 0.
  if (set && left && right) {
    *left = *left < 0.0f ? 0.0f : *left > 1.0f ? 1.0f : *left;
    *right = *right < 0.0f ? 0.0f : *right > 1.0f ? 1.0f : *right;
  }
  return 0;
}

// The addresses are those of this function's own parameters, so the caller does not see the
// clamped values.
int Main_SetCDVolume(float left, float right) { return Main_CDVolume(&left, &right, 1); }
int Main_GetCDVolume(float* left, float* right) { return Main_CDVolume(left, right, 0); }

scene::SceneLayer* Main_GetD3DRM(void) { return gWin.sceneLayer; }
scene::Device* Main_GetDevice(void) { return gWin.device; }
// Do not keep this pointer across Main_SetupDirect3D, which replaces the device it came from.
render::Device* Main_GetImmediateDevice(void) { return gWin.immediate; }
window::Window* Main_GetWindow(void) { return gWin.window; }
void* Main_GetInstance(void) { return Main_Module.instance; }
int Main_GetAppWidth(void) { return gWin.appWidth; }
int Main_GetAppHeight(void) { return gWin.appHeight; }
int Main_IsAppActive(void) { return Main_Module.appActive; }
int Main_IsFullScreen(void) { return (Main_Module.flags & MAINFLAG_FULLSCREEN) != 0; }
int Main_TexturesInVideoMemory(void) { return (Main_Module.flags & MAINFLAG_VIDEOMEMTEXTURES) != 0; }
int Main_MipMapEnabled(void) { return (Main_Module.flags & MAINFLAG_MIPMAP) != 0; }
int Main_GetFogMethod(void) { return gWin.fogMethod; }
// Holds until the next Main_SetupDirect3D, which chooses the method afresh.
void Main_SetFogMethod(int method) { gWin.fogMethod = method; }
