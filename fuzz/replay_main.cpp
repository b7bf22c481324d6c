// Replays fuzz inputs without libFuzzer: every file named on the command line, or every
// file inside a named folder, is handed to the target once. CTest runs each target over
// its seed corpus this way, so the corpus stays a regression suite in every build. Replaying
// nothing fails: a corpus that went missing or empty would otherwise pass unnoticed.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

static int ReplayFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
  return 1;
}

int main(int argc, char** argv) {
  int count = 0;
  for (int i = 1; i < argc; i++) {
    std::filesystem::path path(argv[i]);
    if (std::filesystem::is_directory(path)) {
      for (const auto& entry : std::filesystem::recursive_directory_iterator(path))
        if (entry.is_regular_file()) count += ReplayFile(entry.path());
    } else if (std::filesystem::exists(path)) {
      count += ReplayFile(path);
    }
  }
  if (count == 0) {
    std::fprintf(stderr, "replayed no input: no file found in");
    for (int i = 1; i < argc; i++) std::fprintf(stderr, " %s", argv[i]);
    std::fprintf(stderr, argc > 1 ? "\n" : " (no path given)\n");
    return 1;
  }
  std::printf("replayed %d inputs\n", count);
  return 0;
}
