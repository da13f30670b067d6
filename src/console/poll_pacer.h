#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>

namespace verbina {

// Decides, at a step boundary, whether it is time to look at the terminal. Most calls only count;
// the clock is read about once a millisecond (the number of calls between readings adapts to how
// fast the steps come) and the answer is yes once every checkMicros.
class PollPacer {
 public:
  explicit PollPacer(std::int64_t checkMicros = 2'000) : checkMicros_(checkMicros) { Reset(NowMicros()); }

  static std::int64_t NowMicros() {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
  }

  // True when the terminal is due; now receives the clock reading then.
  bool Due(std::int64_t& now) {
    if (++calls_ < stride_) return false;
    calls_ = 0;
    now = NowMicros();
    std::int64_t sinceClock = now - lastClock_;
    lastClock_ = now;
    if (sinceClock > 2 * ClockTargetMicros) {
      stride_ = std::max(1, stride_ / 2);
    } else if (sinceClock < ClockTargetMicros / 4) {
      stride_ = std::min(MaxStride, stride_ * 2);
    }
    if (now - lastCheck_ < checkMicros_) return false;
    lastCheck_ = now;
    return true;
  }

  // The terminal was just looked at (after a wait).
  void Reset(std::int64_t now) { lastClock_ = lastCheck_ = now; }

 private:
  static constexpr std::int64_t ClockTargetMicros = 1'000;
  static constexpr int MaxStride = 64;

  std::int64_t checkMicros_;
  std::int64_t lastClock_ = 0;
  std::int64_t lastCheck_ = 0;
  int calls_ = 0;
  int stride_ = 1;
};

}  // namespace verbina
