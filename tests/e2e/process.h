#pragma once

// Runs a child process to its end and collects what it wrote.

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace verbina::e2e {

struct ProcessResult {
  int status = -1;  // exit code, or 128 + signal number when killed by a signal
  std::string out;
  std::string err;
};

struct ProcessOptions {
  std::string directory;                                 // working directory; empty: unchanged
  std::string stdinPath = "/dev/null";                   // standard input comes from this file
  std::optional<std::string> stdinText;                  // when set: standard input reads this text
  std::vector<std::pair<std::string, std::string>> set;  // environment variables to set
  std::vector<std::string> unset;                        // environment variables to remove
  bool newSession = true;                                // setsid(): no controlling terminal
};

// Runs argv (no shell involved; argv[0] is looked up on PATH) and waits for it to end. Throws when
// the program cannot be found or the process cannot be created. A child that cannot enter the
// directory or open its input ends with status 126, one that cannot be executed with 127.
ProcessResult RunProcess(std::vector<std::string> argv, const ProcessOptions& options = {});

}  // namespace verbina::e2e
