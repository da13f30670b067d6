#pragma once

// Steps of the program under test that many end-to-end tests take.

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "e2e/tmux_session.h"

namespace verbina::e2e {

// The version line of the title screen, which the title's last line end scrolls up to row 23.
inline constexpr char TitleVersion[] = "Verbina v 1.50";
inline ScreenCondition TitleShown() { return TextAt(23, 60, TitleVersion); }

// The screen as one text, rows joined: a line the terminal wrapped reads as it was written.
inline std::string Joined(const ScreenShot& shot) {
  std::string text;
  for (int row = 1; row <= shot.Rows(); ++row) text += shot.Row(row);
  return text;
}

// Waits for the title and goes on with a blank to the main screen: its menu bar, or what is
// given (the table drawn).
inline void PassTheTitle(TmuxSession& session,
                         const ScreenCondition& mainScreen = RowContains(25, "Vyhladávanie"),
                         std::chrono::milliseconds timeout = DefaultTimeout) {
  ASSERT_TRUE(session.WaitUntil(TitleShown(), timeout));
  session.Type(" ");
  ASSERT_TRUE(session.WaitUntil(mainScreen));
}

// Starts the program (the binary under test in the session's folder unless a command is given)
// and passes the title to the main screen and its menu bar.
inline void StartAtMainScreen(TmuxSession& session,
                              const std::vector<std::string>& command = {VERBINA_BINARY, "."},
                              std::chrono::milliseconds timeout = DefaultTimeout) {
  session.Start(command);
  PassTheTitle(session, RowContains(25, "Vyhladávanie"), timeout);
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
