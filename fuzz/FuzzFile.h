// Fuzz support for readers that take a path: the input goes to one scratch file per
// process, rewritten for every run.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// Scratch files live in memory where the system offers a memory file system: writing one
// file per input to a disk costs more than most readers spend on it.
inline std::string FuzzScratchFolder() {
  return access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
}

// The scratch files are removed when the process ends.
inline std::vector<std::string>& FuzzScratchFiles() {
  static std::vector<std::string> files;
  return files;
}

inline void FuzzRemoveScratchFiles() {
  for (const std::string& file : FuzzScratchFiles()) std::remove(file.c_str());
}

inline std::string FuzzPath(const char* name) {
  if (FuzzScratchFiles().empty()) std::atexit(FuzzRemoveScratchFiles);
  FuzzScratchFiles().push_back(FuzzScratchFolder() + "/vexo_fuzz_" + std::to_string(getpid()) + "_" + name);
  return FuzzScratchFiles().back();
}

inline bool FuzzWrite(const std::string& path, const uint8_t* data, size_t size) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(data, 1, size, file) == size;
  return std::fclose(file) == 0 && written;
}
