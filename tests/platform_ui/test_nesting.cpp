// Dialogs in real windows (offscreen), worked through their drawing by the input script as a
// user works them: a dialog, a chooser, a colour picker and a box opened from inside another
// dialog, modal or modeless; captions without their mnemonic markers; keys that stay with the
// window they went down in; the menu loop that ends before its command.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/ScriptedWindows.h"
#include "platform/ui/Choosers.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Host.h"
#include "platform/ui/MenuBar.h"
#include "platform/window/Window.h"

namespace ui = platform::ui;
namespace window = platform::window;
using scripted::CentreX;
using scripted::CentreY;

namespace {

namespace fs = std::filesystem;

fs::path TestFolder() {
  const fs::path folder =
      fs::temp_directory_path() /
      ("vexo_nesting_" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
       std::to_string(getpid()));
  fs::create_directories(folder);
  return folder;
}

// What the dialogs of a test heard.
struct Trace {
  int inner = -99;        // the inner dialog's answer
  std::string chosen;     // the chooser's answer ("" for none)
  bool chooserAnswered = false;
  int box = -99;          // the box's answer
  int colourAnswer = -1;  // 1 chosen, 0 cancelled
  uint8_t rgb[3] = {10, 20, 30};
  std::string file;       // what the chooser is asked for
};

// ---- The dialogs ------------------------------------------------------------------------------

const ui::ControlTemplate kInnerControls[] = {
    {ui::ControlKind::Button, 12, "Choose", 10, 10, 50, 14},
    {ui::ControlKind::Button, 13, "Box", 70, 10, 50, 14},
    {ui::ControlKind::DefaultButton, 1, "OK", 10, 30, 50, 14},
};
const ui::DialogTemplate kInner = {"Inner", 150, 60, kInnerControls, 3};

const char* const kYesNo[] = {"Yes", "No"};

void ChooseInto(Trace& trace) {
  ui::FileRequest request;
  request.title = "Pick";
  request.fileMustExist = true;
  char out[1024] = "";
  trace.chooserAnswered = ui::ChooseFile(request, out, sizeof(out));
  trace.chosen = out;
}

void InnerProc(ui::Dialog& dialog, ui::DialogEvent event, int id, int, void* context) {
  Trace& trace = *static_cast<Trace*>(context);
  if (event != ui::DialogEvent::Command) return;
  if (id == 12) ChooseInto(trace);
  if (id == 13) trace.box = ui::RunMessageBox("Go on?", "Question", 2, kYesNo, 1);
  if (id == 1) dialog.End(7);
}

const ui::ControlTemplate kOuterControls[] = {
    {ui::ControlKind::Button, 11, "Inner", 10, 10, 50, 14},
    {ui::ControlKind::DefaultButton, 1, "OK", 80, 10, 50, 14},
};
const ui::DialogTemplate kOuter = {"Outer", 150, 60, kOuterControls, 2};

void OuterProc(ui::Dialog& dialog, ui::DialogEvent event, int id, int, void* context) {
  if (event != ui::DialogEvent::Command) return;
  if (id == 11) static_cast<Trace*>(context)->inner = ui::RunModal(kInner, InnerProc, context);
  if (id == 1) dialog.End(5);
}

const ui::ControlTemplate kToolControls[] = {
    {ui::ControlKind::Button, 21, "Modal", 10, 10, 50, 14},
    {ui::ControlKind::Button, 22, "File", 70, 10, 50, 14},
    {ui::ControlKind::Button, 23, "Colour", 130, 10, 50, 14},
};
const ui::DialogTemplate kTools = {"Tools", 190, 40, kToolControls, 3};

void ToolsProc(ui::Dialog&, ui::DialogEvent event, int id, int, void* context) {
  Trace& trace = *static_cast<Trace*>(context);
  if (event != ui::DialogEvent::Command) return;
  if (id == 21) trace.inner = ui::RunModal(kInner, InnerProc, context);
  if (id == 22) ChooseInto(trace);
  if (id == 23) {
    uint32_t custom[16] = {};
    trace.colourAnswer = ui::ChooseColour(trace.rgb, custom) ? 1 : 0;
  }
}

// ---- Modal over modal --------------------------------------------------------------------------

// A dialog that opens another, which opens a file chooser and a box: every window is drawn,
// every answer comes from the user's clicks, keys and typing, and each caller hears its own.
TEST(Nesting, AModalDialogOpensAnotherWhichOpensAChooserAndABox) {
  scripted::Watchdog watchdog;
  const fs::path folder = TestFolder();
  const std::string file = (folder / "picked.txt").string();
  std::ofstream(file) << "x";
  // Frame 1 is the outer dialog's first picture. A click takes two frames to be heard and
  // the window it opens shows at the next frame: clicked after frame 4, the inner dialog's
  // first picture is frame 7; its chooser's is 14, the box's 26 (a one-line box 130 units
  // wide: its buttons, 50 by 14, start 10 units in, 30 down: "Yes" at pixel 65, 73).
  const std::string script = "2 mouse " + std::to_string(CentreX(10, 50)) + " " + std::to_string(CentreY(10, 14)) +
                             "\n4 click left\n"
                             "9 mouse 65 35\n11 click left\n"
                             "16 type " + file + "\n17 press Return\n18 release Return\n"
                             "21 mouse 170 35\n23 click left\n"
                             "28 mouse 65 73\n30 click left\n"
                             "35 press Return\n36 release Return\n"
                             "39 press Return\n40 release Return\n";
  scripted::LoadScript(script);
  Trace trace;
  EXPECT_EQ(ui::RunModal(kOuter, OuterProc, &trace), 5);
  EXPECT_EQ(trace.inner, 7);
  EXPECT_TRUE(trace.chooserAnswered);
  EXPECT_EQ(trace.chosen, file);
  EXPECT_EQ(trace.box, 0);  // "Yes", not the default "No"
  EXPECT_EQ(window::InputScript_PresentedFrames(), 40u);
  window::InputScript_Clear();
  fs::remove_all(folder);
}

// ---- Modal windows over a modeless dialog ------------------------------------------------------

// A pass of a program's loop: the messages taken, the modeless dialogs drawn.
void LoopPass() {
  window::Message message;
  while (window::PeekMessage(&message)) {
  }
  ui::DrawModelessDialogs();
}

// A click on a modeless dialog's button: its procedure hears of it at the second pass after.
void ClickModeless(ui::Dialog* dialog, int x, int y) {
  LoopPass();  // the window exists from its first drawing on
  ASSERT_NE(dialog->host, nullptr);
  scripted::ClickInWindow(static_cast<ui::Host*>(dialog->host)->window, x, y);
  for (int i = 0; i < 3; ++i) LoopPass();
}

TEST(Nesting, AModelessDialogOpensADialogAChooserAndTheColourPicker) {
  scripted::Watchdog watchdog;
  const fs::path folder = TestFolder();
  const std::string file = (folder / "other.txt").string();
  std::ofstream(file) << "x";
  Trace trace;
  ui::Dialog* tools = ui::CreateModeless(kTools, ToolsProc, &trace, 0, 0);
  ASSERT_NE(tools, nullptr);
  const int row = CentreY(10, 14);

  scripted::LoadScript("3 press Return\n4 release Return\n");
  ClickModeless(tools, CentreX(10, 50), row);
  EXPECT_EQ(trace.inner, 7);

  scripted::LoadScript("3 type " + file + "\n4 press Return\n5 release Return\n");
  ClickModeless(tools, CentreX(70, 50), row);
  EXPECT_TRUE(trace.chooserAnswered);
  EXPECT_EQ(trace.chosen, file);

  scripted::LoadScript("3 press Escape\n4 release Escape\n");
  ClickModeless(tools, CentreX(130, 50), row);
  EXPECT_EQ(trace.colourAnswer, 0);
  EXPECT_EQ(trace.rgb[0], 10);  // a cancelled choice leaves the colour as it was
  EXPECT_EQ(trace.rgb[2], 30);
  scripted::LoadScript("3 press Return\n4 release Return\n");
  ClickModeless(tools, CentreX(130, 50), row);
  EXPECT_EQ(trace.colourAnswer, 1);

  // The chooser cancelled: its caller hears false.
  scripted::LoadScript("3 press Escape\n4 release Escape\n");
  ClickModeless(tools, CentreX(70, 50), row);
  EXPECT_FALSE(trace.chooserAnswered);

  EXPECT_EQ(ui::ModelessDialogs().size(), 1u);
  ui::DestroyModeless(tools);
  window::InputScript_Clear();
  fs::remove_all(folder);
}

// ---- Boxes ------------------------------------------------------------------------------------

// Our own box answers the button clicked, and its default one on Return, Escape and the
// close box.
TEST(Boxes, OurOwnBoxAnswersTheButtonChosen) {
  scripted::Watchdog watchdog;
  const char* const abortRetryIgnore[] = {"Abort", "Retry", "Ignore"};
  // One-line texts: the buttons stand 30 units down, at pixel row 73; a Yes/No box is 130
  // units wide and its buttons start 10 units in (pixel centres 65 and 170); an
  // Abort/Retry/Ignore box is 190 wide, its buttons from 10 units (centres 65, 170, 275).
  const struct {
    const char* script;
    const char* const* labels;
    int count, defaultIndex, answer;
  } cases[] = {
      {"2 mouse 65 73\n4 click left\n", kYesNo, 2, 1, 0},
      {"2 mouse 170 73\n4 click left\n", kYesNo, 2, 1, 1},
      {"2 mouse 275 73\n4 click left\n", abortRetryIgnore, 3, 0, 2},
      {"2 mouse 170 73\n4 click left\n", abortRetryIgnore, 3, 0, 1},
      {"2 press Return\n3 release Return\n", abortRetryIgnore, 3, 0, 0},
      {"2 press Escape\n3 release Escape\n", kYesNo, 2, 1, 1},
  };
  for (const auto& c : cases) {
    scripted::LoadScript(c.script);
    EXPECT_EQ(ui::RunMessageBox("Save it?", "Box", c.count, c.labels, c.defaultIndex), c.answer) << c.script;
  }
  // A long text is cut into lines: the box still answers.
  scripted::LoadScript("2 press Return\n3 release Return\n");
  const std::string text(300, 'w');
  EXPECT_EQ(ui::RunMessageBox((text + " and more\nsecond line").c_str(), "Long", 2, kYesNo, 1), 1);
  window::InputScript_Clear();
}

// ---- Mnemonics ---------------------------------------------------------------------------------

TEST(Captions, MnemonicMarkersAreNotShownAndADoubledOneIsAnAmpersand) {
  const struct {
    const char* text;
    const char* shown;
  } table[] = {{"&OK", "OK"},
               {"&Browse", "Browse"},
               {"Search this &directory first for other textures", "Search this directory first for other textures"},
               {"Fish && Chips", "Fish & Chips"},
               {"a&&&b", "a&b"},
               {"end&", "end"},
               {"plain", "plain"},
               {"", ""}};
  for (const auto& row : table) EXPECT_EQ(ui::ControlCaption(row.text), row.shown) << row.text;
  char label[32], hint[16];
  ui::MenuBar_Label("Save && &Quit\tCtrl+Q", label, sizeof(label), hint, sizeof(hint));
  EXPECT_STREQ(label, "Save & Quit");
  EXPECT_STREQ(hint, "Ctrl+Q");
}

void EndOnCancel(ui::Dialog& dialog, ui::DialogEvent event, int id, int, void*) {
  if (event == ui::DialogEvent::Command && id == ui::DIALOG_CANCEL) dialog.End(ui::DIALOG_CANCEL);
}

std::string Picture(const fs::path& folder, const char* name, const char* button, const char* box) {
  const ui::ControlTemplate controls[] = {
      {ui::ControlKind::Button, 10, button, 10, 10, 60, 14},
      {ui::ControlKind::CheckBox, 11, box, 10, 30, 120, 10},
  };
  const ui::DialogTemplate layout = {"Captions", 140, 50, controls, 2};
  scripted::LoadScript("folder " + folder.string() + "\n2 save " + name + "\n3 press Escape\n4 release Escape\n");
  EXPECT_EQ(ui::RunModal(layout, EndOnCancel, nullptr), ui::DIALOG_CANCEL);
  std::ifstream in(folder / (std::string(name) + ".bmp"), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The drawn dialog: "&Browse" looks exactly as "Browse", "&&Browse" does not.
TEST(Captions, ButtonsAndBoxesAreDrawnWithoutTheirMarkers) {
  scripted::Watchdog watchdog;
  const fs::path folder = TestFolder();
  const std::string marked = Picture(folder, "marked", "&Browse", "Search this &directory");
  const std::string plain = Picture(folder, "plain", "Browse", "Search this directory");
  const std::string doubled = Picture(folder, "doubled", "&&Browse", "Search this directory");
  ASSERT_GT(plain.size(), 54u);
  EXPECT_TRUE(marked == plain);
  EXPECT_FALSE(doubled == plain);
  window::InputScript_Clear();
  fs::remove_all(folder);
}

// ---- Keys and the menu loop --------------------------------------------------------------------

std::vector<window::Message> gHeard;

intptr_t Hear(window::Window*, window::Message& message) {
  gHeard.push_back(message);
  return 0;
}

void PresentAndListen(window::Window* main, int frames) {
  for (int i = 0; i < frames; ++i) {
    main->MakeCurrent();
    main->SwapBuffers();
    window::Message message;
    while (window::PeekMessage(&message)) window::DispatchMessage(message);
  }
}

std::vector<std::pair<window::MessageType, uint32_t>> KeysHeard() {
  std::vector<std::pair<window::MessageType, uint32_t>> keys;
  for (const window::Message& m : gHeard)
    if (m.type == window::MessageType::KeyDown || m.type == window::MessageType::KeyUp)
      keys.emplace_back(m.type, m.virtualKey);
  return keys;
}

struct Closed {
  uint32_t windowId = 0;
};

void CloseOnCancel(ui::Dialog& dialog, ui::DialogEvent event, int id, int, void* context) {
  if (event != ui::DialogEvent::Command || id != ui::DIALOG_CANCEL) return;
  static_cast<Closed*>(context)->windowId = static_cast<ui::Host*>(dialog.host)->windowId;
  dialog.End(ui::DIALOG_CANCEL);
}

// Escape closes a dialog as it goes down; it comes up after the main window has the
// program's pictures again, and once more as the window system ends the keys of a window
// that is gone: the main window hears neither. Its own keys it hears whole.
TEST(Keys, AKeyBelongsToTheWindowItWentDownIn) {
  scripted::Watchdog watchdog;
  gHeard.clear();
  window::Window* main = window::Window::Create("main", 0, 0, 64, 64, Hear);
  ASSERT_NE(main, nullptr) << window::Window::LastError();
  scripted::LoadScript("3 press Escape\n8 release Escape\n10 press Return\n11 release Return\n");
  const ui::DialogTemplate layout = {"Closes on Escape", 100, 40, kOuterControls, 1};
  Closed closed;
  EXPECT_EQ(ui::RunModal(layout, CloseOnCancel, &closed), ui::DIALOG_CANCEL);
  EXPECT_EQ(window::InputScript_PresentedFrames(), 4u);  // the key went down in the dialog
  PresentAndListen(main, 10);
  SDL_Event late{};
  late.type = SDL_KEYUP;
  late.key.state = SDL_RELEASED;
  late.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
  late.key.keysym.sym = SDLK_ESCAPE;
  late.key.windowID = closed.windowId;
  SDL_PushEvent(&late);
  PresentAndListen(main, 2);
  const std::vector<std::pair<window::MessageType, uint32_t>> expected = {{window::MessageType::KeyDown, 0x0D},
                                                                          {window::MessageType::KeyUp, 0x0D}};
  EXPECT_EQ(KeysHeard(), expected);
  window::InputScript_Clear();
  main->Destroy();
}

const ui::MenuItem kFileItems[] = {{"&Open", 7, nullptr, 0}, {"E&xit", 8, nullptr, 0}};
const ui::MenuItem kBar[] = {{"&File", 0, kFileItems, 2}};

std::vector<window::MessageType> MenuMessages() {
  std::vector<window::MessageType> heard;
  for (const window::Message& m : gHeard)
    if (m.type == window::MessageType::EnterMenuLoop || m.type == window::MessageType::ExitMenuLoop ||
        m.type == window::MessageType::Command)
      heard.push_back(m.type);
  return heard;
}

// An item chosen from the menu: the menu loop has ended before its command is heard, so a
// command that runs a dialog leaves no window waiting in a closed menu.
TEST(Menus, AChosenItemEndsTheMenuLoopBeforeItsCommand) {
  scripted::Watchdog watchdog;
  gHeard.clear();
  window::Window* main = window::Window::Create("main", 0, 0, 300, 200, Hear);
  ASSERT_NE(main, nullptr) << window::Window::LastError();
  ASSERT_TRUE(ui::MenuBar_Attach(main, kBar, 1));
  // "File" stands at the bar's left; its first item ("Open") in the first row under the bar.
  scripted::LoadScript("2 mouse 20 10\n4 click left\n8 mouse 30 33\n10 click left\n");
  PresentAndListen(main, 16);
  const std::vector<window::MessageType> expected = {window::MessageType::EnterMenuLoop,
                                                     window::MessageType::ExitMenuLoop, window::MessageType::Command};
  EXPECT_EQ(MenuMessages(), expected);
  int command = 0;
  for (const window::Message& m : gHeard)
    if (m.type == window::MessageType::Command) command = m.x;
  EXPECT_EQ(command, 7);
  window::InputScript_Clear();
  ui::MenuBar_Detach();
  main->Destroy();
}

// While a modal dialog runs, its owner still hears that a menu loop ended.
TEST(Menus, TheOwnerHearsTheMenuLoopEndWhileADialogRuns) {
  scripted::Watchdog watchdog;
  gHeard.clear();
  window::Window* main = window::Window::Create("main", 0, 0, 64, 64, Hear);
  ASSERT_NE(main, nullptr) << window::Window::LastError();
  window::Message exit = {};
  exit.type = window::MessageType::ExitMenuLoop;
  window::PostMessage(exit);
  scripted::LoadScript("3 press Escape\n4 release Escape\n");
  const ui::DialogTemplate layout = {"Modal", 100, 40, kOuterControls, 1};
  Closed closed;
  EXPECT_EQ(ui::RunModal(layout, CloseOnCancel, &closed), ui::DIALOG_CANCEL);
  EXPECT_EQ(MenuMessages(), std::vector<window::MessageType>{window::MessageType::ExitMenuLoop});
  window::InputScript_Clear();
  main->Destroy();
}

}  // namespace
