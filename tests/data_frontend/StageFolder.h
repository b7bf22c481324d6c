// The stock data set as the programs see it: the working directory becomes the stage folder
// (its "Data" folder the data folder) for the life of the object, with the engine's file
// system and configuration module started there.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Config.h"
#include "Files.h"
#include "Main.h"

class StageFolder {
 public:
  // With a phrase database (and its character table) as the language options name them.
  explicit StageFolder(const char* database = nullptr, const char* characterTable = nullptr) {
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(VEXO_STAGE_DIR);
    // The file system looks for archives of the program's name; the stage holds none.
    testing::internal::CaptureStderr();
    File_Initialise("stagetest", nullptr);
    testing::internal::GetCapturedStderr();
    if (characterTable) Config_SetCharacterTable(characterTable);
    if (database) Config_SetLanguageDatabase(database);
    Config_Initialise();
  }
  ~StageFolder() {
    Config_Shutdown();
    Main_ResetState();
    std::filesystem::current_path(previous_);
  }
  StageFolder(const StageFolder&) = delete;
  StageFolder& operator=(const StageFolder&) = delete;

  static std::filesystem::path Root() { return VEXO_STAGE_DIR; }
  static std::filesystem::path Data() { return Root() / "Data"; }

  static std::string Read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

 private:
  std::filesystem::path previous_;
};

// A configuration tree loaded through the engine, freed with the object.
class LoadedConfig {
 public:
  explicit LoadedConfig(const char* name) : root_(Config_Load(name)) {}
  ~LoadedConfig() {
    if (root_) Config_Free(root_);
  }
  LoadedConfig(const LoadedConfig&) = delete;
  LoadedConfig& operator=(const LoadedConfig&) = delete;
  Config* Root() const { return root_; }

  // The items of a block, in file order: (key, value), the value "{" for an inner block.
  std::vector<std::pair<std::string, std::string>> Block(const char* path) const {
    std::vector<std::pair<std::string, std::string>> items;
    for (Config* item = Config_FindArray(root_, path); item; item = Config_GetNextItem(item))
      items.emplace_back(Config_GetItemName(item), Config_GetDataString(item));
    return items;
  }

 private:
  Config* root_;
};
