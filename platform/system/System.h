// System services that stand in for the Windows kernel and user calls:
// single-instance lock, millisecond timer, debugger channel, message boxes,
// debugger break, and the registry's text store.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// Single instance: an flock on a lock file named after the text, in $XDG_RUNTIME_DIR (else /tmp).
// Answers true when this process now holds the lock, false when another process holds it.
bool AcquireInstanceLock(const std::string& name);

// Milliseconds since the process started (steady clock).
uint32_t GetMilliseconds();

// The debugger output channel: stderr, one message as given.
void DebugOutput(const char* text);

enum class MessageBoxButtons { Ok, OkCancel, YesNo, AbortRetryIgnore };
enum class MessageBoxAnswer { Ok, Cancel, Yes, No, Abort, Retry, Ignore };

// Shows a modal box through SDL; with no display the text goes to stderr and the first
// (safest) answer is taken: Ok, Ok, No... (Abort for Abort/Retry/Ignore, No for Yes/No).
MessageBoxAnswer ShowMessageBox(const char* text, const char* caption, MessageBoxButtons buttons);

// Tests replace the user: every following box answers this without showing anything.
// Cleared with std::nullopt-like reset: ClearMessageBoxAnswerForTesting().
void SetMessageBoxAnswerForTesting(MessageBoxAnswer answer);
void ClearMessageBoxAnswerForTesting();

// Breaks into the debugger when one is attached (TracerPid in /proc/self/status).
void DebugBreak();
bool IsDebuggerAttached();

// The registry store: $XDG_CONFIG_HOME (else ~/.config) + key path ('\' as '/') + ".ini",
// lines "name=value". A missing file or name reads as "no value".
bool RegistryRead(const std::string& keyPath, const std::string& name, std::string& value);
bool RegistryWrite(const std::string& keyPath, const std::string& name, const std::string& value);
std::string RegistryFilePath(const std::string& keyPath);

}  // namespace platform
