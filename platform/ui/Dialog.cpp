/*
 * Keeps each dialog as a list of controls with their state, draws that state through ImGui, and
 * turns input into commands for the dialog's procedure. While a frame is drawn, clicks and edits
 * are only noted; Perform then replays them through Click, Select, Type, MoveTrack and
 * DragTreeItem, which update the control first and call the procedure second. Test scripts use
 * those same methods, so scripted and drawn runs share one path. RunModal drives a dialog on its
 * own stack until it has ended, while modeless dialogs live on the heap in a global list that a
 * drawing pass walks. Message boxes are ordinary templates run through RunModal.
 */
#include "Dialog.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "Host.h"
#include "imgui.h"
#include "platform/window/Window.h"

namespace platform::ui {

namespace {

// While a script is set, RunModal opens no window and DrawModelessDialogs does nothing.
DialogScript gScript = nullptr;
void* gScriptContext = nullptr;
// Owns the modeless dialogs in creation order. Being in this list is also the test for being
// alive: a pointer is looked up here before it is used.
std::vector<Dialog*> gModeless;
std::vector<Dialog*> gDoomed;  // destroyed modeless dialogs, freed after the drawing pass
// True during a modeless drawing pass. It stops a nested pass from starting and makes
// DestroyModeless put off the freeing.
bool gDrawing = false;

// What the user did to a control while its dialog was drawn. The procedure hears of it
// once the frame is finished: a procedure may open another dialog, a chooser or a box, each
// drawing with an ImGui context of its own, and none may start inside this one's frame.
struct UserAction {
  enum Kind { Click, Select, Type, Track, Drag } kind;
  int id;
  int value = 0, target = 0;  // list line, track position, dragged item; drop target
  // A copy, because the edit buffer it comes from is gone when Perform runs.
  std::string text;
};
using UserActions = std::vector<UserAction>;

void Note(UserActions& actions, UserAction::Kind kind, int id, int value = 0, int target = 0, const char* text = "") {
  actions.push_back({kind, id, value, target, text});
}

// Draws one node and then, if it is open, its subtree. The tree is stored flat, so each open node
// scans the whole list for the nodes that name it as parent; siblings therefore appear in
// insertion order.
void DrawTree(const Dialog& dialog, Dialog::Control& control, const Dialog::TreeNode& node, UserActions& actions) {
  const int id = control.layout.id;
  const std::vector<TreeItem> children = dialog.TreeChildren(id, node.handle);
  ImGuiTreeNodeFlags flags = ImGuiTreeNodeFlags_OpenOnArrow | ImGuiTreeNodeFlags_DefaultOpen;
  if (children.empty()) flags |= ImGuiTreeNodeFlags_Leaf;
  if (control.dropTarget == node.handle) flags |= ImGuiTreeNodeFlags_Selected;
  // The handle serves as the ImGui identifier, so two items with the same text stay distinct. The
  // "%s" keeps a percent sign in an item's text from being read as a format.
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
    // Set while a drag hovers over this item. The flags above were already computed, so the
    // highlight shows from the next frame; the payload is accepted only when the mouse button is
    // released.
    control.dropTarget = handle;
    if (const ImGuiPayload* payload = ImGui::AcceptDragDropPayload("TREEITEM"))
      Note(actions, UserAction::Drag, id, *static_cast<const TreeItem*>(payload->Data), handle);
    ImGui::EndDragDropTarget();
  }
  // ImGui pushes a tree level only for an open node, so a closed one must leave before TreePop.
  if (!open) return;
  for (const Dialog::TreeNode& child : control.tree)
    if (child.parent == handle) DrawTree(dialog, control, child, actions);
  ImGui::TreePop();
}

// Draws a control from its stored state and notes what the user did, leaving the change itself to
// Perform. The one thing written while drawing is a tree's drop target, which is only a highlight.
void DrawControl(const Dialog& dialog, Dialog::Control& control, UserActions& actions) {
  const ControlTemplate& c = control.layout;
  // The 4 pixels are the left and top margin; PixelWidth and PixelHeight add 8 for both sides.
  const ImVec2 at(c.x * kUnitX + 4.0f, c.y * kUnitY + 4.0f);
  const ImVec2 size(c.width * kUnitX, c.height * kUnitY);
  const std::string caption = ControlCaption(control.text.c_str());
  // The control's address keeps equal captions and fixed labels such as "##list" apart within one
  // window.
  ImGui::PushID(&control);
  ImGui::SetCursorPos(at);
  if (!control.enabled) ImGui::BeginDisabled();
  switch (c.kind) {
    case ControlKind::DefaultButton:
    case ControlKind::Button:
      if (ImGui::Button(caption.c_str(), size)) Note(actions, UserAction::Click, c.id);
      break;
    case ControlKind::ListBox:
      if (ImGui::BeginListBox("##list", size)) {
        for (int i = 0; i < static_cast<int>(control.lines.size()); ++i) {
          ImGui::PushID(i);
          // Clicking the line already selected notes nothing, so the procedure hears only of real
          // changes made in the window.
          if (ImGui::Selectable(control.lines[i].c_str(), control.selection == i) && control.selection != i)
            Note(actions, UserAction::Select, c.id, i);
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
      // Right-aligned text: with a box 100 pixels wide, text of 30 starts 70 in. Text wider than
      // the box starts at its left edge instead of moving out to the left.
      ImGui::SetCursorPos(ImVec2(at.x + std::max(0.0f, size.x - width), at.y));
      ImGui::TextUnformatted(control.text.c_str());
      break;
    }
    case ControlKind::RadioButton:
      if (ImGui::RadioButton(caption.c_str(), control.checked)) Note(actions, UserAction::Click, c.id);
      break;
    case ControlKind::CheckBox: {
      // ImGui toggles this copy, not the control. Click does the real toggling later; if both
      // changed the control, the two would cancel out.
      bool checked = control.checked;
      if (ImGui::Checkbox(caption.c_str(), &checked)) Note(actions, UserAction::Click, c.id);
      break;
    }
    case ControlKind::GroupBox: {
      ImDrawList* draw = ImGui::GetWindowDrawList();
      const ImVec2 origin = ImGui::GetWindowPos();
      // Half a line down, so that the frame's top edge runs through the middle of the caption. The
      // draw list takes screen coordinates, hence the window origin added here, while SetCursorPos
      // takes window coordinates.
      const float half = ImGui::GetTextLineHeight() / 2;
      draw->AddRect(ImVec2(origin.x + at.x, origin.y + at.y + half),
                    ImVec2(origin.x + at.x + size.x, origin.y + at.y + size.y), IM_COL32(120, 120, 120, 255));
      ImGui::SetCursorPos(ImVec2(at.x + 6, at.y));
      ImGui::TextUnformatted(caption.c_str());
      break;
    }
    case ControlKind::Edit: {
      // Holds up to 255 bytes and the terminator. The buffer is refilled from the control each
      // frame, so a procedure that changes the text is reflected in the next one.
      char buffer[256];
      std::snprintf(buffer, sizeof(buffer), "%s", control.text.c_str());
      ImGui::SetNextItemWidth(size.x);
      if (ImGui::InputText("##edit", buffer, sizeof(buffer))) Note(actions, UserAction::Type, c.id, 0, 0, buffer);
      break;
    }
    case ControlKind::TrackBar: {
      int position = control.position;
      ImGui::SetNextItemWidth(size.x);
      // The slider moves a copy, and an action is noted only when the value differs from the
      // stored position.
      if (ImGui::SliderInt("##track", &position, control.low, control.high, "%d", ImGuiSliderFlags_AlwaysClamp) &&
          position != control.position)
        Note(actions, UserAction::Track, c.id, position);
      break;
    }
    case ControlKind::TreeView:
      // Lines longer than the view scroll sideways rather than being cut off.
      if (ImGui::BeginChild("##tree", size, true, ImGuiWindowFlags_HorizontalScrollbar)) {
        // Only top-level nodes start here; DrawTree reaches the others through their parents.
        for (const Dialog::TreeNode& node : control.tree)
          if (node.parent == 0) DrawTree(dialog, control, node, actions);
        // With no drag under way the highlight is dropped, so it does not outlast the drag.
        if (!ImGui::GetDragDropPayload()) control.dropTarget = 0;
      }
      // ImGui wants EndChild whatever BeginChild answered, unlike EndListBox, which is called only
      // after success.
      ImGui::EndChild();
      break;
  }
  if (!control.enabled) ImGui::EndDisabled();
  ImGui::PopID();
}

// Fills the whole window with one undecorated ImGui window and draws the controls in template
// order. The keys flag is set for modal dialogs only, so Escape and Enter do nothing special in
// modeless ones.
void DrawDialog(Dialog& dialog, int width, int height, bool keys, UserActions& actions) {
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSize(ImVec2(static_cast<float>(width), static_cast<float>(height)));
  ImGui::Begin("##dialog", nullptr,
               ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoCollapse |
                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoTitleBar);
  for (Dialog::Control& control : dialog.Controls()) DrawControl(dialog, control, actions);
  // Keys are noted after the controls, so text typed in the same frame reaches the procedure
  // before Enter presses the default button.
  if (keys) {
    if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape))) Note(actions, UserAction::Click, DIALOG_CANCEL);
    if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter)) || ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_KeyPadEnter)))
      for (const Dialog::Control& control : dialog.Controls())
        if (control.layout.kind == ControlKind::DefaultButton) {
          Note(actions, UserAction::Click, control.layout.id);
          break;
        }
  }
  ImGui::End();
}

// The procedure hears of the user's actions in order, until one of them ends the dialog.
void Perform(Dialog& dialog, const UserActions& actions) {
  for (const UserAction& a : actions) {
    // For example, if a noted click ends the dialog, an Enter noted after it in the same frame is
    // dropped.
    if (dialog.IsEnded()) return;
    switch (a.kind) {
      case UserAction::Click: dialog.Click(a.id); break;
      case UserAction::Select: dialog.Select(a.id, a.value); break;
      case UserAction::Type: dialog.Type(a.id, a.text.c_str()); break;
      case UserAction::Track: dialog.MoveTrack(a.id, a.value); break;
      case UserAction::Drag: dialog.DragTreeItem(a.id, a.value, a.target); break;
    }
  }
}

int PixelWidth(const Dialog& dialog) { return static_cast<int>(dialog.Width() * kUnitX) + 8; }
int PixelHeight(const Dialog& dialog) { return static_cast<int>(dialog.Height() * kUnitY) + 8; }

// Draws one dialog in its window, making the window at the first call, and then lets its
// procedure hear what the user did.
void DrawInHost(Dialog& dialog, bool keys) {
  Host* host = static_cast<Host*>(dialog.host);
  if (!host) {
    host = Host_Create(dialog.Title(), dialog.X(), dialog.Y(), PixelWidth(dialog), PixelHeight(dialog));
    dialog.host = host;
    // The host stays null on failure. RunModal takes that as "cannot be shown"; a modeless dialog
    // tries again on the next pass.
    if (!host) return;
    host->modal = !dialog.IsModeless();
  }
  // SetTitle changes only the stored string, so the window is given the title on every draw.
  SDL_SetWindowTitle(host->window, dialog.Title());
  // The close box becomes a Cancel click and does not close the window by itself; a procedure may
  // ignore it and the dialog stays. Clearing the flag first makes one request give one click.
  if (host->closeAsked) {
    host->closeAsked = false;
    dialog.Click(DIALOG_CANCEL);
  }
  // The Cancel click just above may have ended the dialog, in which case no frame is started.
  if (dialog.IsEnded() || !Host_BeginFrame(host)) return;
  int w = 0, h = 0;
  SDL_GetWindowSize(host->window, &w, &h);
  UserActions actions;
  DrawDialog(dialog, w, h, keys, actions);
  Host_EndFrame(host, true, true);
  // A modeless procedure may destroy this very dialog here. The record stays readable because
  // freeing waits for the end of the pass, and the ended flag set by DestroyModeless stops
  // Perform.
  Perform(dialog, actions);
}

// For dialogs made with new by CreateModeless only. The modal dialog lives on the stack and has
// its window destroyed by RunModal.
void FreeDialog(Dialog* dialog) {
  Host_Destroy(static_cast<Host*>(dialog->host));
  dialog->host = nullptr;
  delete dialog;
}

}  // namespace

// "&Open" gives "Open" and "Save && Exit" gives "Save & Exit". A lone '&' at the end is dropped,
// as the character after it is the terminator; null gives an empty caption.
std::string ControlCaption(const char* text) {
  std::string caption;
  for (const char* p = text ? text : ""; *p; ++p) {
    if (*p == '&') {
      if (p[1] != '&') continue;
      ++p;
    }
    caption += *p;
  }
  return caption;
}

// The fraction of a pixel is cut off, not rounded.
int DialogUnitsToPixelsX(int units) { return static_cast<int>(units * kUnitX); }
int DialogUnitsToPixelsY(int units) { return static_cast<int>(units * kUnitY); }

// ---- Controls ----------------------------------------------------------------------------------

Dialog::Control* Dialog::Find(int id) {
  // Identifiers of 0 and below never match, which keeps unaddressed labels out of reach. If two
  // controls share an identifier, the first in the template is found.
  for (Control& c : controls_)
    if (c.layout.id == id && id > 0) return &c;
  return nullptr;
}

// The lookup changes nothing, so the const form can borrow the other one.
const Dialog::Control* Dialog::Find(int id) const { return const_cast<Dialog*>(this)->Find(id); }

void Dialog::ListReset(int id) {
  if (Control* c = Find(id)) {
    c->lines.clear();
    // The old index would point at a line that no longer exists.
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

// An index outside the list clears the selection: with 3 lines, 3 gives -1. Like the other setters
// here it sends no command, so a procedure can call it without being called back.
void Dialog::ListSetSelection(int id, int index) {
  if (Control* c = Find(id)) c->selection = (index >= 0 && index < static_cast<int>(c->lines.size())) ? index : -1;
}

int Dialog::ListGetSelection(int id) const {
  const Control* c = Find(id);
  return c ? c->selection : -1;
}

// The pointer goes into the control's own storage and holds only until the list is changed.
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

// Sets this control alone. Unlike Click, it does not uncheck the other radio buttons.
void Dialog::CheckItem(int id, bool checked) {
  if (Control* c = Find(id)) c->checked = checked;
}

bool Dialog::IsItemChecked(int id) const {
  const Control* c = Find(id);
  return c && c->checked;
}

void Dialog::SetFocus(int id) { focus_ = id; }
bool Dialog::HasItem(int id) const { return Find(id) != nullptr; }

// Only records the end; the loop or script notices after the procedure returns. A later call
// replaces the result.
void Dialog::End(int result) {
  ended_ = true;
  result_ = result;
}

void Dialog::TrackSetRange(int id, int low, int high) {
  if (Control* c = Find(id)) {
    c->low = low;
    // A high below low is raised to it, since clamp needs an ordered range: (10, 5) becomes 10 to
    // 10. The position follows, so 50 in a new range of 0 to 20 becomes 20.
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

// Handles count up from 1 in each control and are not reused, so 0 is free to mean the root or a
// failed insert.
TreeItem Dialog::TreeInsert(int id, TreeItem parent, const char* text) {
  Control* c = Find(id);
  if (!c) return 0;
  // TreeGetText doubles as the existence test: an item with empty text still answers a non-null
  // pointer. An unknown parent is refused, so no item is inserted where drawing could not reach
  // it.
  if (parent != 0 && !TreeGetText(id, parent)) return 0;
  const TreeItem handle = c->nextHandle++;
  c->tree.push_back({handle, parent, text ? text : ""});
  return handle;
}

void Dialog::TreeDelete(int id, TreeItem item) {
  Control* c = Find(id);
  if (!c || item == 0) return;
  // TreeChildren answers a copy, so the recursive calls can erase from the tree while this loop
  // runs. Children go before their parent.
  for (TreeItem child : TreeChildren(id, item)) TreeDelete(id, child);
  c->tree.erase(std::remove_if(c->tree.begin(), c->tree.end(), [&](const TreeNode& n) { return n.handle == item; }),
                c->tree.end());
  if (c->dropTarget == item) c->dropTarget = 0;
}

void Dialog::TreeReset(int id) {
  if (Control* c = Find(id)) {
    // The handle counter is left as it is, so a handle from before the reset does not name a new
    // item.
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
  // 0 is never an item's handle, so both 0 and an unknown item leave no target.
  if (Control* c = Find(id)) c->dropTarget = TreeGetText(id, item) ? item : 0;
}

TreeItem Dialog::TreeGetDropTarget(int id) const {
  const Control* c = Find(id);
  return c ? c->dropTarget : 0;
}

// Where the user left the window, once it exists.
int Dialog::X() const {
  // The stored place is the answer until a window exists; then SDL overwrites both values.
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
  // Kept even without a window, because DrawInHost creates the window at this place.
  x_ = x;
  y_ = y;
  if (Host* h = static_cast<Host*>(host)) SDL_SetWindowPosition(h->window, x, y);
}

void Dialog::BringToFront() {
  if (Host* h = static_cast<Host*>(host)) {
    SDL_RaiseWindow(h->window);
    SDL_SetWindowInputFocus(h->window);
  }
}

// Updates the control before sending the command, so the procedure already reads the new state. An
// unknown identifier is ignored except for Cancel.
void Dialog::Click(int id) {
  Control* c = Find(id);
  if (c && !c->enabled) return;
  if (c && c->layout.kind == ControlKind::RadioButton) {
    // All radio buttons of the dialog form one group; group boxes do not divide them.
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

// Sends the command even when the line was already selected; the drawing code filters that case
// before it gets here.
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
  // Both items are stored before either command, so the procedure can read them from DragItem and
  // DropItem. The two commands follow each other after the drop, with nothing sent while the drag
  // is still going on.
  dragItem_ = item;
  dropItem_ = TreeGetText(id, target) ? target : 0;
  SendCommand(id, NOTIFY_BEGINDRAG);
  SendCommand(id, NOTIFY_DROP);
}

// The procedure runs inside this call, so whatever it changes, including ending the dialog, is in
// force on return.
void Dialog::SendCommand(int id, int notification) {
  if (procedure_) procedure_(*this, DialogEvent::Command, id, notification, context_);
}

// Titles and control texts are copied, and drawing uses those copies. The layout kept in each
// control still holds the template's own text pointer. Controls are appended, so this is meant to
// run once per dialog.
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
  // Negative coordinates ask for a centred window.
  dialog.x_ = dialog.y_ = -1;

  if (!gScript && !Host_VideoReady()) return -1;
  // The opening comes before any window exists, so the procedure can fill controls, set the title
  // or move the dialog first. It may also end the dialog, and then no window is made.
  procedure(dialog, DialogEvent::Init, 0, 0, context);
  if (gScript) {
    if (!dialog.ended_) gScript(dialog, gScriptContext);
    // A script that returns without ending the dialog counts as Cancel.
    return dialog.ended_ ? dialog.result_ : DIALOG_CANCEL;
  }
  if (!dialog.ended_) {
    // Drawn once before the loop, so the window appears without waiting for a message and a
    // failure to create it is found at once.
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
  // Hands the OpenGL context back to the main window after the dialog's own drawing.
  if (window::Window::Main()) window::Window::Main()->MakeCurrent();
  return dialog.result_;
}

// ---- Message boxes ---------------------------------------------------------------------------

namespace {

// A box's layout in dialog units: the text from (10, 10), 10 units a line, cut into lines of
// at most kBoxLineLength characters at a blank where there is one; under it a row of 50 by
// 14 buttons, 10 apart, centred; 10 units of margin all round.
constexpr int kBoxLineLength = 70, kBoxMargin = 10, kBoxLineHeight = 10, kBoxCharWidth = 5;
constexpr int kBoxButtonWidth = 50, kBoxButtonHeight = 14, kBoxButtonGap = 10, kBoxButtonId = 100;

// Splits at newlines first, then wraps each paragraph. Empty lines between paragraphs are kept,
// and a single trailing newline adds none.
std::vector<std::string> BoxLines(const char* text) {
  std::vector<std::string> lines;
  std::istringstream in(text ? text : "");
  for (std::string paragraph; std::getline(in, paragraph);) {
    while (paragraph.size() > static_cast<size_t>(kBoxLineLength)) {
      // The search includes index 70, so a blank right after 70 characters still gives a full
      // line. With the last blank at 65 the line has 65 characters and the blank is dropped; with
      // none, the cut is at 70 and no character is lost. A blank at index 0 counts as none, as it
      // would give an empty line.
      size_t cut = paragraph.rfind(' ', kBoxLineLength);
      if (cut == std::string::npos || cut == 0) cut = kBoxLineLength;
      lines.push_back(paragraph.substr(0, cut));
      paragraph.erase(0, paragraph[cut] == ' ' ? cut + 1 : cut);
    }
    lines.push_back(paragraph);
  }
  // Empty text still gets one line, so the layout has a row for it.
  if (lines.empty()) lines.emplace_back();
  return lines;
}

struct BoxAnswer {
  int defaultIndex;
};

void BoxProc(Dialog& dialog, DialogEvent event, int id, int, void* context) {
  if (event != DialogEvent::Command) return;
  const BoxAnswer* box = static_cast<const BoxAnswer*>(context);
  // Button identifiers start at 100, clear of DIALOG_CANCEL, so 102 answers index 2. Escape and
  // the close box arrive as Cancel and answer the default index.
  dialog.End(id == DIALOG_CANCEL ? box->defaultIndex : id - kBoxButtonId);
}

}  // namespace

int RunMessageBox(const char* text, const char* caption, int count, const char* const labels[], int defaultIndex) {
  if (count < 1 || !labels) return -1;
  const std::vector<std::string> lines = BoxLines(text);
  // The templates below hold only pointers into this string and the controls vector, so both must
  // last until RunModal returns.
  std::string shown;
  size_t longest = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    shown += (i ? "\n" : "") + lines[i];
    longest = std::max(longest, lines[i].size());
  }
  // Three buttons take 3 * 50 + 2 * 10 = 170 units. With a longest line of 20 characters (100
  // units) the row decides, and the box is 170 + 20 = 190 wide; 40 characters (200 units) would
  // make it 220.
  const int row = count * kBoxButtonWidth + (count - 1) * kBoxButtonGap;
  const int width = std::max(static_cast<int>(longest) * kBoxCharWidth, row) + 2 * kBoxMargin;
  // Two lines of text put the buttons at 10 + 20 + 10 = 40, and the box is then 40 + 14 + 10 = 64
  // high.
  const int rowY = kBoxMargin + static_cast<int>(lines.size()) * kBoxLineHeight + kBoxMargin;
  std::vector<ControlTemplate> controls;
  controls.push_back({ControlKind::Label, -1, shown.c_str(), kBoxMargin, kBoxMargin, width - 2 * kBoxMargin,
                      rowY - 2 * kBoxMargin});
  // In a box 190 wide with a row of 170, the buttons start at 10, 70 and 130.
  for (int i = 0; i < count; ++i)
    controls.push_back({i == defaultIndex ? ControlKind::DefaultButton : ControlKind::Button, kBoxButtonId + i,
                        labels[i], (width - row) / 2 + i * (kBoxButtonWidth + kBoxButtonGap), rowY, kBoxButtonWidth,
                        kBoxButtonHeight});
  const DialogTemplate layout = {caption ? caption : "", width, rowY + kBoxButtonHeight + kBoxMargin, controls.data(),
                                 static_cast<int>(controls.size())};
  BoxAnswer answer = {defaultIndex};
  const int chosen = RunModal(layout, BoxProc, &answer);
  // Anything that is not a button's index, such as RunModal's -1, is answered as -1.
  return chosen >= 0 && chosen < count ? chosen : -1;
}

// ---- Modeless dialogs ------------------------------------------------------------------------

Dialog* CreateModeless(const DialogTemplate& layout, DialogProc procedure, void* context, int x, int y) {
  if (!procedure) return nullptr;
  Dialog* dialog = new Dialog();
  dialog->Fill(layout, procedure, context);
  dialog->modeless_ = true;
  dialog->x_ = x;
  dialog->y_ = y;
  // Listed before the opening, so ModelessDialogs already includes it when the procedure runs.
  gModeless.push_back(dialog);
  procedure(*dialog, DialogEvent::Init, 0, 0, context);
  return dialog;
}

void DestroyModeless(Dialog* dialog) {
  // Only the address is compared, so null or a dialog no longer listed is left alone without being
  // read.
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
  // Procedures may create or destroy dialogs during the pass, which would upset a walk over the
  // live list. Dialogs created meanwhile wait for the next pass, and each one is looked up again
  // before drawing because an earlier procedure may have destroyed it.
  const std::vector<Dialog*> dialogs = gModeless;
  for (Dialog* dialog : dialogs)
    if (std::find(gModeless.begin(), gModeless.end(), dialog) != gModeless.end()) DrawInHost(*dialog, false);
  gDrawing = false;
  for (Dialog* dialog : gDoomed) FreeDialog(dialog);
  gDoomed.clear();
  if (window::Window::Main()) window::Window::Main()->MakeCurrent();
}

// Answers a copy, so a caller can destroy dialogs while walking it.
std::vector<Dialog*> ModelessDialogs() { return gModeless; }

}  // namespace platform::ui
