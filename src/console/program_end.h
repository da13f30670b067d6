#pragma once

#include <string>

namespace verbina {

// Thrown to end the program: after a confirmed quit, the fatal report or a termination signal.
struct ProgramEnd {
  int status = 0;
  std::string message;  // shown on standard error once the terminal is restored; may be empty
};

}  // namespace verbina
