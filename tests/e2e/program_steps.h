#pragma once

// Steps of the program under test that many end-to-end tests take.

#include <gtest/gtest.h>

#include <optional>

#include "e2e/tmux_session.h"

namespace verbina::e2e {

// From the main screen: "q", then "a" at the question. The program must end with status 0 and
// give the terminal back as it was.
inline void QuitFromMainScreen(TmuxSession& session) {
  session.Type("q");
  ASSERT_TRUE(session.WaitForRowContaining(1, "Skutocne chces koncit (a/n) ?"));
  session.Type("a");
  std::optional<int> status = session.WaitForExit();
  ASSERT_TRUE(status) << "still running:" << session.Screen();
  EXPECT_EQ(*status, 0) << session.Screen();
  EXPECT_EQ(session.TerminalRestoreProblems(), "");
}

}  // namespace verbina::e2e
