#pragma once

// The fixture of the tests of the data files, their journal and the folder's lock.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "store/step_hooks.h"
#include "support/temp_folder.h"

namespace verbina::testing {

// What FakeHooks throws for a failure.
struct Failed {
  int code;
};

class FakeHooks : public StepHooks {
 public:
  void Step() override { ++steps; }
  [[noreturn]] void Fail(int code, const std::string& detail) override {
    lastDetail = detail;
    if (onFail) onFail();
    throw Failed{code};
  }
  int steps = 0;
  std::string lastDetail;        // what the last failure named
  std::function<void()> onFail;  // runs when the failure is reported
};

// The failure code an action ends with, or 0 when it succeeds.
inline int CodeOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const Failed& failed) {
    return failed.code;
  }
  return 0;
}

// A fresh folder for the data files of one test, with hooks that throw what fails.
class DataFilesTest : public ::testing::Test {
 protected:
  std::string PathOf(const std::string& name) const { return temp_.File(name); }
  void WriteBytes(const std::string& name, const std::string& bytes) const { temp_.Write(name, bytes); }
  std::string ReadBytes(const std::string& name) const { return temp_.Read(name); }

  testing::TempDir temp_;
  std::string dir_ = temp_.path();
  FakeHooks hooks_;
};

}  // namespace verbina::testing
