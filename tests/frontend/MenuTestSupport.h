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
#include "tests/common/DataFolderTest.h"
#include "tools/makedata/Bmp.h"

namespace menutest {

namespace fs = std::filesystem;

class MenuTest : public enginetest::DataFolderTest {
 protected:
  void SetUp() override {
    EnterDataFolder("vexo_menus");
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
    LeaveDataFolder();
  }

  // An 8-bit picture of one colour, w x h.
  void PutBmp(const std::string& name, int w, int h) {
    makedata::bmp::Indexed picture(w, h, 1);
    picture.palette = {{0, 0, 0}, {200, 100, 50}};
    PutBytes(name, makedata::bmp::Encode8(picture));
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
  Container* sceneRoot_ = nullptr;
};

}  // namespace menutest
