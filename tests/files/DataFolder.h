// A working directory of a test's own: a fresh folder (with a "Data" folder inside unless
// asked otherwise) made current for the test and removed afterwards. Every archive slot
// is closed and the file system's current archive reset when it ends, and message boxes
// answer as the test sets them until then.
#pragma once

#include <filesystem>
#include <fstream>
#include <cstdlib>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

#include "Files.h"
#include "Wad.h"
#include "platform/system/System.h"

class DataFolder {
 public:
  explicit DataFolder(bool withData = true) {
    previous_ = std::filesystem::current_path();
    std::string pattern = (std::filesystem::temp_directory_path() / "vexo-files-XXXXXX").string();
    root_ = mkdtemp(pattern.data());
    if (withData) std::filesystem::create_directory(root_ / "Data");
    std::filesystem::current_path(root_);
    // What the engine writes goes to the user's folder: one of the test's own.
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data) previousUser_ = data;
    hadUser_ = data != nullptr;
    setenv("XDG_DATA_HOME", (root_ / "user").c_str(), 1);
  }
  ~DataFolder() {
    for (int slot = 0; slot < WAD_MAXWADS; slot++) Wad_Close(slot);
    File_SetCurrentWad(-1);
    platform::ClearMessageBoxAnswerForTesting();
    if (hadUser_) setenv("XDG_DATA_HOME", previousUser_.c_str(), 1);
    else unsetenv("XDG_DATA_HOME");
    std::filesystem::current_path(previous_);
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  DataFolder(const DataFolder&) = delete;
  DataFolder& operator=(const DataFolder&) = delete;

  const std::filesystem::path& Root() const { return root_; }
  std::filesystem::path Data() const { return root_ / "Data"; }
  // Where the engine's written files go during the test.
  std::filesystem::path User() const { return root_ / "user" / "vexo"; }

  // Writes a file below the root, making its folders.
  void Write(const std::filesystem::path& relative, const std::string& bytes) const {
    const std::filesystem::path path = root_ / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
  }

  static std::string Read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

 private:
  std::filesystem::path previous_;
  std::filesystem::path root_;
  std::string previousUser_;
  bool hadUser_ = false;
};

// Fatal errors answer Ignore for the life of the object, so the code's guard is what runs.
class IgnoreFatalErrors {
 public:
  IgnoreFatalErrors() { platform::SetMessageBoxAnswerForTesting(platform::MessageBoxAnswer::Ignore); }
  ~IgnoreFatalErrors() { platform::ClearMessageBoxAnswerForTesting(); }
  // Boxes asked for since this object was made.
  int Boxes() const { return platform::LastMessageBox().count - start_; }
  static std::string LastText() { return platform::LastMessageBox().text; }

 private:
  int start_ = platform::LastMessageBox().count;
};
