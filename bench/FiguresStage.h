// The stock figures as the engine draws them, shared by the figures benchmark and the test
// that counts a frame's OpenGL calls: the engine started offscreen in the stock data set
// (build/stage) with a 640 x 480 windowed display, the 35 parts of the stock stadium lit by
// an ambient and a directional light, a camera over the near half of the pitch, and 25
// running clones of the stock player.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Config.h"
#include "Containers.h"
#include "DirectDraw.h"
#include "Files.h"
#include "Lws.h"
#include "Main.h"
#include "Mesh.h"
#include "Viewports.h"
#include "platform/display/Surface.h"
#include "platform/scene/Device.h"
#include "platform/system/System.h"
#include "platform/window/Window.h"

namespace figuresstage {

// The container root, or null when a step of the start fails.
inline Container* StartEngine(const char* program, int width = 640, int height = 480) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("ALSOFT_DRIVERS", "null", 0);
  platform::SetMessageBoxAnswerForTesting(platform::MessageBoxAnswer::Ok);
  platform::window::SetPresentPacing(false);  // frames as fast as they come
  if (chdir(VEXO_STAGE_DIR) != 0) return nullptr;
  if (File_Initialise(program, nullptr) != 0) return nullptr;
  Config_Initialise();
  if (Main_InitApp(nullptr) != 1) return nullptr;
  DirectDraw_Initialise(Main_GetWindow());
  if (DirectDraw_SetupWindowed(nullptr, 0, 0, width, height) != 1) return nullptr;
  return Container_Initialise("KeluFootball");
}

// A frame rendered and read back as the CPU sees it.
inline void RenderFrame(Viewport* viewport, Container* root) {
  Viewport_Clear(viewport, 1);
  Viewport_Render(viewport, root, 1.0f);
  Main_GetDevice()->Update();
  DirectDraw_GetBackSurface()->SyncToMemory();
}

constexpr int kRunners = 25;

struct Stage {
  bool ready = false;
  Container* root = nullptr;
  Container* camera = nullptr;
  Viewport* viewport = nullptr;
  std::vector<Container*> stadium;
  std::vector<Container*> runners;
};

inline std::vector<std::string> StadiumParts() {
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

// The engine with the stadium, the camera and the lights; made once.
inline Stage& ReadyStage(const char* program) {
  static Stage stage;
  static bool tried = false;
  if (tried) return stage;
  tried = true;
  stage.root = StartEngine(program, 640, 480);
  if (!stage.root) return stage;
  Viewport_Initialise();
  Mesh_Initialise("Shared");
  Lws_Initialise("Shared", nullptr, nullptr, nullptr);
  stage.camera = Container_Create(stage.root);
  Container_SetPosition(stage.camera, nullptr, 0.0f, 30.0f, -150.0f);
  Container_SetOrientation(stage.camera, nullptr, 0.0f, -0.35f, 1.0f, 0.0f, 1.0f, 0.0f);
  stage.viewport = Viewport_CreatePixel(0, 0, 640, 480, stage.camera);
  Viewport_SetField(stage.viewport, 0.6f);
  Viewport_SetBackClip(stage.viewport, 800.0f);
  Container_MakeLight(stage.root, platform::scene::LightType::Ambient, 0.45f, 0.45f, 0.45f);
  Container* sun = Container_MakeLight(stage.root, platform::scene::LightType::Directional, 0.8f, 0.8f, 0.75f);
  Container_SetOrientation(sun, nullptr, 0.3f, -1.0f, 0.5f, 0.0f, 0.0f, 1.0f);
  for (const std::string& part : StadiumParts())
    if (Container* c = Container_Load(stage.root, ("Stadiums\\Stadium1\\" + part).c_str(), "LWO", 1))
      stage.stadium.push_back(c);
  stage.ready = stage.viewport != nullptr && stage.stadium.size() == 35;
  return stage;
}

// The stock player and 24 clones over the near half of the pitch, each at its own phase of
// the run.
inline void LoadRunners(Stage& stage) {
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

inline void RemoveRunners(Stage& stage) {
  for (size_t i = stage.runners.size(); i-- > 0;) Container_RemoveEx(stage.runners[i], 1);
  stage.runners.clear();
}

inline void PoseRunners(Stage& stage) {
  for (Container* runner : stage.runners) Container_AddAnimationTime(runner, 0.5f);
}

}  // namespace figuresstage
