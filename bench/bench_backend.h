#pragma once

#include <benchmark/benchmark.h>
#include <poll.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "console/poll_pacer.h"
#include "console/scripted_backend.h"

namespace verbina {

// Keys from a script like the test backend, but every step boundary costs what it costs on a
// terminal: the pacer, and now and then a poll of an input descriptor.
class BenchBackend : public ScriptedBackend {
 public:
  BenchBackend() {
    if (pipe(fds_) != 0) std::abort();
  }
  ~BenchBackend() override {
    close(fds_[0]);
    close(fds_[1]);
  }
  void Poll(const Screen& screen, std::vector<Key>& out) override {
    std::int64_t now = 0;
    if (pacer_.Due(now)) {
      pollfd p{fds_[0], POLLIN, 0};
      benchmark::DoNotOptimize(::poll(&p, 1, 0));
    }
    ScriptedBackend::Poll(screen, out);
  }

 private:
  int fds_[2];
  PollPacer pacer_;
};

}  // namespace verbina
