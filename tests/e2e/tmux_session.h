#pragma once

// Drives a program in a detached tmux server of its own, so that end-to-end tests see a real
// 80x25 terminal: keys go in with send-keys, the screen comes back with capture-pane.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "e2e/process.h"
#include "e2e/screen_shot.h"

#include "support/temp_folder.h"

namespace verbina::e2e {

using namespace std::chrono_literals;

// Generous, for sanitizer builds on a busy machine.
inline constexpr std::chrono::milliseconds DefaultTimeout = 10s;
inline constexpr std::chrono::milliseconds PollInterval = 50ms;

using ScreenPredicate = std::function<bool(const ScreenShot&)>;

// What a wait waits for: a test on the screen and its description for the failure message. Any
// callable on a screen converts to one.
struct ScreenCondition {
  template <typename Predicate>
  requires std::is_invocable_r_v<bool, const Predicate&, const ScreenShot&> ScreenCondition(
      Predicate predicate, std::string description = "the condition")  // NOLINT: implicit
      : holds(std::move(predicate)), what(std::move(description)) {}

  ScreenPredicate holds;
  std::string what;
};

// The conditions the tests wait for most.
ScreenCondition RowContains(int row, std::string text);
// The row, trailing blanks aside, is exactly `text`.
ScreenCondition RowEquals(int row, std::string text);
// `text` stands on the row starting at column `col`.
ScreenCondition TextAt(int row, int col, std::string text);
ScreenCondition OnScreen(std::string text);

class TmuxSession {
 public:
  static constexpr int Width = 80;
  static constexpr int Height = 25;

  // A session in a fresh temporary directory, removed again by the destructor.
  TmuxSession();
  // A session in the given directory (created if missing, left in place afterwards).
  explicit TmuxSession(std::string directory);
  ~TmuxSession();

  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  const std::string& Directory() const { return directory_; }
  std::string Path(const std::string& name) const { return directory_ + "/" + name; }

  // Files for the program's folder; call before Start().
  void CopyIn(const std::string& source, std::string name = {});
  void WriteFile(const std::string& name, std::string_view bytes);
  std::string ReadFile(const std::string& name) const;
  bool Exists(const std::string& name) const;

  // Starts a command (argv, no shell) in the directory on an 80x25 xterm-256color terminal.
  void Start(const std::vector<std::string>& command);

  // Types text literally (UTF-8).
  void Type(std::string_view text);
  // Presses a key by its tmux name: Enter, Escape, Tab, BSpace, F1..F12, Up, Down, Left, Right,
  // Home, End, PPage, NPage, IC, DC, with prefixes such as S-, C-, M- (S-F10, C-Up, M-x).
  void Press(std::string_view key, int times = 1);

  // The screen text now.
  ScreenShot Screen() const;
  // The screen with colours: one line of cells per row.
  std::vector<std::vector<StyledCell>> StyledScreen() const;
  // The raw `capture-pane -e` text, escape sequences included.
  std::string RawStyledScreen() const;

  // Polls the screen until the condition holds or the timeout passes. On failure the message says
  // what was awaited and holds the last screen; `last` hands that screen back (the one the
  // condition held on, after a success).
  ::testing::AssertionResult WaitUntil(const ScreenCondition& condition,
                                       std::chrono::milliseconds timeout = DefaultTimeout) const;
  ::testing::AssertionResult WaitUntil(const ScreenCondition& condition, ScreenShot& last,
                                       std::chrono::milliseconds timeout = DefaultTimeout) const;

  // True while the program runs (false before Start and after it ended). Once the program ends,
  // the pane stays open (its shell sleeps), so the terminal state after the end can be read.
  bool Running() const;
  // The exit status once the program ended: its exit code, or 128 + the signal that ended it.
  std::optional<int> ExitStatus() const;
  // After the program ended: the terminal modes are those from before it started, the alternate
  // screen is left and the cursor is visible. Says what differs, empty when all is restored.
  std::string TerminalRestoreProblems() const;

  // The process id of the program while it runs (the pane's shell runs it as its child), or -1.
  int ProgramPid() const;

  // Waits for the program to end; nullopt when it still runs at the timeout.
  std::optional<int> WaitForExit(std::chrono::milliseconds timeout = DefaultTimeout) const;

  // Runs any tmux command against this session's server.
  ProcessResult Tmux(std::vector<std::string> args, bool escape = true) const;

  // tmux ends a command at an argument that ends in ';'; a backslash before it keeps the ';'.
  static std::string ArgEscape(std::string arg);

 private:
  std::string Target() const { return "=verbina:"; }
  std::string StatusPath() const { return private_.path() + "/exit-status"; }

  testing::TempDir private_;  // the session's own temporary directory: exit status, default folder
  std::string directory_;
  std::string socket_;
  std::string socketPath_;
  bool started_ = false;
};

}  // namespace verbina::e2e
