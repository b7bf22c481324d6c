// Every test process has a home of its own: a fresh temporary folder, made before the tests
// start and removed when the process ends, in which HOME, XDG_RUNTIME_DIR, XDG_CONFIG_HOME and
// XDG_DATA_HOME lie (so that lock files, registry values and written files of one run never
// meet another's), and under which the suites make their working folders. Two runs of the
// suites, one after the other or side by side, share no folder.
#pragma once

#include <filesystem>

namespace testhome {

// The process's own folder.
const std::filesystem::path& Root();

}  // namespace testhome
