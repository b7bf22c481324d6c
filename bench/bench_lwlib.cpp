// The tool's model library at the sizes a user waits for, each beside a baseline measured in
// the same run:
//   loading the 10,000-triangle terrain as a mesh      beside reading its two files;
//   mesh -> Model -> immediate object                  beside cloning the mesh;
//   saving the terrain as text .x                      beside writing as many bytes;
//   posing the figure scene                            beside replacing its frames' transforms;
//   BSP trees of a closed sphere, a height field and   beside making their triangle lists.
//   scattered boxes (10,000 triangles each)
// Goals (on a machine where bench_files' memcpy runs ~11 GB/s): load 15 ms, immediate object
// 5 ms, .x 50 ms, posing 20 us, sphere 1 s, height field and boxes 150 ms each.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "BSP.h"
#include "Dbug.h"
#include "File.h"
#include "anim.h"
#include "lw.h"
#include "lws.h"
#include "mesh.h"
#include "platform/scene/SceneLayer.h"

using namespace platform::scene;

namespace {

// Ends in a slash, so file names are appended directly.
const std::string kSamples = std::string(VEXO_STAGE_DIR) + "/reader/samples/";

// Set-up shared by all benchmarks that need the scene layer. It runs once, on the first call of
// Lib(), and the layer is kept until the process ends.
struct Library {
  Library() {
    // Set before the scene layer is created. The last argument 0 keeps a driver that the caller
    // has already chosen in the environment.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    Dbug_SetMode(DBUG_MODE_SILENT);
    rm = SceneLayer::Create();
    rm->SetSearchPath(kSamples.c_str());
  }
  SceneLayer* rm;
};

Library& Lib() {
  static Library library;
  return library;
}

// The loader takes a writable char pointer, so the path is built in a local string instead of
// passing kSamples itself. The caller owns the mesh and must release it.
Mesh* LoadTerrain() {
  std::string name = kSamples + "terrain";
  return Lw_LoadObject(name.data(), Lib().rm, nullptr, nullptr, 0);
}

void BM_LoadObjectTerrain(benchmark::State& state) {
  for (auto _ : state) {
    Mesh* mesh = LoadTerrain();
    if (mesh == nullptr) {
      state.SkipWithError("terrain.lwo did not load: run makedata first");
      return;
    }
    // Released inside the loop, so the measured time covers taking the mesh down as well as
    // loading it.
    mesh->Release();
  }
}
BENCHMARK(BM_LoadObjectTerrain)->Unit(benchmark::kMillisecond);

void BM_BaselineReadTerrainFiles(benchmark::State& state) {
  for (auto _ : state) {
    uint32_t length = 0;
    // Reads both terrain files in full, and the allocation and release of each buffer count too,
    // as they do for a real load. DoNotOptimize keeps the otherwise unused result alive.
    for (const char* file : {"terrain.lwo", "terrain.uv"}) {
      uint8_t* bytes = LibFile_Load((kSamples + file).c_str(), "rb", 0, &length);
      benchmark::DoNotOptimize(bytes);
      LIBMEM_FREE(bytes);
    }
  }
}
BENCHMARK(BM_BaselineReadTerrainFiles)->Unit(benchmark::kMillisecond);

// A device on an off-screen picture, for the immediate objects' materials and textures.
struct DeviceSetup {
  DeviceSetup() {
    platform::display::SurfaceDesc desc = {};
    desc.width = desc.height = 64;
    desc.caps = platform::display::SURFACECAPS_3DDEVICE | platform::display::SURFACECAPS_OFFSCREENPLAIN;
    desc.hasPixelFormat = true;
    desc.pixelFormat = platform::display::PixelFormat::Xrgb8888();
    platform::Result result;
    // The result code is not looked at. BM_ImmediateObjectFromTerrain tests the device pointer
    // instead.
    target = platform::display::Surface::Create(desc, &result);
    device = Device::CreateFromSurface(nullptr, nullptr, target, 0, &result);
  }
  platform::display::Surface* target = nullptr;
  Device* device = nullptr;
};

void BM_ImmediateObjectFromTerrain(benchmark::State& state) {
  // Static because the benchmark library may call this function several times while it looks for
  // an iteration count. The device is then made once, and never inside the timed loop.
  static DeviceSetup setup;
  Mesh* mesh = LoadTerrain();
  if (mesh == nullptr || setup.device == nullptr) {
    state.SkipWithError("no terrain or no device");
    return;
  }
  // The object is created and freed in each iteration, so both halves are timed, while the source
  // mesh is loaded only once outside the loop.
  for (auto _ : state) {
    ImmediateObject object;
    if (!Model_CreateImmediateObject(&object, mesh, setup.device, 0.5f, 0.5f, 0.5f, 0.5f)) state.SkipWithError("refused");
    Model_FreeImmediateObject(&object);
  }
  mesh->Release();
}
BENCHMARK(BM_ImmediateObjectFromTerrain)->Unit(benchmark::kMillisecond);

void BM_BaselineCloneTerrainMesh(benchmark::State& state) {
  Mesh* mesh = LoadTerrain();
  if (mesh == nullptr) return state.SkipWithError("no terrain");
  // The clone is released at once, so the loop holds one copy at a time and its memory use does
  // not grow with the iteration count.
  for (auto _ : state) mesh->Clone()->Release();
  mesh->Release();
}
BENCHMARK(BM_BaselineCloneTerrainMesh)->Unit(benchmark::kMillisecond);

// The process id keeps two runs at the same time from writing to the same file. The save benchmark
// and its baseline share this path.
const std::string kXPath = "/tmp/bench_lwlib_" + std::to_string(getpid()) + ".x";

void BM_SaveXTerrain(benchmark::State& state) {
  Mesh* mesh = LoadTerrain();
  if (mesh == nullptr) return state.SkipWithError("no terrain");
  for (auto _ : state)
    if (!Model_SaveX(mesh, Lib().rm, kXPath.c_str())) state.SkipWithError("not written");
  mesh->Release();
}
BENCHMARK(BM_SaveXTerrain)->Unit(benchmark::kMillisecond);

void BM_BaselineWriteSameBytes(benchmark::State& state) {
  Mesh* mesh = LoadTerrain();
  if (mesh == nullptr) return state.SkipWithError("no terrain");
  // Saves the text itself, so the baseline also works when a filter leaves BM_SaveXTerrain out.
  Model_SaveX(mesh, Lib().rm, kXPath.c_str());
  mesh->Release();
  uint32_t length = 0;
  uint8_t* text = LibFile_Load(kXPath.c_str(), "rb", 0, &length);
  const std::string copy = kXPath + ".copy";
  // Opening and closing are timed with the write, because fclose is what hands the last buffered
  // bytes to the system.
  for (auto _ : state) {
    FILE* file = std::fopen(copy.c_str(), "wb");
    std::fwrite(text, 1, length, file);
    std::fclose(file);
  }
  LIBMEM_FREE(text);
  std::remove(copy.c_str());
  state.counters["bytes"] = length;
}
BENCHMARK(BM_BaselineWriteSameBytes)->Unit(benchmark::kMillisecond);

// The steps build on each other: the animation is loaded first, then its objects, then the scene
// information is read with both at hand. If the first step fails, animation and camera stay null,
// and the benchmarks test animation before they use anything else.
struct FigureScene {
  FigureScene() {
    const std::string path = kSamples + "scene/figure.lws";
    animation = Scene_LoadAnimation(&scene, path.c_str(), 0, Lib().rm);
    if (animation == nullptr) return;
    Anim_LoadObjects(&scene, animation, Lib().rm, nullptr);
    Anim_GetSceneInfo(&scene, animation);
    camera = Lib().rm->CreateFrame(nullptr);
  }
  SceneFile scene = {};
  SceneAnimation* animation = nullptr;
  Frame* camera = nullptr;
};

FigureScene& Figure() {
  static FigureScene figure;
  return figure;
}

void BM_AnimSetTimeFigure(benchmark::State& state) {
  FigureScene& figure = Figure();
  if (figure.animation == nullptr) return state.SkipWithError("figure.lws did not load");
  float time = 0;
  for (auto _ : state) {
    Anim_SetTime(figure.animation, time, figure.camera, ANIM_CAMERA | ANIM_OBJECTS | ANIM_LIGHTS);
    // Moves the time on, so that successive calls ask for different poses (0, 0.37, 0.74 and so
    // on) and not for the same one again.
    time += 0.37f;
  }
  state.counters["objects"] = figure.animation->objectCount;
}
BENCHMARK(BM_AnimSetTimeFigure)->Unit(benchmark::kMicrosecond);

void BM_BaselineReplaceFigureTransforms(benchmark::State& state) {
  FigureScene& figure = Figure();
  if (figure.animation == nullptr) return state.SkipWithError("figure.lws did not load");
  Matrix4 matrix;
  for (auto _ : state) {
    // Touches the object frames, the light frames and the camera, the same kinds of frame that
    // BM_AnimSetTimeFigure asks for, but without working out any motion.
    for (int32_t i = 0; i < figure.animation->objectCount; i++)
      figure.animation->objectFrames[i]->AddTransform(CombineType::Replace, matrix);
    for (int32_t i = 0; i < figure.animation->lightObjectCount; i++)
      figure.animation->lightFrames[i]->AddTransform(CombineType::Replace, matrix);
    figure.camera->AddTransform(CombineType::Replace, matrix);
  }
}
BENCHMARK(BM_BaselineReplaceFigureTransforms)->Unit(benchmark::kMicrosecond);

// ---- BSP inputs of 10,000 triangles, made here ------------------------------------------

struct BenchModel {
  std::vector<std::array<float, 3>> points;
  std::vector<std::array<uint32_t, 3>> triangles;
  Model model = {};

  // Turns the two lists into a model with one group and one material, using the library's own
  // allocator. Call it once, after the lists are complete: the data is copied, so later changes to
  // points or triangles do not reach the model.
  void Build() {
    model.groupCount = 1;
    model.groups = static_cast<ModelGroup*>(LIBMEM_ALLOC_CLEARED(sizeof(ModelGroup)));
    model.materials = static_cast<ModelMaterial*>(LIBMEM_ALLOC_CLEARED(sizeof(ModelMaterial)));
    ModelGroup& group = model.groups[0];
    group.verticesPerFace = 3;
    group.faceCount = static_cast<uint32_t>(triangles.size());
    // Counts indices, not triangles: 10,000 triangles give 30,000. The arrays of three lie one
    // after another in the vector, so a single memcpy turns them into the flat index list.
    group.faceDataLength = 3 * group.faceCount;
    group.faceData = static_cast<uint32_t*>(LIBMEM_ALLOC(group.faceDataLength * sizeof(uint32_t)));
    std::memcpy(group.faceData, triangles.data(), group.faceDataLength * sizeof(uint32_t));
    group.vertexCount = static_cast<uint32_t>(points.size());
    group.vertices = static_cast<ModelVertex*>(LIBMEM_ALLOC_CLEARED(points.size() * sizeof(ModelVertex)));
    // 12 bytes are the three floats of a position. All other vertex fields keep the zeros of the
    // cleared allocation.
    for (size_t i = 0; i < points.size(); i++) std::memcpy(group.vertices[i].position, points[i].data(), 12);
  }
};

// A closed UV sphere: every triangle has all the others on one side, so the tree is a chain.
BenchModel* Sphere() {
  static BenchModel* sphere = [] {
    BenchModel* m = new BenchModel;
    // The poles are single points and the 50 rings between them have 100 points each, 5,002 in
    // all. The caps give 2 x 100 triangles and the 49 bands between rings give 49 x 200 = 9,800,
    // together 10,000.
    const int rings = 51, segments = 100;
    m->points.push_back({0, 10, 0});
    for (int i = 1; i < rings; i++)
      for (int j = 0; j < segments; j++) {
        const double a = M_PI * i / rings, b = 2 * M_PI * j / segments;
        m->points.push_back({float(10 * std::sin(a) * std::cos(b)), float(10 * std::cos(a)), float(10 * std::sin(a) * std::sin(b))});
      }
    m->points.push_back({0, -10, 0});
    const uint32_t bottom = static_cast<uint32_t>(m->points.size() - 1);
    // Index 0 is the top pole, so ring i starts at 1 + (i - 1) x 100. The remainder closes the
    // seam: at(1, 100) is 1, the same point as at(1, 0).
    auto at = [&](int i, int j) { return static_cast<uint32_t>(1 + (i - 1) * segments + (j % segments)); };
    // The order of the two ring points is swapped between the caps, so that both are wound the
    // same way seen from outside, matching the bands below.
    for (int j = 0; j < segments; j++) {
      m->triangles.push_back({0, at(1, j + 1), at(1, j)});
      m->triangles.push_back({bottom, at(rings - 1, j), at(rings - 1, j + 1)});
    }
    for (int i = 1; i + 1 < rings; i++)
      for (int j = 0; j < segments; j++) {
        m->triangles.push_back({at(i, j), at(i, j + 1), at(i + 1, j + 1)});
        m->triangles.push_back({at(i, j), at(i + 1, j + 1), at(i + 1, j)});
      }
    m->Build();
    return m;
  }();
  return sphere;
}

BenchModel* HeightField() {
  static BenchModel* field = [] {
    BenchModel* m = new BenchModel;
    // 100 x 50 cells of two triangles make 10,000, on 101 x 51 = 5,151 points.
    const int across = 100, deep = 50;
    // The remainder term adds a small fixed unevenness of 0 to 0.1 to the smooth waves: at i = 1,
    // j = 1 it is 0.01 x (20 % 11) = 0.09. No random numbers are involved, so each run gets the
    // same field.
    for (int j = 0; j <= deep; j++)
      for (int i = 0; i <= across; i++)
        m->points.push_back({float(i), float(1.5 * std::sin(0.3 * i) * std::cos(0.23 * j) + 0.01 * ((i * 7 + j * 13) % 11)), float(j)});
    // A row has across + 1 points, so at(0, 1) is 101. The first cell becomes the triangles 0,
    // 101, 102 and 0, 102, 1.
    auto at = [&](int i, int j) { return static_cast<uint32_t>(j * (across + 1) + i); };
    for (int j = 0; j < deep; j++)
      for (int i = 0; i < across; i++) {
        m->triangles.push_back({at(i, j), at(i, j + 1), at(i + 1, j + 1)});
        m->triangles.push_back({at(i, j), at(i + 1, j + 1), at(i + 1, j)});
      }
    m->Build();
    return m;
  }();
  return field;
}

BenchModel* Boxes() {
  static BenchModel* boxes = [] {
    BenchModel* m = new BenchModel;
    // The fixed seed repeats the same sequence of boxes in each run, so timings can be compared.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> place(-35, 35), size(0.8f, 3.0f);
    // Corner numbers are bit patterns: bit 0 moves along x, bit 1 along y and bit 2 along z.
    // Corner 5 is therefore at x + s, y, z + s, and the first quad is the face at the lower z.
    static const uint32_t kQuads[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
    // A box adds 12 triangles, so the loop stops at 834 boxes or 10,008 triangles, the first
    // multiple of 12 that reaches 10,000. Nothing keeps boxes apart, so they may cut through each
    // other.
    while (m->triangles.size() + 12 <= 10008) {
      const float x = place(rng), y = place(rng), z = place(rng), s = size(rng);
      const uint32_t first = static_cast<uint32_t>(m->points.size());
      for (int k = 0; k < 8; k++) m->points.push_back({x + (k & 1) * s, y + ((k >> 1) & 1) * s, z + ((k >> 2) & 1) * s});
      for (const auto& q : kQuads) {
        m->triangles.push_back({first + q[0], first + q[1], first + q[2]});
        m->triangles.push_back({first + q[0], first + q[2], first + q[3]});
      }
    }
    m->Build();
    return m;
  }();
  return boxes;
}

BenchModel* BspInput(int which) {
  Lib();  // silences the debug channel
  return which == 0 ? Sphere() : which == 1 ? HeightField() : Boxes();
}

// The argument picks the input: 0 the sphere, 1 the height field, 2 the boxes. The model is made
// before the loop and is not timed, but freeing each tree is.
void BM_BspBuild(benchmark::State& state) {
  BenchModel* input = BspInput(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    BspTree tree;
    Bsp_GenerateFromModel(&tree, &input->model, BSP_TYPE_TREE);
    Bsp_FreeTree(&tree);
  }
  // The statistics are asked from the library and not from the tree, so they can be read after the
  // loop has freed it.
  state.counters["triangles"] = Bsp_GetStats()->polygons;
  state.counters["nodes"] = Bsp_GetStats()->nodes;
  state.counters["splits"] = Bsp_GetStats()->splits;
  state.SetLabel(state.range(0) == 0 ? "closed sphere" : state.range(0) == 1 ? "height field" : "scattered boxes");
}
BENCHMARK(BM_BspBuild)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// Takes the same three inputs as BM_BspBuild, but stops at the polygon list, so the gap between
// the two is the cost of the tree itself.
void BM_BaselineBspTriangleList(benchmark::State& state) {
  BenchModel* input = BspInput(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    BspList list;
    Bsp_PolygonsFromModel(&list, &input->model);
    Bsp_FreeList(&list);
  }
}
BENCHMARK(BM_BaselineBspTriangleList)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_Memcpy(benchmark::State& state) {
  // Both buffers are 1 MiB and are filled here, so their pages have been touched before timing
  // starts.
  std::vector<uint8_t> from(1 << 20, 7), to(1 << 20);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size());
    // Makes the compiler treat the copied bytes as read, otherwise it could drop the memcpy.
    benchmark::ClobberMemory();
  }
  // Total bytes over all iterations, from which the library reports a rate to hold against the
  // memcpy speed named with the goals.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(from.size()));
}
BENCHMARK(BM_Memcpy);

}  // namespace
