// Main: the program entry and start-up, the engine options, the state-driven main loop.
// The game's program has a one-line main that hands its arguments and its entry to
// Main_WinMain; the engine starts its modules and then calls that entry once.
#pragma once

#include <cstdint>

// MainFlags: the engine's option and state word.
enum MainFlag : unsigned int {
  MAINFLAG_DEVICEUPDATED = 0x1,       // the 3D device was updated this frame
  MAINFLAG_FULLSCREEN = 0x2,
  MAINFLAG_VIDEOMEMTEXTURES = 0x4,    // the 3D device keeps textures in video memory
  MAINFLAG_MIPMAP = 0x8,
  MAINFLAG_TIMEPAUSED = 0x10,
  MAINFLAG_TEXTUREHANDLES = 0x20,     // -nm, or Main_EnableTextureHandles
  MAINFLAG_AUTODISPLAY = 0x40,        // automatic display choice; -dialog clears it
  MAINFLAG_FIXEDSTEP = 0x80,          // the state loop steps by 25/30
  MAINFLAG_WINDOW = 0x100,            // -window
  MAINFLAG_STARTLEVEL = 0x200,        // -startlevel
  MAINFLAG_CLEANSAVES = 0x400,        // -cleansaves
  MAINFLAG_LANGSUFFIX = 0x800,        // -langsuffix
  MAINFLAG_LANGDUMP = 0x1000,         // -langdump
  MAINFLAG_DEBUG = 0x2000,            // -debug
  MAINFLAG_DUALMOUSE = 0x4000,        // -dualmouse
  MAINFLAG_DEBUGCOMPLETE = 0x8000,    // -debugcomplete
  MAINFLAG_TESTERCALL = 0x10000,      // -testercall
  MAINFLAG_TESTLEVELS = 0x20000,      // -testlevels
  MAINFLAG_NOTEXTUREHANDLES = 0x40000,  // -ftm
  MAINFLAG_VERTEXFOG = 0x80000,       // -fvf
  MAINFLAG_REDUCESAMPLES = 0x100000,  // -reducesamples
  MAINFLAG_SHOWVERSION = 0x200000,    // -showversion
  MAINFLAG_REDUCEANIMATION = 0x400000,  // -reduceanimation
  MAINFLAG_REDUCEPROMESHES = 0x800000,  // -reducepromeshes
  MAINFLAG_REDUCEFLICS = 0x1000000,   // -reduceflics
  MAINFLAG_REDUCEIMAGES = 0x2000000,  // -reduceimages
};

// The engine's built-in game name (the single-instance lock is "<name> Mutex") and its
// registry key.
#define MAIN_GAMENAME "Kelu Dunmere"
#define MAIN_REGISTRYKEY "SOFTWARE\\Vantor\\Games\\Dunmere"

// The three callbacks of the state loop; any may be absent.
struct MainState {
  int (*Initialise)(void);           // false ends the state before it runs
  int (*MainLoop)(float elapsed);    // elapsed in 1/25 s; false ends the loop
  void (*Shutdown)(void);
};

typedef void (*GameEntry)(const char* programName);

// The engine's start-up services: every call that the entry, the option parser and the state
// loop make into other engine modules goes through this one table. A slot holds the module's
// function (or a small adapter to it) once the module exists; an empty slot is skipped, and an
// empty start-up slot whose result is checked counts as success. Tests replace slots to drive
// the entry and the loop (for example the clock).
struct MainServices {
  // Start-up, in the order the entry calls them.
  int (*fileInitialise)(const char* programName, const char* registryKey) = nullptr;
  void (*configInitialise)(void) = nullptr;
  int (*inputInitKeys)(void) = nullptr;
  void (*fontInitialise)(void) = nullptr;
  int (*initApp)(void* instance) = nullptr;    // registers the window class and creates the main window
  void (*directDrawInitialise)(void) = nullptr;  // with the main window
  int (*soundInitialise)(int noSound) = nullptr;
  int (*initDisplay)(int showDialog, int automatic, int windowed, const char* noAcceleratorText) = nullptr;
  void (*movieInitialise)(void) = nullptr;     // with the display's interface
  void (*drawInitialise)(void) = nullptr;      // with no clip rectangle
  void (*imageInitialise)(void) = nullptr;
  // The language options.
  void (*setLanguageDatabase)(const char* name) = nullptr;
  void (*setCharacterTable)(const char* name) = nullptr;
  void (*setCharacterConvertFile)(const char* name) = nullptr;
  // The frame.
  uint32_t (*getTime)(void) = nullptr;         // the millisecond timer
  void (*clearMouseFlags)(void) = nullptr;     // mouse released and double-click flags
  void (*pumpMessages)(void) = nullptr;
  void (*readKeys)(void) = nullptr;
  void (*readMouse)(void) = nullptr;
  void (*updateDevice)(void) = nullptr;
  void (*flip)(void) = nullptr;
  // Shutdown.
  void (*directDrawShutdown)(void) = nullptr;
  void (*destroyWindow)(void) = nullptr;
  void (*releaseKeys)(void) = nullptr;
  void (*configShutdown)(void) = nullptr;
};

MainServices* Main_GetServices(void);
// Puts the real functions back in every slot.
void Main_ResetServices(void);

// The entry: refuses a second instance (answers 0 at once), takes the program name from
// argv[0] (base name without extension), reads the options from argv[1..] and the registry,
// starts the engine, calls the game's entry and, when that returns with a state set, runs the
// state loop. Answers 0 after an orderly end and 1 when start-up failed.
int Main_WinMain(int argc, char** argv, GameEntry entry);

// Clears the module's state as the entry does before it reads the options.
void Main_ResetState(void);
void Main_ParseOptions(const char* options, int* noSound);
void Main_RunStateLoop(void);

// The program name rule on a whole command line: the text behind its last backslash, cut at
// the first double quote, and, when it holds a full stop, with the text behind the last one
// upper-cased and the name cut at the first ".EXE".
void Main_ProgramNameFromCommandLine(const char* commandLine, char* out, int size);
// The program name of a program path: its base name without the extension.
void Main_ProgramNameFromPath(const char* path, char* out, int size);

void Main_EnableTextureHandles(void);
const char* Main_GetLangSuffix(void);
int Main_GetLangDump(void);
const char* Main_GetStartLevel(void);
int Main_GetCLFlags(void);
int Main_GetProgrammerLevel(void);
unsigned int Main_GetFlags(void);
int Main_SetState(const MainState* state);
void Main_SetFixedFrameTiming(float step);
uint32_t Main_GetTime(void);

// ---- Main window, message pump and frame update (MainWindow.cpp) ------------------------------
// The main window and its procedures, the per-frame step, the display placement, the
// retained-mode device on the back surface and its quality, the render-state cache.

namespace platform::window {
class Window;
struct Message;
}  // namespace platform::window
namespace platform::display {
class Display;
class Surface;
}  // namespace platform::display
namespace platform::render {
class Device;
}
namespace platform::scene {
class Device;
class SceneLayer;
}  // namespace platform::scene
struct DirectDraw_Device;

enum { MAIN_FOG_VERTEX = 1, MAIN_FOG_TABLE = 2 };

struct MainRect {
  int left, top, right, bottom;
};

int Main_InitApp(void* instance);
void Main_DestroyWindow(void);
intptr_t Main_WndProc(platform::window::Window* window, platform::window::Message& message);
intptr_t Main_WndProcFullScreen(platform::window::Window* window, platform::window::Message& message);
intptr_t Main_WndProcWindowed(platform::window::Window* window, platform::window::Message& message);
void Main_SetupDisplay(int fullScreen, int x, int y, int width, int height);
void Main_AdjustWindowRect(MainRect* rect);
// device: the chosen device record, or null for the stock device.
int Main_SetupDirect3D(const DirectDraw_Device* device, platform::display::Display* directDraw,
                       platform::display::Surface* back, int fullScreen);
void Main_Setup3D(int renderQuality, int dither, int filtered, int mipMap, int linearMipMap);
void Main_UpdateDevice(void);
void Main_LoopUpdate(int clear);
void Main_PumpMessages(void);
int Main_FilterMessage(const platform::window::Message* message);
void Main_ChangeRenderState(uint32_t state, uint32_t value);
void Main_RestoreStates(int restore);
void Main_PauseTime(int pause);
int Main_IsTimePaused(void);
void Main_SetTitle(const char* text);
uint32_t Main_GetTrianglesDrawn(int total);
int Main_GetWindowsBitDepth(void);
int Main_CDVolume(float* left, float* right, int set);
int Main_SetCDVolume(float left, float right);
int Main_GetCDVolume(float* left, float* right);

// The retained-mode scene layer that makes every scene object (made with the device).
platform::scene::SceneLayer* Main_GetD3DRM(void);
platform::scene::Device* Main_GetDevice(void);
platform::render::Device* Main_GetImmediateDevice(void);
platform::window::Window* Main_GetWindow(void);
void* Main_GetInstance(void);
int Main_GetAppWidth(void);
int Main_GetAppHeight(void);
int Main_IsAppActive(void);
int Main_IsFullScreen(void);
int Main_TexturesInVideoMemory(void);
int Main_MipMapEnabled(void);
int Main_GetFogMethod(void);
void Main_SetFogMethod(int method);

// Where the render-state cache reads and writes states: the immediate device unless a test
// installs another target (null puts the device back and forgets the cache's entries).
struct MainRenderStateTarget {
  int (*get)(uint32_t state, uint32_t* value);
  int (*set)(uint32_t state, uint32_t value);
};
void Main_SetRenderStateTarget(const MainRenderStateTarget* target);
