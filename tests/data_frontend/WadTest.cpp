// The plain archive written by "makedata --wad", read back by the engine's archive module
// entry by entry, and used by the file system as the game's only source of data.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Config.h"
#include "Files.h"
#include "Main.h"
#include "StageFolder.h"
#include "Wad.h"

namespace fs = std::filesystem;

namespace {

class WrittenArchive : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ = fs::temp_directory_path() / ("vexo_wad_" + std::to_string(getpid()));
    fs::remove_all(root_);
    const std::string command = std::string(VEXO_BINARY_DIR) + "/makedata --wad '" + root_.string() + "'";
    status_ = std::system(command.c_str());
  }
  static void TearDownTestSuite() { fs::remove_all(root_); }
  void TearDown() override {
    for (int slot = 0; slot < WAD_MAXWADS; slot++) Wad_Close(slot);
    File_SetCurrentWad(-1);
  }

  static fs::path root_;
  static int status_;
};

fs::path WrittenArchive::root_;
int WrittenArchive::status_ = -1;

std::string Backslashed(std::string name) {
  std::replace(name.begin(), name.end(), '/', '\\');
  return name;
}

}  // namespace

// Every file of the data folder is an entry of the archive, stored plain, with its bytes.
TEST_F(WrittenArchive, EveryDataFileIsAnEntryWithItsBytes) {
  ASSERT_EQ(status_, 0);
  const int slot = Wad_Load((root_ / "vexo0.wad").c_str());
  ASSERT_GE(slot, 0);
  std::vector<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root_ / "Data"))
    if (entry.is_regular_file()) files.push_back(entry.path().lexically_relative(root_ / "Data").generic_string());
  ASSERT_GT(files.size(), 100u);
  EXPECT_EQ(Wad_Get(slot)->count, static_cast<int>(files.size()));
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    const int index = Wad_FindEntryInWad(Backslashed(file).c_str(), slot);
    ASSERT_GE(index, 0);
    EXPECT_EQ(Wad_CheckEntryFlags(slot, index), 0);  // stored plain
    const int handle = Wad_FileOpen(Backslashed(file).c_str(), slot);
    ASSERT_GE(handle, 0);
    const std::string bytes = StageFolder::Read(root_ / "Data" / file);
    ASSERT_EQ(Wad_FileLength(handle), static_cast<int>(bytes.size()));
    EXPECT_EQ(std::string(static_cast<const char*>(Wad_GetHandleData(handle)), bytes.size()), bytes);
    Wad_FileClose(handle);
  }
}

// With the archive beside an empty data folder the game still finds everything: the file
// system loads "<program>0.wad" at start and serves the names from it.
TEST_F(WrittenArchive, TheGameRunsFromTheArchiveAlone) {
  ASSERT_EQ(status_, 0);
  const fs::path alone = root_ / "alone";
  fs::create_directories(alone / "Data");
  fs::copy_file(root_ / "vexo0.wad", alone / "vexo0.wad", fs::copy_options::overwrite_existing);
  const fs::path previous = fs::current_path();
  fs::current_path(alone);
  testing::internal::CaptureStderr();
  File_Initialise("vexo", nullptr);
  testing::internal::GetCapturedStderr();
  Config_Initialise();
  {
    LoadedConfig teams("VEXO.cfg");
    ASSERT_NE(teams.Root(), nullptr);
    EXPECT_EQ(teams.Block("KeluFootball::Teams").size(), 17u);
    LoadedConfig menu("frontend\\teamselect.txt");
    EXPECT_NE(menu.Root(), nullptr);
    for (const char* name : {"Teams\\Croatia\\flag.bmp", "languages\\German.txt", "Fonts\\ToolTipFont.bmp",
                             "test_player\\run.lws", "Stadiums\\Stadium1\\Stadium1.cfg"})
      EXPECT_TRUE(File_Exists(name)) << name;
    File* file = File_Open("languages\\English.txt", "r");
    ASSERT_NE(file, nullptr);
    char line[4096];
    ASSERT_NE(File_GetLine(line, sizeof line, file), nullptr);
    EXPECT_EQ(std::string(line), "LS_AYSQuit=ARE YOU SURE YOU WANT TO QUIT?");
    File_Close(file);
  }
  Config_Shutdown();
  Main_ResetState();
  fs::current_path(previous);
}
