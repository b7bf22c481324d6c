// The game as a player waits for it. Start-up: the game program from its start to its first
// drawn match frame (an input script quits at the first present), beside a bare process of
// this program that opens the same window, 3D device and sound device and presents one frame.
// A drawn match step at 640 x 480 on the offscreen device: all 25 figures, the stadium, the
// ball, its shadows and the markers in view, through the game's frame hook; beside it the
// renderer's floor, the same triangles and textures drawn by raw OpenGL from static buffers,
// one draw call per texture, with one read-back of the frame.
#include <benchmark/benchmark.h>

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>
#include <sys/wait.h>
#include <unistd.h>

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
#include "Replay.h"
#include "Viewports.h"
#include "button_utils.h"
#include "platform/display/PixelConvert.h"
#include "platform/render/Device.h"
#include "platform/scene/Frame.h"
#include "platform/scene/Viewport.h"
#include "platform/system/System.h"
#include "platform/window/Window.h"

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

// Goal: within 1.5 times BM_RawOpenGLFloor.
void BM_DrawnMatchStep(benchmark::State& state) {
  if (!ReadyGame()) {
    state.SkipWithError("no game");
    return;
  }
  for (int i = 0; i < 30; i++) DrawnStep();
  const uint64_t readBacks = platform::render::FrameReadBacks();
  for (auto _ : state) DrawnStep();
  state.counters["readbacks_per_step"] =
      static_cast<double>(platform::render::FrameReadBacks() - readBacks) / static_cast<double>(state.iterations());
  state.counters["stadium_parts_shown"] = vexoGame.shownParts;
  int figures = 0;
  for (auto& team : vexoGame.players)
    for (PlayerDisplay& record : team) figures += record.model && !Container_IsHidden(record.model);
  state.counters["figures_shown"] = figures;
}
BENCHMARK(BM_DrawnMatchStep)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same step with the HUD and radar and the replay panel open over a replay of the
// recorded frames, as a player sees it after R. Goal: within 1.5 times BM_RawOpenGLFloor, and
// no read-back of the 3D frame.
void BM_DrawnMatchStepWithReplayPanel(benchmark::State& state) {
  if (!ReadyGame()) {
    state.SkipWithError("no game");
    return;
  }
  Menu_Initialise();
  Menu_SetScene(vexoGame.root, vexoGame.camera, vexoGame.viewport);
  vexoGame.quitPrompt = Menu_Load("frontend\\yesno\\yesno.txt");
  vexoGame.replayPanel = Menu_Load("frontend\\replay\\replay.txt");
  for (int i = 0; i < 30; i++) DrawnStep();
  Replay_Enable(1);
  VEXO_ReplayButtonPressed(Menu_FindButton("PlayButton"));
  const uint64_t readBacks = platform::render::FrameReadBacks();
  for (auto _ : state) {
    // The replay plays on from its start, round and round.
    if (vexoGame.flags & GAMEFLAG_REPLAYPAUSED) VEXO_ReplayButtonPressed(Menu_FindButton("ReplayStart"));
    VEXO_ReplayButtonPressed(Menu_FindButton("PlayButton"));
    DrawnStep();
  }
  state.counters["readbacks_per_step"] =
      static_cast<double>(platform::render::FrameReadBacks() - readBacks) / static_cast<double>(state.iterations());
  state.counters["panel_open"] = vexoGame.replayPanel && vexoGame.replayPanel->open;
  Replay_Enable(0);
  Menu_FreeWindow(vexoGame.quitPrompt);
  Menu_FreeWindow(vexoGame.replayPanel);
  vexoGame.quitPrompt = vexoGame.replayPanel = nullptr;
  Menu_Shutdown();
}
BENCHMARK(BM_DrawnMatchStepWithReplayPanel)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- The floor: raw OpenGL ---------------------------------------------------------------------

struct FloorVertex {
  float x, y, z, nx, ny, nz, u, v;
};

struct FloorBatch {
  GLuint texture = 0, vertexArray = 0, buffer = 0;
  GLsizei count = 0;
};

struct Floor {
  bool ready = false;
  GLuint program = 0, framebuffer = 0, colour = 0, depth = 0;
  std::vector<FloorBatch> batches;
  std::vector<uint8_t> rgba, pixels;
  size_t triangles = 0;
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
  light = clamp(0.45 + 0.8 * max(dot(normal, normalize(vec3(0.4, -0.5, 0.6))), 0.0), 0.0, 1.0);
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

// Every engine mesh group shown in the last frame (hidden frames skipped), in world space.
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
    }
  }
  for (scene::Frame* child : frame->GetChildren())
    if (Container* owner = Container_FindOwner(child); !owner || !Container_IsHidden(owner))
      Collect(child, byTexture, floor);
}

Floor& ReadyFloor() {
  static Floor floor;
  static bool tried = false;
  if (tried) return floor;
  tried = true;
  DrawnStep();
  if (!platform::window::AcquireGLContext()) return floor;
  std::map<GLuint, std::vector<FloorVertex>> byTexture;
  Collect(vexoGame.root->masterFrame, byTexture, floor);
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
  scene::Matrix4 view;
  if (!scene::MatrixInverse(vexoGame.camera->masterFrame->GetWorldTransform(), view)) return floor;
  const scene::Matrix4 viewProjection = scene::MatrixMultiply(view, vexoGame.viewport->viewport->GetProjection());
  glUseProgram(floor.program);
  glUniformMatrix4fv(glGetUniformLocation(floor.program, "viewProjection"), 1, GL_FALSE, &viewProjection.m[0][0]);
  glUniform1i(glGetUniformLocation(floor.program, "picture"), 0);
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
  glClearColor(0.0f, 0.8f, 1.0f, 1.0f);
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
  // One read-back, cut to the back surface's 5-6-5 rows as the device's is.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, floor.rgba.data());
  const platform::display::PixelFormat format = platform::display::PixelFormat::Rgb565();
  for (int y = 0; y < kHeight; y++)
    platform::display::RowFromRGBA(format, nullptr, floor.rgba.data() + static_cast<size_t>(y) * kWidth * 4, kWidth,
                                   floor.pixels.data() + static_cast<size_t>(y) * kWidth * 2);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
}

void BM_RawOpenGLFloor(benchmark::State& state) {
  if (!ReadyGame()) {
    state.SkipWithError("no game");
    return;
  }
  Floor& floor = ReadyFloor();
  if (!floor.ready) {
    state.SkipWithError("no raw OpenGL floor");
    return;
  }
  for (auto _ : state) DrawFloor(floor);
  state.counters["triangles"] = static_cast<double>(floor.triangles);
  state.counters["draws"] = static_cast<double>(floor.batches.size());
}
BENCHMARK(BM_RawOpenGLFloor)->Unit(benchmark::kMillisecond)->UseRealTime();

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
