#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace verbina::data {

// Another program run by the tool: started from its argument list (no shell; argv[0] looked up
// on PATH), its standard input read from a file, its output and errors written to another.
// Waited for at the latest when the object goes.
class ChildProgram {
 public:
  // 0, or the error number when it could not be started (ENOENT: no such program on PATH).
  int Start(const std::vector<std::string>& argv, const std::string& inputPath,
            const std::string& outputPath);
  // The exit status, or 128 + the signal that ended it.
  int Wait();
  ~ChildProgram();

  ChildProgram() = default;
  ChildProgram(const ChildProgram&) = delete;
  ChildProgram& operator=(const ChildProgram&) = delete;

 private:
  pid_t pid_ = -1;
};

}  // namespace verbina::data
