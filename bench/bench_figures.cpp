// The match's figures as the engine draws them, at 640 x 480 on the offscreen device: 25
// running clones of the stock player (LightWave scenes of engine meshes) and the 35 parts
// of the stock stadium (LightWave objects), lit. Measured: a whole frame (pose, clear,
// render, read-back into the CPU back surface); posing alone (texture time included);
// loading both player templates and the referee with 11 clones each. Beside them, in the
// same run: a memcpy of 4 MiB (the machine), and the renderer's floor, the same triangles
// and textures drawn by raw OpenGL from static buffers, one draw call per texture, with the
// same read-back.
#include <benchmark/benchmark.h>

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "Config.h"
#include "Containers.h"
#include "DirectDraw.h"
#include "Files.h"
#include "Lws.h"
#include "Main.h"
#include "Mesh.h"
#include "Viewports.h"
#include "platform/display/PixelConvert.h"
#include "platform/display/Surface.h"
#include "platform/render/Device.h"
#include "platform/scene/Device.h"
#include "platform/scene/Frame.h"
#include "platform/scene/Viewport.h"
#include "platform/system/System.h"
#include "platform/window/Window.h"

namespace scene = platform::scene;

namespace {

constexpr int kWidth = 640, kHeight = 480, kRunners = 25, kClonesPerTemplate = 11;

struct Stage {
  bool ready = false;
  Container* root = nullptr;
  Container* camera = nullptr;
  Viewport* viewport = nullptr;
  std::vector<Container*> stadium;
  std::vector<Container*> runners;
};

std::vector<std::string> StadiumParts() {
  std::ifstream in("Data/Stadiums/Stadium1/Stadium1.cfg");
  std::vector<std::string> parts;
  std::string line;
  bool inParts = false;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string first;
    words >> first;
    if (first == "Parts") inParts = true;
    else if (first == "}") inParts = false;
    else if (inParts && !first.empty()) parts.push_back(first);
  }
  return parts;
}

// The engine on an offscreen 640 x 480 window with the stock data set as its data folder,
// the stadium loaded and a camera over the near half of the pitch, lit by an ambient and a
// directional light.
Stage& ReadyStage() {
  static Stage stage;
  static bool tried = false;
  if (tried) return stage;
  tried = true;
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("ALSOFT_DRIVERS", "null", 0);
  platform::SetMessageBoxAnswerForTesting(platform::MessageBoxAnswer::Ok);
  if (chdir(VEXO_STAGE_DIR) != 0) return stage;
  if (File_Initialise("benchfigures", nullptr) != 0) return stage;
  Config_Initialise();
  if (Main_InitApp(nullptr) != 1) return stage;
  DirectDraw_Initialise(Main_GetWindow());
  if (DirectDraw_SetupWindowed(nullptr, 0, 0, kWidth, kHeight) != 1) return stage;
  stage.root = Container_Initialise("KeluFootball");
  Viewport_Initialise();
  Mesh_Initialise("Shared");
  Lws_Initialise("Shared", nullptr, nullptr, nullptr);
  stage.camera = Container_Create(stage.root);
  Container_SetPosition(stage.camera, nullptr, 0.0f, 30.0f, -150.0f);
  Container_SetOrientation(stage.camera, nullptr, 0.0f, -0.35f, 1.0f, 0.0f, 1.0f, 0.0f);
  stage.viewport = Viewport_CreatePixel(0, 0, kWidth, kHeight, stage.camera);
  Viewport_SetField(stage.viewport, 0.6f);
  Viewport_SetBackClip(stage.viewport, 800.0f);
  Container_MakeLight(stage.root, scene::LightType::Ambient, 0.45f, 0.45f, 0.45f);
  Container* sun = Container_MakeLight(stage.root, scene::LightType::Directional, 0.8f, 0.8f, 0.75f);
  Container_SetOrientation(sun, nullptr, 0.3f, -1.0f, 0.5f, 0.0f, 0.0f, 1.0f);
  for (const std::string& part : StadiumParts())
    if (Container* c = Container_Load(stage.root, ("Stadiums\\Stadium1\\" + part).c_str(), "LWO", 1))
      stage.stadium.push_back(c);
  stage.ready = stage.viewport != nullptr && stage.stadium.size() == 35;
  return stage;
}

// The stock player and 24 clones over the near half of the pitch, each at its own phase of
// the run.
void LoadRunners(Stage& stage) {
  Container* source = Container_Load(stage.root, "test_player", "ACT", 1);
  if (!source) return;
  stage.runners.push_back(source);
  for (int i = 1; i < kRunners; i++) stage.runners.push_back(Container_Clone(source));
  for (int i = 0; i < kRunners; i++) {
    Container* runner = stage.runners[static_cast<size_t>(i)];
    Container_SetPosition(runner, nullptr, static_cast<float>(i % 5) * 20.0f - 40.0f, 0.0f,
                          static_cast<float>(i / 5) * 18.0f - 90.0f);
    Container_SetAnimationTime(runner, 0.77f * static_cast<float>(i));
  }
}

void RemoveRunners(Stage& stage) {
  for (size_t i = stage.runners.size(); i-- > 0;) Container_RemoveEx(stage.runners[i], 1);
  stage.runners.clear();
}

void PoseRunners(Stage& stage) {
  for (Container* runner : stage.runners) Container_AddAnimationTime(runner, 0.5f);
}

void RenderFrame(Stage& stage) {
  Viewport_Clear(stage.viewport, 1);
  Viewport_Render(stage.viewport, stage.root, 1.0f);
  Main_GetDevice()->Update();
  DirectDraw_GetBackSurface()->SyncToMemory();  // the frame as the CPU sees it
}

void BM_Memcpy4MiB(benchmark::State& state) {
  std::vector<char> in(4 << 20, 1), out(4 << 20);
  for (auto _ : state) {
    std::memcpy(out.data(), in.data(), in.size());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(in.size()));
}
BENCHMARK(BM_Memcpy4MiB);

// Goal: within 1.5 times BM_RawOpenGLFloor.
void BM_FiguresFrame(benchmark::State& state) {
  Stage& stage = ReadyStage();
  if (!stage.ready) {
    state.SkipWithError("no 3D device or stadium");
    return;
  }
  LoadRunners(stage);
  if (stage.runners.size() != kRunners) {
    state.SkipWithError("the player did not load");
    return;
  }
  for (auto _ : state) {
    PoseRunners(stage);
    RenderFrame(stage);
  }
  state.counters["triangles"] = static_cast<double>(Main_GetTrianglesDrawn(0));
  RemoveRunners(stage);
}
BENCHMARK(BM_FiguresFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// Goal: at most 0.25 ms.
void BM_PoseFigures(benchmark::State& state) {
  Stage& stage = ReadyStage();
  if (!stage.ready) {
    state.SkipWithError("no 3D device or stadium");
    return;
  }
  LoadRunners(stage);
  for (auto _ : state) PoseRunners(stage);
  RemoveRunners(stage);
}
BENCHMARK(BM_PoseFigures)->Unit(benchmark::kMicrosecond);

// Goal: at most 200 ms.
void BM_LoadPlayersAndRefereeWith33Clones(benchmark::State& state) {
  Stage& stage = ReadyStage();
  if (!stage.ready) {
    state.SkipWithError("no 3D device or stadium");
    return;
  }
  for (auto _ : state) {
    std::vector<Container*> figures;
    for (const char* name : {"test_player", "test_player2", "ref"}) {
      Container* source = Container_Load(stage.root, name, "ACT", 1);
      if (!source) {
        state.SkipWithError("a template did not load");
        return;
      }
      figures.push_back(source);
      for (int i = 0; i < kClonesPerTemplate; i++) figures.push_back(Container_Clone(source));
    }
    state.PauseTiming();
    for (size_t i = figures.size(); i-- > 0;) Container_RemoveEx(figures[i], 1);
    // A fresh start for the next load: nothing cached from this one.
    Lws_Initialise("Shared", nullptr, nullptr, nullptr);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LoadPlayersAndRefereeWith33Clones)->Unit(benchmark::kMillisecond);

// ---- The floor: raw OpenGL ---------------------------------------------------------------------------------

struct FloorVertex {
  float x, y, z, nx, ny, nz, u, v;
};

struct FloorBatch {
  GLuint texture = 0;
  GLuint vertexArray = 0, buffer = 0;
  GLsizei count = 0;
};

struct Floor {
  bool ready = false;
  GLuint program = 0, framebuffer = 0, colour = 0, depth = 0;
  GLint viewProjection = -1;
  std::vector<FloorBatch> batches;
  std::vector<uint8_t> rgba, pixels;
  size_t triangles = 0, groups = 0;
};

const char* const kVertexShader = R"(#version 330 core
layout(location = 0) in vec3 position;
layout(location = 1) in vec3 normal;
layout(location = 2) in vec2 uv;
uniform mat4 viewProjection;  // row vectors, Direct3D depth
out vec2 texCoord;
out float light;
void main() {
  vec4 clip = viewProjection * vec4(position, 1.0);
  gl_Position = vec4(clip.x, clip.y, 2.0 * clip.z - clip.w, clip.w);
  light = clamp(0.45 + 0.8 * max(dot(normal, -normalize(vec3(0.3, -1.0, 0.5))), 0.0), 0.0, 1.0);
  texCoord = uv;
}
)";

const char* const kFragmentShader = R"(#version 330 core
in vec2 texCoord;
in float light;
uniform sampler2D picture;
out vec4 colour;
void main() { colour = vec4(texture(picture, texCoord).rgb * light, 1.0); }
)";

GLuint Compile(GLenum kind, const char* source) {
  GLuint shader = glCreateShader(kind);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  return shader;
}

// Every visible group of every engine mesh in the tree, in world space, by texture.
void Collect(scene::Frame* frame, std::map<GLuint, std::vector<FloorVertex>>& byTexture, Floor& floor) {
  const scene::Matrix4 world = frame->GetWorldTransform();
  for (scene::Visual* visual : frame->GetVisuals()) {
    if (!visual->AsUserVisual() || !visual->GetAppData()) continue;
    Mesh* mesh = reinterpret_cast<Mesh*>(visual->GetAppData());
    if (mesh->flags & MESH_HIDDEN) continue;
    for (uint32_t g = 0; g < mesh->groupCount; g++) {
      const MeshGroup& group = mesh->groups[g];
      if (!Mesh_IsGroupVisible(&group)) continue;
      std::vector<FloorVertex>& out = byTexture[group.texture ? group.texture->Bind() : 0];
      for (uint32_t i = 0; i < group.indexCount; i++) {
        const MeshVertex& v = group.vertices[group.indices[i]];
        const scene::Vector3 p = scene::TransformPoint({v.x, v.y, v.z}, world);
        const scene::Vector3 n = scene::VectorNormalize(scene::TransformDirection({v.nx, v.ny, v.nz}, world));
        out.push_back({p.x, p.y, p.z, n.x, n.y, n.z, v.tu, v.tv});
      }
      floor.triangles += group.indexCount / 3;
      floor.groups++;
    }
  }
  for (scene::Frame* child : frame->GetChildren()) Collect(child, byTexture, floor);
}

Floor& ReadyFloor(Stage& stage) {
  static Floor floor;
  static bool tried = false;
  if (tried) return floor;
  tried = true;
  if (!platform::window::AcquireGLContext()) return floor;
  // The scene as the engine drew it last (so every texture is uploaded), frozen in place.
  RenderFrame(stage);
  platform::window::AcquireGLContext();
  std::map<GLuint, std::vector<FloorVertex>> byTexture;
  Collect(stage.root->masterFrame, byTexture, floor);
  for (const auto& [texture, vertices] : byTexture) {
    FloorBatch batch;
    batch.texture = texture;
    batch.count = static_cast<GLsizei>(vertices.size());
    glGenVertexArrays(1, &batch.vertexArray);
    glBindVertexArray(batch.vertexArray);
    glGenBuffers(1, &batch.buffer);
    glBindBuffer(GL_ARRAY_BUFFER, batch.buffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(FloorVertex)), vertices.data(),
                 GL_STATIC_DRAW);
    for (GLuint a = 0; a < 3; a++) glEnableVertexAttribArray(a);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(FloorVertex), reinterpret_cast<void*>(0));
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(FloorVertex), reinterpret_cast<void*>(12));
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(FloorVertex), reinterpret_cast<void*>(24));
    floor.batches.push_back(batch);
  }
  glBindVertexArray(0);
  floor.program = glCreateProgram();
  glAttachShader(floor.program, Compile(GL_VERTEX_SHADER, kVertexShader));
  glAttachShader(floor.program, Compile(GL_FRAGMENT_SHADER, kFragmentShader));
  glLinkProgram(floor.program);
  GLint linked = 0;
  glGetProgramiv(floor.program, GL_LINK_STATUS, &linked);
  if (!linked) return floor;
  floor.viewProjection = glGetUniformLocation(floor.program, "viewProjection");
  // The camera's view and the viewport's projection, as row-vector matrices.
  scene::Matrix4 view;
  if (!scene::MatrixInverse(stage.camera->masterFrame->GetWorldTransform(), view)) return floor;
  const scene::Matrix4 viewProjection = scene::MatrixMultiply(view, stage.viewport->viewport->GetProjection());
  glUseProgram(floor.program);
  glUniformMatrix4fv(floor.viewProjection, 1, GL_FALSE, &viewProjection.m[0][0]);
  glUniform1i(glGetUniformLocation(floor.program, "picture"), 0);
  // A target of the frame's size, with depth.
  glGenFramebuffers(1, &floor.framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, floor.framebuffer);
  glGenRenderbuffers(1, &floor.colour);
  glBindRenderbuffer(GL_RENDERBUFFER, floor.colour);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kWidth, kHeight);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, floor.colour);
  glGenRenderbuffers(1, &floor.depth);
  glBindRenderbuffer(GL_RENDERBUFFER, floor.depth);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, kWidth, kHeight);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, floor.depth);
  floor.rgba.resize(static_cast<size_t>(kWidth) * kHeight * 4);
  floor.pixels.resize(static_cast<size_t>(kWidth) * kHeight * 2);
  floor.ready = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  return floor;
}

void DrawFloor(Floor& floor) {
  platform::window::AcquireGLContext();
  glBindFramebuffer(GL_FRAMEBUFFER, floor.framebuffer);
  glViewport(0, 0, kWidth, kHeight);
  glDisable(GL_BLEND);
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
  glDepthFunc(GL_LEQUAL);
  glDisable(GL_CULL_FACE);
  glClearColor(0.45f, 0.6f, 0.85f, 1.0f);
  glClearDepth(1.0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glUseProgram(floor.program);
  glActiveTexture(GL_TEXTURE0);
  for (const FloorBatch& batch : floor.batches) {
    glBindTexture(GL_TEXTURE_2D, batch.texture);
    glBindVertexArray(batch.vertexArray);
    glDrawArrays(GL_TRIANGLES, 0, batch.count);
  }
  glBindVertexArray(0);
  // The same read-back as the device's: 8-bit RGBA, cut to the back surface's 5-6-5 rows.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, floor.rgba.data());
  const platform::display::PixelFormat format = platform::display::PixelFormat::Rgb565();
  for (int y = 0; y < kHeight; y++)
    platform::display::RowFromRGBA(format, nullptr, floor.rgba.data() + static_cast<size_t>(y) * kWidth * 4, kWidth,
                                   floor.pixels.data() + static_cast<size_t>(y) * kWidth * 2);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
}

void BM_RawOpenGLFloor(benchmark::State& state) {
  Stage& stage = ReadyStage();
  if (!stage.ready) {
    state.SkipWithError("no 3D device or stadium");
    return;
  }
  LoadRunners(stage);
  Floor& floor = ReadyFloor(stage);
  RemoveRunners(stage);
  if (!floor.ready) {
    state.SkipWithError("no raw OpenGL floor");
    return;
  }
  // The share of the frame that the figures and the stadium cover, so that a floor drawing
  // nothing would show.
  DrawFloor(floor);
  size_t covered = 0;
  for (size_t i = 0; i < floor.rgba.size(); i += 4) {
    const int r = floor.rgba[i], g = floor.rgba[i + 1], b = floor.rgba[i + 2];
    covered += std::abs(r - 115) + std::abs(g - 153) + std::abs(b - 217) > 12;
  }
  for (auto _ : state) DrawFloor(floor);
  state.counters["covered"] = static_cast<double>(covered) / (kWidth * kHeight);
  state.counters["triangles"] = static_cast<double>(floor.triangles);
  state.counters["draws"] = static_cast<double>(floor.batches.size());
  state.counters["groups"] = static_cast<double>(floor.groups);  // what the engine draws one by one
}
BENCHMARK(BM_RawOpenGLFloor)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
