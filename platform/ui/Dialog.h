// Dialogs drawn with Dear ImGui, each in a window of its own (an SDL window sharing the
// main OpenGL context, with its own ImGui context). A dialog is described like a resource
// template (controls with identifiers, places and sizes in dialog units) and driven by a
// procedure that receives the opening and every command, and works on the controls
// through the Dialog it is handed. RunModal runs its own loop until the procedure ends the
// dialog; a modeless dialog lives beside the program's loop, which draws it on every pass
// (DrawModelessDialogs). A procedure hears of what the user did once the dialog's frame is
// drawn, so it may open other dialogs, choosers and boxes over its own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform::ui {

enum class ControlKind {
  DefaultButton, Button, ListBox, Label, RightLabel, RadioButton, CheckBox,
  GroupBox,  // a frame with a caption around other controls
  Edit,      // one line of text
  TrackBar,  // a slider over a whole-number range
  TreeView,  // items under items; an item may be dragged onto another
};

struct ControlTemplate {
  ControlKind kind;
  int id;            // 0 or -1 for labels nobody addresses
  const char* text;
  int x, y, width, height;  // dialog units
};

struct DialogTemplate {
  const char* title;
  int width, height;  // dialog units
  const ControlTemplate* controls;
  int controlCount;
};

enum class DialogEvent { Init, Command };
// Notifications of a command: a button was clicked, a list's selection changed, an edit's
// text changed, a track bar moved, a tree item was dragged and dropped (the command's
// item and target then tell which).
enum : int { NOTIFY_CLICKED = 0, NOTIFY_SELCHANGE = 1, NOTIFY_CHANGE = 2, NOTIFY_SCROLL = 3,
             NOTIFY_BEGINDRAG = 4, NOTIFY_DROP = 5 };
// The identifiers the dialog itself sends: OK and Cancel (also Escape and the close box).
enum : int { DIALOG_OK = 1, DIALOG_CANCEL = 2 };

class Dialog;
using DialogProc = void (*)(Dialog& dialog, DialogEvent event, int id, int notification, void* context);

// A tree item: 0 stands for the root (no item).
using TreeItem = int;

class Dialog {
 public:
  // List boxes.
  void ListReset(int id);
  int ListAdd(int id, const char* text);  // answers the new line's index
  int ListCount(int id) const;
  void ListSetSelection(int id, int index);  // -1: none
  int ListGetSelection(int id) const;
  const char* ListGetText(int id, int index) const;  // null outside the list
  // Track bars.
  void TrackSetRange(int id, int low, int high);
  void TrackSetPosition(int id, int position);  // kept inside the range
  int TrackGetPosition(int id) const;
  // Tree views: items are appended under their parent (0: at the top); deleting an item
  // deletes its children.
  TreeItem TreeInsert(int id, TreeItem parent, const char* text);
  void TreeDelete(int id, TreeItem item);
  void TreeReset(int id);
  int TreeCount(int id) const;
  const char* TreeGetText(int id, TreeItem item) const;  // null for no such item
  TreeItem TreeGetParent(int id, TreeItem item) const;
  std::vector<TreeItem> TreeChildren(int id, TreeItem parent) const;
  void TreeSetDropTarget(int id, TreeItem item);  // 0: none
  TreeItem TreeGetDropTarget(int id) const;
  // The item of the last drag command and the item it was dropped on (0: none).
  TreeItem DragItem() const { return dragItem_; }
  TreeItem DropItem() const { return dropItem_; }
  // Any control.
  void SetItemText(int id, const char* text);
  const char* GetItemText(int id) const;
  void EnableItem(int id, bool enabled);
  bool IsItemEnabled(int id) const;
  void CheckItem(int id, bool checked);
  bool IsItemChecked(int id) const;
  void SetFocus(int id);
  bool HasItem(int id) const;
  void SetTitle(const char* title) { title_ = title ? title : ""; }
  // Raises the dialog's window above the others and gives it the keyboard.
  void BringToFront();
  // Ends a modal loop with a result; for a modeless dialog use DestroyModeless.
  void End(int result);
  bool IsEnded() const { return ended_; }
  int Result() const { return result_; }

  // What a user does: the command reaches the procedure as it would from a click, a
  // selection, typing, moving a track bar or dragging a tree item onto another (target 0:
  // dropped where no item is). Disabled controls ignore it.
  void Click(int id);
  void Select(int id, int index);
  void Type(int id, const char* text);
  void MoveTrack(int id, int position);
  void DragTreeItem(int id, TreeItem item, TreeItem target);
  // Sends the procedure a command as if from a control (a dialog pressing its own button).
  void SendCommand(int id, int notification);

  struct TreeNode {
    TreeItem handle;
    TreeItem parent;
    std::string text;
  };
  struct Control {
    ControlTemplate layout;
    std::string text;
    bool enabled = true;
    bool checked = false;
    std::vector<std::string> lines;
    int selection = -1;
    int low = 0, high = 100, position = 0;
    std::vector<TreeNode> tree;  // in insertion order
    TreeItem nextHandle = 1;
    TreeItem dropTarget = 0;
  };
  std::vector<Control>& Controls() { return controls_; }
  const char* Title() const { return title_.c_str(); }
  int Width() const { return width_; }
  int Height() const { return height_; }
  // Where the dialog's window stands on the desktop (pixels); moved by MoveTo.
  int X() const;
  int Y() const;
  void MoveTo(int x, int y);
  bool IsModeless() const { return modeless_; }

  // The host's record of the dialog's own window (none until it is first drawn).
  void* host = nullptr;

 private:
  friend int RunModal(const DialogTemplate& layout, DialogProc procedure, void* context);
  friend Dialog* CreateModeless(const DialogTemplate& layout, DialogProc procedure, void* context, int x, int y);
  friend void DestroyModeless(Dialog* dialog);
  Control* Find(int id);
  const Control* Find(int id) const;
  void Fill(const DialogTemplate& layout, DialogProc procedure, void* context);
  std::vector<Control> controls_;
  std::string title_;
  int width_ = 0, height_ = 0;
  int x_ = 0, y_ = 0;
  DialogProc procedure_ = nullptr;
  void* context_ = nullptr;
  bool ended_ = false;
  bool modeless_ = false;
  int result_ = 0;
  int focus_ = 0;
  TreeItem dragItem_ = 0, dropItem_ = 0;
};

// Runs the dialog modally in a window of its own; answers the End result, or -1 when it
// cannot be shown (no video, no user-interface host).
int RunModal(const DialogTemplate& layout, DialogProc procedure, void* context);

// A modeless dialog at (x, y) on the desktop (negative: centred); its procedure has had
// the opening when this returns. It lives until DestroyModeless.
Dialog* CreateModeless(const DialogTemplate& layout, DialogProc procedure, void* context, int x, int y);
// Closes its window; the record goes after the pass that draws dialogs, so a procedure may
// destroy its own dialog.
void DestroyModeless(Dialog* dialog);
// Draws every modeless dialog in its window (the program's loop calls this every pass).
void DrawModelessDialogs();
// The modeless dialogs that exist, oldest first.
std::vector<Dialog*> ModelessDialogs();

// A message box as one of our own dialogs, in a window of its own: the text over a row of
// buttons with the labels given; the default one answers Return, Escape and the close box.
// Answers the index of the button chosen, -1 when no window can be shown.
int RunMessageBox(const char* text, const char* caption, int count, const char* const labels[], int defaultIndex);

// A control's caption as drawn: the mnemonic marker '&' is not shown, "&&" stands for '&'.
std::string ControlCaption(const char* text);

// Tests play the user's part: after the opening, the script runs with the dialog (it
// clicks, selects, ends) instead of a window loop. Null restores the window loop.
using DialogScript = void (*)(Dialog& dialog, void* context);
void SetDialogScriptForTesting(DialogScript script, void* context);

// Dialog units to desktop pixels.
int DialogUnitsToPixelsX(int units);
int DialogUnitsToPixelsY(int units);

}  // namespace platform::ui
