// The stock data set: makedata writing the whole set into a fresh folder, beside a plain
// recursive copy (cp -r) of the same tree, both timed in turns in one loop so that they
// see the same load. The goal is makedata_vs_copy <= 2.
// Both sides start alike: the copy reads a tree written once before the loop (warm in the
// page cache, as makedata's own program and fonts are), both output folders are removed
// before every pair, and the pair's order alternates, so that neither side always runs
// straight after the removals or on the other's freshly written files.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

// Runs a program with its arguments, without a shell; true when it exits with 0.
bool Run(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

double Seconds(const std::vector<std::string>& arguments, bool* ok) {
  const auto start = std::chrono::steady_clock::now();
  *ok = Run(arguments) && *ok;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_MakedataBesideCopy(benchmark::State& state) {
  std::string pattern = (fs::temp_directory_path() / "vexo-bench-makedata-XXXXXX").string();
  const fs::path root = mkdtemp(pattern.data());
  const fs::path source = root / "source", written = root / "written", copied = root / "copied";
  bool ok = Run({VEXO_MAKEDATA, source.string()});
  const std::vector<std::string> makedataCommand = {VEXO_MAKEDATA, written.string()};
  const std::vector<std::string> copyCommand = {"cp", "-r", source.string(), copied.string()};
  double makedata = 0, copy = 0;
  bool copyFirst = false;
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(written);
    fs::remove_all(copied);
    state.ResumeTiming();
    if (copyFirst) copy += Seconds(copyCommand, &ok);
    makedata += Seconds(makedataCommand, &ok);
    if (!copyFirst) copy += Seconds(copyCommand, &ok);
    copyFirst = !copyFirst;
  }
  if (!ok) state.SkipWithError("makedata or cp failed");
  state.counters["makedata_ms"] = 1000 * makedata / state.iterations();
  state.counters["copy_ms"] = 1000 * copy / state.iterations();
  state.counters["makedata_vs_copy"] = makedata / copy;
  std::error_code ignored;
  fs::remove_all(root, ignored);
}
BENCHMARK(BM_MakedataBesideCopy)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

}  // namespace
