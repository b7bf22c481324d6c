// Shared by the container and viewport suites: a 640 x 480 window at 16 bits with its 3D
// device, a data folder holding the stock referee and grass and the files a test writes, and
// the container and viewport modules started over them.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "AnimClone.h"
#include "Config.h"
#include "Containers.h"
#include "DirectDraw.h"
#include "Files.h"
#include "Main.h"
#include "MainModule.h"
#include "Mesh.h"
#include "Viewports.h"
#include "platform/display/PixelConvert.h"
#include "platform/display/Surface.h"
#include "platform/scene/Frame.h"
#include "platform/system/System.h"
#include "tests/common/DataFolderTest.h"

namespace containertest {

namespace fs = std::filesystem;
namespace scene = platform::scene;

// A one-bone animation of 25 frames: the bone's position x runs from 0 at time 0 to 24 at
// time 24 and holds there (an open animation).
inline std::string BoneAnimation(int frames = 25, const char* part = "BONE", const char* file = "bone") {
  const std::string name = std::string("xf_00000000_") + part + "_" + file + "_00_Qmc_00";
  return "xof 0302txt 0032\n// QmkScene: " + std::to_string(frames) +
         "\n"
         "Frame " + name + " {\n"
         " FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1;; }\n"
         " Mesh { 3; 0;0;0;, 0;1;0;, 1;0;0;; 1; 3;0,1,2;; }\n"
         "}\n"
         "AnimationSet Move {\n"
         " Animation {\n"
         "  { " + name + " }\n"
         "  AnimationKey { 2; 2; 0;3;0,0,0;;, 24;3;24,0,0;;; }\n"
         " }\n"
         "}\n";
}

// The first frame of the tree under frame whose name starts with prefix.
inline scene::Frame* FindFrame(scene::Frame* frame, const std::string& prefix) {
  if (!frame) return nullptr;
  if (std::string(frame->GetName()).rfind(prefix, 0) == 0) return frame;
  for (scene::Frame* child : frame->GetChildren())
    if (scene::Frame* found = FindFrame(child, prefix)) return found;
  return nullptr;
}

// The bone's position x under a container's masterFrame.
inline float BoneX(Container* container) {
  scene::Frame* bone = FindFrame(container->masterFrame, "xf_00000000_BONE");
  if (!bone) bone = FindFrame(container->hiddenFrame, "xf_00000000_BONE");
  return bone ? bone->GetLocalTransform().m[3][0] : -1000.0f;
}

class ContainerTest : public enginetest::DataFolderTest {
 protected:
  void SetUp() override {
    EnterDataFolder("vexo_containers");
    fs::copy(fs::path(VEXO_STAGE_DIR) / "Data" / "ref", root_ / "Data" / "ref");
    fs::create_directories(root_ / "Data" / "grass");
    fs::copy(fs::path(VEXO_STAGE_DIR) / "Data" / "Stadiums" / "Stadium1" / "grass.bmp", root_ / "Data" / "grass" / "grass.bmp");
    testing::internal::CaptureStderr();
    ASSERT_EQ(File_Initialise("vexocontainers", nullptr), 0);
    testing::internal::GetCapturedStderr();
    Config_Initialise();
    ASSERT_EQ(Main_InitApp(nullptr), 1);
    DirectDraw_Initialise(Main_GetWindow());
    ASSERT_EQ(DirectDraw_SetupWindowed(nullptr, 0, 0, kWidth, kHeight), 1);
    root = Container_Initialise("KeluFootball");
    ASSERT_NE(root, nullptr);
    Mesh_Initialise(nullptr);
    Viewport_Initialise();
  }
  void TearDown() override {
    Viewport_Shutdown();
    testing::internal::CaptureStderr();  // unfreed containers are reported
    Container_Shutdown();
    testing::internal::GetCapturedStderr();
    Mesh_Shutdown();
    DirectDraw_Shutdown();
    Main_DestroyWindow();
    Config_Shutdown();
    LeaveDataFolder();
  }

  // Runs f with the standard error captured; answers what it wrote.
  template <typename F>
  static std::string Stderr(F f) {
    testing::internal::CaptureStderr();
    f();
    return testing::internal::GetCapturedStderr();
  }

  static platform::display::Surface* Back() { return DirectDraw_GetBackSurface(); }

  // The back surface's pixel as red, green and blue 0..255.
  static void PixelRgb(int x, int y, int rgb[3]) {
    platform::display::Surface* surface = Back();
    platform::display::LockedArea area;
    rgb[0] = rgb[1] = rgb[2] = -1;
    if (surface->Lock(nullptr, platform::display::LOCK_READONLY | platform::display::LOCK_WAIT, &area) != platform::Result::Ok)
      return;
    const uint32_t value = platform::display::ReadPixel(
        static_cast<const uint8_t*>(area.bits) + y * area.pitch + x * area.pixelFormat.BytesPerPixel(), area.pixelFormat.bitCount);
    uint8_t rgba[4];
    platform::display::PixelToRGBA(area.pixelFormat, nullptr, value, rgba);
    surface->Unlock();
    rgb[0] = rgba[0], rgb[1] = rgba[1], rgb[2] = rgba[2];
  }

  static constexpr int kWidth = 640, kHeight = 480;
  Container* root = nullptr;
};

}  // namespace containertest
