#include "MenuBar.h"

#include <cstdio>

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

bool DrawItems(const MenuItem* items, int count) {
  bool anyOpen = false;
  for (int i = 0; i < count; ++i) {
    char label[128], hint[32];
    MenuBar_Label(items[i].text, label, sizeof(label), hint, sizeof(hint));
    ImGui::PushID(i);
    if (items[i].children) {
      if (ImGui::BeginMenu(label)) {
        anyOpen = true;
        DrawItems(items[i].children, items[i].childCount);
        ImGui::EndMenu();
      }
    } else if (ImGui::MenuItem(label, hint[0] ? hint : nullptr)) {
      Post(window::MessageType::Command, items[i].command);
    }
    ImGui::PopID();
  }
  return anyOpen;
}

void DrawBar(window::Window*, void*) {
  if (!Host_BeginFrame(gMenu.host)) return;
  bool open = false;
  if (ImGui::BeginMainMenuBar()) {
    open = DrawItems(gMenu.items, gMenu.count);
    ImGui::EndMainMenuBar();
  }
  Host_EndFrame(gMenu.host, false, false);
  if (open != gMenu.open) {
    gMenu.open = open;
    Post(open ? window::MessageType::EnterMenuLoop : window::MessageType::ExitMenuLoop, 0);
  }
}

}  // namespace

void MenuBar_Label(const char* text, char* label, int labelSize, char* hint, int hintSize) {
  int l = 0, h = 0;
  const char* p = text ? text : "";
  for (; *p && *p != '\t'; ++p)
    if (*p != '&' && l < labelSize - 1) label[l++] = *p;
  if (*p == '\t')
    for (++p; *p; ++p)
      if (h < hintSize - 1) hint[h++] = *p;
  if (labelSize > 0) label[l] = '\0';
  if (hintSize > 0) hint[h] = '\0';
}

bool MenuBar_Attach(window::Window* window, const MenuItem* items, int count) {
  MenuBar_Detach();
  gMenu.host = Host_ForWindow(window);
  if (!gMenu.host) return false;
  gMenu.window = window;
  gMenu.items = items;
  gMenu.count = count;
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
