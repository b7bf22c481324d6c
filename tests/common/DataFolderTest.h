// A fixture base for engine suites that read a data folder: the test's own folder
// <temp>/<stem>_<pid> with an empty Data folder is made the working directory, the engine's
// module flags are cleared and message boxes are answered OK. LeaveDataFolder puts all of
// it back and removes the folder, and the folders of processes that died before they could
// (the children of death tests) with it.
#pragma once

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "MainModule.h"
#include "platform/system/System.h"

namespace enginetest {

namespace fs = std::filesystem;

class DataFolderTest : public ::testing::Test {
 protected:
  void EnterDataFolder(const std::string& stem) {
    // Death tests start the program again: a forked copy of a process with a 3D context
    // cannot end cleanly.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    platform::SetMessageBoxAnswerForTesting(platform::MessageBoxAnswer::Ok);
    savedFlags_ = Main_Module.flags;
    Main_Module.flags = 0;
    stem_ = stem;
    old_ = fs::current_path();
    root_ = fs::temp_directory_path() / (stem + "_" + std::to_string(getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "Data");
    fs::current_path(root_);
  }
  void LeaveDataFolder() {
    fs::current_path(old_);
    fs::remove_all(root_);
    RemoveFoldersOfEndedProcesses();
    platform::ClearMessageBoxAnswerForTesting();
    Main_Module.flags = savedFlags_;
  }

  // Writes a file into the data folder (folders made on the way).
  void Put(const std::string& name, const std::string& text) {
    PutBytes(name, std::vector<uint8_t>(text.begin(), text.end()));
  }
  void PutBytes(const std::string& name, const std::vector<uint8_t>& bytes) {
    const fs::path path = root_ / "Data" / name;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
  }

  fs::path root_;

 private:
  // Folders <stem>_<pid> beside ours whose process no longer runs.
  void RemoveFoldersOfEndedProcesses() {
    const std::string prefix = stem_ + "_";
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(root_.parent_path(), error)) {
      const std::string name = entry.path().filename().string();
      if (name.compare(0, prefix.size(), prefix) != 0) continue;
      char* end = nullptr;
      const long pid = std::strtol(name.c_str() + prefix.size(), &end, 10);
      if (pid <= 0 || *end != '\0') continue;
      if (kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) fs::remove_all(entry.path(), error);
    }
  }

  std::string stem_;
  unsigned int savedFlags_ = 0;
  fs::path old_;
};

}  // namespace enginetest
