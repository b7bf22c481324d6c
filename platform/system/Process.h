// Running external programs without a shell: each program gets its argument vector as
// given (no word splitting, quoting or substitution), a pipeline joins one program's
// standard output to the next one's standard input, and the last one's output goes to a
// file. The caller waits for every program and learns how each ended.
#pragma once

#include <string>
#include <vector>

namespace platform {

struct ProcessStatus {
  bool started = false;   // false: the program could not be run (missing, not executable)
  bool signalled = false; // ended by a signal
  int code = -1;          // exit status, or the signal number when signalled
  bool Succeeded() const { return started && !signalled && code == 0; }
};

// Runs the programs as one pipeline and waits for all of them. A program's first argument
// is its path; a name without '/' is looked up in PATH. The last program's standard output
// goes to a temporary file beside outputPath, which replaces outputPath only when every
// program succeeded; otherwise the old file stays as it was. Answers one status per program;
// false when the pipeline could not be set up at all (no pipe, the output file not opened)
// or the output could not be written whole.
bool RunPipeline(const std::vector<std::vector<std::string>>& programs, const std::string& outputPath,
                 std::vector<ProcessStatus>* statuses);

// True when the path names an executable regular file.
bool IsExecutableFile(const std::string& path);

}  // namespace platform
