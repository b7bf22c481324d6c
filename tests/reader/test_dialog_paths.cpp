// The tool's ways from one dialog into another, worked in real windows through their drawing
// by the input script as a user works them: Device Desc. over the device choice, the
// editor's Custom buttons with choosers and the colour picker over the modeless editor, the
// wrap options over File Load Options, and the Texture Loader's Browse while a stock stadium
// object loads.
#include <gtest/gtest.h>

#include <string>

#include "Dialog.h"
#include "DeviceChoice.h"
#include "MainWindow.h"
#include "ReaderTestSupport.h"
#include "common/ScriptedWindows.h"
#include "control.h"
#include "football.h"
#include "mesh.h"
#include "platform/ui/Host.h"
#include "platform/window/Window.h"

namespace {

using namespace readertest;
using scripted::CentreX;
using scripted::CentreY;
namespace window = platform::window;

class DialogPaths : public ::testing::Test {
 protected:
  void SetUp() override {
    Reset();
    UseDialogWindows(true);
  }
  void TearDown() override { UseDialogWindows(false); }
  scripted::Watchdog watchdog_;
};

// Ctrl+D: the device choice, its "Device Desc." and there the Lighting section; OK in the
// description, OK in the choice.
TEST_F(DialogPaths, DeviceDescriptionOverTheDeviceChoice) {
  reader::DeviceDescriptionState& description = reader::DeviceDescription_State();
  description.lastSection = 1036;  // General
  // The choice's first picture is frame 1; "Device Desc." (90, 80, 55 by 15 units) clicked
  // after frame 4 is heard at 6, and the description shows from frame 7; its Lighting button
  // (165, 137, 45 by 15) clicked after 11 is heard at 13.
  scripted::LoadScript("2 mouse " + std::to_string(CentreX(90, 55)) + " " + std::to_string(CentreY(80, 15)) +
                       "\n4 click left\n"
                       "9 mouse " + std::to_string(CentreX(165, 45)) + " " + std::to_string(CentreY(137, 15)) +
                       "\n11 click left\n"
                       "15 press Return\n16 release Return\n"
                       "19 press Return\n20 release Return\n");
  window::Message ctrlD = {};
  ctrlD.type = window::MessageType::KeyDown;
  ctrlD.virtualKey = 'D';
  ctrlD.modifiers = window::MODIFIER_CTRL;
  const int command = reader::TranslateAccelerator(ctrlD);
  ASSERT_EQ(command, reader::CMD_CHOOSE_DEVICE);
  reader::OnCommand(command);
  EXPECT_EQ(description.lastSection, 1033);
  EXPECT_TRUE(description.initialiseOnOpen);  // its OK was heard
  EXPECT_EQ(window::InputScript_PresentedFrames(), 20u);
  EXPECT_NE(reader::GetRenderDevice(), nullptr);  // the display is set up again
}

// A click on the editor's button as the tool's loop takes it: its procedure hears of it at
// the second pass after, and runs the windows it opens there.
void ClickEditor(int x, int y) {
  platform::ui::Dialog* editor = reader::FootballEditorDialog();
  ASSERT_NE(editor, nullptr);
  platform::ui::DrawModelessDialogs();  // the editor's window exists from its first drawing on
  ASSERT_NE(editor->host, nullptr);
  scripted::ClickInWindow(static_cast<platform::ui::Host*>(editor->host)->window, x, y);
  for (int i = 0; i < 3; ++i) {
    window::Message message;
    while (window::PeekMessage(&message)) {
    }
    platform::ui::DrawModelessDialogs();
  }
}

// Every Custom button, whatever the answers, Cancel included. Frame 1 is the first picture of
// the first window the button opens; a chooser answered by typing ends at frame 5, by
// Escape at 4, and the next window shows at the frame after.
TEST_F(DialogPaths, TheEditorsCustomButtonsWithAnyAnswer) {
  reader::FootballConfig& c = reader::Football_Config();
  const std::string bmp = Stock("crate.bmp");
  const std::string pick1 = "3 type " + bmp + "\n4 press Return\n5 release Return\n";
  const std::string pick2 = "8 type " + bmp + "\n9 press Return\n10 release Return\n";
  const int custom = CentreX(81, 41);
  const int face = CentreY(55, 10), top = CentreY(90, 10), shorts = CentreY(126, 10);
  const struct {
    const char* what;
    int row;
    std::string script;
    int faces, tops, shorts;  // what each list gains
  } cases[] = {
      {"face cancelled", face, "3 press Escape\n4 release Escape\n", 0, 0, 0},
      {"face chosen", face, pick1, 1, 0, 0},
      {"top, front cancelled", top, "3 press Escape\n4 release Escape\n", 0, 0, 0},
      {"top, both chosen, colour OK", top, pick1 + pick2 + "13 press Return\n14 release Return\n", 0, 1, 0},
      {"top, back and colour cancelled", top,
       pick1 + "8 press Escape\n9 release Escape\n12 press Escape\n13 release Escape\n", 0, 0, 0},
      {"shorts, colour cancelled", shorts, "3 press Escape\n4 release Escape\n", 0, 0, 1},
      {"shorts, colour OK", shorts, "3 press Return\n4 release Return\n", 0, 0, 1},
  };
  for (const auto& k : cases) {
    const int32_t faces = c.faceCount, tops = c.topCount, shortsCount = c.shortsCount;
    scripted::LoadScript(k.script);
    ClickEditor(custom, k.row);
    EXPECT_EQ(c.faceCount, faces + k.faces) << k.what;
    EXPECT_EQ(c.topCount, tops + k.tops) << k.what;
    EXPECT_EQ(c.shortsCount, shortsCount + k.shorts) << k.what;
    EXPECT_GT(window::InputScript_PresentedFrames(), 3u) << k.what;  // the windows were shown and answered
  }
  c.currentFace = c.currentTop = c.currentShorts = 0;
  reader::UpdateFrame();
}

// File Load Options, its "Texture..." and there the X direction box; OK in both.
TEST_F(DialogPaths, WrapOptionsOverFileLoadOptions) {
  const uint8_t before = Model_PlanarFlips.axis[0].direction;
  // "Texture..." (5, 65, 40 by 14) clicked after frame 4 opens the wrap options at frame 7;
  // the X row's Dirn box is drawn from (10, 17): its square, 20 pixels, at pixel (21, 35).
  scripted::LoadScript("2 mouse " + std::to_string(CentreX(5, 40)) + " " + std::to_string(CentreY(65, 14)) +
                       "\n4 click left\n9 mouse 31 45\n11 click left\n15 press Return\n16 release Return\n"
                       "19 press Return\n20 release Return\n");
  uint32_t flags = 0;
  reader::AskFileLoadOptions(&flags);
  EXPECT_EQ(Model_PlanarFlips.axis[0].direction, before ? 0 : 1);
  EXPECT_EQ(window::InputScript_PresentedFrames(), 20u);
  Model_PlanarFlips.axis[0].direction = before;
}

// Ctrl+O of a stock stadium object whose texture is not where the tool searches: the Texture
// Loader asks for it, its Browse opens the chooser, and OK takes the bitmap chosen.
TEST_F(DialogPaths, TheTextureLoadersBrowseWhileAStadiumObjectLoads) {
  reader::FreeTextureSearch(&reader::Texture_Search());  // nothing found before the loader asks
  const std::string object = std::string(VEXO_STAGE_DIR) + "/Data/Stadiums/Stadium1/grass_1.lwo";
  const std::string texture = std::string(VEXO_STAGE_DIR) + "/Data/Stadiums/Stadium1/grass.bmp";
  // The object's chooser ends at frame 5, File Load Options (6) at 9, the Texture Loader
  // shows from frame 10: Browse (95, 95, 60 by 14) clicked after 14 opens the chooser at 17,
  // which ends at 21; the loader's OK at 25.
  scripted::LoadScript("3 type " + object + "\n4 press Return\n5 release Return\n"
                       "8 press Return\n9 release Return\n"
                       "12 mouse " + std::to_string(CentreX(95, 60)) + " " + std::to_string(CentreY(95, 14)) +
                       "\n14 click left\n"
                       "19 type " + texture + "\n20 press Return\n21 release Return\n"
                       "24 press Return\n25 release Return\n");
  reader::OnCommand(reader::CMD_LOAD_LWO);
  EXPECT_EQ(std::string(reader::Texture_Search().path), texture);
  EXPECT_TRUE(reader::Viewer_State().loaded);
  EXPECT_EQ(reader::Viewer_State().kind, reader::LOAD_LWO);
  EXPECT_EQ(window::InputScript_PresentedFrames(), 25u);
  EXPECT_GT(DrawFrame(), 0u);
}

}  // namespace
