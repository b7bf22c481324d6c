// Fuzz support for the engine's readers, which reach their files through the engine's file
// system: a scratch data folder made once per process (removed at exit), the file system
// started on it, and fatal errors answered with Ignore so that the readers' guards run.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "Files.h"
#include "FuzzFile.h"
#include "platform/system/System.h"

namespace fuzzdata {

inline std::filesystem::path& Root() {
  static std::filesystem::path root;
  return root;
}

inline void RemoveRoot() {
  std::error_code ignored;
  std::filesystem::remove_all(Root(), ignored);
}

// The folder that holds "Data" (and the engine's own writing folder beside it). The file
// system takes its folders from the working directory once; the fuzzer's own paths stay
// relative to the one it was started in.
inline const std::filesystem::path& StartDataFolder(const char* program) {
  if (!Root().empty()) return Root();
  std::string pattern = FuzzScratchFolder() + "/vexo-fuzz-XXXXXX";
  Root() = mkdtemp(pattern.data());
  std::filesystem::create_directory(Root() / "Data");
  // What the engine writes goes beside the data, not into the user's folders.
  setenv("XDG_DATA_HOME", (Root() / "user").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (Root() / "config").c_str(), 1);
  std::atexit(RemoveRoot);
  platform::SetMessageBoxAnswerForTesting(platform::MessageBoxAnswer::Ignore);
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(Root());
  File_Initialise(program, nullptr);
  std::filesystem::current_path(previous);
  return Root();
}

inline void WriteData(const std::string& name, const uint8_t* data, size_t size) {
  const std::filesystem::path path = Root() / "Data" / name;
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

inline void WriteData(const std::string& name, const std::string& text) {
  WriteData(name, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

}  // namespace fuzzdata
