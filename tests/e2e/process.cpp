/*
 * Starts a child with its input, environment and folder set up, and captures its two output
 * streams. The program path, environment and pointer arrays are built before the fork, because the
 * child may not allocate memory between fork and exec. The parent reads both pipes to their end
 * and only then collects the exit status.
 */
#include "e2e/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <initializer_list>
#include <stdexcept>
#include <string_view>

extern char** environ;

namespace verbina::e2e {
namespace {

// Finds a program on PATH the way execvp would, before forking.
std::string FindProgram(const std::string& name) {
  // A name with a slash is used as it stands, without a check; one that cannot be executed shows
  // up as status 127.
  if (name.find('/') != std::string::npos) return name;
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
  std::size_t start = 0;
  // The <= lets an empty last entry count: "/bin:" has size 5, and the second round starts at 5
  // and yields "", which means the current folder.
  while (start <= dirs.size()) {
    std::size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string dir = dirs.substr(start, end - start);
    std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  throw std::runtime_error("program not found on PATH: " + name);
}

std::vector<std::string> ChildEnvironment(const ProcessOptions& options) {
  auto overridden = [&](std::string_view entry) {
    std::string_view key = entry.substr(0, entry.find('='));
    for (const auto& name : options.unset)
      if (key == name) return true;
    for (const auto& [name, value] : options.set)
      if (key == name) return true;
    return false;
  };
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e)
    if (!overridden(*e)) env.emplace_back(*e);
  // Added after the inherited entries of the same name were dropped, so a name in both lists ends
  // up set.
  for (const auto& [name, value] : options.set) env.push_back(name + "=" + value);
  return env;
}

// The pointers lead into the strings, which must stay alive and unchanged until execve; its arrays
// end in a null pointer.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> result;
  for (auto& s : strings) result.push_back(s.data());
  result.push_back(nullptr);
  return result;
}

void CloseAll(std::initializer_list<int> fds) {
  for (int fd : fds)
    if (fd >= 0) ::close(fd);
}

// An unnamed file holding `text`, positioned at its start. A file rather than a pipe: the child
// may leave its input unread without either side blocking.
int TextFile(std::string_view text) {
  int fd = ::memfd_create("verbina-e2e-stdin", MFD_CLOEXEC);
  if (fd < 0) throw std::runtime_error("memfd_create failed");
  // One write may take only part of the text, so the loop goes on with the rest.
  while (!text.empty()) {
    ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ::close(fd);
      throw std::runtime_error("cannot write the standard input text");
    }
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  // The child shares this file offset; without the rewind it would read end of file at once.
  if (::lseek(fd, 0, SEEK_SET) != 0) {
    ::close(fd);
    throw std::runtime_error("lseek failed");
  }
  return fd;
}

}  // namespace

ProcessResult RunProcess(std::vector<std::string> argv, const ProcessOptions& options) {
  if (argv.empty()) throw std::invalid_argument("RunProcess: empty argv");
  std::string program = FindProgram(argv[0]);
  std::vector<std::string> env = ChildEnvironment(options);
  std::vector<char*> argvPointers = Pointers(argv);
  std::vector<char*> envPointers = Pointers(env);

  int textFd = options.stdinText ? TextFile(*options.stdinText) : -1;
  int outPipe[2];
  int errPipe[2];
  if (::pipe2(outPipe, O_CLOEXEC) != 0) {
    CloseAll({textFd});
    throw std::runtime_error("pipe failed");
  }
  if (::pipe2(errPipe, O_CLOEXEC) != 0) {
    CloseAll({textFd, outPipe[0], outPipe[1]});
    throw std::runtime_error("pipe failed");
  }

  pid_t pid = ::fork();
  if (pid < 0) {
    CloseAll({textFd, outPipe[0], outPipe[1], errPipe[0], errPipe[1]});
    throw std::runtime_error("fork failed");
  }
  if (pid == 0) {
    // Child: only async-signal-safe calls from here on. Signal masks survive exec; start clean.
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    // Cannot fail for being a group leader, as a freshly forked child is not one.
    if (options.newSession) ::setsid();
    // Opened before chdir, so a relative path counts from the parent's folder. The dup2 copies
    // lack close-on-exec and survive execve.
    int in = textFd >= 0 ? textFd : ::open(options.stdinPath.c_str(), O_RDONLY);
    if (in < 0) ::_exit(126);
    ::dup2(in, 0);
    ::dup2(outPipe[1], 1);
    ::dup2(errPipe[1], 2);
    if (!options.directory.empty() && ::chdir(options.directory.c_str()) != 0) ::_exit(126);
    ::execve(program.c_str(), argvPointers.data(), envPointers.data());
    ::_exit(127);
  }
  // The parent must drop its write ends, or its reads would never see end of file.
  CloseAll({textFd, outPipe[1], errPipe[1]});

  ProcessResult result;
  pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int openPipes = 2;
  while (openPipes > 0) {
    // Both pipes are watched together: draining one first could block forever while the child
    // waits on the other, full one.
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      for (auto& fd : fds)
        if (fd.fd >= 0) ::close(fd.fd);
      break;
    }
    for (int i = 0; i < 2; ++i) {
      // Any event counts, not just POLLIN: a closed pipe may report only POLLHUP, and the read
      // then returns 0.
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        ::close(fds[i].fd);
        // poll skips negative descriptors, so the other pipe can go on alone.
        fds[i].fd = -1;
        --openPipes;
      }
    }
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
  // A child killed by SIGKILL, signal 9, gives 137.
  if (WIFSIGNALED(status)) result.status = 128 + WTERMSIG(status);
  return result;
}

}  // namespace verbina::e2e
