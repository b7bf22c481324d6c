// RNC packing and unpacking throughput on 1 MiB of mixed text and binary data, beside a
// memcpy of the same size as the physical limit and beside zlib (level 6), zstd (level 3)
// and LZ4 on the same input; and the parse time of a large configuration script.
//
// The Beside benchmarks time RNC and zlib in turns within one loop, so that both see the
// same load on a shared machine; their counter `rnc_speed_vs_zlib` is zlib's time over
// RNC's (above 1: RNC is faster).
#include <benchmark/benchmark.h>
#include <lz4.h>
#include <zlib.h>
#include <zstd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "Config.h"
#include "Files.h"
#include "Memory.h"
#include "Rnc.h"

namespace {

// One seeded block of bytes, built on first use and then shared, is the input of all the packing
// and unpacking benchmarks. Packing the input for an unpack run happens before the timed loop, and
// the plain unpack benchmarks compare the result with the input after it, so neither counts as
// work. Throughput is stated in unpacked bytes in both directions, which makes the figures
// comparable; the paired benchmarks report only a quotient of summed times. The script benchmark
// stands apart: it writes a script to a temporary folder, initialises the file and configuration
// code there, and makes that folder the working directory while it loads.
constexpr size_t kMixSize = 1 << 20;

// Script-like text lines.
void AppendText(std::vector<uint8_t>& out, size_t bytes, std::mt19937& rng) {
  // The moduli 10 and 8 below are the lengths of these two arrays, so a word added or removed here
  // needs its modulus changed too.
  const char* keys[] = {"Name", "Model", "Texture", "Position", "Colour", "Speed", "Skill", "Kit", "Badge", "Sound"};
  const char* words[] = {"Player", "World\\Stadium", "menus\\main", "Referee", "ball.x", "crowd.wav", "LS_Yes", "KEY_ESCAPE"};
  const size_t end = out.size() + bytes;
  while (out.size() < end) {
    std::string line = std::string(keys[rng() % 10]) + " " + words[rng() % 8] + std::to_string(rng() % 40) + " ; " +
                       std::to_string(rng() % 1000) + "," + std::to_string(rng() % 1000) + "\r\n";
    out.insert(out.end(), line.begin(), line.end());
  }
  // Whole lines run past the end, so the last one is cut to give exactly the bytes asked for. The
  // next section may therefore start in the middle of a line.
  out.resize(end);
}

// An 8-bit image of gradients with noise and flat areas, then vertex floats.
void AppendBinary(std::vector<uint8_t>& out, size_t bytes, std::mt19937& rng) {
  const size_t end = out.size() + bytes;
  // The first half is an image 256 pixels wide. With 64 KiB asked for, this makes 32768 pixels, or
  // 128 rows.
  for (size_t i = 0; out.size() < end - bytes / 2; i++) {
    const int x = static_cast<int>(i % 256);
    const int y = static_cast<int>(i / 256);
    // Bands of 16 rows: every third one, starting with the first, is flat 17, the others a
    // diagonal gradient plus noise of 0 to 2. Row 20 is in band 1, so x = 100 gives (100 + 20) / 4
    // = 30, stored as 30 to 32. In 128 rows the largest value is 382 / 4 + 2 = 97, well inside a
    // byte.
    out.push_back(static_cast<uint8_t>((y / 16) % 3 == 0 ? 17 : (x + y) / 4 + (rng() % 3)));
  }
  for (int i = 0; out.size() < end; i++) {
    const float value = std::sin(i * 0.01f) * 100.0f;
    uint8_t raw[4];
    std::memcpy(raw, &value, 4);
    out.insert(out.end(), raw, raw + 4);
  }
  // Floats are added four bytes at a time and can overshoot when the space left is no multiple of
  // 4. For 64 KiB the second half holds exactly 8192 floats and nothing is cut.
  out.resize(end);
}

// The static is filled once, on the first call, and later callers get the same bytes. Callers
// fetch it before their timed loop, so building it is not measured.
const std::vector<uint8_t>& Mix() {
  static const std::vector<uint8_t> mix = [] {
    // The fixed seed repeats the same sequence on each run, so that figures from separate runs
    // rest on the same data.
    std::mt19937 rng(2024);
    std::vector<uint8_t> data;
    // Each pass adds 128 KiB, so eight passes reach 1 MiB exactly. The resize below matters only
    // if the sizes change so that they no longer divide evenly.
    while (data.size() < kMixSize) {
      AppendText(data, 64 * 1024, rng);
      AppendBinary(data, 64 * 1024, rng);
    }
    data.resize(kMixSize);
    return data;
  }();
  return mix;
}

void BM_Memcpy(benchmark::State& state) {
  const std::vector<uint8_t>& in = Mix();
  std::vector<uint8_t> out(in.size());
  for (auto _ : state) {
    std::memcpy(out.data(), in.data(), in.size());
    benchmark::DoNotOptimize(out.data());
    // Makes the compiler treat the copied bytes as read by someone; otherwise it could drop copies
    // whose result is never used.
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(in.size()));
}
BENCHMARK(BM_Memcpy);

void BM_RncPack(benchmark::State& state) {
  const int method = static_cast<int>(state.range(0));
  const std::vector<uint8_t>& in = Mix();
  std::vector<uint8_t> out(in.size() + RNC_PACK_SLACK);
  int size = 0;
  for (auto _ : state) {
    size = Rnc_PackBuffer(in.data(), out.data(), static_cast<int>(in.size()), method, static_cast<int>(out.size()));
    benchmark::DoNotOptimize(size);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(in.size()));
  // Input size over packed size, so higher is better: 1048576 bytes packed to 262144 give 4.
  state.counters["ratio"] = static_cast<double>(in.size()) / size;
}
BENCHMARK(BM_RncPack)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_RncUnpack(benchmark::State& state) {
  const int method = static_cast<int>(state.range(0));
  const std::vector<uint8_t>& in = Mix();
  std::vector<uint8_t> packed(in.size() + RNC_PACK_SLACK);
  const int size = Rnc_PackBuffer(in.data(), packed.data(), static_cast<int>(in.size()), method, static_cast<int>(packed.size()));
  std::vector<uint8_t> out(in.size());
  for (auto _ : state) {
    if (Rnc_UnpackBuffer(packed.data(), size, out.data(), static_cast<int>(out.size())) != RNC_OK) state.SkipWithError("unpack failed");
    benchmark::DoNotOptimize(out.data());
  }
  // Checks what the last iteration left in the buffer, outside the timed loop so that the
  // comparison costs nothing in the figure.
  if (out != in) state.SkipWithError("unpacked data differs");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(in.size()));
}
BENCHMARK(BM_RncUnpack)->Arg(1)->Arg(2);

// --- Peers on the same input -----------------------------------------------------------

std::vector<uint8_t> ZlibPack(const std::vector<uint8_t>& in, int level) {
  // The variable is capacity on the way in and packed length on the way out. compressBound gives
  // the worst case, so data that does not shrink still fits. The buffer is allocated anew on each
  // call, and the timings of the pack benchmarks include that.
  uLongf size = compressBound(in.size());
  std::vector<uint8_t> out(size);
  if (compress2(out.data(), &size, in.data(), in.size(), level) != Z_OK) return {};
  out.resize(size);
  return out;
}

// The caller must size the output to the expected length beforehand. Longer data makes uncompress
// fail for lack of room, and shorter data fails the size comparison, so true means the buffer was
// filled exactly.
bool ZlibUnpack(const std::vector<uint8_t>& packed, std::vector<uint8_t>& out) {
  uLongf size = out.size();
  return uncompress(out.data(), &size, packed.data(), packed.size()) == Z_OK && size == out.size();
}

void BM_ZlibPack(benchmark::State& state) {
  const std::vector<uint8_t>& in = Mix();
  size_t size = 0;
  for (auto _ : state) {
    size = ZlibPack(in, 6).size();
    benchmark::DoNotOptimize(size);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(in.size()));
  state.counters["ratio"] = static_cast<double>(in.size()) / size;
}
BENCHMARK(BM_ZlibPack)->Unit(benchmark::kMillisecond);

void BM_ZlibUnpack(benchmark::State& state) {
  const std::vector<uint8_t>& in = Mix();
  const std::vector<uint8_t> packed = ZlibPack(in, 6);
  std::vector<uint8_t> out(in.size());
  for (auto _ : state) {
    if (!ZlibUnpack(packed, out)) state.SkipWithError("inflate failed");
    benchmark::DoNotOptimize(out.data());
  }
  if (out != in) state.SkipWithError("inflated data differs");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(in.size()));
}
BENCHMARK(BM_ZlibUnpack);

void BM_ZstdPack(benchmark::State& state) {
  const std::vector<uint8_t>& in = Mix();
  std::vector<uint8_t> out(ZSTD_compressBound(in.size()));
  size_t size = 0;
  for (auto _ : state) {
    size = ZSTD_compress(out.data(), out.size(), in.data(), in.size(), 3);
    // zstd returns errors as values of the same size_t that carries the length, so only
    // ZSTD_isError tells them apart.
    if (ZSTD_isError(size)) state.SkipWithError("zstd failed");
    benchmark::DoNotOptimize(size);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(in.size()));
  state.counters["ratio"] = static_cast<double>(in.size()) / size;
}
BENCHMARK(BM_ZstdPack)->Unit(benchmark::kMillisecond);

void BM_ZstdUnpack(benchmark::State& state) {
  const std::vector<uint8_t>& in = Mix();
  std::vector<uint8_t> packed(ZSTD_compressBound(in.size()));
  // The argument is evaluated before resize runs, so packing uses the full bound and the vector
  // then shrinks to the packed length. ZSTD_decompress needs that exact length, not the capacity.
  packed.resize(ZSTD_compress(packed.data(), packed.size(), in.data(), in.size(), 3));
  std::vector<uint8_t> out(in.size());
  for (auto _ : state) {
    // One comparison covers both failures, since a zstd error code is a huge size_t that cannot
    // equal the input size.
    if (ZSTD_decompress(out.data(), out.size(), packed.data(), packed.size()) != in.size()) state.SkipWithError("zstd failed");
    benchmark::DoNotOptimize(out.data());
  }
  if (out != in) state.SkipWithError("zstd data differs");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(in.size()));
}
BENCHMARK(BM_ZstdUnpack);

void BM_Lz4Pack(benchmark::State& state) {
  const std::vector<uint8_t>& in = Mix();
  std::vector<uint8_t> out(LZ4_compressBound(static_cast<int>(in.size())));
  int size = 0;
  for (auto _ : state) {
    size = LZ4_compress_default(reinterpret_cast<const char*>(in.data()), reinterpret_cast<char*>(out.data()),
                                static_cast<int>(in.size()), static_cast<int>(out.size()));
    // LZ4 reports failure to pack as 0, and its sizes are int, hence the casts.
    if (size <= 0) state.SkipWithError("lz4 failed");
    benchmark::DoNotOptimize(size);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(in.size()));
  state.counters["ratio"] = static_cast<double>(in.size()) / size;
}
BENCHMARK(BM_Lz4Pack)->Unit(benchmark::kMillisecond);

void BM_Lz4Unpack(benchmark::State& state) {
  const std::vector<uint8_t>& in = Mix();
  std::vector<uint8_t> packed(LZ4_compressBound(static_cast<int>(in.size())));
  packed.resize(LZ4_compress_default(reinterpret_cast<const char*>(in.data()), reinterpret_cast<char*>(packed.data()),
                                     static_cast<int>(in.size()), static_cast<int>(packed.size())));
  std::vector<uint8_t> out(in.size());
  for (auto _ : state) {
    // A negative result means malformed input or too little room, so comparing with the input
    // length catches errors as well as short output.
    if (LZ4_decompress_safe(reinterpret_cast<const char*>(packed.data()), reinterpret_cast<char*>(out.data()),
                            static_cast<int>(packed.size()), static_cast<int>(out.size())) != static_cast<int>(in.size()))
      state.SkipWithError("lz4 failed");
    benchmark::DoNotOptimize(out.data());
  }
  if (out != in) state.SkipWithError("lz4 data differs");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(in.size()));
}
BENCHMARK(BM_Lz4Unpack);

// --- RNC and zlib in turns ---------------------------------------------------------------

template <typename Work>
double Seconds(Work work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Unpacking beside inflate; the goal is rnc_speed_vs_zlib >= 1.
void BM_RncUnpackBesideZlib(benchmark::State& state) {
  const int method = static_cast<int>(state.range(0));
  const std::vector<uint8_t>& in = Mix();
  std::vector<uint8_t> packed(in.size() + RNC_PACK_SLACK);
  const int size = Rnc_PackBuffer(in.data(), packed.data(), static_cast<int>(in.size()), method, static_cast<int>(packed.size()));
  const std::vector<uint8_t> deflated = ZlibPack(in, 6);
  std::vector<uint8_t> out(in.size());
  double rnc = 0, zlib = 0;
  for (auto _ : state) {
    rnc += Seconds([&] {
      if (Rnc_UnpackBuffer(packed.data(), size, out.data(), static_cast<int>(out.size())) != RNC_OK) state.SkipWithError("unpack failed");
    });
    zlib += Seconds([&] {
      if (!ZlibUnpack(deflated, out)) state.SkipWithError("inflate failed");
    });
    benchmark::DoNotOptimize(out.data());
  }
  // A quotient of totals over all iterations, not a mean of quotients: 0.3 s for zlib against 0.2
  // s for RNC gives 1.5. The benchmark's own reported time covers both codecs together.
  state.counters["rnc_speed_vs_zlib"] = zlib / rnc;
}
BENCHMARK(BM_RncUnpackBesideZlib)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// Packing beside deflate at level 6; the goal is rnc_speed_vs_zlib >= 0.5.
void BM_RncPackBesideZlib(benchmark::State& state) {
  const int method = static_cast<int>(state.range(0));
  const std::vector<uint8_t>& in = Mix();
  std::vector<uint8_t> packed(in.size() + RNC_PACK_SLACK);
  double rnc = 0, zlib = 0;
  for (auto _ : state) {
    int size = 0;
    rnc += Seconds([&] {
      size = Rnc_PackBuffer(in.data(), packed.data(), static_cast<int>(in.size()), method, static_cast<int>(packed.size()));
    });
    // Adding the zlib size to the RNC size lets the single DoNotOptimize below keep both results
    // in use.
    zlib += Seconds([&] { size += static_cast<int>(ZlibPack(in, 6).size()); });
    benchmark::DoNotOptimize(size);
  }
  state.counters["rnc_speed_vs_zlib"] = zlib / rnc;
}
BENCHMARK(BM_RncPackBesideZlib)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// A data folder of its own holding a large script: nested blocks, comments, many values.
class ScriptFolder {
 public:
  ScriptFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vexo-bench-files-XXXXXX").string();
    // mkdtemp replaces the six X characters in place and creates the folder, so it needs a
    // writable string and gives each run a folder of its own.
    root_ = mkdtemp(pattern.data());
    std::filesystem::create_directory(root_ / "Data");
    // The stream is closed when the constructor ends, so the script is sure to be complete on disk
    // only after that. Nothing inside the constructor may rely on reading it.
    std::ofstream script(root_ / "Data" / "large.cfg", std::ios::binary);
    for (int team = 0; team < 2000; team++) {
      script << "Team" << team << " {\n  Name Team_" << team << " ; the name shown\n  Colour " << team % 256 << ":128:64\n"
             << "  Players {\n";
      // Values vary by team and player: team 10, player 3 gives 113 % 97 = 16 and the line
      // "Player3 16,3,0".
      for (int p = 0; p < 11; p++) script << "    Player" << p << " " << (team * 11 + p) % 97 << "," << p << ",0\n";
      script << "  }\n  Kit kits\\kit" << team % 16 << ".bmp\n}\n";
    }
    lines_ = 2000 * 17;
    // The working directory belongs to the whole process, so it is put back once both initialisers
    // have run inside the new folder.
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(root_);
    File_Initialise("benchfiles", nullptr);
    Config_Initialise();
    std::filesystem::current_path(previous);
  }
  ~ScriptFolder() {
    std::error_code ignored;
    // The overload with an error code does not throw on a file system failure, which matters in a
    // destructor.
    std::filesystem::remove_all(root_, ignored);
  }
  const std::filesystem::path& Root() const { return root_; }
  int Lines() const { return lines_; }

 private:
  std::filesystem::path root_;
  int lines_ = 0;
};

void BM_ConfigParseLargeScript(benchmark::State& state) {
  // The library may call this function several times while it settles the iteration count. The
  // static keeps one folder for all the calls and removes it at program exit.
  static ScriptFolder folder;
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(folder.Root());
  for (auto _ : state) {
    Config* root = Config_Load("large.cfg");
    if (!root) state.SkipWithError("script did not load");
    benchmark::DoNotOptimize(root);
    // Freeing is inside the loop, so the figure covers building and releasing the tree, and memory
    // does not grow with the iterations.
    Config_Free(root);
  }
  std::filesystem::current_path(previous);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(std::filesystem::file_size(folder.Root() / "Data" / "large.cfg")));
  state.counters["lines"] = folder.Lines();
}
BENCHMARK(BM_ConfigParseLargeScript)->Unit(benchmark::kMillisecond);

}  // namespace
