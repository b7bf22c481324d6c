// The game as a player waits for it. Start-up: the game program from its start to its first
// drawn match frame (an input script quits at the first present), beside a bare process of
// this program that opens the same window, 3D device and sound device and presents one frame.
// A drawn match step at 640 x 480 on the offscreen device: all 25 figures, the stadium, the
// ball, its shadows and the markers in view, and the HUD, through the game's frame hook, which
// presents the frame; beside it the renderer's floor, the same triangles and textures drawn by
// raw OpenGL from static buffers, one draw call per texture, with the same HUD pictures over
// them in one blended draw, presented in the window. Neither reads its frame back. The same
// again with the replay panel open.
#include <benchmark/benchmark.h>

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "3DSound.h"
#include "Config.h"
#include "Containers.h"
#include "DirectDraw.h"
#include "Files.h"
#include "Language.h"
#include "Main.h"
#include "Mesh.h"
#include "SimHooks.h"
#include "SimWorld.h"
#include "Sound.h"
#include "VEXO.h"
#include "Panel.h"
#include "Replay.h"
#include "Viewports.h"
#include "button_utils.h"
#include "platform/display/PixelConvert.h"
#include "platform/render/Device.h"
#include "platform/scene/Frame.h"
#include "platform/scene/Viewport.h"
#include "platform/system/System.h"
#include "platform/window/Window.h"
#include "GlTally.h"
#include "RawFloor.h"

namespace scene = platform::scene;

namespace {

constexpr int kWidth = 640, kHeight = 480;

std::string gSelf;

// ---- Start-up ----------------------------------------------------------------------------------

// Runs a command in the stock data folder with a private runtime folder; answers its status.
int RunIn(const std::string& command) {
  const std::string run = "/tmp/vexo_bench_game_" + std::to_string(getpid());
  std::system(("mkdir -p " + run).c_str());
  const std::string full = "cd '" + std::string(VEXO_STAGE_DIR) +
                           "' && env SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null XDG_RUNTIME_DIR=" + run + " " +
                           command + " >/dev/null 2>&1";
  return std::system(full.c_str());
}

void BM_GameStartToFirstMatchFrame(benchmark::State& state) {
  const std::string script = "/tmp/vexo_bench_game_script_" + std::to_string(getpid()) + ".txt";
  std::ofstream(script) << "seed 1\nframetime 40\n1 quit\n";
  const std::string game = gSelf.substr(0, gSelf.rfind('/')) + "/vexo";
  for (auto _ : state)
    if (RunIn("VEXO_INPUT_SCRIPT=" + script + " '" + game + "' -window") != 0) state.SkipWithError("the game failed");
  std::remove(script.c_str());
}
BENCHMARK(BM_GameStartToFirstMatchFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// Goal: the game's start-up within 5 times this.
void BM_BareProcessPresentsOneFrame(benchmark::State& state) {
  for (auto _ : state)
    if (RunIn("'" + gSelf + "' --bare-frame") != 0) state.SkipWithError("the bare process failed");
}
BENCHMARK(BM_BareProcessPresentsOneFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

int BareFrame() {
  platform::window::SetPresentPacing(false);
  if (File_Initialise("benchgame", nullptr) != 0) return 1;
  Config_Initialise();
  if (Main_InitApp(nullptr) != 1) return 1;
  DirectDraw_Initialise(Main_GetWindow());
  if (DirectDraw_SetupWindowed(nullptr, 0, 0, kWidth, kHeight) != 1) return 1;
  Sound_Initialise(0);
  DirectDraw_Flip();
  return 0;
}

// ---- A drawn match step ------------------------------------------------------------------------

// The game made as VEXO_Initialise makes it, with every figure standing in view of the camera
// that follows the ball at the centre spot.
bool ReadyGame() {
  static bool tried = false, ready = false;
  if (tried) return ready;
  tried = true;
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("ALSOFT_DRIVERS", "null", 0);
  platform::SetMessageBoxAnswerForTesting(platform::MessageBoxAnswer::Ok);
  platform::window::SetPresentPacing(false);
  if (chdir(VEXO_STAGE_DIR) != 0 || File_Initialise("benchgame", nullptr) != 0) return false;
  Config_Initialise();
  if (Main_InitApp(nullptr) != 1) return false;
  DirectDraw_Initialise(Main_GetWindow());
  if (DirectDraw_SetupWindowed(nullptr, 0, 0, kWidth, kHeight) != 1) return false;
  Language_RegisterKeys();
  Language_Load("languages\\English.txt");
  VEXO_Initialise();
  Sim_ResetState();
  Sim_Initialise(vexoGame.pitchWidth, vexoGame.pitchLength);
  VEXO_SetMatchCountries(LS_England, LS_Italy);
  // Both teams in two rows before the camera, the officials between them.
  for (int team = 0; team < 3; team++)
    for (int n = 0; n < (team == 2 ? 3 : 11); n++) {
      float position[3] = {static_cast<float>(n) * 4.0f - 20.0f, team == 2 ? 0.0f : (team == 0 ? -8.0f : 8.0f), 0};
      float facing[3] = {0, 1, 0};
      PitchObject* body = team == 2 ? Sim_Official(n) : Sim_Player(team, n);
      body->state = 0;
      VEXO_PlacePlayer(team, n, position, facing, body);
    }
  float ball[3] = {0, 0, 0};
  VEXO_PlaceBall(ball);
  ready = vexoGame.viewport && vexoGame.stadium && vexoGame.players[0][0].model;
  return ready;
}

// One drawn step of the frame hook, with the camera settled on the ball.
void DrawnStep() {
  vexoGame.skipCounter = 0.0f;
  VEXO_FrameUpdate();
}

// Goal: within 1.25 times BM_RawOpenGLFloor in wall time, 1.5 times in main-thread CPU.
void BM_DrawnMatchStep(benchmark::State& state) {
  if (!ReadyGame()) {
    state.SkipWithError("no game");
    return;
  }
  for (int i = 0; i < 30; i++) DrawnStep();
  const uint64_t readBacks = platform::render::FrameReadBacks();
  const GlTally tally;
  for (auto _ : state) DrawnStep();
  tally.Report(state);
  state.counters["readbacks_per_step"] =
      static_cast<double>(platform::render::FrameReadBacks() - readBacks) / static_cast<double>(state.iterations());
  state.counters["stadium_parts_shown"] = vexoGame.shownParts;
  int figures = 0;
  for (auto& team : vexoGame.players)
    for (PlayerDisplay& record : team) figures += record.model && !Container_IsHidden(record.model);
  state.counters["figures_shown"] = figures;
}
BENCHMARK(BM_DrawnMatchStep)->Unit(benchmark::kMillisecond)->UseRealTime();

// The replay panel open over a replay of the recorded frames, as a player sees it after R.
void OpenReplayPanel() {
  Menu_Initialise();
  Menu_SetScene(vexoGame.root, vexoGame.camera, vexoGame.viewport);
  vexoGame.quitPrompt = Menu_Load("frontend\\yesno\\yesno.txt");
  vexoGame.replayPanel = Menu_Load("frontend\\replay\\replay.txt");
  for (int i = 0; i < 30; i++) DrawnStep();
  Replay_Enable(1);
  VEXO_ReplayButtonPressed(Menu_FindButton("PlayButton"));
}

void CloseReplayPanel() {
  Replay_Enable(0);
  Menu_FreeWindow(vexoGame.quitPrompt);
  Menu_FreeWindow(vexoGame.replayPanel);
  vexoGame.quitPrompt = vexoGame.replayPanel = nullptr;
  Menu_Shutdown();
}

// The same step with the HUD and radar and the replay panel. Goal: within 1.25 times
// BM_RawOpenGLFloorWithReplayPanel in wall time, 1.5 times in main-thread CPU, and no
// read-back of the 3D frame.
void BM_DrawnMatchStepWithReplayPanel(benchmark::State& state) {
  if (!ReadyGame()) {
    state.SkipWithError("no game");
    return;
  }
  OpenReplayPanel();
  const uint64_t readBacks = platform::render::FrameReadBacks();
  const GlTally tally;
  for (auto _ : state) {
    // The replay plays on from its start, round and round.
    if (vexoGame.flags & GAMEFLAG_REPLAYPAUSED) VEXO_ReplayButtonPressed(Menu_FindButton("ReplayStart"));
    VEXO_ReplayButtonPressed(Menu_FindButton("PlayButton"));
    DrawnStep();
  }
  tally.Report(state);
  state.counters["readbacks_per_step"] =
      static_cast<double>(platform::render::FrameReadBacks() - readBacks) / static_cast<double>(state.iterations());
  state.counters["panel_open"] = vexoGame.replayPanel && vexoGame.replayPanel->open;
  CloseReplayPanel();
}
BENCHMARK(BM_DrawnMatchStepWithReplayPanel)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- The floor: raw OpenGL ---------------------------------------------------------------------

using rawfloor::Floor;

// Only what the last frame showed: hidden containers' trees are left out.
bool ShownInFrame(scene::Frame* frame) {
  Container* owner = Container_FindOwner(frame);
  return !owner || !Container_IsHidden(owner);
}

// The pictures the step draws over the scene (the HUD, and menus that are open) as
// premultiplied colours: drawn over black and over white on the back surface, a pixel's
// colour is what shows over black and its cover what white loses.
std::vector<uint8_t> CaptureOverlays() {
  namespace display = platform::display;
  display::Surface* back = DirectDraw_GetBackSurface();
  const display::PixelFormat format = back->GetPixelFormat();
  std::vector<uint8_t> over[2];
  for (int pass = 0; pass < 2; pass++) {
    display::BltEffects fill = {};
    fill.fillColour = pass ? format.redMask | format.greenMask | format.blueMask : 0;
    back->Blt(nullptr, nullptr, nullptr, display::BLT_COLOURFILL | display::BLT_WAIT, &fill);
    VEXO_UpdateOverlays();
    Panel_Draw(vexoGame.endsSwapped);
    display::LockedArea area;
    if (back->Lock(nullptr, display::LOCK_READONLY | display::LOCK_WAIT, &area) != platform::Result::Ok) return {};
    over[pass].resize(static_cast<size_t>(kWidth) * kHeight * 4);
    for (int y = 0; y < kHeight; y++)
      display::RowToRGBA(area.pixelFormat, nullptr, static_cast<const uint8_t*>(area.bits) + y * area.pitch, kWidth,
                         over[pass].data() + static_cast<size_t>(y) * kWidth * 4, nullptr);
    back->Unlock();
  }
  std::vector<uint8_t> rgba(over[0].size());
  for (size_t i = 0; i < rgba.size(); i += 4) {
    int cover = 0;
    for (int c = 0; c < 3; c++) cover = std::max(cover, 255 - (over[1][i + c] - over[0][i + c]));
    for (int c = 0; c < 3; c++) rgba[i + c] = over[0][i + c];
    rgba[i + 3] = static_cast<uint8_t>(std::clamp(cover, 0, 255));
  }
  return rgba;
}

Floor& ReadyFloor() {
  static Floor floor;
  static bool tried = false;
  if (tried) return floor;
  tried = true;
  DrawnStep();
  if (!platform::window::AcquireGLContext()) return floor;
  rawfloor::BuildFloor(floor, vexoGame.root->masterFrame, ShownInFrame, vexoGame.camera->masterFrame,
                       vexoGame.viewport->viewport->GetProjection());
  return floor;
}

void DrawFloor(Floor& floor) { rawfloor::DrawFloor(floor, 0.0f, 0.8f, 1.0f, rawfloor::FloorEnd::Present); }

void RunFloor(benchmark::State& state, bool replayPanel) {
  if (!ReadyGame()) {
    state.SkipWithError("no game");
    return;
  }
  Floor& floor = ReadyFloor();
  if (!floor.ready) {
    state.SkipWithError("no raw OpenGL floor");
    return;
  }
  if (replayPanel) OpenReplayPanel();
  const std::vector<uint8_t> overlays = CaptureOverlays();
  if (replayPanel) CloseReplayPanel();
  if (overlays.empty()) {
    state.SkipWithError("no overlays");
    return;
  }
  rawfloor::SetOverlay(floor, overlays);
  size_t covered = 0;
  for (size_t i = 3; i < overlays.size(); i += 4) covered += overlays[i] != 0;
  const GlTally tally;
  for (auto _ : state) DrawFloor(floor);
  tally.Report(state);
  state.counters["overlay_cover"] = static_cast<double>(covered) / (kWidth * kHeight);
  state.counters["triangles"] = static_cast<double>(floor.triangles);
}

void BM_RawOpenGLFloor(benchmark::State& state) { RunFloor(state, false); }
BENCHMARK(BM_RawOpenGLFloor)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RawOpenGLFloorWithReplayPanel(benchmark::State& state) { RunFloor(state, true); }
BENCHMARK(BM_RawOpenGLFloorWithReplayPanel)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  gSelf = argv[0][0] == '/' ? argv[0] : (std::string(getcwd(nullptr, 0)) + "/" + argv[0]);
  if (argc > 1 && std::strcmp(argv[1], "--bare-frame") == 0) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    return BareFrame();
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // The game's state is never torn down (as in the game itself): leave without destructors.
  std::_Exit(0);
}
