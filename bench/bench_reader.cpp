// The tool as a user waits for it: start-up to the first frame (in a fresh process each
// time) beside a bare process that opens the same window and device and presents one
// frame; one frame of the animated figure scene over the grid at 400 x 362 beside an empty
// frame; loading the terrain sample through its command beside reading its bytes.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Display.h"
#include "MainWindow.h"
#include "control.h"
#include "platform/display/Display.h"
#include "platform/scene/SceneLayer.h"
#include "platform/ui/Choosers.h"
#include "platform/ui/Dialog.h"
#include "platform/window/Window.h"

namespace {

const std::string kStart = VEXO_STAGE_DIR "/reader";
std::string gAnswer;

void AnswerDialogs(platform::ui::Dialog& d, void*) {
  const std::string title = d.Title();
  if (title == "Choose 3D Device...") d.Click(1016);
  else if (title == "File Load Options...") d.Click(1001);
  else if (title == "Texture Loader...") d.Click(1087);
  else d.End(1);
}

bool AnswerFile(const platform::ui::FileRequest&, std::string* path, void*) {
  *path = gAnswer;
  return true;
}

void Headless() {
  if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("ALSOFT_DRIVERS", "null", 0);
}

// Runs body in a fresh process and answers its wall time in seconds (negative on failure).
template <class Body>
double TimeInChild(Body body) {
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    const int status = body() ? 0 : 1;
    std::fflush(nullptr);
    _exit(status);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

// The tool's own start-up, answered by scripts, up to its first presented frame.
bool ToolFirstFrame() {
  if (chdir(kStart.c_str()) != 0) return false;
  platform::ui::SetDialogScriptForTesting(AnswerDialogs, nullptr);
  if (!reader::CreateMainWindow(nullptr, 1) || !reader::InitDisplay() || !reader::InitScene()) return false;
  reader::UpdateFrame();
  return reader::GetRenderDevice() && reader::GetRenderDevice()->GetUpdateCount() > 0;
}

// A window, a display, a back surface and a device, and one presented frame: nothing else.
bool BareFirstFrame() {
  using namespace platform;
  window::Window* w = window::Window::Create("bare", 0, 0, 400, 362, nullptr);
  if (!w) return false;
  w->Show();
  Result result;
  display::Display* dd = display::Display::Create(nullptr, &result);
  if (!dd) return false;
  dd->SetCooperativeLevel(w, display::CooperativeLevel::Normal);
  display::SurfaceDesc primaryDesc = {};
  primaryDesc.caps = display::SURFACECAPS_PRIMARY;
  display::SurfaceDesc backDesc = {};
  backDesc.width = 400;
  backDesc.height = 362;
  backDesc.caps = display::SURFACECAPS_OFFSCREENPLAIN | display::SURFACECAPS_3DDEVICE;
  display::Surface *primary = nullptr, *back = nullptr;
  if (!Succeeded(dd->CreateSurface(primaryDesc, &primary)) || !Succeeded(dd->CreateSurface(backDesc, &back)))
    return false;
  scene::SceneLayer* layer = scene::SceneLayer::Create();
  scene::Device* device = layer->CreateDeviceFromSurface(nullptr, dd, back, 0, &result);
  if (!device) return false;
  scene::Frame* root = scene::Frame::Create(nullptr);
  scene::Frame* camera = scene::Frame::Create(root);
  scene::Viewport* viewport = layer->CreateViewport(device, camera, 0, 0, 400, 362);
  viewport->Clear(scene::CLEAR_ALL);
  viewport->Render(root);
  device->Update();
  return Succeeded(primary->Blt(nullptr, back, nullptr, display::BLT_WAIT, nullptr));
}

void StartupBench(benchmark::State& state, bool (*body)()) {
  Headless();
  for (auto _ : state) {
    const double seconds = TimeInChild(body);
    if (seconds < 0) {
      state.SkipWithError("the child process failed");
      break;
    }
    state.SetIterationTime(seconds);
  }
}

void BM_Startup_BareWindowDeviceAndFrame(benchmark::State& state) { StartupBench(state, BareFirstFrame); }
void BM_Startup_ToolToFirstFrame(benchmark::State& state) { StartupBench(state, ToolFirstFrame); }
// Forked children must come before this process opens any window of its own.
BENCHMARK(BM_Startup_BareWindowDeviceAndFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_Startup_ToolToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// ---- In this process ---------------------------------------------------------------------------

bool gToolReady = false;

bool StartToolHere() {
  if (gToolReady) return true;
  Headless();
  platform::ui::SetFileScriptForTesting(AnswerFile, nullptr);
  gToolReady = ToolFirstFrame();
  return gToolReady;
}

void Load(int command, const std::string& relative) {
  gAnswer = kStart + "/" + relative;
  reader::OnCommand(command);
}

void BM_UpdateFrame_Empty(benchmark::State& state) {
  if (!StartToolHere()) return state.SkipWithError("the tool did not start");
  reader::ClearModel();
  reader::View_Options().gridOn = false;
  reader::UpdateFrame();
  for (auto _ : state) reader::UpdateFrame();
}

void BM_UpdateFrame_FigureSceneWithGrid(benchmark::State& state) {
  if (!StartToolHere()) return state.SkipWithError("the tool did not start");
  Load(reader::CMD_LOAD_LWS, "samples/scene/figure.lws");
  if (!reader::Viewer_State().sceneAnimation) return state.SkipWithError("figure.lws did not load");
  reader::View_Options().gridOn = true;
  reader::UpdateFrame();
  state.counters["width"] = reader::GetBackSurface()->GetWidth();
  state.counters["height"] = reader::GetBackSurface()->GetHeight();
  for (auto _ : state) reader::UpdateFrame();
  reader::View_Options().gridOn = false;
  reader::ClearModel();
}

void BM_Load_TerrainBytesOnly(benchmark::State& state) {
  const std::string path = kStart + "/samples/terrain.lwo";
  for (auto _ : state) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    benchmark::DoNotOptimize(bytes.data());
  }
}

void BM_Load_TerrainThroughItsCommand(benchmark::State& state) {
  if (!StartToolHere()) return state.SkipWithError("the tool did not start");
  for (auto _ : state) {
    Load(reader::CMD_LOAD_LWO, "samples/terrain.lwo");
    if (!reader::Viewer_State().currentMesh) return state.SkipWithError("terrain.lwo did not load");
  }
  reader::ClearModel();
}

BENCHMARK(BM_UpdateFrame_Empty)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdateFrame_FigureSceneWithGrid)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Load_TerrainBytesOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Load_TerrainThroughItsCommand)->Unit(benchmark::kMillisecond);

}  // namespace
