/*
 * Launches a chain of programs joined by pipes and lets the last one's output replace a file only
 * when every program exits with 0. RunPipeline opens the temporary file, spawns the programs from
 * first to last, handing each pipe's read end to the next, and waits only afterwards. That order
 * matters: waiting earlier could block forever on a program whose full pipe has no reader yet. A
 * failed launch becomes process id -1, which Wait turns into a status that never started, so
 * launch errors and bad exits both end in AbandonReplace.
 */
#include "platform/system/Process.h"

#include "platform/system/FileReplace.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

extern char** environ;

namespace platform {

namespace {

// Starts one program with the given standard input and output (-1: inherited); the other
// pipe ends are closed in the child. Answers the process id, or -1.
pid_t Spawn(const std::vector<std::string>& args, int input, int output, const std::vector<int>& closeInChild) {
  if (args.empty()) return -1;
  std::vector<char*> argv;
  // argv borrows the strings of args, which outlive the spawn call; the cast only satisfies the
  // char* signature.
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // dup2 leaves close-on-exec off on the copy, so the child keeps its standard streams while the
  // O_CLOEXEC pipe ends vanish at exec.
  if (input >= 0) posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
  if (output >= 0) posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
  for (const int fd : closeInChild) posix_spawn_file_actions_addclose(&actions, fd);
  pid_t pid = -1;
  const bool searchPath = args[0].find('/') == std::string::npos;
  const int error = searchPath ? posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ)
                               : posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return error == 0 ? pid : -1;
}

ProcessStatus Wait(pid_t pid) {
  ProcessStatus status;
  // Passing -1 on to waitpid would reap any child of this process.
  if (pid <= 0) return status;
  int raw = 0;
  while (waitpid(pid, &raw, 0) < 0)
    if (errno != EINTR) return status;
  status.started = true;
  if (WIFSIGNALED(raw)) {
    status.signalled = true;
    status.code = WTERMSIG(raw);
  } else if (WIFEXITED(raw)) {
    // posix_spawnp reports a program it could not execute as exit status 127 on some systems.
    status.code = WEXITSTATUS(raw);
  }
  return status;
}

}  // namespace

bool RunPipeline(const std::vector<std::vector<std::string>>& programs, const std::string& outputPath,
                 std::vector<ProcessStatus>* statuses) {
  if (statuses) statuses->assign(programs.size(), ProcessStatus());
  if (programs.empty()) return false;
  ReplacingFile file;
  if (!BeginReplace(file, outputPath)) return false;
  std::fflush(file.stream);
  // The last program writes straight to this descriptor, past the stream's buffer.
  const int output = fileno(file.stream);
  std::vector<pid_t> pids;
  int input = -1;
  bool ok = true;
  for (size_t i = 0; i < programs.size(); ++i) {
    int pipeEnds[2] = {-1, -1};
    const bool last = i + 1 == programs.size();
    if (!last && pipe2(pipeEnds, O_CLOEXEC) != 0) {
      ok = false;
      break;
    }
    const int out = last ? output : pipeEnds[1];
    std::vector<int> closeInChild;
    if (!last) closeInChild.push_back(pipeEnds[0]);
    pids.push_back(Spawn(programs[i], input, out, closeInChild));
    if (input >= 0) close(input);
    // The parent must drop its write end: while a copy stays open, the next program never sees end
    // of file.
    if (!last) close(pipeEnds[1]);
    input = last ? -1 : pipeEnds[0];
  }
  // After a failed pipe2 this is still the last read end. Closing it makes the writer's next write
  // fail instead of blocking, so the waits below can finish.
  if (input >= 0) close(input);
  bool succeeded = ok;
  for (size_t i = 0; i < pids.size(); ++i) {
    const ProcessStatus status = Wait(pids[i]);
    succeeded = succeeded && status.Succeeded();
    if (statuses) (*statuses)[i] = status;
  }
  // The output replaces the old file only when every program succeeded and it was written whole.
  if (!succeeded) {
    AbandonReplace(file);
    // True even when a program failed, as long as the pipes were set up; the statuses tell the
    // difference.
    return ok;
  }
  return CommitReplace(file);
}

bool IsExecutableFile(const std::string& path) {
  struct stat info = {};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

}  // namespace platform
