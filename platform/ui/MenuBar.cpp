/*
 * Draws a single menu, held in one shared state, as an overlay of its window and turns clicks into
 * posted messages. Attaching makes a host and registers DrawBar, which draws the item tree anew
 * whenever the window calls it. The open flag remembers what was last announced, so entering or
 * leaving the menus is posted only on a change. Detaching resets the state, and a null host means
 * that no menu is attached.
 */
#include "MenuBar.h"

#include <cstdio>
#include <string>

#include "Dialog.h"
#include "Host.h"
#include "imgui.h"
#include "platform/window/Window.h"

namespace platform::ui {

namespace {

struct MenuState {
  Host* host = nullptr;
  window::Window* window = nullptr;
  const MenuItem* items = nullptr;
  int count = 0;
  bool open = false;
};
MenuState gMenu;

void Post(window::MessageType type, int x) {
  window::Message message = {};
  message.type = type;
  message.x = x;
  window::PostMessage(message);
}

// Tells whether a menu at this level is open. The recursive call's answer can be dropped, since a
// sub-menu is drawn only while its parent is open.
bool DrawItems(const MenuItem* items, int count) {
  bool anyOpen = false;
  for (int i = 0; i < count; ++i) {
    char label[128], hint[32];
    MenuBar_Label(items[i].text, label, sizeof(label), hint, sizeof(hint));
    // The index keeps items with equal labels apart in ImGui's identifiers.
    ImGui::PushID(i);
    if (items[i].children) {
      if (ImGui::BeginMenu(label)) {
        anyOpen = true;
        DrawItems(items[i].children, items[i].childCount);
        ImGui::EndMenu();
      }
    } else if (ImGui::MenuItem(label, hint[0] ? hint : nullptr)) {
      // The menu loop ends before the command is heard: a command that opens a dialog
      // must not leave its owner waiting in a menu that is closed.
      if (gMenu.open) Post(window::MessageType::ExitMenuLoop, 0);
      // Cleared here so that DrawBar sees the exit as already announced.
      gMenu.open = false;
      Post(window::MessageType::Command, items[i].command);
    }
    ImGui::PopID();
  }
  return anyOpen;
}

void DrawBar(window::Window*, void*) {
  if (!Host_BeginFrame(gMenu.host)) return;
  bool open = false;
  const bool wasOpen = gMenu.open;
  if (ImGui::BeginMainMenuBar()) {
    open = DrawItems(gMenu.items, gMenu.count);
    ImGui::EndMainMenuBar();
  }
  Host_EndFrame(gMenu.host, false, false);
  // A chosen item closed the menu in this frame already.
  if (wasOpen && !gMenu.open) return;
  if (open != gMenu.open) {
    gMenu.open = open;
    Post(open ? window::MessageType::EnterMenuLoop : window::MessageType::ExitMenuLoop, 0);
  }
}

}  // namespace

// "&Open\tCtrl+O" gives the label "Open" and the hint "Ctrl+O". Without a tab the hint is empty,
// and null text empties both. Long texts are cut to fit, and a buffer of size zero or less is left
// untouched.
void MenuBar_Label(const char* text, char* label, int labelSize, char* hint, int hintSize) {
  const std::string all = text ? text : "";
  const size_t tab = all.find('\t');
  const std::string caption = ControlCaption(all.substr(0, tab).c_str());
  const std::string after = tab == std::string::npos ? "" : all.substr(tab + 1);
  if (labelSize > 0) std::snprintf(label, static_cast<size_t>(labelSize), "%s", caption.c_str());
  if (hintSize > 0) std::snprintf(hint, static_cast<size_t>(hintSize), "%s", after.c_str());
}

bool MenuBar_Attach(window::Window* window, const MenuItem* items, int count) {
  // The earlier menu goes first, so it is lost even when attaching the new one fails.
  MenuBar_Detach();
  gMenu.host = Host_ForWindow(window);
  if (!gMenu.host) return false;
  gMenu.window = window;
  gMenu.items = items;
  gMenu.count = count;
  // MenuBar_Height answers 0 until gMenu.host is set, so the inset must be asked for after that.
  window->SetTopInset(MenuBar_Height());
  window->SetOverlay(DrawBar, nullptr);
  return true;
}

void MenuBar_Detach() {
  if (!gMenu.host) return;
  if (gMenu.window && window::Window::Main() == gMenu.window) {
    gMenu.window->SetOverlay(nullptr, nullptr);
    gMenu.window->SetTopInset(0);
  }
  Host_Destroy(gMenu.host);
  gMenu = MenuState();
}

int MenuBar_Height() {
  if (!gMenu.host) return 0;
  // The bar is one line of the 14-pixel font with the frame's padding.
  return 14 + 2 * 3 + 2;
}

}  // namespace platform::ui
