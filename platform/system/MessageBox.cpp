// Message boxes: shown by the display the window service installs, with a stderr fallback
// when there is none or it cannot show them. Nothing here needs a display library.
#include "System.h"

#include <cstdio>
#include <optional>

namespace platform {

namespace {

// answers and labels run in parallel: entry i of one belongs to entry i of the other. Only the
// first count entries are real buttons, the rest are padding. safest must be among those first
// entries, because ShowMessageBox searches for it without a bound.
struct ButtonSet {
  int count;
  MessageBoxAnswer answers[3];
  const char* labels[3];
  MessageBoxAnswer safest;
};

ButtonSet ButtonsOf(MessageBoxButtons buttons) {
  switch (buttons) {
    case MessageBoxButtons::OkCancel:
      return {2, {MessageBoxAnswer::Ok, MessageBoxAnswer::Cancel, MessageBoxAnswer::Ok}, {"OK", "Cancel", ""},
              MessageBoxAnswer::Ok};
    case MessageBoxButtons::YesNo:
      return {2, {MessageBoxAnswer::Yes, MessageBoxAnswer::No, MessageBoxAnswer::No}, {"Yes", "No", ""},
              MessageBoxAnswer::No};
    case MessageBoxButtons::AbortRetryIgnore:
      return {3,
              {MessageBoxAnswer::Abort, MessageBoxAnswer::Retry, MessageBoxAnswer::Ignore},
              {"Abort", "Retry", "Ignore"},
              MessageBoxAnswer::Abort};
    // A value outside the enumeration gets the plain Ok box, so count is never 0.
    case MessageBoxButtons::Ok:
    default:
      return {1, {MessageBoxAnswer::Ok, MessageBoxAnswer::Ok, MessageBoxAnswer::Ok}, {"OK", "", ""},
              MessageBoxAnswer::Ok};
  }
}

std::optional<MessageBoxAnswer> testAnswer;
MessageBoxRecord lastBox;
MessageBoxDisplay display = nullptr;
void (*showCursor)() = nullptr;

}  // namespace

MessageBoxAnswer ShowMessageBox(const char* text, const char* caption, MessageBoxButtons buttons) {
  // Null becomes an empty string first, since assigning a null pointer to the record's std::string
  // is undefined.
  if (text == nullptr) text = "";
  if (caption == nullptr) caption = "";
  lastBox.text = text;
  lastBox.caption = caption;
  lastBox.buttons = buttons;
  lastBox.count++;
  // The record is already filled here, so a test can inspect a box that was never shown.
  if (testAnswer) return *testAnswer;

  const ButtonSet set = ButtonsOf(buttons);
  if (display != nullptr) {
    // Finds the index of the safest answer, which the display takes as its default button. YesNo
    // holds Yes, No with No as safest, so the index is 1; OkCancel gives 0.
    int safest = 0;
    while (set.answers[safest] != set.safest) safest++;
    const int chosen = display(text, caption, set.count, set.labels, safest);
    // An index outside the buttons, such as -1, falls through to stderr and the safest answer.
    if (chosen >= 0 && chosen < set.count) return set.answers[chosen];
  }
  std::fprintf(stderr, "[%s] %s\n", caption, text);
  std::fflush(stderr);
  return set.safest;
}

void SetMessageBoxAnswerForTesting(MessageBoxAnswer answer) { testAnswer = answer; }
void ClearMessageBoxAnswerForTesting() { testAnswer.reset(); }
const MessageBoxRecord& LastMessageBox() { return lastBox; }

void SetMessageBoxDisplay(MessageBoxDisplay show, void (*showCursorOnDisplay)()) {
  display = show;
  showCursor = showCursorOnDisplay;
}

void ShowSystemCursor() {
  if (showCursor != nullptr) showCursor();
}

}  // namespace platform
