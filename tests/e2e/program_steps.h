#pragma once

// Steps of the program under test that many end-to-end tests take.

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "e2e/tmux_session.h"

namespace verbina::e2e {

// Starts the program (the binary under test in the session's folder unless a command is given),
// waits for the title and goes on with a blank to the main screen and its menu bar.
inline void StartAtMainScreen(TmuxSession& session,
                              const std::vector<std::string>& command = {VERBINA_BINARY, "."},
                              std::chrono::milliseconds timeout = DefaultTimeout) {
  session.Start(command);
  ASSERT_TRUE(session.WaitUntil(TextAt(23, 60, "Verbina v 1.50"), timeout));
  session.Type(" ");
  ASSERT_TRUE(session.WaitUntil(RowContains(25, "Vyhladávanie")));
}

// From the main screen: "q", then "a" at the question. The program must end with status 0 and
// give the terminal back as it was.
inline void QuitFromMainScreen(TmuxSession& session) {
  session.Type("q");
  ASSERT_TRUE(session.WaitUntil(RowContains(1, "Skutocne chces koncit (a/n) ?")));
  session.Type("a");
  std::optional<int> status = session.WaitForExit();
  ASSERT_TRUE(status) << "still running:" << session.Screen();
  EXPECT_EQ(*status, 0) << session.Screen();
  EXPECT_EQ(session.TerminalRestoreProblems(), "");
}

}  // namespace verbina::e2e
