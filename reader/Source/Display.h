// The display framework of the tool: the display, its surfaces, the scene layer, device and
// viewport, set up again on every resize, full-screen toggle and device choice, while the
// three root frames ("Scene", "Off-scene", "Camera") live until ShutdownDisplay. Renders and
// presents a frame, draws queued overlay text, and offers small frame helpers.
#pragma once

#include <cstdint>

#include "platform/display/Display.h"
#include "platform/scene/SceneLayer.h"

namespace reader {

using platform::Result;
using platform::Succeeded;

namespace scene = platform::scene;
namespace display = platform::display;

enum { OVERLAY_LINES = 10, OVERLAY_LINE_SIZE = 1024 };

struct OverlayLine {
  char text[OVERLAY_LINE_SIZE];
  int x, y;
};

struct DisplayState {
  display::Display* directDraw = nullptr;
  display::Surface* primary = nullptr;
  display::Surface* back = nullptr;
  display::Palette* palette = nullptr;
  display::Clipper* clipper = nullptr;
  bool flipping = false;
  bool modeSet = false;
  float fontSize = 0;  // the overlay font's height in pixels; 0 while there is none
  scene::SceneLayer* retainedMode = nullptr;
  scene::Device* device = nullptr;
  scene::Viewport* viewport = nullptr;
  scene::Frame* scene = nullptr;
  scene::Frame* camera = nullptr;
  scene::Frame* offScene = nullptr;
  OverlayLine overlay[OVERLAY_LINES] = {};
  int overlayCount = 0;
  int currentWidth = -1, currentHeight = -1;
  bool currentFullScreen = false, current3D = false;
  bool defaultDevice = true;
  display::Guid deviceGuid = {};
};

// The screen modes offered for full screen, in order.
constexpr int kScreenModes[3][2] = {{320, 240}, {640, 480}, {800, 600}};

bool SetupDisplay(int* width, int* height, bool* fullScreen, bool* with3D, const display::Guid* device);
void ReleaseDisplay();
void ShutdownDisplay();
bool CreateDirectDraw(bool fullScreen, int width, int height);
bool CreateScene(int width, int height, const display::Guid* device);
void FitScreenMode(int width, int* outWidth, int height, int* outHeight);
int GetDesktopBitDepth();

bool RenderScene();
bool PresentFrame();
bool ClearBackSurface(uint32_t colour);
void RestoreSurfaces();
void AddTextLine(const char* text, int x, int y);

scene::Frame* CreateNamedFrame(scene::Frame* parent, const char* name);
void PlaceFrame(scene::Frame* frame, const scene::Vector3* position, const scene::Vector3* direction,
                const scene::Vector3* up, scene::Frame* reference);
void ResetFrame(scene::Frame* frame, float px, float py, float pz, float dx, float dy, float dz, float ux, float uy,
                float uz, scene::Frame* reference);
void ResetFrameToReference(scene::Frame* frame, scene::Frame* reference);
void MoveOffScene(scene::Frame* frame);
void AttachToFrame(scene::Frame* frame, scene::Object* object);
void DetachFromFrame(scene::Frame* frame, scene::Object* object);
void AddChildFrame(scene::Frame* parent, scene::Frame* child);
scene::Light* CreateSceneLight(scene::LightType type, float red, float green, float blue);
void PlaceCamera(const scene::Vector3* position, const scene::Vector3* direction, const scene::Vector3* up,
                 scene::Frame* reference);
void ResetCamera(float px, float py, float pz, float dx, float dy, float dz, float ux, float uy, float uz,
                 scene::Frame* reference);

scene::Frame* GetSceneFrame();
scene::Frame* GetOffSceneFrame();
scene::Frame* GetCameraFrame();
scene::SceneLayer* GetD3DRM();
scene::Device* GetRenderDevice();
scene::Viewport* GetRenderViewport();
display::Display* GetDirectDraw1();
display::Display* GetDirectDraw2();
display::Surface* GetBackSurface();
bool DisplayModeWasSet();

// The whole record, for tests and the benchmark.
const DisplayState& Display_State();

}  // namespace reader
