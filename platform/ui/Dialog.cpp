#include "Dialog.h"

#include <SDL2/SDL.h>

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include <algorithm>
#include <cstdio>

#include "imgui.h"
#include "imgui_impl_opengl3.h"
#include "imgui_impl_sdl.h"
#include "platform/window/Window.h"

namespace platform::ui {

namespace {

DialogScript gScript = nullptr;
void* gScriptContext = nullptr;
bool gHostReady = false;

// Dialog units to pixels: a little larger than the classic 8-point font's units, so that
// the DejaVu texts fit the controls.
constexpr float kUnitX = 1.75f, kUnitY = 1.875f;
constexpr float kFontSize = 14.0f;
const char* const kFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

bool StartHost(window::Window* window) {
  if (gHostReady) return true;
  if (!window->MakeCurrent()) return false;
  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // nothing is written beside the program
  io.LogFilename = nullptr;
  if (!io.Fonts->AddFontFromFileTTF(kFontPath, kFontSize)) io.Fonts->AddFontDefault();
  ImGui::StyleColorsLight();
  ImGuiStyle& style = ImGui::GetStyle();
  style.WindowRounding = 0.0f;
  style.FrameBorderSize = 1.0f;
  if (!ImGui_ImplSDL2_InitForOpenGL(static_cast<SDL_Window*>(window->NativeHandle()), window->GLContext()) ||
      !ImGui_ImplOpenGL3_Init("#version 330 core")) {
    ImGui::DestroyContext();
    return false;
  }
  gHostReady = true;
  return true;
}

struct LoopState {
  bool closeAsked = false;
};

// While a dialog runs, every event goes to ImGui; closing the window cancels the dialog.
bool HookEvent(const void* event, void* context) {
  const SDL_Event* e = static_cast<const SDL_Event*>(event);
  LoopState* state = static_cast<LoopState*>(context);
  if (e->type == SDL_QUIT || (e->type == SDL_WINDOWEVENT && e->window.event == SDL_WINDOWEVENT_CLOSE))
    state->closeAsked = true;
  ImGui_ImplSDL2_ProcessEvent(e);
  return true;
}

void DrawControl(Dialog& dialog, Dialog::Control& control) {
  const ControlTemplate& c = control.layout;
  const ImVec2 at(c.x * kUnitX, c.y * kUnitY + ImGui::GetFrameHeight());
  const ImVec2 size(c.width * kUnitX, c.height * kUnitY);
  ImGui::PushID(&control);
  ImGui::SetCursorPos(at);
  if (!control.enabled) ImGui::BeginDisabled();
  switch (c.kind) {
    case ControlKind::DefaultButton:
    case ControlKind::Button:
      if (ImGui::Button(control.text.c_str(), size)) dialog.Click(c.id);
      break;
    case ControlKind::ListBox:
      if (ImGui::BeginListBox("##list", size)) {
        for (int i = 0; i < static_cast<int>(control.lines.size()); ++i) {
          ImGui::PushID(i);
          if (ImGui::Selectable(control.lines[i].c_str(), control.selection == i) && control.selection != i)
            dialog.Select(c.id, i);
          ImGui::PopID();
        }
        ImGui::EndListBox();
      }
      break;
    case ControlKind::Label:
      ImGui::TextUnformatted(control.text.c_str());
      break;
    case ControlKind::RightLabel: {
      const float width = ImGui::CalcTextSize(control.text.c_str()).x;
      ImGui::SetCursorPos(ImVec2(at.x + std::max(0.0f, size.x - width), at.y));
      ImGui::TextUnformatted(control.text.c_str());
      break;
    }
    case ControlKind::RadioButton:
      if (ImGui::RadioButton(control.text.c_str(), control.checked)) dialog.Click(c.id);
      break;
    case ControlKind::CheckBox: {
      bool checked = control.checked;
      if (ImGui::Checkbox(control.text.c_str(), &checked)) dialog.Click(c.id);
      break;
    }
  }
  if (!control.enabled) ImGui::EndDisabled();
  ImGui::PopID();
}

void DrawDialog(Dialog& dialog, int width, int height) {
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSize(ImVec2(static_cast<float>(width), static_cast<float>(height)));
  ImGui::Begin(dialog.Title(), nullptr,
               ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoCollapse |
                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoScrollbar);
  for (Dialog::Control& control : dialog.Controls()) DrawControl(dialog, control);
  if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape))) dialog.Click(DIALOG_CANCEL);
  if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter)) || ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_KeyPadEnter)))
    for (Dialog::Control& control : dialog.Controls())
      if (control.layout.kind == ControlKind::DefaultButton) {
        dialog.Click(control.layout.id);
        break;
      }
  ImGui::End();
}

}  // namespace

// ---- Controls ----------------------------------------------------------------------------------

Dialog::Control* Dialog::Find(int id) {
  for (Control& c : controls_)
    if (c.layout.id == id && id > 0) return &c;
  return nullptr;
}

const Dialog::Control* Dialog::Find(int id) const { return const_cast<Dialog*>(this)->Find(id); }

void Dialog::ListReset(int id) {
  if (Control* c = Find(id)) {
    c->lines.clear();
    c->selection = -1;
  }
}

int Dialog::ListAdd(int id, const char* text) {
  Control* c = Find(id);
  if (!c) return -1;
  c->lines.emplace_back(text ? text : "");
  return static_cast<int>(c->lines.size()) - 1;
}

int Dialog::ListCount(int id) const {
  const Control* c = Find(id);
  return c ? static_cast<int>(c->lines.size()) : 0;
}

void Dialog::ListSetSelection(int id, int index) {
  if (Control* c = Find(id)) c->selection = (index >= 0 && index < static_cast<int>(c->lines.size())) ? index : -1;
}

int Dialog::ListGetSelection(int id) const {
  const Control* c = Find(id);
  return c ? c->selection : -1;
}

const char* Dialog::ListGetText(int id, int index) const {
  const Control* c = Find(id);
  if (!c || index < 0 || index >= static_cast<int>(c->lines.size())) return nullptr;
  return c->lines[index].c_str();
}

void Dialog::SetItemText(int id, const char* text) {
  if (Control* c = Find(id)) c->text = text ? text : "";
}

const char* Dialog::GetItemText(int id) const {
  const Control* c = Find(id);
  return c ? c->text.c_str() : nullptr;
}

void Dialog::EnableItem(int id, bool enabled) {
  if (Control* c = Find(id)) c->enabled = enabled;
}

bool Dialog::IsItemEnabled(int id) const {
  const Control* c = Find(id);
  return c && c->enabled;
}

void Dialog::CheckItem(int id, bool checked) {
  if (Control* c = Find(id)) c->checked = checked;
}

bool Dialog::IsItemChecked(int id) const {
  const Control* c = Find(id);
  return c && c->checked;
}

void Dialog::SetFocus(int id) { focus_ = id; }
bool Dialog::HasItem(int id) const { return Find(id) != nullptr; }

void Dialog::End(int result) {
  ended_ = true;
  result_ = result;
}

void Dialog::Click(int id) {
  Control* c = Find(id);
  if (c && !c->enabled) return;
  if (c && c->layout.kind == ControlKind::RadioButton) {
    for (Control& other : controls_)
      if (other.layout.kind == ControlKind::RadioButton) other.checked = false;
    c->checked = true;
  } else if (c && c->layout.kind == ControlKind::CheckBox) {
    c->checked = !c->checked;
  }
  // Cancel works without a control of its own (Escape, the close box).
  if (!c && id != DIALOG_CANCEL) return;
  if (procedure_) procedure_(*this, DialogEvent::Command, id, NOTIFY_CLICKED, context_);
}

void Dialog::Select(int id, int index) {
  Control* c = Find(id);
  if (!c || !c->enabled || c->layout.kind != ControlKind::ListBox) return;
  if (index < 0 || index >= static_cast<int>(c->lines.size())) return;
  c->selection = index;
  if (procedure_) procedure_(*this, DialogEvent::Command, id, NOTIFY_SELCHANGE, context_);
}

// ---- The modal loop --------------------------------------------------------------------------

void SetDialogScriptForTesting(DialogScript script, void* context) {
  gScript = script;
  gScriptContext = context;
}

int RunModal(const DialogTemplate& layout, DialogProc procedure, void* context) {
  if (!procedure) return -1;
  Dialog dialog;
  dialog.title_ = layout.title ? layout.title : "";
  dialog.width_ = layout.width;
  dialog.height_ = layout.height;
  dialog.procedure_ = procedure;
  dialog.context_ = context;
  for (int i = 0; i < layout.controlCount; ++i) {
    Dialog::Control control;
    control.layout = layout.controls[i];
    control.text = layout.controls[i].text ? layout.controls[i].text : "";
    dialog.controls_.push_back(control);
  }

  window::Window* window = window::Window::Main();
  if (!gScript && (!window || !StartHost(window))) return -1;

  procedure(dialog, DialogEvent::Init, 0, 0, context);
  if (gScript) {
    if (!dialog.ended_) gScript(dialog, gScriptContext);
    return dialog.ended_ ? dialog.result_ : DIALOG_CANCEL;
  }

  // The window takes the dialog's size while it runs and gets its own back afterwards.
  const uint32_t oldWidth = window->RenderWidth(), oldHeight = window->RenderHeight();
  SDL_Window* sdl = static_cast<SDL_Window*>(window->NativeHandle());
  int oldX = 0, oldY = 0, oldW = 0, oldH = 0;
  SDL_GetWindowPosition(sdl, &oldX, &oldY);
  SDL_GetWindowSize(sdl, &oldW, &oldH);
  const bool wasShown = (SDL_GetWindowFlags(sdl) & SDL_WINDOW_SHOWN) != 0;
  const int width = static_cast<int>(layout.width * kUnitX);
  const int height = static_cast<int>(layout.height * kUnitY + ImGui::GetFrameHeight() + 4.0f);
  uint32_t desktopWidth, desktopHeight;
  window::GetDesktopSize(&desktopWidth, &desktopHeight);
  SDL_SetWindowTitle(sdl, dialog.title_.c_str());
  SDL_SetWindowBordered(sdl, SDL_TRUE);
  SDL_SetWindowSize(sdl, width, height);
  SDL_SetWindowPosition(sdl, (static_cast<int>(desktopWidth) - width) / 2, (static_cast<int>(desktopHeight) - height) / 2);
  SDL_ShowWindow(sdl);

  LoopState state;
  window::SetEventHook(HookEvent, &state);
  while (!dialog.ended_) {
    window::Message message;
    while (window::PeekMessage(&message)) {
    }
    if (state.closeAsked) {
      state.closeAsked = false;
      dialog.Click(DIALOG_CANCEL);
      if (!dialog.ended_) dialog.End(DIALOG_CANCEL);
      break;
    }
    window->MakeCurrent();
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    int w = 0, h = 0;
    SDL_GetWindowSize(sdl, &w, &h);
    DrawDialog(dialog, w, h);
    ImGui::Render();
    int dw = 0, dh = 0;
    SDL_GL_GetDrawableSize(sdl, &dw, &dh);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, dw, dh);
    glClearColor(0.9f, 0.9f, 0.9f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    window->SwapBuffers();
    SDL_Delay(15);
  }
  window::SetEventHook(nullptr, nullptr);

  SDL_SetWindowSize(sdl, oldW, oldH);
  SDL_SetWindowPosition(sdl, oldX, oldY);
  SDL_SetWindowTitle(sdl, "");
  if (!wasShown) SDL_HideWindow(sdl);
  window->SetRenderSize(oldWidth, oldHeight);
  return dialog.result_;
}

}  // namespace platform::ui
