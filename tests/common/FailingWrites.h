// Writes that fail, and writers that are killed, as a full disk and a crash would have them:
// the file-size limit of the process (RLIMIT_FSIZE) stops every write that would make a file
// longer than the limit. With SIGXFSZ ignored the write fails with EFBIG, as on a full disk;
// with SIGXFSZ at its default the writer is killed by it, in the middle of its writing.
#pragma once

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace writetest {

// Runs fn with writes failing past `limit` bytes of any file, and answers what fn answered.
template <typename F>
auto WithWritesFailingPast(rlim_t limit, F fn) {
  struct sigaction ignore = {}, saved = {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &saved);
  rlimit old = {};
  getrlimit(RLIMIT_FSIZE, &old);
  rlimit small = old;
  small.rlim_cur = limit;
  setrlimit(RLIMIT_FSIZE, &small);
  struct Restore {
    rlimit old;
    struct sigaction saved;
    ~Restore() {
      setrlimit(RLIMIT_FSIZE, &old);
      sigaction(SIGXFSZ, &saved, nullptr);
    }
  } restore{old, saved};
  return fn();
}

// For a death test's statement: limits the file size so that the writer that runs next is
// killed by SIGXFSZ at its first write past `limit` bytes (without a core file).
inline void KillWritesPast(rlim_t limit) {
  signal(SIGXFSZ, SIG_DFL);
  const rlimit noCore = {0, 0};
  setrlimit(RLIMIT_CORE, &noCore);
  rlimit size = {};
  getrlimit(RLIMIT_FSIZE, &size);
  size.rlim_cur = limit;
  setrlimit(RLIMIT_FSIZE, &size);
}

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// An old file's content that no writer makes: longer than any limit a test sets.
inline std::string OldContent() { return std::string(4000, 'o') + " the old file\n"; }

// The files of a folder other than those named, such as temporary files left behind.
inline int OtherFiles(const std::filesystem::path& folder, std::initializer_list<std::string> names) {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    bool named = false;
    for (const std::string& name : names) named = named || entry.path().filename() == name;
    count += !named;
  }
  return count;
}

}  // namespace writetest
