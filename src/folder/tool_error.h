#pragma once

#include <cstring>
#include <stdexcept>
#include <string>

namespace verbina {

// A failure that ends a command of verbina-data, or the program before it starts, with one line of
// explanation.
class ToolError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Another writer holds the folder: the command is refused before it changes anything.
class FolderInUse : public ToolError {
 public:
  using ToolError::ToolError;
};

// "what: the system's text for the error number".
inline std::string SystemError(const std::string& what, int error) {
  return what + ": " + std::strerror(error);
}

// ToolError(SystemError(what, error)) unless error is 0.
inline void ThrowOnError(int error, const std::string& what) {
  if (error != 0) throw ToolError(SystemError(what, error));
}

}  // namespace verbina
