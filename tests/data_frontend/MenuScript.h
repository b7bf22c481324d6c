// A menu script read through the engine's configuration module and taken apart as the menu
// loader takes it: the window's values and, per button block in number order, its plain
// keys and the keys of each state slot (selected by BUTTON_STAGE), with the problems found.
#pragma once

#include <array>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "Config.h"
#include "Files.h"
#include "Memory.h"
#include "data_set/DataSetNames.h"

namespace menuscript {

// The values index Button::states, so their order must match the names in ParseState. That array
// has a fifth slot with no name here, which Load leaves untouched.
enum State { kNormal = 0, kPressed = 1, kHighlighted = 2, kInvalid = 3 };

struct StateSlot {
  // Set by a BUTTON_STAGE line alone. Keys that come before the first such line still land in slot
  // 0 while this stays false.
  bool defined = false;
  std::map<std::string, std::string> keys;
  // A snapshot rather than a lookup, so a BMPTYPE line that follows BMP leaves this empty and the
  // wrong order can be detected.
  std::string bmpTypeAtBmp;  // the slot's BMPTYPE as it stood at its BMP line ("" = keyed image)
};

struct Button {
  int position = 0;  // in the window's list
  std::map<std::string, std::string> keys;
  std::array<StateSlot, 5> states;
  std::vector<std::string> problems;

  // Returns the fallback just when the key is absent; a key with an empty value gives the empty
  // text.
  std::string Get(const std::string& key, const std::string& otherwise = "") const {
    const auto it = keys.find(key);
    return it == keys.end() ? otherwise : it->second;
  }
  // The state is used as an array index without a range check, so it must lie between 0 and 4.
  std::string GetState(int state, const std::string& key, const std::string& otherwise = "") const {
    const auto it = states[state].keys.find(key);
    return it == states[state].keys.end() ? otherwise : it->second;
  }
  // A block without an ID yields -1, which callers read as no ID. Text that is not a number yields
  // 0 through atoi.
  int Id() const { return Number(Get("ID", "-1")); }
  static int Number(const std::string& text) { return std::atoi(text.c_str()); }
};

struct Window {
  std::string file;
  bool loaded = false;
  int x = 0, y = 0, width = 0, height = 0;
  std::string background;
  std::vector<Button> buttons;

  // The pointer refers into buttons, so it is valid while this window lives and its list is not
  // changed.
  const Button* FindId(int id) const {
    for (const Button& b : buttons)
      if (b.Id() == id) return &b;
    return nullptr;
  }
  // The first match in list order wins. An empty name matches a button that has no NAME.
  const Button* FindName(const std::string& name) const {
    for (const Button& b : buttons)
      if (b.Get("NAME") == name) return &b;
    return nullptr;
  }
};

// Decides where Load stores a key: these go to the slot of the current state, the rest to the
// button as a whole.
inline bool IsStateKey(const std::string& key) {
  static const char* const kStateKeys[] = {"TEXTURE_AMOUNT", "XPOS", "YPOS", "ZPOS", "BMP", "BMPTYPE", "TEXT",
                                           "FONT", "JUSTIFY", "SELECTION_WIDTH", "SELECTION_HEIGHT"};
  for (const char* k : kStateKeys)
    if (key == k) return true;
  return false;
}

inline bool IsKeyword(const std::string& key) {
  for (const char* k : datanames::kMenuKeywords)
    if (key == k) return true;
  return false;
}

// Returns the index into Button::states, or -1 for an unknown name, which must not be used as an
// index.
inline int ParseState(const std::string& text) {
  const char* const names[] = {"BUTTON_NORMAL", "BUTTON_PRESSED", "BUTTON_HIGHLIGHTED", "BUTTON_INVALID"};
  for (int i = 0; i < 4; i++)
    if (text == names[i]) return i;
  return -1;
}

// If the script cannot be loaded, the result has loaded false, zero sizes and no buttons, so
// callers test loaded first.
inline Window Load(const char* file) {
  Window window;
  window.file = file;
  Config* root = Config_Load(file);
  if (!root) return window;
  window.loaded = true;
  const auto number = [&](const char* path) {
    const char* value = Config_GetTempStringValue(root, path);
    return value ? std::atoi(value) : 0;
  };
  window.x = number("KeluFootball::Window::XPOS");
  window.y = number("KeluFootball::Window::YPOS");
  window.width = number("KeluFootball::Window::WIDTH");
  window.height = number("KeluFootball::Window::HEIGHT");
  const char* background = Config_GetTempStringValue(root, "KeluFootball::Window::BMP");
  window.background = background ? background : "";
  // Block numbers may have gaps: Button0 and Button2 get the positions 0 and 1. A block numbered
  // 60 or higher is not read.
  for (int i = 0; i < 60; i++) {
    char path[64];
    std::snprintf(path, sizeof path, "KeluFootball::Button%d", i);
    if (!Config_FindItem(root, path)) continue;
    Button button;
    button.position = static_cast<int>(window.buttons.size());
    // Keys written before any BUTTON_STAGE line belong to the normal state.
    int stage = kNormal;
    for (Config* item = Config_FindArray(root, path); item; item = Config_GetNextItem(item)) {
      const std::string key = Config_GetItemName(item);
      const std::string value = Config_GetDataString(item);
      // This test comes first, so an unknown key is noted as a problem and stored nowhere.
      if (!IsKeyword(key)) {
        button.problems.push_back("unknown key " + key);
      } else if (key == "BUTTON_STAGE") {
        stage = ParseState(value);
        if (stage < 0) {
          button.problems.push_back("unknown state " + value);
          // Falling back to the normal state keeps the index valid; the keys that follow are then
          // filed there.
          stage = kNormal;
        }
        button.states[stage].defined = true;
      } else if (IsStateKey(key)) {
        StateSlot& slot = button.states[stage];
        // Must run before the value is stored below, since it records what BMPTYPE was when this
        // line was reached.
        if (key == "BMP") {
          const auto type = slot.keys.find("BMPTYPE");
          slot.bmpTypeAtBmp = type == slot.keys.end() ? "" : type->second;
        }
        // A key repeated within one state keeps its last value.
        slot.keys[key] = value;
      } else {
        button.keys[key] = value;
      }
    }
    window.buttons.push_back(button);
  }
  // The window holds its own strings by now, so the tree can go.
  Config_Free(root);
  return window;
}

// The width, height and bit count of a BMP file of the data folder, or zeros.
struct BmpInfo {
  int width = 0, height = 0, bits = 0;
};

inline BmpInfo ReadBmpInfo(const std::string& name) {
  BmpInfo info;
  int size = 0;
  unsigned char* data = static_cast<unsigned char*>(File_LoadBinary(name.c_str(), &size));
  if (!data) return info;
  // Joins four bytes with the lowest first: 80 02 00 00 in hexadecimal gives 640.
  const auto u32 = [&](int at) { return data[at] | data[at + 1] << 8 | data[at + 2] << 16 | data[at + 3] << 24; };
  // 54 bytes are the 14-byte file header and the 40-byte info header, so the reads up to offset 29
  // stay inside the data.
  if (size >= 54 && data[0] == 'B' && data[1] == 'M') {
    info.width = u32(18);
    info.height = u32(22);
    info.bits = data[28] | data[29] << 8;
  }
  Mem_Free(data);
  return info;
}

}  // namespace menuscript
