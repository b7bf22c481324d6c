#include "Dialog.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdio>

#include "Host.h"
#include "imgui.h"
#include "platform/window/Window.h"

namespace platform::ui {

namespace {

DialogScript gScript = nullptr;
void* gScriptContext = nullptr;
std::vector<Dialog*> gModeless;
std::vector<Dialog*> gDoomed;  // destroyed modeless dialogs, freed after the drawing pass
bool gDrawing = false;

void DrawTree(Dialog& dialog, Dialog::Control& control, Dialog::TreeNode& node) {
  const std::vector<TreeItem> children = dialog.TreeChildren(control.layout.id, node.handle);
  ImGuiTreeNodeFlags flags = ImGuiTreeNodeFlags_OpenOnArrow | ImGuiTreeNodeFlags_DefaultOpen;
  if (children.empty()) flags |= ImGuiTreeNodeFlags_Leaf;
  if (control.dropTarget == node.handle) flags |= ImGuiTreeNodeFlags_Selected;
  const bool open = ImGui::TreeNodeEx(reinterpret_cast<void*>(static_cast<intptr_t>(node.handle)), flags, "%s",
                                      node.text.c_str());
  const TreeItem handle = node.handle;
  if (ImGui::BeginDragDropSource()) {
    ImGui::SetDragDropPayload("TREEITEM", &handle, sizeof(handle));
    ImGui::TextUnformatted(node.text.c_str());
    ImGui::EndDragDropSource();
  }
  // The drop target is the item under the mouse in the tree's own coordinates.
  if (ImGui::BeginDragDropTarget()) {
    control.dropTarget = handle;
    if (const ImGuiPayload* payload = ImGui::AcceptDragDropPayload("TREEITEM")) {
      const TreeItem dragged = *static_cast<const TreeItem*>(payload->Data);
      ImGui::EndDragDropTarget();
      if (open) ImGui::TreePop();
      dialog.DragTreeItem(control.layout.id, dragged, handle);
      return;
    }
    ImGui::EndDragDropTarget();
  }
  if (open) {
    for (TreeItem child : children) {
      Dialog::Control* c = &control;
      auto it = std::find_if(c->tree.begin(), c->tree.end(), [&](const Dialog::TreeNode& n) { return n.handle == child; });
      if (it == c->tree.end()) continue;
      Dialog::TreeNode copy = *it;  // the tree may change while its items are drawn
      DrawTree(dialog, control, copy);
    }
    ImGui::TreePop();
  }
}

void DrawControl(Dialog& dialog, Dialog::Control& control) {
  const ControlTemplate& c = control.layout;
  const ImVec2 at(c.x * kUnitX + 4.0f, c.y * kUnitY + 4.0f);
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
    case ControlKind::GroupBox: {
      ImDrawList* draw = ImGui::GetWindowDrawList();
      const ImVec2 origin = ImGui::GetWindowPos();
      const float half = ImGui::GetTextLineHeight() / 2;
      draw->AddRect(ImVec2(origin.x + at.x, origin.y + at.y + half),
                    ImVec2(origin.x + at.x + size.x, origin.y + at.y + size.y), IM_COL32(120, 120, 120, 255));
      ImGui::SetCursorPos(ImVec2(at.x + 6, at.y));
      ImGui::TextUnformatted(control.text.c_str());
      break;
    }
    case ControlKind::Edit: {
      char buffer[256];
      std::snprintf(buffer, sizeof(buffer), "%s", control.text.c_str());
      ImGui::SetNextItemWidth(size.x);
      if (ImGui::InputText("##edit", buffer, sizeof(buffer))) dialog.Type(c.id, buffer);
      break;
    }
    case ControlKind::TrackBar: {
      int position = control.position;
      ImGui::SetNextItemWidth(size.x);
      if (ImGui::SliderInt("##track", &position, control.low, control.high, "%d", ImGuiSliderFlags_AlwaysClamp) &&
          position != control.position)
        dialog.MoveTrack(c.id, position);
      break;
    }
    case ControlKind::TreeView:
      // Lines longer than the view scroll sideways rather than being cut off.
      if (ImGui::BeginChild("##tree", size, true, ImGuiWindowFlags_HorizontalScrollbar)) {
        std::vector<TreeItem> top = dialog.TreeChildren(c.id, 0);
        for (TreeItem item : top) {
          auto it = std::find_if(control.tree.begin(), control.tree.end(),
                                 [&](const Dialog::TreeNode& n) { return n.handle == item; });
          if (it == control.tree.end()) continue;
          Dialog::TreeNode copy = *it;
          DrawTree(dialog, control, copy);
        }
        if (!ImGui::GetDragDropPayload()) control.dropTarget = 0;
      }
      ImGui::EndChild();
      break;
  }
  if (!control.enabled) ImGui::EndDisabled();
  ImGui::PopID();
}

void DrawDialog(Dialog& dialog, int width, int height, bool keys) {
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSize(ImVec2(static_cast<float>(width), static_cast<float>(height)));
  ImGui::Begin("##dialog", nullptr,
               ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoCollapse |
                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoTitleBar);
  // Controls may be added to or removed from the dialog by its procedure while it is drawn.
  for (size_t i = 0; i < dialog.Controls().size() && !dialog.IsEnded(); ++i) DrawControl(dialog, dialog.Controls()[i]);
  if (keys && !dialog.IsEnded()) {
    if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape))) dialog.Click(DIALOG_CANCEL);
    if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter)) || ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_KeyPadEnter)))
      for (Dialog::Control& control : dialog.Controls())
        if (control.layout.kind == ControlKind::DefaultButton) {
          dialog.Click(control.layout.id);
          break;
        }
  }
  ImGui::End();
}

int PixelWidth(const Dialog& dialog) { return static_cast<int>(dialog.Width() * kUnitX) + 8; }
int PixelHeight(const Dialog& dialog) { return static_cast<int>(dialog.Height() * kUnitY) + 8; }

// Draws one dialog in its window, making the window at the first call.
void DrawInHost(Dialog& dialog, bool keys) {
  Host* host = static_cast<Host*>(dialog.host);
  if (!host) {
    host = Host_Create(dialog.Title(), dialog.X(), dialog.Y(), PixelWidth(dialog), PixelHeight(dialog));
    dialog.host = host;
    if (!host) return;
  }
  SDL_SetWindowTitle(host->window, dialog.Title());
  if (host->closeAsked) {
    host->closeAsked = false;
    dialog.Click(DIALOG_CANCEL);
  }
  if (dialog.IsEnded() || !Host_BeginFrame(host)) return;
  int w = 0, h = 0;
  SDL_GetWindowSize(host->window, &w, &h);
  DrawDialog(dialog, w, h, keys);
  Host_EndFrame(host, true, true);
}

void FreeDialog(Dialog* dialog) {
  Host_Destroy(static_cast<Host*>(dialog->host));
  dialog->host = nullptr;
  delete dialog;
}

}  // namespace

int DialogUnitsToPixelsX(int units) { return static_cast<int>(units * kUnitX); }
int DialogUnitsToPixelsY(int units) { return static_cast<int>(units * kUnitY); }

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

void Dialog::TrackSetRange(int id, int low, int high) {
  if (Control* c = Find(id)) {
    c->low = low;
    c->high = std::max(low, high);
    c->position = std::clamp(c->position, c->low, c->high);
  }
}

void Dialog::TrackSetPosition(int id, int position) {
  if (Control* c = Find(id)) c->position = std::clamp(position, c->low, c->high);
}

int Dialog::TrackGetPosition(int id) const {
  const Control* c = Find(id);
  return c ? c->position : 0;
}

TreeItem Dialog::TreeInsert(int id, TreeItem parent, const char* text) {
  Control* c = Find(id);
  if (!c) return 0;
  if (parent != 0 && !TreeGetText(id, parent)) return 0;
  const TreeItem handle = c->nextHandle++;
  c->tree.push_back({handle, parent, text ? text : ""});
  return handle;
}

void Dialog::TreeDelete(int id, TreeItem item) {
  Control* c = Find(id);
  if (!c || item == 0) return;
  for (TreeItem child : TreeChildren(id, item)) TreeDelete(id, child);
  c->tree.erase(std::remove_if(c->tree.begin(), c->tree.end(), [&](const TreeNode& n) { return n.handle == item; }),
                c->tree.end());
  if (c->dropTarget == item) c->dropTarget = 0;
}

void Dialog::TreeReset(int id) {
  if (Control* c = Find(id)) {
    c->tree.clear();
    c->dropTarget = 0;
  }
}

int Dialog::TreeCount(int id) const {
  const Control* c = Find(id);
  return c ? static_cast<int>(c->tree.size()) : 0;
}

const char* Dialog::TreeGetText(int id, TreeItem item) const {
  const Control* c = Find(id);
  if (!c) return nullptr;
  for (const TreeNode& n : c->tree)
    if (n.handle == item) return n.text.c_str();
  return nullptr;
}

TreeItem Dialog::TreeGetParent(int id, TreeItem item) const {
  const Control* c = Find(id);
  if (!c) return 0;
  for (const TreeNode& n : c->tree)
    if (n.handle == item) return n.parent;
  return 0;
}

std::vector<TreeItem> Dialog::TreeChildren(int id, TreeItem parent) const {
  std::vector<TreeItem> out;
  if (const Control* c = Find(id))
    for (const TreeNode& n : c->tree)
      if (n.parent == parent) out.push_back(n.handle);
  return out;
}

void Dialog::TreeSetDropTarget(int id, TreeItem item) {
  if (Control* c = Find(id)) c->dropTarget = TreeGetText(id, item) ? item : 0;
}

TreeItem Dialog::TreeGetDropTarget(int id) const {
  const Control* c = Find(id);
  return c ? c->dropTarget : 0;
}

// Where the user left the window, once it exists.
int Dialog::X() const {
  int x = x_, y = y_;
  if (const Host* h = static_cast<const Host*>(host)) SDL_GetWindowPosition(h->window, &x, &y);
  return x;
}

int Dialog::Y() const {
  int x = x_, y = y_;
  if (const Host* h = static_cast<const Host*>(host)) SDL_GetWindowPosition(h->window, &x, &y);
  return y;
}

void Dialog::MoveTo(int x, int y) {
  x_ = x;
  y_ = y;
  if (Host* h = static_cast<Host*>(host)) SDL_SetWindowPosition(h->window, x, y);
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
  SendCommand(id, NOTIFY_CLICKED);
}

void Dialog::Select(int id, int index) {
  Control* c = Find(id);
  if (!c || !c->enabled || c->layout.kind != ControlKind::ListBox) return;
  if (index < 0 || index >= static_cast<int>(c->lines.size())) return;
  c->selection = index;
  SendCommand(id, NOTIFY_SELCHANGE);
}

void Dialog::Type(int id, const char* text) {
  Control* c = Find(id);
  if (!c || !c->enabled || c->layout.kind != ControlKind::Edit) return;
  c->text = text ? text : "";
  SendCommand(id, NOTIFY_CHANGE);
}

void Dialog::MoveTrack(int id, int position) {
  Control* c = Find(id);
  if (!c || !c->enabled || c->layout.kind != ControlKind::TrackBar) return;
  c->position = std::clamp(position, c->low, c->high);
  SendCommand(id, NOTIFY_SCROLL);
}

void Dialog::DragTreeItem(int id, TreeItem item, TreeItem target) {
  Control* c = Find(id);
  if (!c || !c->enabled || c->layout.kind != ControlKind::TreeView || !TreeGetText(id, item)) return;
  dragItem_ = item;
  dropItem_ = TreeGetText(id, target) ? target : 0;
  SendCommand(id, NOTIFY_BEGINDRAG);
  SendCommand(id, NOTIFY_DROP);
}

void Dialog::SendCommand(int id, int notification) {
  if (procedure_) procedure_(*this, DialogEvent::Command, id, notification, context_);
}

void Dialog::Fill(const DialogTemplate& layout, DialogProc procedure, void* context) {
  title_ = layout.title ? layout.title : "";
  width_ = layout.width;
  height_ = layout.height;
  procedure_ = procedure;
  context_ = context;
  for (int i = 0; i < layout.controlCount; ++i) {
    Control control;
    control.layout = layout.controls[i];
    control.text = layout.controls[i].text ? layout.controls[i].text : "";
    controls_.push_back(control);
  }
}

// ---- The modal loop --------------------------------------------------------------------------

void SetDialogScriptForTesting(DialogScript script, void* context) {
  gScript = script;
  gScriptContext = context;
}

int RunModal(const DialogTemplate& layout, DialogProc procedure, void* context) {
  if (!procedure) return -1;
  Dialog dialog;
  dialog.Fill(layout, procedure, context);
  dialog.x_ = dialog.y_ = -1;

  if (!gScript && !Host_VideoReady()) return -1;
  procedure(dialog, DialogEvent::Init, 0, 0, context);
  if (gScript) {
    if (!dialog.ended_) gScript(dialog, gScriptContext);
    return dialog.ended_ ? dialog.result_ : DIALOG_CANCEL;
  }
  if (!dialog.ended_) {
    DrawInHost(dialog, true);
    if (!dialog.host) return -1;
  }
  // The program's own windows keep their last picture; their messages wait in the queue
  // only as far as the window system keeps them.
  while (!dialog.ended_) {
    window::WaitMessage(15);
    if (Host_PumpWhileModal()) {
      // The program is ending: the dialog is cancelled, even when its procedure ignores Cancel.
      dialog.Click(DIALOG_CANCEL);
      if (!dialog.ended_) dialog.End(DIALOG_CANCEL);
      break;
    }
    DrawInHost(dialog, true);
  }
  Host_Destroy(static_cast<Host*>(dialog.host));
  dialog.host = nullptr;
  if (window::Window::Main()) window::Window::Main()->MakeCurrent();
  return dialog.result_;
}

// ---- Modeless dialogs ------------------------------------------------------------------------

Dialog* CreateModeless(const DialogTemplate& layout, DialogProc procedure, void* context, int x, int y) {
  if (!procedure) return nullptr;
  Dialog* dialog = new Dialog();
  dialog->Fill(layout, procedure, context);
  dialog->modeless_ = true;
  dialog->x_ = x;
  dialog->y_ = y;
  gModeless.push_back(dialog);
  procedure(*dialog, DialogEvent::Init, 0, 0, context);
  return dialog;
}

void DestroyModeless(Dialog* dialog) {
  auto it = std::find(gModeless.begin(), gModeless.end(), dialog);
  if (it == gModeless.end()) return;
  gModeless.erase(it);
  dialog->ended_ = true;
  if (gDrawing) gDoomed.push_back(dialog);
  else FreeDialog(dialog);
}

void DrawModelessDialogs() {
  if (gScript || gDrawing) return;  // scripted runs have no windows
  gDrawing = true;
  const std::vector<Dialog*> dialogs = gModeless;
  for (Dialog* dialog : dialogs)
    if (std::find(gModeless.begin(), gModeless.end(), dialog) != gModeless.end()) DrawInHost(*dialog, false);
  gDrawing = false;
  for (Dialog* dialog : gDoomed) FreeDialog(dialog);
  gDoomed.clear();
  if (window::Window::Main()) window::Window::Main()->MakeCurrent();
}

std::vector<Dialog*> ModelessDialogs() { return gModeless; }

}  // namespace platform::ui
