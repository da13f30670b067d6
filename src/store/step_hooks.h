#pragma once

#include <string>

namespace verbina {

// What the data files need from whoever runs them: a step boundary before every record access,
// and a place to report a failure. The program's console provides them; a tool can report
// failures as errors.
class StepHooks {
 public:
  virtual ~StepHooks() = default;
  virtual void Step() = 0;
  // The failure code and what failed ("slo.abc, record 2: no record number"). Never returns.
  [[noreturn]] virtual void Fail(int code, const std::string& detail) = 0;
};

}  // namespace verbina
