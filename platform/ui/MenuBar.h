// A menu bar above a window's picture, drawn with ImGui over each presented frame. A chosen
// item posts a Command message with its identifier; opening and closing the menus post
// EnterMenuLoop and ExitMenuLoop (a chosen item's ExitMenuLoop comes before its Command).
#pragma once

namespace platform::window {
class Window;
}

namespace platform::ui {

// An item: a command (children null), or a sub-menu (command 0). Texts may carry '&'
// mnemonics and, after a tab, the accelerator's hint.
struct MenuItem {
  const char* text;
  int command;
  const MenuItem* children;
  int childCount;
};

// Attaches the menu to the window (the items must outlive it): the window keeps room above
// its picture for the bar. False when no ImGui context can be made for it.
bool MenuBar_Attach(window::Window* window, const MenuItem* items, int count);
void MenuBar_Detach();
// The bar's height in pixels (0 when none is attached).
int MenuBar_Height();
// The label of an item as shown: mnemonic markers removed ("&&" is one '&'), the hint after
// the tab cut off.
void MenuBar_Label(const char* text, char* label, int labelSize, char* hint, int hintSize);

}  // namespace platform::ui
