/*
 * Plays back a text script of timed commands as made-up SDL input and writes pictures of the
 * window to disk. Loading applies the settings (seed, frametime, folder) as their lines are read
 * and stores the timed lines in gScript.commands. Playback is driven by presents alone: the hook
 * before the swap saves pictures, and the hook after it counts the present, moves the fixed clock
 * and pushes the input due. Both hooks work out the frame number from gScript.presented, so they
 * must be called as a pair around one swap.
 */
#include "InputScript.h"

// Must stand before the GL header, which declares its functions as callable prototypes only when
// this is defined.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>
#include <SDL2/SDL.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Window.h"
#include "platform/input/Input.h"
#include "platform/system/FileReplace.h"
#include "platform/system/System.h"

namespace platform::window {

namespace {

enum class Action { Press, Release, Mouse, Click, Type, Save, Quit };

struct Command {
  uint32_t frame;
  Action action;
  int a = 0, b = 0;  // scan code; mouse position; button
  std::string name;  // key name, picture name or typed text
};

// The default values are the idle state: InputScript_Clear resets by assigning a fresh Script. The
// clock starts at 0 and moves only once clockFixed is set.
struct Script {
  bool active = false;
  bool clockFixed = false;
  uint32_t frameTime = 0;
  uint32_t clock = 0;
  uint32_t presented = 0;
  std::string folder = ".";
  std::vector<Command> commands;
};

Script gScript;
// Kept outside Script so that clearing or loading a script does not lose it.
KeyNameResolver gResolver = nullptr;

// The SDL scan code whose set-1 code is the engine's key code; 0 when none.
int SdlScanCodeOf(int code) {
  // Starts at 1 because SDL's code 0 means unknown, which leaves 0 free as the answer for no
  // match. If several SDL codes give the same key code, the lowest wins.
  for (int s = 1; s < SDL_NUM_SCANCODES; s++)
    if (input::ScanCodeFromSdl(s) == code) return s;
  return 0;
}

// Reads the arguments of one timed command. On false, out may be partly filled, and ParseLine then
// drops it.
bool ParseTimed(uint32_t frame, const char* verb, const char* rest, Command* out) {
  out->frame = frame;
  char word[128] = "";
  if (std::strcmp(verb, "press") == 0 || std::strcmp(verb, "release") == 0) {
    // The name is resolved when the key is pressed: the engine gives its names later.
    if (std::sscanf(rest, "%127s", word) != 1) return false;
    out->action = verb[0] == 'p' ? Action::Press : Action::Release;
    out->name = word;
    return true;
  }
  if (std::strcmp(verb, "mouse") == 0) {
    out->action = Action::Mouse;
    return std::sscanf(rest, "%d %d", &out->a, &out->b) == 2;
  }
  if (std::strcmp(verb, "click") == 0) {
    if (std::sscanf(rest, "%127s", word) != 1) return false;
    out->action = Action::Click;
    out->a = std::strcmp(word, "right") == 0 ? SDL_BUTTON_RIGHT : SDL_BUTTON_LEFT;
    return true;
  }
  if (std::strcmp(verb, "type") == 0) {
    std::string text = rest + std::strspn(rest, " \t");
    // For text of line ends only, find_last_not_of gives npos, and npos + 1 wraps to 0, so the
    // whole string is erased and the line is refused as empty.
    text.erase(text.find_last_not_of(" \t\r\n") + 1);
    out->action = Action::Type;
    out->name = text;
    return !text.empty();
  }
  if (std::strcmp(verb, "save") == 0) {
    if (std::sscanf(rest, "%127s", word) != 1) return false;
    out->action = Action::Save;
    out->name = word;
    return true;
  }
  if (std::strcmp(verb, "quit") == 0) {
    out->action = Action::Quit;
    return true;
  }
  return false;
}

// The first word is tried as a setting, and if it is none the line is scanned again as a frame
// number and a verb. For "5 mouse 10 20" the first scan gives the verb "5"; the second gives frame
// 5, the verb "mouse" and used = 7, so ParseTimed receives " 10 20". A '#' cuts the line wherever
// it stands, in typed text too.
bool ParseLine(char* line) {
  if (char* hash = std::strchr(line, '#')) *hash = 0;
  char verb[32] = "";
  int used = 0;
  unsigned frame = 0;
  if (std::sscanf(line, " %31s%n", verb, &used) != 1) return true;  // blank
  const char* rest = line + used;
  if (std::strcmp(verb, "seed") == 0) {
    unsigned seed = 0;
    if (std::sscanf(rest, "%u", &seed) != 1) return false;
    SetFixedSeed(true, seed);
    return true;
  }
  if (std::strcmp(verb, "frametime") == 0) {
    if (std::sscanf(rest, "%u", &gScript.frameTime) != 1) return false;
    gScript.clockFixed = true;
    // Holds the clock from loading on, so that the time before the first present is fixed as well.
    SetFixedMilliseconds(true, gScript.clock);
    return true;
  }
  if (std::strcmp(verb, "folder") == 0) {
    char folder[512] = "";
    // The scan set runs to the end of the line, so a folder name may contain spaces.
    if (std::sscanf(rest, " %511[^\n\r]", folder) != 1) return false;
    gScript.folder = folder;
    return true;
  }
  if (std::sscanf(line, " %u %31s%n", &frame, verb, &used) != 2) return false;
  Command command;
  if (!ParseTimed(frame, verb, line + used, &command)) return false;
  gScript.commands.push_back(command);
  return true;
}

// A key by the engine's name, or in a program without the engine's table by SDL's name
// ("Return", "Escape").
int SdlScanCodeOfName(const std::string& name) {
  int code = 0;
  if (gResolver && gResolver(name.c_str(), &code)) return SdlScanCodeOf(code);
  // With a resolver set, an unknown name gives 0 and SDL's names are not tried.
  return gResolver ? 0 : SDL_GetScancodeFromName(name.c_str());
}

// The modifier field stays 0, so a scripted key carries no Ctrl, Shift or Alt, even while such a
// key is held by the script. The window's ID matters: Translate in Window.cpp drops keys that
// belong to a window other than the main one.
void PushKey(SDL_Window* window, const std::string& name, bool down) {
  const int scanCode = SdlScanCodeOfName(name);
  if (scanCode == 0) {
    std::fprintf(stderr, "input script: no key %s\n", name.c_str());
    return;
  }
  SDL_Event event{};
  event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  event.key.keysym.scancode = static_cast<SDL_Scancode>(scanCode);
  event.key.keysym.sym = SDL_GetKeyFromScancode(event.key.keysym.scancode);
  event.key.windowID = SDL_GetWindowID(window);
  SDL_PushEvent(&event);
}

// Text as the keyboard's text input delivers it, a few characters an event.
void PushText(SDL_Window* window, const std::string& text) {
  // One byte is kept for the terminator. With SDL2's 32-byte field a piece is 31 bytes, so 40
  // bytes of text go out as 31 and then 9.
  constexpr size_t kPiece = sizeof(SDL_TextInputEvent::text) - 1;
  for (size_t at = 0; at < text.size(); at += kPiece) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    event.text.windowID = SDL_GetWindowID(window);
    std::snprintf(event.text.text, sizeof(event.text.text), "%s", text.substr(at, kPiece).c_str());
    SDL_PushEvent(&event);
  }
}

void PushMouseButton(SDL_Window* window, int button, bool down, int x, int y) {
  SDL_Event event{};
  event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  event.button.button = static_cast<uint8_t>(button);
  event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  // A count of 1 makes this a single click; Translate reports a double click only for even counts.
  event.button.clicks = 1;
  event.button.x = x;
  event.button.y = y;
  event.button.windowID = SDL_GetWindowID(window);
  SDL_PushEvent(&event);
}

// The position last set by MoveMouse. A click command has no coordinates of its own and lands
// here.
int gMouseX = 0, gMouseY = 0;

void MoveMouse(SDL_Window* window, int x, int y) {
  gMouseX = x, gMouseY = y;
  SDL_Event event{};
  event.type = SDL_MOUSEMOTION;
  event.motion.x = x;
  event.motion.y = y;
  event.motion.windowID = SDL_GetWindowID(window);
  // The warp updates the position SDL keeps, which Window::GetCursorPos reads on drivers without a
  // pointer; the pushed event alone would not change it.
  SDL_WarpMouseInWindow(window, x, y);
  SDL_PushEvent(&event);
}

// The picture in the window's back buffer, as a 24-bit bottom-up BMP.
bool SaveBackBuffer(SDL_Window* window, const std::string& path) {
  int width = 0, height = 0;
  SDL_GL_GetDrawableSize(window, &width, &height);
  if (width <= 0 || height <= 0) return false;
  // Rounds a row up to a multiple of 4 bytes: a width of 5 gives 15 bytes, padded to 16. It must
  // agree with the pack alignment set below, or the rows would not fit the buffer.
  const int stride = (width * 3 + 3) & ~3;
  // The 54-byte header, then the rows.
  std::vector<uint8_t> bytes(54 + static_cast<size_t>(stride) * height);
  // Framebuffer 0 is the window's own; an offscreen target left bound would otherwise be read
  // instead. The earlier binding is not restored.
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  // OpenGL's rows run bottom-up as a BMP's do; BGR is the BMP's byte order.
  glReadPixels(0, 0, width, height, GL_BGR, GL_UNSIGNED_BYTE, bytes.data() + 54);
  const uint32_t imageSize = static_cast<uint32_t>(bytes.size() - 54);
  uint8_t* header = bytes.data();
  header[0] = 'B';
  header[1] = 'M';
  // Writes the bytes lowest first, as BMP wants, whatever the machine's byte order. Header fields
  // not written stay 0 from the vector's initialisation.
  auto put32 = [&](int at, uint32_t v) {
    for (int i = 0; i < 4; i++) header[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  put32(2, 54 + imageSize);
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<uint32_t>(width));
  // A positive height marks the rows as bottom-up.
  put32(22, static_cast<uint32_t>(height));
  header[26] = 1;
  header[28] = 24;
  put32(34, imageSize);
  // An old picture of that name is replaced only by a whole new one.
  return platform::ReplaceFileWith(path, bytes.data(), bytes.size());
}

}  // namespace

void SetKeyNameResolver(KeyNameResolver resolver) { gResolver = resolver; }

bool InputScript_LoadFile(const char* path) {
  // Comes before parsing, because seed and frametime lines take effect as they are read and a
  // later clear would undo them. It also means that a file that cannot be opened leaves no script
  // active.
  InputScript_Clear();
  FILE* file = std::fopen(path, "r");
  if (!file) {
    std::fprintf(stderr, "input script %s cannot be read\n", path);
    return false;
  }
  char line[1024];
  int number = 0;
  bool ok = true;
  while (std::fgets(line, sizeof line, file)) {
    number++;
    if (!ParseLine(line)) {
      std::fprintf(stderr, "input script %s line %d is not understood\n", path, number);
      ok = false;
    }
  }
  std::fclose(file);
  // A script with bad lines still plays its good ones, although the answer is false.
  gScript.active = true;
  return ok;
}

bool InputScript_Load(void) {
  const char* path = std::getenv("VEXO_INPUT_SCRIPT");
  if (!path || !*path) return false;
  return InputScript_LoadFile(path);
}

void InputScript_Clear(void) {
  gScript = Script{};
  SetFixedMilliseconds(false, 0);
  SetFixedSeed(false, 0);
}

bool InputScript_Active(void) { return gScript.active; }

uint32_t InputScript_PresentedFrames(void) { return gScript.presented; }

void InputScript_BeforePresent(void* presenting) {
  SDL_Window* window = static_cast<SDL_Window*>(presenting);
  if (!gScript.active || !window) return;
  // The present under way is not counted yet: with presented at 0, this is frame 1.
  const uint32_t frame = gScript.presented + 1;
  for (const Command& c : gScript.commands)
    if (c.frame == frame && c.action == Action::Save) {
      const std::string path = gScript.folder + "/" + c.name + ".bmp";
      if (!SaveBackBuffer(window, path)) std::fprintf(stderr, "input script: %s cannot be written\n", path.c_str());
    }
}

void InputScript_AfterPresent(void* presenting) {
  SDL_Window* window = static_cast<SDL_Window*>(presenting);
  if (!gScript.active || !window) return;
  // Counted before the commands are compared, so input for frame F is pushed once the F-th picture
  // has been swapped.
  const uint32_t frame = ++gScript.presented;
  if (gScript.clockFixed) {
    // With a frame time of 20, the clock stands at 60 after the third present.
    gScript.clock += gScript.frameTime;
    SetFixedMilliseconds(true, gScript.clock);
  }
  // The whole list is searched at each present, so lines need not be sorted by frame; those of one
  // frame run in file order.
  for (const Command& c : gScript.commands) {
    if (c.frame != frame) continue;
    switch (c.action) {
      case Action::Press: PushKey(window, c.name, true); break;
      case Action::Release: PushKey(window, c.name, false); break;
      case Action::Type: PushText(window, c.name); break;
      case Action::Mouse: MoveMouse(window, c.a, c.b); break;
      case Action::Click:
        PushMouseButton(window, c.a, true, gMouseX, gMouseY);
        PushMouseButton(window, c.a, false, gMouseX, gMouseY);
        break;
      case Action::Quit: {
        Message quit{};
        quit.type = MessageType::Quit;
        // Goes straight into the message queue, past SDL's queue and the event hook. PeekMessage
        // polls SDL only when that queue is empty, so the quit is handed out before input pushed
        // in the same frame.
        PostMessage(quit);
        break;
      }
      // Already done by InputScript_BeforePresent, since the back buffer's content is not
      // dependable after the swap.
      case Action::Save: break;
    }
  }
}

}  // namespace platform::window
