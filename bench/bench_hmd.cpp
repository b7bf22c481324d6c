// The PlayStation export and the football editor's configuration as a user waits for them:
// the stock terrain (10,000 textured triangles) written as HMD labels beside writing the
// same bytes with one fwrite; the stock football set read, loaded and found beside reading
// the bytes of every file in its folder.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Dbug.h"
#include "Display.h"
#include "MainWindow.h"
#include "football.h"
#include "hmd.h"
#include "lw.h"
#include "platform/ui/Dialog.h"

namespace {

const std::string kStart = VEXO_STAGE_DIR "/reader";

void AnswerDialogs(platform::ui::Dialog& d, void*) {
  const std::string title = d.Title();
  if (title == "Choose 3D Device...") d.Click(1016);
  else d.End(1);
}

bool gReady = false;
bool StartTool() {
  if (gReady) return true;
  if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("ALSOFT_DRIVERS", "null", 0);
  if (chdir(kStart.c_str()) != 0) return false;
  platform::ui::SetDialogScriptForTesting(AnswerDialogs, nullptr);
  Dbug_SetMode(DBUG_MODE_SILENT);
  gReady = reader::CreateMainWindow(nullptr, 1) && reader::InitDisplay() && reader::InitScene();
  return gReady;
}

std::string LabPath() { return "/tmp/vexo_bench_hmd_" + std::to_string(getpid()); }

platform::scene::Mesh* Terrain() {
  char name[256] = "samples/terrain.lwo";
  return Lw_LoadObject(name, reader::GetD3DRM(), nullptr, nullptr, 2);
}

std::vector<char> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void BM_Hmd_WriteLab_Terrain(benchmark::State& state) {
  if (!StartTool()) return state.SkipWithError("the tool did not start");
  platform::scene::Mesh* mesh = Terrain();
  if (!mesh) return state.SkipWithError("terrain.lwo did not load");
  uint32_t triangles = 0;
  for (const auto& group : mesh->GetGroups()) triangles += static_cast<uint32_t>(group.faceSizes.size());
  for (auto _ : state) {
    char base[256];
    std::snprintf(base, sizeof(base), "%s", LabPath().c_str());
    if (!Hmd_WriteLab(base, mesh, 0.01f, 0.01f, 0.01f, HMD_OPTIONS_DEFAULT)) return state.SkipWithError("write failed");
  }
  state.counters["faces"] = triangles;
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(LabPath() + ".lab"));
  mesh->Release();
}

// The peer: the same number of bytes written to the same place with one fwrite.
void BM_Hmd_SameBytesOneWrite(benchmark::State& state) {
  if (!StartTool()) return state.SkipWithError("the tool did not start");
  const std::string path = LabPath() + ".lab";
  if (!std::filesystem::exists(path)) return state.SkipWithError("run after the terrain benchmark");
  const std::vector<char> bytes = ReadBytes(path);
  for (auto _ : state) {
    FILE* f = std::fopen((LabPath() + "_peer.lab").c_str(), "w");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  state.counters["bytes"] = static_cast<double>(bytes.size());
}

void BM_Football_ReadConfigStock(benchmark::State& state) {
  if (!StartTool()) return state.SkipWithError("the tool did not start");
  static reader::FootballConfig config;
  for (auto _ : state) {
    if (!reader::ReadFootballConfig(".\\football\\kelu_football.ftb", &config, reader::GetOffSceneFrame()))
      return state.SkipWithError("the stock set did not read");
    state.PauseTiming();
    reader::FreeFootballConfig(&config);
    state.ResumeTiming();
  }
}

// The peer: the bytes of every file of the football folder read into memory.
void BM_Football_FolderBytesOnly(benchmark::State& state) {
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(kStart + "/football")) files.push_back(entry.path());
  size_t total = 0;
  for (auto _ : state) {
    total = 0;
    for (const std::string& f : files) total += ReadBytes(f).size();
  }
  state.counters["files"] = static_cast<double>(files.size());
  state.counters["bytes"] = static_cast<double>(total);
}

BENCHMARK(BM_Hmd_WriteLab_Terrain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Hmd_SameBytesOneWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Football_ReadConfigStock)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Football_FolderBytesOnly)->Unit(benchmark::kMillisecond);

}  // namespace
