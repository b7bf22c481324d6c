// The tool's entry, main window, message loop and commands: start-up, the window
// procedure with its mouse, key and command handlers, loading a model of one of seven
// kinds into the preview and removing it, the per-frame update, the quit path and the
// shutdown with its leak report.
#pragma once

#include <cstdint>

#include "platform/display/Display.h"
#include "platform/scene/SceneLayer.h"
#include "platform/ui/MenuBar.h"
#include "platform/window/Window.h"

struct SceneFile;
struct SceneAnimation;
struct ImmediateObject;

namespace reader {

using platform::Result;
using platform::Succeeded;

namespace scene = platform::scene;

enum { TOOL_FOLDER_SIZE = 1024 };

struct MainWindowState {
  platform::window::Window* mainWindow = nullptr;
  void* instance = nullptr;
  char toolFolder[TOOL_FOLDER_SIZE] = "";
  bool running = true;
  bool active = false;
  bool inMenu = false;
  int clientWidth = 100, clientHeight = 100;
  bool fullScreen = false;
  bool with3D = true;
  platform::display::Guid* device = nullptr;  // none: the default device
  int clientX = 0, clientY = 0;
};

MainWindowState& Main_State();

// `LoadKind`.
enum LoadKind : uint32_t {
  LOAD_NOTHING = 0, LOAD_LWO = 1, LOAD_LWS = 2, LOAD_LWO_IMMEDIATE = 4, LOAD_MSH = 8, LOAD_X = 0x10,
  LOAD_MSH_COLOURED = 0x20, LOAD_LWS_ANIMATION = 0x40,
};

// `ToolCommand`.
enum ToolCommand : int {
  CMD_EXIT = 40001, CMD_LOAD_LWO = 40002, CMD_ABOUT = 40003, CMD_INPUT_OPTIONS = 40004,
  CMD_DIRECTIONAL_COLOUR = 40005, CMD_AMBIENT_COLOUR = 40006, CMD_CHOOSE_DEVICE = 40007, CMD_SAVE_X = 40008,
  CMD_RENDER_OPTIONS = 40009, CMD_TREE_VIEW = 40017, CMD_BACKGROUND = 40018, CMD_SPLIT_TEST = 40019,
  CMD_SAVE_HMD = 40020, CMD_LOAD_LWO_IMMEDIATE = 40021, CMD_SAVE_MSH = 40022, CMD_SAVE_LAB_PROCESSED = 40024,
  CMD_SAVE_LAB = 40025, CMD_LOAD_MSH = 40026, CMD_LOAD_X = 40027, CMD_LOAD_MSH_COLOURED = 40028,
  CMD_LOAD_LWS_ANIMATION = 40029, CMD_ANIM_ORDER = 40030, CMD_LOAD_LWS = 40031, CMD_BSP = 40032,
  CMD_FOOTBALL_EDITOR = 40033,
};

struct UserVisualRecord;
struct GridRecord;

struct ViewerState {
  bool loaded = false;
  uint32_t kind = LOAD_NOTHING;
  SceneAnimation* sceneAnimation = nullptr;
  float sceneTime = 0;
  scene::Mesh* currentMesh = nullptr;
  scene::Frame* objectFrame = nullptr;
  scene::Frame* cameraDummy = nullptr;
  scene::Light* ambientLight = nullptr;
  scene::Light* directionalLight = nullptr;
  scene::Frame* lightFrame = nullptr;  // carries the directional light
  UserVisualRecord* userVisual = nullptr;
  ImmediateObject* immediateObject = nullptr;
  bool immediateBuilt = false;
  ImmediateObject* prelitObject = nullptr;
  bool prelitBuilt = false;
  SceneFile* sceneFile = nullptr;
};

ViewerState& Viewer_State();

// Mouse and key state of the main window.
struct MouseState {
  uint32_t x = 0, y = 0;
  int32_t moveX = 0, moveY = 0;
  bool leftDown = false, rightDown = false;
};
MouseState& Mouse_State();
bool Key_IsDown(int code);
uint32_t Key_RepeatCount(int code);

// The accelerator table (resource 112): Ctrl + key -> command; 0 when none.
int TranslateAccelerator(const platform::window::Message& message);

// The program's entry (argv[0]'s folder plays no part): answers the exit status.
int WinMain(void* instance, int showCommand);
bool CreateMainWindow(void* instance, int showCommand);
bool InitDisplay();
bool InitOther();
bool InitScene();
void QuitProgram(bool error);
void ShutdownScene();
// One pass of the message loop: false when the loop ends.
bool RunLoopPass();
// The menu bar's items (menu resource 101).
const platform::ui::MenuItem* MainMenu(int* count);

intptr_t MainWndProc(platform::window::Window* window, platform::window::Message& message);
void OnMouseMove(const platform::window::Message& message);
void OnMouseButton(const platform::window::Message& message);
void OnKeyDown(uint32_t code, uint32_t repeat);
void OnKeyUp(uint32_t code);
intptr_t OnCommand(int command);
void PickObject();

void LoadModelFile(const char* path, uint32_t kind);
void ClearModel();
// Scales and centres the object frame for a model whose box is given.
void FitToView(const scene::Box3& box);

void UpdateFrame();
void ApplyWindowSize();
void ApplyRenderOptions();
// After a display set-up every render option is pushed again at the next frame.
void ReapplyRenderOptions();
void UpdateView();
// Step 5 of the frame: the scene time advanced by the milliseconds elapsed; answers the
// frames added.
float AdvanceSceneTime(float elapsedMs);

// The fatal path ends the process; tests replace it to see that it was taken.
using FatalExit = void (*)(int status);
void SetFatalExitForTesting(FatalExit exit);
// A leak report with this many live allocations (the text written, "" for none).
const char* LeakReportText(int live, char* buffer, int size);

}  // namespace reader
