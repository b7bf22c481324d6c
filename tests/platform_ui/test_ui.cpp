// The user-interface layer without a display: controls worked as a user would, modeless
// dialogs that destroy themselves, the file chooser's checks, menu labels and the window
// layer's virtual keys.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/ui/Choosers.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/MenuBar.h"
#include "platform/window/Window.h"
#include "common/TestHome.h"

namespace ui = platform::ui;

namespace {

// Works controls through the calls that stand for a user's actions, such as Type, MoveTrack and
// Click, and compares the resulting state and notifications with tables. Record appends a
// command's id and notification to the Log handed over as the dialog's context, so the Log must
// outlive its dialog. The list of modeless dialogs and the file script are shared by the whole
// process, and the tests that use them empty them again. The modal test queues its close or quit
// before RunModal, because that call does not return until the dialog ends.
struct Log {
  std::vector<std::pair<int, int>> commands;  // id, notification
};

void Record(ui::Dialog& d, ui::DialogEvent event, int id, int notification, void* context) {
  Log* log = static_cast<Log*>(context);
  if (event == ui::DialogEvent::Command) log->commands.emplace_back(id, notification);
  // Comes after the command is logged, and must stay the last step because the dialog is gone
  // afterwards.
  if (event == ui::DialogEvent::Command && id == 99) ui::DestroyModeless(&d);
}

// The ids are what the tests pass to the dialog's methods. The modal test reuses this array with a
// count of 1, so the edit must stay first.
const ui::ControlTemplate kControls[] = {
    {ui::ControlKind::Edit, 10, "start", 0, 0, 50, 12},
    {ui::ControlKind::TrackBar, 11, "", 0, 20, 50, 12},
    {ui::ControlKind::TreeView, 12, "", 0, 40, 100, 60},
    {ui::ControlKind::GroupBox, -1, "Group", 0, 0, 120, 120},
    {ui::ControlKind::Button, 99, "Close", 0, 110, 40, 14},
};
// The count is written by hand and must follow the length of kControls.
const ui::DialogTemplate kTemplate = {"Controls", 150, 130, kControls, 5};

TEST(Dialogs, EditsTrackBarsAndTreesNotifyTheirProcedure) {
  Log log;
  ui::Dialog* d = ui::CreateModeless(kTemplate, Record, &log, 5, 6);
  ASSERT_NE(d, nullptr);
  EXPECT_STREQ(d->GetItemText(10), "start");
  d->Type(10, "typed");
  EXPECT_STREQ(d->GetItemText(10), "typed");
  d->TrackSetRange(11, 1, 100);
  // Set by the program, so no scroll notification is logged; MoveTrack below acts as the user and
  // logs one.
  d->TrackSetPosition(11, 500);
  EXPECT_EQ(d->TrackGetPosition(11), 100);  // kept inside the range
  // The range is 1 to 100, so 0 is raised to 1.
  d->MoveTrack(11, 0);
  EXPECT_EQ(d->TrackGetPosition(11), 1);
  // Parent 0 stands for the top level. The tree becomes a with b below it and c below b, then e
  // beside a.
  const ui::TreeItem a = d->TreeInsert(12, 0, "a");
  const ui::TreeItem b = d->TreeInsert(12, a, "b");
  const ui::TreeItem c = d->TreeInsert(12, b, "c");
  const ui::TreeItem e = d->TreeInsert(12, 0, "e");
  // An unknown parent gives 0 and adds nothing, which the count of 4 confirms.
  EXPECT_EQ(d->TreeInsert(12, 777, "orphan"), 0);
  EXPECT_EQ(d->TreeCount(12), 4);
  EXPECT_EQ(d->TreeGetParent(12, c), b);
  EXPECT_EQ(d->TreeChildren(12, 0), (std::vector<ui::TreeItem>{a, e}));
  // Sends a begin-drag and then a drop notification; both items can still be asked for afterwards.
  d->DragTreeItem(12, b, e);
  EXPECT_EQ(d->DragItem(), b);
  EXPECT_EQ(d->DropItem(), e);
  d->TreeDelete(12, b);  // and its child
  // Four items less b and c leaves a and e.
  EXPECT_EQ(d->TreeCount(12), 2);
  EXPECT_EQ(d->TreeGetText(12, c), nullptr);
  const std::vector<std::pair<int, int>> expected = {{10, ui::NOTIFY_CHANGE},
                                                     {11, ui::NOTIFY_SCROLL},
                                                     {12, ui::NOTIFY_BEGINDRAG},
                                                     {12, ui::NOTIFY_DROP}};
  // The order counts too. Setting the range or position, inserting and deleting leave no entry.
  EXPECT_EQ(log.commands, expected);
  EXPECT_EQ(d->X(), 5);
  // A procedure may destroy its own dialog.
  d->Click(99);
  // The click ran Record, which destroyed the dialog, so d must not be used from here on.
  EXPECT_TRUE(ui::ModelessDialogs().empty());
}

TEST(Dialogs, DisabledControlsIgnoreTheUser) {
  Log log;
  ui::Dialog* d = ui::CreateModeless(kTemplate, Record, &log, 0, 0);
  d->EnableItem(10, false);
  d->EnableItem(11, false);
  // Neither the text nor the log may change: a disabled control drops the input before its
  // procedure hears of it.
  d->Type(10, "x");
  d->MoveTrack(11, 50);
  EXPECT_STREQ(d->GetItemText(10), "start");
  EXPECT_TRUE(log.commands.empty());
  ui::DestroyModeless(d);
  EXPECT_TRUE(ui::ModelessDialogs().empty());
}

TEST(FileChooser, PatternsMatchIgnoringCase) {
  const struct {
    const char* pattern;
    const char* name;
    bool match;
  } table[] = {{"*.X", "crate.x", true},      {"*.lwo", "CUBE.LWO", true}, {"*.msh", "a.msh.bak", false},
               {"*.bmp", "bmp", false},       {"a?c.*", "ABC.txt", true},  {"*", "", true},
               {"*.lws", "scene.lws", true}, {"*.x", "crate.xx", false}};
  // The pattern must cover the whole name: "*.x" refuses "crate.xx", and "*.bmp" refuses "bmp" for
  // want of the dot. "*" also takes an empty name.
  for (const auto& row : table) EXPECT_EQ(ui::MatchFilePattern(row.pattern, row.name), row.match) << row.pattern << " " << row.name;
}

TEST(FileChooser, MustExistChecksRefuseMissingFilesAndFolders) {
  const std::string folder = testhome::Root() / "ui_chooser";
  std::filesystem::create_directories(folder);
  const std::string file = folder + "/there.lwo";
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // checks.
  std::ofstream(file) << "x";
  ui::FileRequest open;
  open.fileMustExist = open.pathMustExist = true;
  EXPECT_TRUE(ui::FileChoiceAcceptable(open, file.c_str()));
  EXPECT_FALSE(ui::FileChoiceAcceptable(open, (folder + "/missing.lwo").c_str()));
  EXPECT_FALSE(ui::FileChoiceAcceptable(open, folder.c_str()));  // a folder is no file
  ui::FileRequest save;
  save.save = true;
  // For saving, the folder must exist but the file need not, so new.x passes in the folder and
  // fails under "nowhere".
  save.pathMustExist = true;
  EXPECT_TRUE(ui::FileChoiceAcceptable(save, (folder + "/new.x").c_str()));
  EXPECT_FALSE(ui::FileChoiceAcceptable(save, (folder + "/nowhere/new.x").c_str()));
  EXPECT_FALSE(ui::FileChoiceAcceptable(save, ""));
  // Scripted answers pass the same checks.
  ui::SetFileScriptForTesting(
      [](const ui::FileRequest&, std::string* path, void* context) {
        *path = *static_cast<std::string*>(context);
        return true;
      },
      const_cast<std::string*>(&file));
  // Shorter than the path on purpose: 15 characters and the closing null fit.
  char out[16];
  // The answer is true even though the path is cut, so a caller cannot learn of the cut from it.
  EXPECT_TRUE(ui::ChooseFile(open, out, sizeof(out)));
  EXPECT_EQ(std::string(out), file.substr(0, 15));  // cut to the buffer
  std::filesystem::remove(file);
  // The script gives the same path as before, but the file is gone, so the choice is refused.
  EXPECT_FALSE(ui::ChooseFile(open, out, sizeof(out)));
  // The script's context points at the local file string, so it must be removed before the test
  // returns.
  ui::SetFileScriptForTesting(nullptr, nullptr);
  std::filesystem::remove_all(folder);
}

// A typed name is seen from the chooser's folder; '\' separates folders; names to open match
// in any case, names to save keep the case typed in their last part.
TEST(FileChooser, TypedNamesTakeBackslashesAndAnyCase) {
  const std::string folder = std::filesystem::temp_directory_path() / "vexo_ui_typed";
  // The folder's name is fixed, so leftovers of an earlier run are cleared first.
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder + "/Models");
  std::ofstream(folder + "/Models/Crate.lwo") << "x";
  const struct {
    const char* typed;
    // True when opening, false when saving. With false, "models\CRATE.LWO" takes the folder's case
    // from the disk but keeps CRATE.LWO, although Crate.lwo is there.
    bool matchLast;
    std::string path;
  } table[] = {
      {"Models\\Crate.lwo", true, folder + "/Models/Crate.lwo"},
      {"MODELS\\CRATE.LWO", true, folder + "/Models/Crate.lwo"},
      {"models/crate.lwo", true, folder + "/Models/Crate.lwo"},
      {"models\\NEW.x", false, folder + "/Models/NEW.x"},
      {"models\\CRATE.LWO", false, folder + "/Models/CRATE.LWO"},
      {"nowhere\\a.lwo", true, folder + "/nowhere/a.lwo"},
  };
  for (const auto& row : table) EXPECT_EQ(ui::TypedFileName(folder, row.typed, row.matchLast), row.path) << row.typed;
  const std::string absolute = folder + "/MODELS/crate.LWO";
  // An absolute name ignores the folder given and is still matched in any case.
  EXPECT_EQ(ui::TypedFileName("/elsewhere", absolute, true), folder + "/Models/Crate.lwo");
  std::filesystem::remove_all(folder);
}

TEST(MenuBar, LabelsLoseTheirMnemonicsAndKeepTheirHints) {
  const struct {
    const char* text;
    const char* label;
    const char* hint;
  } table[] = {{"E&xit\tCtrl+C", "Exit", "Ctrl+C"},
               {"&Tree View...\tCtrl T", "Tree View...", "Ctrl T"},
               {".MSH File", ".MSH File", ""}};
  for (const auto& row : table) {
    char label[64], hint[16];
    // The text is split at the tab: "E&xit" loses its marker and "Ctrl+C" becomes the hint.
    // Without a tab the hint is empty.
    ui::MenuBar_Label(row.text, label, sizeof(label), hint, sizeof(hint));
    EXPECT_STREQ(label, row.label);
    EXPECT_STREQ(hint, row.hint);
  }
}

// Counted by the owner window's handler and not reset, so another window using that handler would
// change the expected 1.
int gOwnerCloses = 0;
intptr_t CountCloses(platform::window::Window*, platform::window::Message& message) {
  if (message.type == platform::window::MessageType::Close) ++gOwnerCloses;
  return 0;
}
// Does not call End, so the dialog can end only through the modal loop's own handling.
void IgnoreEverything(ui::Dialog&, ui::DialogEvent, int, int, void*) {}

// A modal dialog with a real window: a close asked of the program (what a terminating
// signal becomes) or a posted quit ends it as cancelled, even when its procedure ignores
// Cancel; the owner hears the close and the quit waits for the program's own loop.
TEST(Dialogs, ProgramCloseOrQuitEndsAModalDialog) {
  namespace window = platform::window;
  window::Window* owner = window::Window::Create("owner", 0, 0, 64, 64, CountCloses);
  ASSERT_NE(owner, nullptr) << window::Window::LastError();
  // Atomic because the test's thread writes it while the watchdog reads it.
  std::atomic<bool> done{false};
  // Waits up to 300 times 100 ms, about 30 seconds, then leaves by _Exit because the main thread
  // would be stuck. While this thread runs, use EXPECT and not ASSERT: an early return would
  // destroy a joinable thread and terminate the program.
  std::thread watchdog([&] {  // a modal loop that never ends must not hang the suite
    for (int i = 0; i < 300 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (!done) {
      std::fprintf(stderr, "the modal dialog did not end\n");
      std::_Exit(1);
    }
  });
  const ui::DialogTemplate layout = {"Modal", 100, 60, kControls, 1};

  SDL_Event quit = {};
  quit.type = SDL_QUIT;
  EXPECT_EQ(SDL_PushEvent(&quit), 1);
  EXPECT_EQ(ui::RunModal(layout, IgnoreEverything, nullptr), ui::DIALOG_CANCEL);
  EXPECT_EQ(gOwnerCloses, 1);

  window::Message message = {};
  message.type = window::MessageType::Quit;
  window::PostMessage(message);
  EXPECT_EQ(ui::RunModal(layout, IgnoreEverything, nullptr), ui::DIALOG_CANCEL);
  window::Message after = {};
  // The quit that ended the dialog is still in the queue, so the program's own loop can find it.
  EXPECT_TRUE(window::PeekMessage(&after));
  EXPECT_EQ(after.type, window::MessageType::Quit);

  // Set before the join, which would otherwise wait out the full time and end the process with an
  // error.
  done = true;
  watchdog.join();
  owner->Destroy();
}

TEST(Window, SdlKeysBecomeVirtualKeyCodes) {
  const struct {
    int32_t sdl;
    uint32_t vk;
  } table[] = {{SDLK_a, 'A'},          {SDLK_z, 'Z'},        {SDLK_0, '0'},        {SDLK_ESCAPE, 0x1B},
               {SDLK_F1, 0x70},        {SDLK_F12, 0x7B},     {SDLK_RETURN, 0x0D},  {SDLK_LCTRL, 0x11},
               {SDLK_KP_0, 0x60},      {SDLK_KP_9, 0x69},    {SDLK_DELETE, 0x2E},  {SDLK_LEFT, 0x25},
               {SDLK_AUDIOPLAY, 0},    {SDLK_APPLICATION, 0}};
  for (const auto& row : table) {
    const uint32_t vk = platform::window::VirtualKeyFromSdlKey(row.sdl);
    EXPECT_EQ(vk, row.vk) << row.sdl;
    // SDL codes such as SDLK_F1 have a high bit set, so one passed through unconverted would
    // exceed 255. Keys without a counterpart give 0.
    EXPECT_LE(vk, 255u);
  }
}

}  // namespace
