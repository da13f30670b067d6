#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string_view>
#include <vector>

#include "console/backend.h"

namespace verbina {

// A backend for tests: keys come from a script, the screen stays in memory, time is virtual.
// A burst of keys is released when the program waits; a wait without a deadline when the
// script is used up ends the run with ScriptEnded.
class ScriptedBackend : public Backend {
 public:
  struct ScriptEnded {};

  // Each character is typed on its own, one per wait: "\r" is Enter, "\b" Backspace, "\x1b" Esc.
  ScriptedBackend& Type(std::string_view text);
  // All characters arrive together, at one wait.
  ScriptedBackend& TypeAtOnce(std::string_view text);
  ScriptedBackend& Press(KeyName name, std::uint8_t mods = 0);
  ScriptedBackend& Press(Key key);
  // All these keys arrive together, at one wait.
  ScriptedBackend& PressAtOnce(std::vector<Key> keys);
  // A key that arrives while the program works: after this many further step boundaries.
  ScriptedBackend& PressAfterSteps(Key key, int steps);

  void Poll(const Screen& screen, std::vector<Key>& out) override;
  void Wait(const Screen& screen, std::int64_t deadlineMicros, std::vector<Key>& out) override;
  std::int64_t NowMicros() override { return clock_; }

  long long Waits() const { return waits_; }

  static Key CharKey(char c);

  // Called with the screen each time the program waits, before keys are released.
  std::function<void(const Screen&)> onWait;

 private:
  struct TimedKey {
    Key key;
    int steps;
  };
  std::deque<std::vector<Key>> bursts_;
  std::deque<TimedKey> timed_;
  std::int64_t clock_ = 1'000'000;
  long long waits_ = 0;
};

}  // namespace verbina
