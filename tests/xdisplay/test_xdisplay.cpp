// Under a real X display with no window manager (VirtualScreen.h): a box that SDL cannot
// show comes up as our own dialog and answers what the user chose, the engine's fatal error
// box too; full screen covers the screen in the game and in the tool; the tool's Football
// Editor command brings the open editor to the front.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "Dialog.h"
#include "Error.h"
#include "MainWindow.h"
#include "VirtualScreen.h"
#include "common/ScriptedWindows.h"
#include "platform/system/System.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Host.h"
#include "platform/window/Window.h"

namespace {

namespace fs = std::filesystem;
namespace ui = platform::ui;
using platform::MessageBoxAnswer;
using platform::MessageBoxButtons;
using xdisplay::kScreenHeight;
using xdisplay::kScreenWidth;

fs::path WorkFolder() {
  const fs::path folder = fs::temp_directory_path() /
                          ("vexo_xdisplay_" +
                           std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
                           std::to_string(getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder / "run");
  fs::create_directories(folder / "config");
  fs::create_directories(folder / "data");
  return folder;
}

// SDL asks a helper program for its box before it tries its own: none is on the path here.
class NoBoxHelper {
 public:
  NoBoxHelper() : saved_(std::getenv("PATH") ? std::getenv("PATH") : "") {
    fs::create_directories(empty_);
    setenv("PATH", empty_.c_str(), 1);
  }
  ~NoBoxHelper() {
    setenv("PATH", saved_.c_str(), 1);
    fs::remove_all(empty_);
  }

 private:
  std::string saved_;
  fs::path empty_ = fs::temp_directory_path() / ("vexo_no_helpers_" + std::to_string(getpid()));
};

// One-line boxes: the text is 10 units down, the row of 50-by-14 buttons 30 units down (pixel
// row 73 at their centres). A Yes/No or OK/Cancel box of a short text is 130 units wide, its
// buttons from 10 units in (centres at pixels 65 and 170); Abort/Retry/Ignore is 190 wide
// (centres 65, 170, 275).
TEST(Boxes, ABoxSdlCannotShowIsOurOwnDialogAndAnswersTheUsersChoice) {
  scripted::Watchdog watchdog;
  NoBoxHelper noHelper;
  const struct {
    MessageBoxButtons buttons;
    const char* script;
    MessageBoxAnswer answer;
  } cases[] = {
      {MessageBoxButtons::YesNo, "2 mouse 65 73\n4 click left\n", MessageBoxAnswer::Yes},
      {MessageBoxButtons::OkCancel, "2 mouse 170 73\n4 click left\n", MessageBoxAnswer::Cancel},
      {MessageBoxButtons::AbortRetryIgnore, "2 mouse 275 73\n4 click left\n", MessageBoxAnswer::Ignore},
      {MessageBoxButtons::AbortRetryIgnore, "2 mouse 170 73\n4 click left\n", MessageBoxAnswer::Retry},
  };
  for (const auto& c : cases) {
    scripted::LoadScript(c.script);
    testing::internal::CaptureStderr();
    const MessageBoxAnswer answer = platform::ShowMessageBox("Replace the file?", "Question", c.buttons);
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(answer, c.answer) << c.script;
    EXPECT_EQ(printed.find("[Question]"), std::string::npos) << printed;  // shown, not printed
    EXPECT_EQ(platform::window::InputScript_PresentedFrames(), 6u);
  }
  platform::window::InputScript_Clear();
}

// The engine's fatal error in a window: its Abort/Retry/Ignore box, answered Ignore, returns
// to the caller. Five lines ("Error:", the text, the last configuration entry, a blank one and
// the Retry hint of 33 characters): the box is 190 units wide, its buttons 70 units down, so
// Ignore's centre is at pixel (275, 148).
TEST(Boxes, TheEnginesFatalErrorBoxLetsTheUserIgnore) {
  scripted::Watchdog watchdog;
  NoBoxHelper noHelper;
  scripted::LoadScript("2 mouse 275 148\n4 click left\n");
  Error_SetFullScreen(0);
  Error_Terminate("Texture missing");  // Abort or an unshown box would end the process here
  EXPECT_EQ(platform::LastMessageBox().caption, "Debugger");
  EXPECT_EQ(platform::LastMessageBox().buttons, MessageBoxButtons::AbortRetryIgnore);
  EXPECT_EQ(platform::window::InputScript_PresentedFrames(), 6u);
  platform::window::InputScript_Clear();
}

std::string Environment(const fs::path& work) {
  return "XDG_RUNTIME_DIR='" + (work / "run").string() + "' XDG_CONFIG_HOME='" + (work / "config").string() +
         "' XDG_DATA_HOME='" + (work / "data").string() + "' ALSOFT_DRIVERS=null VEXO_INPUT_SCRIPT='" +
         (work / "script.txt").string() + "'";
}

// No cell of a 16 by 12 grid over the picture is the black around a picture too small.
void ExpectCovered(const xdisplay::Picture& picture) {
  for (int row = 0; row < 12; ++row)
    for (int column = 0; column < 16; ++column) {
      const int x = (2 * column + 1) * picture.width / 32, y = (2 * row + 1) * picture.height / 24;
      EXPECT_FALSE(picture.Black(x, y)) << "at " << x << ", " << y;
    }
}

// The game starts in full screen: its main menu covers the whole screen.
TEST(FullScreen, TheGameCoversTheScreen) {
  const fs::path work = WorkFolder();
  std::ofstream(work / "script.txt") << "seed 5\nframetime 40\nfolder " << work.string() << "\n20 save full\n22 quit\n";
  const std::string command = "cd '" VEXO_STAGE_DIR "' && " + Environment(work) + " timeout 120 '" VEXO_BINARY_DIR
                              "/vexo' > '" + (work / "log.txt").string() + "' 2>&1";
  EXPECT_EQ(xdisplay::Run(command), 0);
  const xdisplay::Picture picture = xdisplay::ReadBmp((work / "full.bmp").string());
  ASSERT_EQ(picture.width, kScreenWidth);
  ASSERT_EQ(picture.height, kScreenHeight);
  ExpectCovered(picture);
  fs::remove_all(work);
}

// The tool: OK in its device choice, then Escape in the preview: the menu stands over the
// top of the screen and the preview fills the rest, its aspect kept.
TEST(FullScreen, TheToolShowsThePreviewAndTheMenuOverTheScreen) {
  const fs::path work = WorkFolder();
  std::ofstream(work / "script.txt") << "folder " << work.string()
                                     << "\n3 press Return\n4 release Return\n12 save windowed\n"
                                        "14 press Escape\n15 release Escape\n40 save full\n42 quit\n";
  const std::string command = "cd '" VEXO_STAGE_DIR "/reader' && " + Environment(work) + " timeout 120 '" VEXO_BINARY_DIR
                              "/reader' > '" + (work / "log.txt").string() + "' 2>&1";
  EXPECT_EQ(xdisplay::Run(command), 0);
  const xdisplay::Picture windowed = xdisplay::ReadBmp((work / "windowed.bmp").string());
  EXPECT_EQ(windowed.width, 400);
  EXPECT_EQ(windowed.height, 362 + 22);  // the preview under the 22-pixel menu bar
  const xdisplay::Picture full = xdisplay::ReadBmp((work / "full.bmp").string());
  ASSERT_EQ(full.width, kScreenWidth);
  ASSERT_EQ(full.height, kScreenHeight);
  // Down the middle: the menu bar (light, over its dark edge), then the preview to the bottom.
  const size_t bar = static_cast<size_t>(10 * kScreenWidth + kScreenWidth / 2) * 3;
  EXPECT_GT(full.rgb[bar], 150);
  for (int y = 25; y < kScreenHeight; y += 10) EXPECT_FALSE(full.Black(kScreenWidth / 2, y)) << "at row " << y;
  // Across the middle: the preview to within 5% of either side.
  for (int x = kScreenWidth / 20; x < kScreenWidth - kScreenWidth / 20; x += 10)
    EXPECT_FALSE(full.Black(x, kScreenHeight / 2)) << "at column " << x;
  fs::remove_all(work);
}

// Whether the window has the keyboard before a few seconds pass (the events taken meanwhile).
bool GetsTheKeyboard(SDL_Window* window) {
  for (int i = 0; i < 150; ++i) {
    platform::window::Message message;
    while (platform::window::PeekMessage(&message)) platform::window::DispatchMessage(message);
    if (SDL_GetKeyboardFocus() == window) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

TEST(Editor, TheFootballEditorCommandBringsTheOpenEditorToTheFront) {
  scripted::Watchdog watchdog;
  ASSERT_EQ(chdir(VEXO_STAGE_DIR "/reader"), 0);
  platform::SetMessageBoxAnswerForTesting(MessageBoxAnswer::No);
  ui::SetDialogScriptForTesting([](ui::Dialog& dialog, void*) { dialog.Click(1016); }, nullptr);  // device: OK
  ASSERT_TRUE(reader::CreateMainWindow(nullptr, 1));
  ASSERT_TRUE(reader::InitDisplay());
  ASSERT_TRUE(reader::InitScene());
  ui::SetDialogScriptForTesting(nullptr, nullptr);
  reader::UpdateFrame();
  ui::DrawModelessDialogs();
  ui::Dialog* editor = reader::FootballEditorDialog();
  ASSERT_NE(editor, nullptr);
  ASSERT_NE(editor->host, nullptr);
  SDL_Window* editorWindow = static_cast<ui::Host*>(editor->host)->window;
  SDL_Window* main = static_cast<SDL_Window*>(reader::Main_State().mainWindow->NativeHandle());
  SDL_SetWindowInputFocus(main);
  ASSERT_TRUE(GetsTheKeyboard(main));
  reader::OnCommand(reader::CMD_FOOTBALL_EDITOR);
  EXPECT_TRUE(GetsTheKeyboard(editorWindow));
  EXPECT_EQ(ui::ModelessDialogs().size(), 1u);  // the same editor, no second one
  platform::ClearMessageBoxAnswerForTesting();
}

}  // namespace
