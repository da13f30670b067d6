/*
 * Runs another program and collects how it ended. Start sets up the spawn attributes and stream
 * redirections and leaves the child's id in pid_; Wait reaps that child and puts pid_ back to -1.
 * As pid_ holds one child, a Wait belongs between two Starts.
 */
#include "data_tool/process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>

extern char** environ;

namespace verbina::data {

int ChildProgram::Start(const std::vector<std::string>& argv, const std::string& inputPath,
                        const std::string& outputPath) {
  // posix_spawnp wants writable char pointers, so they point into this copy, which must not change
  // afterwards.
  std::vector<std::string> strings = argv;
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  // The child gets the default action of SIGXFSZ back, which the tool ignores.
  posix_spawnattr_t attributes;
  if (const int error = ::posix_spawnattr_init(&attributes)) return error;
  posix_spawn_file_actions_t actions;
  if (const int error = ::posix_spawn_file_actions_init(&actions)) {
    ::posix_spawnattr_destroy(&attributes);
    return error;
  }
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGXFSZ);
  // Each step runs only while error is 0, so the first failure is returned and both destroy calls
  // are still reached.
  int error = ::posix_spawnattr_setsigdefault(&attributes, &defaults);
  if (error == 0) error = ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  if (error == 0) error = ::posix_spawn_file_actions_addopen(&actions, 0, inputPath.c_str(), O_RDONLY, 0);
  if (error == 0)
    error = ::posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                               0600);
  // Must follow the opening of descriptor 1: sharing its file offset keeps output and errors from
  // overwriting each other.
  if (error == 0) error = ::posix_spawn_file_actions_adddup2(&actions, 1, 2);
  if (error == 0) error = ::posix_spawnp(&pid_, pointers[0], &actions, &attributes, pointers.data(), environ);
  ::posix_spawn_file_actions_destroy(&actions);
  ::posix_spawnattr_destroy(&attributes);
  if (error != 0) pid_ = -1;
  return error;
}

int ChildProgram::Wait() {
  if (pid_ < 0) return -1;
  int status = 0;
  pid_t done;
  do {
    done = ::waitpid(pid_, &status, 0);
  } while (done < 0 && errno == EINTR);
  pid_ = -1;
  if (done < 0) return -1;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // Signal 9, for example, gives 137.
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

ChildProgram::~ChildProgram() { Wait(); }

}  // namespace verbina::data
