// Start-up as the player waits for it: from starting the game's process to its first
// presented front-end frame (an input script ends it after that frame), offscreen with the
// stock data set; beside a bare process that opens the same window and 3D device and
// presents one frame, measured in the same run.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "DirectDraw.h"
#include "Main.h"
#include "platform/window/Window.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// The bare process: this program started again with VEXO_BENCH_BARE set opens the window
// and the device, presents one frame and ends before the benchmarks start.
struct BareProcess {
  BareProcess() {
    if (!std::getenv("VEXO_BENCH_BARE")) return;
    int code = 1;
    if (Main_InitApp(nullptr) == 1) {
      DirectDraw_Initialise(Main_GetWindow());
      if (DirectDraw_SetupWindowed(nullptr, 0, 0, 640, 480) == 1) {
        Main_GetWindow()->Show();
        DirectDraw_Flip();
        code = 0;
      }
    }
    std::_Exit(code);
  }
} bareProcess;

std::string SelfPath() {
  std::error_code error;
  return fs::read_symlink("/proc/self/exe", error).string();
}

// Runs a program to its end in the folder with extra environment; answers the wall time in
// milliseconds, or -1 when it failed.
double RunMilliseconds(const std::string& program, const std::vector<std::string>& arguments, const fs::path& folder,
                       const std::vector<std::string>& extra) {
  std::vector<std::string> environment = extra;
  for (char** e = environ; *e; e++) environment.emplace_back(*e);
  std::vector<char*> envp, argv;
  for (std::string& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> args = {program};
  args.insert(args.end(), arguments.begin(), arguments.end());
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", 0, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", 0, 0);
  const fs::path previous = fs::current_path();
  fs::current_path(folder);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  int status = 0;
  if (spawned == 0) waitpid(pid, &status, 0);
  const auto end = std::chrono::steady_clock::now();
  fs::current_path(previous);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1.0;
  return std::chrono::duration<double, std::milli>(end - start).count();
}

struct Folders {
  fs::path work = fs::temp_directory_path() / ("vexo_bench_startup_" + std::to_string(getpid()));
  Folders() {
    fs::create_directories(work / "run");
    fs::create_directories(work / "config");
    fs::create_directories(work / "data");
    std::ofstream(work / "script.txt") << "1 quit\n";
  }
  ~Folders() { fs::remove_all(work); }
  // The game's environment ends it after its first frame; the bare process needs no script.
  std::vector<std::string> Environment(bool game) const {
    std::vector<std::string> environment = {"SDL_VIDEODRIVER=offscreen", "ALSOFT_DRIVERS=null",
                                            "XDG_RUNTIME_DIR=" + (work / "run").string(),
                                            "XDG_CONFIG_HOME=" + (work / "config").string(),
                                            "XDG_DATA_HOME=" + (work / "data").string()};
    environment.push_back(game ? "VEXO_INPUT_SCRIPT=" + (work / "script.txt").string() : "VEXO_BENCH_BARE=1");
    return environment;
  }
};

// Each iteration starts the game and the bare process once; the time is the game's, the
// bare process's and the ratio are counters beside it.
void BM_StartupToFirstMenuFrame(benchmark::State& state) {
  Folders folders;
  const fs::path stage = VEXO_STAGE_DIR;
  const std::string game = (stage.parent_path() / "vexo").string();
  double gameTotal = 0, bareTotal = 0;
  for (auto _ : state) {
    const double gameMs = RunMilliseconds(game, {"-window"}, stage, folders.Environment(true));
    const double bareMs = RunMilliseconds(SelfPath(), {}, stage, folders.Environment(false));
    if (gameMs < 0 || bareMs < 0) {
      state.SkipWithError("a process failed (is the stock data set in build/stage?)");
      return;
    }
    state.SetIterationTime(gameMs / 1000.0);
    gameTotal += gameMs;
    bareTotal += bareMs;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["game_ms"] = gameTotal / n;
  state.counters["bare_ms"] = bareTotal / n;
  state.counters["game_per_bare"] = bareTotal > 0 ? gameTotal / bareTotal : 0;
}
BENCHMARK(BM_StartupToFirstMenuFrame)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
