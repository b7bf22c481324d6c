// System services that stand in for the Windows kernel and user calls:
// single-instance lock, millisecond timer, debugger channel, message boxes,
// debugger break, and the registry's text store.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// Single instance: an flock on a lock file named after the text, in $XDG_RUNTIME_DIR (else /tmp).
// Answers true when this process now holds the lock (kept until the process ends), false when
// another process holds it. A lock file that cannot be made at all does not stop the program.
bool AcquireInstanceLock(const std::string& name);
// The lock file used for a name (characters other than letters, digits, '-', '_' and '.' become '_').
std::string InstanceLockPath(const std::string& name);

// Milliseconds since the process started (steady clock); wraps after 49 days like the original timer.
uint32_t GetMilliseconds();
// A scripted run fixes the clock: while fixed, GetMilliseconds answers the value set here.
void SetFixedMilliseconds(bool fixed, uint32_t value);
// A seed for the random numbers: from the wall clock, unless a scripted run fixed one.
uint32_t GetSeed();
void SetFixedSeed(bool fixed, uint32_t seed);

// The debugger output channel: stderr, one line per message (a line feed is added when the
// text does not end with one).
void DebugOutput(const char* text);

enum class MessageBoxButtons { Ok, OkCancel, YesNo, AbortRetryIgnore };
enum class MessageBoxAnswer { Ok, Cancel, Yes, No, Abort, Retry, Ignore };

// Shows a modal box on the installed display when it can show one (the window service's:
// SDL's box, else a dialog of the user interface in a window of its own); otherwise (no
// display installed, offscreen or dummy driver, no display, or no window can be made) the
// caption and text go to stderr and the safest answer is taken: Ok for Ok and OkCancel, No
// for YesNo, Abort for Abort/Retry/Ignore.
MessageBoxAnswer ShowMessageBox(const char* text, const char* caption, MessageBoxButtons buttons);

// A display for message boxes: shows the text with the labelled buttons (the default one
// answers Return and Escape) and answers the index chosen, or -1 when it cannot show a box.
// The window service installs its display when it is linked in, so that these system
// services need no display library of their own.
using MessageBoxDisplay = int (*)(const char* text, const char* caption, int count, const char* const labels[],
                                  int defaultIndex);
void SetMessageBoxDisplay(MessageBoxDisplay show, void (*showCursor)());

// Tests replace the user: every following box answers this without showing anything, until
// cleared. The last box asked for (shown or answered for a test) is kept for inspection.
void SetMessageBoxAnswerForTesting(MessageBoxAnswer answer);
void ClearMessageBoxAnswerForTesting();
struct MessageBoxRecord {
  std::string text;
  std::string caption;
  MessageBoxButtons buttons = MessageBoxButtons::Ok;
  int count = 0;  // boxes asked for since the process started
};
const MessageBoxRecord& LastMessageBox();

// Shows the mouse cursor again (before a box over a window that hid it); nothing when no
// display is installed or no video subsystem runs.
void ShowSystemCursor();

// Breaks into the debugger when one is attached (TracerPid in /proc/self/status).
void DebugBreak();
bool IsDebuggerAttached();

// The registry store: $XDG_CONFIG_HOME (else ~/.config) + key path ('\' as '/') + ".ini",
// lines "name=value"; names compare ignoring case. A missing file or name reads as "no value".
// Key paths with empty, "." or ".." components, names holding '=' or a line break and values
// holding a line break are refused (false). Writes replace the file as a whole (temporary
// file and rename), so a reader never sees half a file.
bool RegistryRead(const std::string& keyPath, const std::string& name, std::string& value);
bool RegistryWrite(const std::string& keyPath, const std::string& name, const std::string& value);
// The store file of a key path, or "" when the path is refused or no folder is known.
std::string RegistryFilePath(const std::string& keyPath);

}  // namespace platform
