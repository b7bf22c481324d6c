// Kernel-like services: single-instance lock, timer, debugger channel and break.
#include "System.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace platform {

static std::string RuntimeFolder() {
  const char* run = std::getenv("XDG_RUNTIME_DIR");
  if (run != nullptr && run[0] == '/') return run;
  return "/tmp";
}

// "my app/1" becomes "my_app_1.lock". Replacing '/' keeps the file directly in the runtime folder.
// Names that differ only in replaced characters share one lock.
std::string InstanceLockPath(const std::string& name) {
  std::string file;
  for (const char c : name) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '_' || c == '.';
    file += plain ? c : '_';
  }
  return RuntimeFolder() + "/" + file + ".lock";
}

bool AcquireInstanceLock(const std::string& name) {
  const std::string path = InstanceLockPath(name);
  // The descriptor stays open for the life of the process: closing it would drop the lock.
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return true;
  // LOCK_NB makes flock answer at once instead of waiting for the other process to end.
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
  // errno is read before close, which may change it. Only EWOULDBLOCK means another holder; other
  // lock failures let the program go on, like a failed open.
  const bool held = (errno == EWOULDBLOCK);
  close(fd);
  return !held;
}

// Set during static initialisation, so time zero lies slightly before main.
static const std::chrono::steady_clock::time_point processStart = std::chrono::steady_clock::now();

static bool clockFixed = false;
static uint32_t fixedMilliseconds = 0;
static bool seedFixed = false;
static uint32_t fixedSeed = 0;

void SetFixedMilliseconds(bool fixed, uint32_t value) {
  clockFixed = fixed;
  fixedMilliseconds = value;
}

uint32_t GetSeed() {
  if (seedFixed) return fixedSeed;
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  // Keeps the low 32 bits of the millisecond count, which is enough for a seed.
  return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

void SetFixedSeed(bool fixed, uint32_t seed) {
  seedFixed = fixed;
  fixedSeed = seed;
}

uint32_t GetMilliseconds() {
  if (clockFixed) return fixedMilliseconds;
  const auto elapsed = std::chrono::steady_clock::now() - processStart;
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
  // The narrowing wraps modulo 2^32: 4294967296 ms, about 49.7 days, reads as 0. Unsigned
  // subtraction of two readings still gives the right interval across one wrap.
  return static_cast<uint32_t>(static_cast<uint64_t>(ms));
}

void DebugOutput(const char* text) {
  if (text == nullptr) return;
  const size_t length = std::strlen(text);
  std::fputs(text, stderr);
  // The length test comes first so that an empty text does not read before its start; it prints a
  // bare line feed.
  if (length == 0 || text[length - 1] != '\n') std::fputc('\n', stderr);
  std::fflush(stderr);
}

bool IsDebuggerAttached() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // "TracerPid:" is 10 characters long, and atoi skips the tab after it. A tracer id of 0 means
    // that no debugger is attached.
    if (line.rfind("TracerPid:", 0) == 0) return std::atoi(line.c_str() + 10) != 0;
  }
  return false;
}

void DebugBreak() {
  // Without a debugger, SIGTRAP's default action would end the process.
  if (IsDebuggerAttached()) std::raise(SIGTRAP);
}

}  // namespace platform
