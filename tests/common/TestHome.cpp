// The home of a test process (every suite links this file).
#include "common/TestHome.h"

#include <unistd.h>

#include <cstdlib>
#include <string>

namespace testhome {

namespace {

struct Home {
  std::filesystem::path root;
  pid_t owner = 0;

  Home() {
    // A death test's child started afresh (its "threadsafe" style) finds its parent's home in
    // the environment and keeps to it, so that both see the same files.
    if (const char* parent = std::getenv("VEXO_TEST_HOME")) {
      root = parent;
      return;
    }
    std::string pattern = (std::filesystem::temp_directory_path() / "vexo-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    root = pattern;
    owner = getpid();
    setenv("VEXO_TEST_HOME", root.c_str(), 1);
    for (const char* folder : {"home", "run", "config", "data"}) std::filesystem::create_directories(root / folder);
    setenv("HOME", (root / "home").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (root / "run").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
  }
  // Only the process that made the folder removes it: a death test's child leaves it be.
  ~Home() {
    if (getpid() != owner) return;
    std::error_code ignored;
    std::filesystem::current_path(std::filesystem::temp_directory_path(), ignored);
    std::filesystem::remove_all(root, ignored);
  }
};

Home& TheHome() {
  static Home home;
  return home;
}

// Made before main, so that the environment is set before any test reads it.
const bool made = (TheHome(), true);

}  // namespace

const std::filesystem::path& Root() { return TheHome().root; }

}  // namespace testhome
