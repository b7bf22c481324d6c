/*
 * Puts test bytes on disk and gives a test an empty working folder, so relative file names land
 * there until the object is destroyed.
 */
#include "TimBytes.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "common/TestHome.h"

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return;
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);  // an empty file is a case too
  std::fclose(f);
}

TempFolder::TempFolder(const char* name) {
  path_ = (testhome::Root() / "psx" / name).string();
  std::filesystem::remove_all(path_);
  std::filesystem::create_directories(path_);
  previous_ = std::filesystem::current_path().string();
  std::filesystem::current_path(path_);
}

TempFolder::~TempFolder() {
  // Leave the folder first, so the process does not stand in a removed directory.
  std::filesystem::current_path(previous_);
  std::filesystem::remove_all(path_);
}
