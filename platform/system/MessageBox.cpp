// Message boxes through SDL, with a stderr fallback when no display can show them.
#include "System.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <strings.h>

namespace platform {

namespace {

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
    case MessageBoxButtons::Ok:
    default:
      return {1, {MessageBoxAnswer::Ok, MessageBoxAnswer::Ok, MessageBoxAnswer::Ok}, {"OK", "", ""},
              MessageBoxAnswer::Ok};
  }
}

std::optional<MessageBoxAnswer> testAnswer;
MessageBoxRecord lastBox;

bool IsHeadlessDriver(const char* driver) {
  return driver != nullptr && (strcasecmp(driver, "offscreen") == 0 || strcasecmp(driver, "dummy") == 0);
}

// A box can only be answered when a driver with a real display is in use.
bool DisplayAvailable() {
  if (IsHeadlessDriver(std::getenv("SDL_VIDEODRIVER"))) return false;
  if (SDL_WasInit(SDL_INIT_VIDEO) != 0 && IsHeadlessDriver(SDL_GetCurrentVideoDriver())) return false;
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x11 != nullptr && x11[0] != '\0') || (wayland != nullptr && wayland[0] != '\0');
}

std::optional<MessageBoxAnswer> ShowThroughSdl(const char* text, const char* caption, const ButtonSet& set) {
  SDL_MessageBoxButtonData data[3];
  for (int i = 0; i < set.count; i++) {
    data[i].flags = 0;
    data[i].buttonid = i;
    data[i].text = set.labels[i];
  }
  // The safest answer is also what Return and Escape choose.
  for (int i = 0; i < set.count; i++) {
    if (set.answers[i] == set.safest) {
      data[i].flags = SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    }
  }
  const SDL_MessageBoxData box = {SDL_MESSAGEBOX_INFORMATION, nullptr, caption, text, set.count, data, nullptr};
  int chosen = -1;
  if (SDL_ShowMessageBox(&box, &chosen) != 0 || chosen < 0 || chosen >= set.count) return std::nullopt;
  return set.answers[chosen];
}

}  // namespace

MessageBoxAnswer ShowMessageBox(const char* text, const char* caption, MessageBoxButtons buttons) {
  if (text == nullptr) text = "";
  if (caption == nullptr) caption = "";
  lastBox.text = text;
  lastBox.caption = caption;
  lastBox.buttons = buttons;
  lastBox.count++;
  if (testAnswer) return *testAnswer;

  const ButtonSet set = ButtonsOf(buttons);
  if (DisplayAvailable()) {
    if (const auto answer = ShowThroughSdl(text, caption, set)) return *answer;
  }
  std::fprintf(stderr, "[%s] %s\n", caption, text);
  std::fflush(stderr);
  return set.safest;
}

void SetMessageBoxAnswerForTesting(MessageBoxAnswer answer) { testAnswer = answer; }
void ClearMessageBoxAnswerForTesting() { testAnswer.reset(); }
const MessageBoxRecord& LastMessageBox() { return lastBox; }

void ShowSystemCursor() {
  if (SDL_WasInit(SDL_INIT_VIDEO) != 0) SDL_ShowCursor(SDL_ENABLE);
}

}  // namespace platform
