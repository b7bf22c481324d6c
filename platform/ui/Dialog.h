// Modal dialogs drawn with Dear ImGui on the main window. A dialog is described like a
// resource template (controls with identifiers, places and sizes in dialog units) and
// driven by a procedure that receives the opening and every command, and works on the
// controls through the Dialog it is handed. RunModal runs its own loop until the
// procedure ends the dialog and answers the value given to End.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform::ui {

enum class ControlKind { DefaultButton, Button, ListBox, Label, RightLabel, RadioButton, CheckBox };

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
// Notifications of a command: a button was clicked, a list's selection changed.
enum : int { NOTIFY_CLICKED = 0, NOTIFY_SELCHANGE = 1 };
// The identifiers the dialog itself sends: OK and Cancel (also Escape and the close box).
enum : int { DIALOG_OK = 1, DIALOG_CANCEL = 2 };

class Dialog;
using DialogProc = void (*)(Dialog& dialog, DialogEvent event, int id, int notification, void* context);

class Dialog {
 public:
  // List boxes.
  void ListReset(int id);
  int ListAdd(int id, const char* text);  // answers the new line's index
  int ListCount(int id) const;
  void ListSetSelection(int id, int index);  // -1: none
  int ListGetSelection(int id) const;
  const char* ListGetText(int id, int index) const;  // null outside the list
  // Any control.
  void SetItemText(int id, const char* text);
  const char* GetItemText(int id) const;
  void EnableItem(int id, bool enabled);
  bool IsItemEnabled(int id) const;
  void CheckItem(int id, bool checked);
  bool IsItemChecked(int id) const;
  void SetFocus(int id);
  bool HasItem(int id) const;
  // Ends the modal loop with a result.
  void End(int result);
  bool IsEnded() const { return ended_; }

  // What a user does: the command reaches the procedure as it would from a click or a
  // selection. Disabled controls ignore it.
  void Click(int id);
  void Select(int id, int index);

  struct Control {
    ControlTemplate layout;
    std::string text;
    bool enabled = true;
    bool checked = false;
    std::vector<std::string> lines;
    int selection = -1;
  };
  std::vector<Control>& Controls() { return controls_; }
  const char* Title() const { return title_.c_str(); }
  int Width() const { return width_; }
  int Height() const { return height_; }

 private:
  friend int RunModal(const DialogTemplate& layout, DialogProc procedure, void* context);
  Control* Find(int id);
  const Control* Find(int id) const;
  std::vector<Control> controls_;
  std::string title_;
  int width_ = 0, height_ = 0;
  DialogProc procedure_ = nullptr;
  void* context_ = nullptr;
  bool ended_ = false;
  int result_ = 0;
  int focus_ = 0;
};

// Runs the dialog modally on the main window; answers the End result, or -1 when it
// cannot be shown (no window, no user-interface host).
int RunModal(const DialogTemplate& layout, DialogProc procedure, void* context);

// Tests play the user's part: after the opening, the script runs with the dialog (it
// clicks, selects, ends) instead of a window loop. Null restores the window loop.
using DialogScript = void (*)(Dialog& dialog, void* context);
void SetDialogScriptForTesting(DialogScript script, void* context);

}  // namespace platform::ui
