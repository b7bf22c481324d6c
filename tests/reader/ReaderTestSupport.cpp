/*
 * Runs the tool once per test program and answers its dialogs, file choosers and colour pickers
 * from state kept here. A static initialiser registers the environment, whose SetUp installs the
 * scripts before the window, display and scene are made. From then on each modal dialog goes to a
 * handler found by title, and each file request takes the next queued path. Tests call Reset
 * first, queue their answers, run a command and then read the recorded titles and requests.
 */
#include "ReaderTestSupport.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>

#include "Dbug.h"
#include "control.h"
#include "platform/window/InputScript.h"
#include "platform/system/System.h"
#include "common/TestHome.h"

namespace readertest {

namespace ui = platform::ui;

namespace {

std::map<std::string, DialogHandler> gHandlers;
std::vector<std::string> gSeen;
std::vector<std::string> gFiles;
size_t gNextFile = 0;
std::vector<ui::FileRequest> gRequests;

// The title is recorded before the handler runs, so a dialog opened from inside a handler is
// listed after its parent. An empty handler counts as none and falls through to the default
// answers.
void Script(ui::Dialog& dialog, void*) {
  gSeen.push_back(dialog.Title());
  auto it = gHandlers.find(dialog.Title());
  if (it != gHandlers.end() && it->second) {
    it->second(dialog);
    return;
  }
  const std::string title = dialog.Title();
  if (title == "Choose 3D Device...") dialog.Click(1016);
  else if (title == "File Load Options...") dialog.Click(1001);
  else if (title == "Texture Loader...") dialog.Click(1087);
  else dialog.End(1);
}

// An empty answer still uses up its place in the queue, so {"", "a.x"} cancels the first request
// and opens a.x on the second.
bool FileScript(const ui::FileRequest& request, std::string* path, void*) {
  gRequests.push_back(request);
  if (gNextFile >= gFiles.size()) return false;
  *path = gFiles[gNextFile++];
  return !path->empty();
}

bool CancelColour(uint8_t*, void*) { return false; }

class ToolEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // The tool starts in its start folder, where its textures are found by name.
    ASSERT_EQ(chdir(VEXO_STAGE_DIR "/reader"), 0);
    UseDialogWindows(false);
    platform::SetMessageBoxAnswerForTesting(platform::MessageBoxAnswer::No);
    ASSERT_TRUE(reader::CreateMainWindow(nullptr, 1));
    ASSERT_TRUE(reader::InitDisplay());
    ASSERT_TRUE(reader::InitScene());
    reader::UpdateFrame();  // the first frame sizes the window
  }
  // The tool's own shutdown after whatever the tests did: every block the model library and
  // the tool's data allocated is given back (the leak report prints nothing).
  void TearDown() override {
    reader::ShutdownScene();
    testing::internal::CaptureStderr();
    const uint32_t live = LibMem_ReportLeaks();
    const std::string report = testing::internal::GetCapturedStderr();
    EXPECT_EQ(live, 0u) << report;
    reader::ShutdownDisplay();
  }
};

// Google Test takes ownership of the environment and deletes it.
const ::testing::Environment* const kEnvironment = ::testing::AddGlobalTestEnvironment(new ToolEnvironment);

}  // namespace

void UseDialogWindows(bool windows) {
  ui::SetDialogScriptForTesting(windows ? nullptr : Script, nullptr);
  ui::SetFileScriptForTesting(windows ? nullptr : FileScript, nullptr);
  ui::SetColourScriptForTesting(windows ? nullptr : CancelColour, nullptr);
  if (!windows) platform::window::InputScript_Clear();
}

void OnDialog(const std::string& title, DialogHandler handler) { gHandlers[title] = std::move(handler); }
const std::vector<std::string>& DialogsSeen() { return gSeen; }

void AnswerFiles(const std::vector<std::string>& paths) {
  gFiles = paths;
  gNextFile = 0;
}

const std::vector<ui::FileRequest>& FileRequests() { return gRequests; }

void Reset() {
  reader::ClearModel();
  gHandlers.clear();
  gSeen.clear();
  gFiles.clear();
  gNextFile = 0;
  gRequests.clear();
  reader::View_Options() = reader::ViewOptions{};
  reader::View_Options().gridOn = false;
  reader::Render_Options().applyWindowSize = false;
  reader::Mouse_State() = reader::MouseState{};
  reader::UpdateFrame();  // takes the grid away when a test left it on
}

std::string Stock(const std::string& relative) { return std::string(VEXO_STAGE_DIR "/reader/") + relative; }

std::string TempFolder() {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "_" + info->name();
  // Names of parameterised tests contain '/', which would make nested folders:
  // "XAndMsh/SaveAndReload" and "KeepsGroupsAndVertices/0" become one folder,
  // XAndMsh_SaveAndReload_KeepsGroupsAndVertices_0.
  for (char& c : name)
    if (c == '/') c = '_';
  const std::filesystem::path folder = testhome::Root() / "reader" / name;
  // A second call within one test empties the same folder again, so files written after the first
  // call are gone.
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder.string();
}

uint64_t DrawFrame() {
  platform::scene::Device* device = reader::GetRenderDevice();
  const uint64_t before = device ? device->GetTrianglesDrawn() : 0;
  reader::UpdateFrame();
  // The device is fetched again because the pointer taken before the frame may no longer be the
  // current one.
  device = reader::GetRenderDevice();
  return device ? device->GetTrianglesDrawn() - before : 0;
}

}  // namespace readertest
