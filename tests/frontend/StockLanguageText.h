// The text of a key in a stock language file (a line key=text), read apart from the game's
// own reader so that tests compare the game against the file.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

inline std::string StockLanguageText(const std::string& file, const std::string& key) {
  std::ifstream in(std::filesystem::path(VEXO_STAGE_DIR) / "Data" / "languages" / file);
  for (std::string line; std::getline(in, line);)
    if (line.rfind(key + "=", 0) == 0) {
      std::string text = line.substr(key.size() + 1);
      if (!text.empty() && text.back() == '\r') text.pop_back();
      return text;
    }
  return "";
}
