/*
 * Keeps the drawing surfaces, the 3D device and the scene's root frames in one shared record,
 * gDisplay, and rebuilds the display when the requested setup changes. SetupDisplay compares the
 * request with the recorded setup, releases the old objects, then runs CreateDirectDraw for the
 * surfaces and CreateScene for the 3D part, which renders into the back surface and so must come
 * second. For a frame, RenderScene draws into the back surface, AddTextLine queues text, and
 * PresentFrame draws that text and brings the result to the screen. The scene, off-scene and
 * camera frames outlive a rebuild and go in ShutdownDisplay.
 */
#include "Display.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "MainWindow.h"
#include "platform/ui/Text.h"
#include "platform/window/Window.h"

namespace reader {

namespace {

DisplayState gDisplay;

constexpr float kOverlayFontSize = 24.0f;

// Setting the pointer to null lets ReleaseDisplay run on a half-built display or twice in a row
// without releasing anything a second time.
template <class T>
void ReleaseAndForget(T*& object) {
  if (object) object->Release();
  object = nullptr;
}

// A null device asks for the default one, so it matches only if the default is in use. A given
// device never matches a display running on the default, even after a fallback, so asking for it
// again tries it again.
bool SameSetup(int width, int height, bool fullScreen, bool with3D, const display::Guid* device) {
  const DisplayState& d = gDisplay;
  if (width != d.currentWidth || height != d.currentHeight || fullScreen != d.currentFullScreen ||
      with3D != d.current3D)
    return false;
  if (!device) return d.defaultDevice;
  return !d.defaultDevice && *device == d.deviceGuid;
}

// Full screen first tries a primary with one attached back buffer, shown by flipping. If that
// primary cannot be created, or in a window, the back surface is a separate off-screen one of the
// requested size, shown by copying. d.flipping records the outcome for PresentFrame.
bool CreateSurfaces(bool fullScreen, int width, int height) {
  DisplayState& d = gDisplay;
  display::SurfaceDesc desc = {};
  if (fullScreen) {
    desc.caps = display::SURFACECAPS_PRIMARY | display::SURFACECAPS_FLIP | display::SURFACECAPS_COMPLEX |
                display::SURFACECAPS_3DDEVICE;
    desc.backBufferCount = 1;
    if (Succeeded(d.directDraw->CreateSurface(desc, &d.primary))) {
      if (!Succeeded(d.primary->GetAttachedSurface(display::SURFACECAPS_BACKBUFFER, &d.back))) return false;
      d.flipping = true;
      return true;
    }
    desc.caps = display::SURFACECAPS_PRIMARY | display::SURFACECAPS_3DDEVICE;
    desc.backBufferCount = 0;
  } else {
    desc.caps = display::SURFACECAPS_PRIMARY;
  }
  if (!Succeeded(d.directDraw->CreateSurface(desc, &d.primary))) return false;
  display::SurfaceDesc backDesc = {};
  backDesc.width = static_cast<uint32_t>(width);
  backDesc.height = static_cast<uint32_t>(height);
  backDesc.caps = display::SURFACECAPS_OFFSCREENPLAIN | display::SURFACECAPS_3DDEVICE | display::SURFACECAPS_VIDEOMEMORY;
  if (!Succeeded(d.directDraw->CreateSurface(backDesc, &d.back))) {
    // Video memory was refused, so the same surface is asked for in system memory before giving
    // up.
    backDesc.caps = display::SURFACECAPS_OFFSCREENPLAIN | display::SURFACECAPS_3DDEVICE | display::SURFACECAPS_SYSTEMMEMORY;
    if (!Succeeded(d.directDraw->CreateSurface(backDesc, &d.back))) return false;
  }
  d.flipping = false;
  return true;
}

// On an 8-bit desktop both surfaces share a palette whose first and last ten entries
// belong to the system.
bool CreateSystemPalette() {
  DisplayState& d = gDisplay;
  display::PaletteEntry entries[256] = {};
  // Entries 0 to 9 and 246 to 255 get flag 0x40, the 236 between them get 1.
  for (int i = 0; i < 256; ++i) entries[i].flags = (i < 10 || i >= 246) ? 0x40 : 1;
  if (!Succeeded(d.directDraw->CreatePalette(entries, &d.palette))) return false;
  return Succeeded(d.primary->SetPalette(d.palette)) && Succeeded(d.back->SetPalette(d.palette));
}

}  // namespace

const DisplayState& Display_State() { return gDisplay; }

// Takes the first table row that is large enough in both directions, so the order of the rows
// decides the result. A request larger than every row gets 800 x 600, which is smaller than asked.
// The request comes by value, so a caller may pass the same variables as input and output.
void FitScreenMode(int width, int* outWidth, int height, int* outHeight) {
  for (const auto& mode : kScreenModes)
    if (mode[0] >= width && mode[1] >= height) {
      *outWidth = mode[0];
      *outHeight = mode[1];
      return;
    }
  *outWidth = 800;
  *outHeight = 600;
}

int GetDesktopBitDepth() { return static_cast<int>(display::GetDisplayProvider()->DesktopBitCount()); }

// The parameters are both request and answer: on return they hold the size and modes really used,
// which can differ from those asked for. Full screen falls back to a window, and a failing 3D
// device falls back to the default one.
bool SetupDisplay(int* width, int* height, bool* fullScreen, bool* with3D, const display::Guid* device) {
  if (SameSetup(*width, *height, *fullScreen, *with3D, device)) return true;
  ReleaseDisplay();
  // A zero or negative size becomes 1, so that surfaces and viewport are not requested with an
  // empty side.
  if (*width <= 0) *width = 1;
  if (*height <= 0) *height = 1;
  if (*fullScreen) FitScreenMode(*width, width, *height, height);
  if (!CreateDirectDraw(*fullScreen, *width, *height)) {
    // The failed attempt may have left some objects behind, so they are released before the
    // windowed attempt. The size stays the fitted one.
    ReleaseDisplay();
    *fullScreen = false;
    if (!CreateDirectDraw(false, *width, *height)) return false;
  }
  if (*with3D && !CreateScene(*width, *height, device)) {
    // The surfaces are rebuilt too, so the second attempt starts from nothing rather than from
    // what the failed device left.
    ReleaseDisplay();
    if (!CreateDirectDraw(*fullScreen, *width, *height)) {
      ReleaseDisplay();
      *fullScreen = false;
      if (!CreateDirectDraw(false, *width, *height)) return false;
    }
    // Cleared so that the record below says the default device is in use, not the one that failed.
    device = nullptr;
    if (!CreateScene(*width, *height, nullptr)) return false;
  }
  DisplayState& d = gDisplay;
  // Recorded after the fallbacks, so that SameSetup compares the next request with what was really
  // set up.
  d.currentWidth = *width;
  d.currentHeight = *height;
  d.currentFullScreen = *fullScreen;
  d.current3D = *with3D;
  d.defaultDevice = device == nullptr;
  if (device) d.deviceGuid = *device;
  d.fontSize = kOverlayFontSize;
  return true;
}

bool CreateDirectDraw(bool fullScreen, int width, int height) {
  DisplayState& d = gDisplay;
  platform::window::Window* window = Main_State().mainWindow;
  // Set before anything can fail, and kept even when the mode change is refused and the window is
  // placed full screen instead, because ReleaseDisplay has to undo either case.
  d.modeSet = fullScreen;
  Result result;
  d.directDraw = display::Display::Create(nullptr, &result);
  if (!d.directDraw) return false;
  if (fullScreen) {
    d.directDraw->SetCooperativeLevel(window, display::CooperativeLevel::ExclusiveFullScreen);
    // The display offers no 320 x 240 mode; the window takes it as its render size all the same.
    if (!Succeeded(d.directDraw->SetDisplayMode(width, height, GetDesktopBitDepth())) && window)
      window->Place(platform::window::Placement::FullScreenDesktop, 0, 0, width, height);
  } else {
    d.directDraw->SetCooperativeLevel(window, display::CooperativeLevel::Normal);
    if (window) window->SetRenderSize(static_cast<uint32_t>(width), static_cast<uint32_t>(height));
  }
  if (!CreateSurfaces(fullScreen, width, height)) return false;
  // The palette is attached to both surfaces, so this has to follow CreateSurfaces.
  if (GetDesktopBitDepth() == 8 && !CreateSystemPalette()) return false;
  if (!Succeeded(d.directDraw->CreateClipper(&d.clipper))) return false;
  if (!Succeeded(d.clipper->SetWindow(window))) return false;
  return Succeeded(d.primary->SetClipper(d.clipper));
}

bool CreateScene(int width, int height, const display::Guid* device) {
  DisplayState& d = gDisplay;
  d.retainedMode = scene::SceneLayer::Create();
  if (!d.retainedMode) return false;
  // As the retained layer's default search path holds the current folder, textures named by
  // .x files are found in the tool's start folder too.
  const char* folder = Main_State().toolFolder;
  if (folder[0] && d.retainedMode->GetSearchPath().find(folder) == std::string::npos)
    d.retainedMode->AddSearchPath(folder);
  Result result;
  d.device = d.retainedMode->CreateDeviceFromSurface(device, d.directDraw, d.back, 0, &result);
  if (!d.device) return false;
  // The frames are created only when missing. After a resize or device change the scene's contents
  // and the camera's position are therefore still there, and only the device and viewport are new.
  if (!d.scene) d.scene = CreateNamedFrame(nullptr, "Scene");
  if (!d.offScene) d.offScene = CreateNamedFrame(nullptr, "Off-scene");
  if (!d.camera) d.camera = CreateNamedFrame(d.scene, "Camera");
  if (!d.scene || !d.offScene || !d.camera) return false;
  d.viewport = d.retainedMode->CreateViewport(d.device, d.camera, 0, 0, width, height);
  if (!d.viewport) return false;
  return Succeeded(d.device->SetBufferCount(2));
}

// Releases in order of dependence: first the 3D objects that draw into the back surface, then the
// surfaces, and last the display object that made them. The frames are left alone for the next
// CreateScene.
void ReleaseDisplay() {
  DisplayState& d = gDisplay;
  ReleaseAndForget(d.viewport);
  ReleaseAndForget(d.device);
  ReleaseAndForget(d.retainedMode);
  if (d.modeSet && d.directDraw) {
    // Needs the display object, so it comes before that is released. A window still full screen
    // afterwards goes back to the client position and size kept in the main window's state.
    d.directDraw->RestoreDisplayMode();
    platform::window::Window* window = Main_State().mainWindow;
    if (window && window->IsFullScreen())
      window->Place(platform::window::Placement::Windowed, Main_State().clientX, Main_State().clientY,
                    static_cast<uint32_t>(Main_State().clientWidth), static_cast<uint32_t>(Main_State().clientHeight));
  }
  // An attached back buffer goes with its chain, but our reference to it is our own.
  ReleaseAndForget(d.back);
  ReleaseAndForget(d.primary);
  ReleaseAndForget(d.palette);
  ReleaseAndForget(d.clipper);
  ReleaseAndForget(d.directDraw);
  // A size of 0 keeps PresentFrame from drawing text until SetupDisplay has succeeded again; lines
  // queued meanwhile stay queued.
  d.fontSize = 0;
  d.modeSet = false;
}

void ShutdownDisplay() {
  DisplayState& d = gDisplay;
  ReleaseAndForget(d.scene);
  ReleaseAndForget(d.offScene);
  ReleaseAndForget(d.camera);
  ReleaseDisplay();
  // No real window size equals -1, so the next SetupDisplay builds everything anew.
  d.currentWidth = d.currentHeight = -1;
  d.defaultDevice = true;
}

// Advances the scene by one time step, then clears and draws it. It returns false at the first
// step that fails, and also when the display was set up without 3D.
bool RenderScene() {
  DisplayState& d = gDisplay;
  if (!d.viewport || !d.scene || !d.device) return false;
  const MainWindowState& m = Main_State();
  d.viewport->ForceUpdate(0, 0, m.clientWidth, m.clientHeight);
  if (!Succeeded(d.scene->Move(1.0f))) return false;
  if (!Succeeded(d.viewport->Clear(scene::CLEAR_ALL))) return false;
  if (!Succeeded(d.viewport->Render(d.scene))) return false;
  return Succeeded(d.device->Update());
}

// Text goes on after the scene is rendered and before the flip or copy, otherwise it would be
// painted over or missed. The queue is emptied once drawn, so a lasting line must be added again
// for each frame. Having no surfaces counts as success.
bool PresentFrame() {
  DisplayState& d = gDisplay;
  if (d.overlayCount > 0 && d.back && d.fontSize > 0) {
    for (int i = 0; i < d.overlayCount; ++i)
      platform::ui::DrawTextOnSurfaceSized(d.back, d.overlay[i].x, d.overlay[i].y, d.overlay[i].text, 0xFFFFFF,
                                           d.fontSize);
    d.overlayCount = 0;
  }
  if (!d.primary || !d.back) return true;
  if (d.flipping) return Succeeded(d.primary->Flip(0));
  return Succeeded(d.primary->Blt(nullptr, d.back, nullptr, display::BLT_WAIT, nullptr));
}

bool ClearBackSurface(uint32_t colour) {
  DisplayState& d = gDisplay;
  if (!d.back) return true;
  display::BltEffects effects = {};
  effects.fillColour = colour;
  return Succeeded(d.back->Blt(nullptr, nullptr, nullptr, display::BLT_COLOURFILL | display::BLT_WAIT, &effects));
}

void RestoreSurfaces() {
  DisplayState& d = gDisplay;
  // IsLost succeeds while the surface still has its memory, so a failure means it must be
  // restored. Restoring does not bring the picture back; it has to be drawn again.
  if (d.back && !Succeeded(d.back->IsLost())) d.back->Restore();
  if (d.primary && !Succeeded(d.primary->IsLost())) d.primary->Restore();
}

void AddTextLine(const char* text, int x, int y) {
  DisplayState& d = gDisplay;
  // A null text or a line beyond OVERLAY_LINES is dropped silently. Accepted text is copied, so
  // the caller may reuse its buffer at once.
  if (d.overlayCount >= OVERLAY_LINES || !text) return;
  OverlayLine& line = d.overlay[d.overlayCount++];
  std::snprintf(line.text, sizeof(line.text) - 1, "%s", text);  // at most 1022 characters
  line.x = x;
  line.y = y;
}

// ---- Frame helpers -----------------------------------------------------------------------------

scene::Frame* CreateNamedFrame(scene::Frame* parent, const char* name) {
  scene::Frame* frame = scene::Frame::Create(parent);
  // With a null or empty name the frame is still created, but stays unnamed.
  if (frame && name && *name) frame->SetName(name);
  return frame;
}

void PlaceFrame(scene::Frame* frame, const scene::Vector3* position, const scene::Vector3* direction,
                const scene::Vector3* up, scene::Frame* reference) {
  if (!frame) return;
  // A null position or direction leaves that part of the frame as it was. The up vector counts
  // only together with a direction and defaults to the y axis.
  if (position) frame->SetPosition(reference, position->x, position->y, position->z);
  if (direction) {
    const scene::Vector3 u = up ? *up : scene::Vector3{0, 1, 0};
    frame->SetOrientation(reference, direction->x, direction->y, direction->z, u.x, u.y, u.z);
  }
}

void ResetFrame(scene::Frame* frame, float px, float py, float pz, float dx, float dy, float dz, float ux, float uy,
                float uz, scene::Frame* reference) {
  if (!frame) return;
  frame->SetPosition(reference, px, py, pz);
  frame->SetOrientation(reference, dx, dy, dz, ux, uy, uz);
}

// Puts the frame at the reference's origin, looking along +z with +y up, so that its axes coincide
// with the reference's.
void ResetFrameToReference(scene::Frame* frame, scene::Frame* reference) {
  ResetFrame(frame, 0, 0, 0, 0, 0, 1, 0, 1, 0, reference);
}

// Adding the frame to the off-scene root takes it from its former parent. RenderScene draws only
// the scene root, so the frame disappears from view but stays alive.
void MoveOffScene(scene::Frame* frame) {
  if (frame && gDisplay.offScene) gDisplay.offScene->AddChild(frame);
}

// Lights and visuals go into separate lists of the frame, so the kind picks the call. Frames and
// textures are ignored here; a frame is attached with AddChildFrame. DetachFromFrame makes the
// same choice, so the two stay in step.
void AttachToFrame(scene::Frame* frame, scene::Object* object) {
  if (!frame || !object) return;
  if (object->GetKind() == scene::ObjectKind::Light) frame->AddLight(object->AsLight());
  else if (object->GetKind() != scene::ObjectKind::Frame && object->GetKind() != scene::ObjectKind::Texture)
    frame->AddVisual(static_cast<scene::Visual*>(object));
}

void DetachFromFrame(scene::Frame* frame, scene::Object* object) {
  if (!frame || !object) return;
  if (object->GetKind() == scene::ObjectKind::Light) frame->DeleteLight(object->AsLight());
  else if (object->GetKind() != scene::ObjectKind::Frame && object->GetKind() != scene::ObjectKind::Texture)
    frame->DeleteVisual(static_cast<scene::Visual*>(object));
}

void AddChildFrame(scene::Frame* parent, scene::Frame* child) {
  if (parent && child) parent->AddChild(child);
}

scene::Light* CreateSceneLight(scene::LightType type, float red, float green, float blue) {
  return scene::Light::CreateRGB(type, red, green, blue);
}

void PlaceCamera(const scene::Vector3* position, const scene::Vector3* direction, const scene::Vector3* up,
                 scene::Frame* reference) {
  PlaceFrame(gDisplay.camera, position, direction, up, reference);
}

void ResetCamera(float px, float py, float pz, float dx, float dy, float dz, float ux, float uy, float uz,
                 scene::Frame* reference) {
  ResetFrame(gDisplay.camera, px, py, pz, dx, dy, dz, ux, uy, uz, reference);
}

// These getters lend the pointers without adding a reference, and give null where nothing has been
// created. The device, viewport and surface are replaced by a rebuild, so fetch them again after
// SetupDisplay rather than keeping them.
scene::Frame* GetSceneFrame() { return gDisplay.scene; }
scene::Frame* GetOffSceneFrame() { return gDisplay.offScene; }
scene::Frame* GetCameraFrame() { return gDisplay.camera; }
scene::SceneLayer* GetD3DRM() { return gDisplay.retainedMode; }
scene::Device* GetRenderDevice() { return gDisplay.device; }
scene::Viewport* GetRenderViewport() { return gDisplay.viewport; }
display::Display* GetDirectDraw1() { return gDisplay.directDraw; }
display::Display* GetDirectDraw2() { return gDisplay.directDraw; }
display::Surface* GetBackSurface() { return gDisplay.back; }
// True after a full-screen setup even if the display refused the mode and the window was placed
// full screen instead.
bool DisplayModeWasSet() { return gDisplay.modeSet; }

}  // namespace reader
