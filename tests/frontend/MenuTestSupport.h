// Shared by the menu and front-end suites: a 640 x 480 window with its back surface and 3D
// device, the engine modules that menus use (configuration, images, fonts, containers,
// viewports), the language keys, and a data folder for the scripts and pictures a test writes.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Config.h"
#include "Containers.h"
#include "DirectDraw.h"
#include "Files.h"
#include "Fonts.h"
#include "Images.h"
#include "Input.h"
#include "Language.h"
#include "Main.h"
#include "MainModule.h"
#include "Mesh.h"
#include "Viewports.h"
#include "button_utils.h"
#include "platform/system/System.h"
#include "tools/makedata/Bmp.h"

namespace menutest {

namespace fs = std::filesystem;

class MenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    platform::SetMessageBoxAnswerForTesting(platform::MessageBoxAnswer::Ok);
    savedFlags_ = Main_Module.flags;
    Main_Module.flags = 0;
    old_ = fs::current_path();
    root_ = fs::temp_directory_path() / ("vexo_menus_" + std::to_string(getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "Data");
    fs::current_path(root_);
    testing::internal::CaptureStderr();
    ASSERT_EQ(File_Initialise("vexomenus", nullptr), 0);
    testing::internal::GetCapturedStderr();
    Config_Initialise();
    ASSERT_EQ(Main_InitApp(nullptr), 1);
    DirectDraw_Initialise(Main_GetWindow());
    ASSERT_EQ(DirectDraw_SetupWindowed(nullptr, 0, 0, kWidth, kHeight), 1);
    Image_Initialise();
    Font_Initialise();
    sceneRoot_ = Container_Initialise("KeluFootball");
    Mesh_Initialise(nullptr);
    Viewport_Initialise();
    Language_RegisterKeys();
    Language_Clear();
    Menu_InitKeywords();
    MenuResources* menu = Menu_GetResources();
    menu->callbackCount = 0;
    Menu_SetScene(sceneRoot_, nullptr, nullptr);
    *Input_GetMouseButtons() = InputMouseButtons{};
    std::fill(std::begin(Input_KeyState), std::end(Input_KeyState), 0);
    std::fill(std::begin(Input_PreviousKeyState), std::end(Input_PreviousKeyState), 0);
  }
  void TearDown() override {
    for (MenuWindow* window : Menu_GetResources()->windows) Menu_FreeWindow(window);
    Menu_Shutdown();
    Menu_GetResources()->callbackCount = 0;
    Viewport_Shutdown();
    testing::internal::CaptureStderr();
    Container_Shutdown();
    testing::internal::GetCapturedStderr();
    Mesh_Shutdown();
    Font_Shutdown();
    Image_Shutdown();
    DirectDraw_Shutdown();
    Main_DestroyWindow();
    Config_Shutdown();
    fs::current_path(old_);
    fs::remove_all(root_);
    platform::ClearMessageBoxAnswerForTesting();
    Main_Module.flags = savedFlags_;
  }

  void Put(const std::string& name, const std::string& text) {
    const fs::path path = root_ / "Data" / name;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }
  // An 8-bit picture of one colour, w x h.
  void PutBmp(const std::string& name, int w, int h) {
    makedata::bmp::Indexed picture(w, h, 1);
    picture.palette = {{0, 0, 0}, {200, 100, 50}};
    const std::vector<uint8_t> bytes = makedata::bmp::Encode8(picture);
    const fs::path path = root_ / "Data" / name;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
  }
  // A script of one window (640 x 480 at the screen's centre) with the given button blocks.
  static std::string Script(const std::string& buttons, const std::string& window = "XPOS -1\nYPOS -1\nWIDTH 640\nHEIGHT 480\n") {
    return "KeluFootball\n{\nWindow\n{\n" + window + "}\n" + buttons + "}\n";
  }
  template <typename F>
  static std::string Stderr(F f) {
    testing::internal::CaptureStderr();
    f();
    return testing::internal::GetCapturedStderr();
  }

  // The mouse at a screen point, with the left button as given.
  static void Mouse(int x, int y, bool down, bool released) {
    Input_SetCursorPos(x, y);
    InputMouseButtons* buttons = Input_GetMouseButtons();
    buttons->leftDown = down;
    buttons->leftReleased = released;
  }

  static constexpr int kWidth = 640, kHeight = 480;
  unsigned int savedFlags_ = 0;
  fs::path old_, root_;
  Container* sceneRoot_ = nullptr;
};

}  // namespace menutest
