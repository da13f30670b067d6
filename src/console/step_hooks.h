#pragma once

#include <string>

namespace verbina {

// What the data files need from the console: a step boundary before every record access,
// and the failure hook.
class StepHooks {
 public:
  virtual ~StepHooks() = default;
  virtual void Step() = 0;
  [[noreturn]] virtual void Fail(int code) = 0;
};

// Thrown to end the program: after a confirmed quit, the fatal report or a termination signal.
struct ProgramEnd {
  int status = 0;
  std::string message;  // shown on standard error once the terminal is restored; may be empty
};

}  // namespace verbina
