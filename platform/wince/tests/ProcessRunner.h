// Runs a program as a child process for tests: argv as given, extra
// environment entries, standard error and output captured (small outputs:
// standard error is drained first), waiting for its end.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace platform::wince::testing {

// The defaults describe a program that never ran. An exitCode of -1 with started true means that
// the child did not exit normally, for instance because a signal ended it.
struct ProcessResult {
  bool started = false;
  int exitCode = -1;
  std::string standardOutput;
  std::string standardError;
};

// Builds argv and the environment, spawns the program with its two output streams on pipes, reads
// both to their end and then collects the exit status. The program is a path, not a name looked up
// in PATH, and also becomes argv[0].
inline ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& arguments,
                                const std::vector<std::string>& extraEnvironment) {
  ProcessResult result;
  std::vector<std::string> argvText{program};
  argvText.insert(argvText.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // Pointers are taken only once argvText is complete, as a growing vector would move its strings
  // and leave them dangling. The environment below follows the same order.
  for (std::string& a : argvText) argv.push_back(a.data());
  argv.push_back(nullptr);

  std::vector<std::string> envText;
  for (char** e = environ; e && *e; ++e) {
    const std::string entry(*e);
    bool replaced = false;
    for (const std::string& extra : extraEnvironment) {
      // Compares the names up to and including '=', so an extra "PATH=/x" replaces the inherited
      // PATH but leaves "PATHEXT=..." alone.
      if (entry.substr(0, entry.find('=') + 1) == extra.substr(0, extra.find('=') + 1)) replaced = true;
    }
    if (!replaced) envText.push_back(entry);
  }
  envText.insert(envText.end(), extraEnvironment.begin(), extraEnvironment.end());
  std::vector<char*> env;
  for (std::string& e : envText) env.push_back(e.data());
  env.push_back(nullptr);

  int pipeFds[2];
  int outFds[2];
  if (::pipe(pipeFds) != 0) return result;
  if (::pipe(outFds) != 0) {
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    return result;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child's standard error and output become the write ends of the pipes. The read ends are
  // closed in the child, as only the parent reads.
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
  posix_spawn_file_actions_adddup2(&actions, outFds[1], 1);
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  posix_spawn_file_actions_addclose(&actions, outFds[0]);
  pid_t child = 0;
  const int rc = ::posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), env.data());
  // After the spawn the parent must close its own write ends as well: a pipe reports its end only
  // when no writer is left, so the read loops would otherwise wait forever.
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFds[1]);
  ::close(outFds[1]);
  if (rc != 0) {
    ::close(pipeFds[0]);
    ::close(outFds[0]);
    return result;
  }
  result.started = true;
  char buffer[4096];
  ssize_t n = 0;
  // Standard output is not read until this loop ends, so a child that fills that pipe while its
  // standard error is still open would block, and the parent with it.
  while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0) {
    result.standardError.append(buffer, static_cast<size_t>(n));
  }
  ::close(pipeFds[0]);
  while ((n = ::read(outFds[0], buffer, sizeof buffer)) > 0) {
    result.standardOutput.append(buffer, static_cast<size_t>(n));
  }
  ::close(outFds[0]);
  int status = 0;
  // Waiting also removes the ended child from the process table. WEXITSTATUS has a meaning only
  // after WIFEXITED.
  if (::waitpid(child, &status, 0) == child && WIFEXITED(status)) {
    result.exitCode = WEXITSTATUS(status);
  }
  return result;
}

} // namespace platform::wince::testing
