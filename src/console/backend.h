#pragma once

#include <cstdint>
#include <vector>

#include "console/key.h"
#include "console/screen.h"

namespace verbina {

// Where the console's screen goes and its keys come from: the terminal, or a test script.
class Backend {
 public:
  virtual ~Backend() = default;

  // Called at every step boundary; must be cheap. May append keys that have arrived and may
  // bring the terminal up to date with the screen model now and then.
  virtual void Poll(const Screen& screen, std::vector<Key>& out) = 0;

  // Shows the screen, then blocks until at least one key has arrived or the clock reaches
  // deadlineMicros (-1: no deadline). Appends the keys that arrived.
  virtual void Wait(const Screen& screen, std::int64_t deadlineMicros, std::vector<Key>& out) = 0;

  // Monotonic clock in microseconds.
  virtual std::int64_t NowMicros() = 0;
};

}  // namespace verbina
