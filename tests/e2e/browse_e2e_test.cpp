/*
 * Runs the program in a tmux session, sends it keys or signals, and judges it by what the screen
 * then shows or by how it ends. The fixture writes a small dictionary, starts the program and lets
 * a test body begin once the middle row of the table shows dom. Tests then wait for a key's effect
 * to appear, since the program repaints in its own time. Screen row 11 is the fixed point: moving,
 * searching and changing the language are checked by the entry that stands there.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "e2e/program_steps.h"
#include "e2e/test_files.h"
#include "e2e/tmux_session.h"
#include "support/sample_entries.h"

namespace verbina::e2e {
namespace {

const std::vector<std::array<std::string, 4>>& Entries = testing::SevenEntries;

// The Slovak word of the table's middle row.
std::string MiddleSlovak(const ScreenShot& s) {
  // A blank cell makes find_last_not_of return npos, and npos + 1 wraps to 0, so the result is an
  // empty string.
  std::string cell = s.Columns(11, 42, 60);
  return cell.substr(0, cell.find_last_not_of(' ') + 1);
}

class BrowseE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteDictionary(session.Directory(), Entries);
    // The dictionary has to be on disk before the program starts. A fatal failure inside a helper
    // ends just that helper, so the macro is what stops SetUp here.
    ASSERT_NO_FATAL_FAILURE(StartAtMainScreen(session));
    ASSERT_TRUE(session.WaitUntil([](const ScreenShot& s) { return MiddleSlovak(s) == "dom"; }));
  }

  TmuxSession session;
};

TEST_F(BrowseE2E, BrowseWithTheCursorKeys) {
  session.Press("Down");
  ASSERT_TRUE(session.WaitUntil([](const ScreenShot& s) { return MiddleSlovak(s) == "jablko"; }));
  session.Press("Down");
  ScreenShot down;
  ASSERT_TRUE(session.WaitUntil([](const ScreenShot& s) { return MiddleSlovak(s) == "macka"; }, down));
  // The table scrolls past a fixed middle row: the second Down moves jablko from row 11 up to row
  // 10.
  EXPECT_TRUE(down.RowContains(10, "jablko")) << down;
  session.Press("Up");
  ASSERT_TRUE(session.WaitUntil([](const ScreenShot& s) { return MiddleSlovak(s) == "jablko"; }));
  QuitFromMainScreen(session);
}

TEST_F(BrowseE2E, SearchForAWord) {
  session.Type("v");
  session.Type("slnko");
  ASSERT_TRUE(session.WaitUntil(TextAt(3, 40, "slnko")));
  session.Press("Enter");
  ScreenShot found;
  ASSERT_TRUE(session.WaitUntil([](const ScreenShot& s) { return MiddleSlovak(s) == "slnko"; }, found));
  EXPECT_TRUE(found.TextAt(11, 2, "zon")) << found;
  EXPECT_TRUE(found.TextAt(11, 62, "sun")) << found;

  session.Type("vxyz");
  session.Press("Enter");
  ScreenShot missed;
  ASSERT_TRUE(session.WaitUntil(RowContains(23, "nenasiel som ..."), missed));
  // A search that finds nothing leaves the table on the entry found before.
  EXPECT_EQ(MiddleSlovak(missed), "slnko") << missed;
  QuitFromMainScreen(session);
}

TEST_F(BrowseE2E, ChangeTheLanguageKeepingTheEntry) {
  session.Type("c4");
  session.Press("Enter");
  ASSERT_TRUE(session.WaitUntil([](const ScreenShot& s) { return MiddleSlovak(s) == "pes"; }));
  session.Type("h");
  // Dutch order: appel boom hond huis kat; the entry (hond) stays in the middle.
  ScreenShot dutch;
  // The condition covers the heading and rows 9 and 13, two above and two below the middle. Row 11
  // is left out, so a wrong entry there fails the check below with its screen instead of running
  // into the timeout.
  ASSERT_TRUE(session.WaitUntil(
      [](const ScreenShot& s) {
        return s.TextAt(3, 5, "Holandsky") && s.TextAt(9, 2, "appel") && s.TextAt(13, 2, "kat");
      },
      dutch));
  EXPECT_TRUE(dutch.TextAt(11, 2, "hond")) << dutch;
  session.Press("Left");  // Dutch to English: apple cat dog house sun
  ScreenShot english;
  ASSERT_TRUE(session.WaitUntil(
      [](const ScreenShot& s) {
        return s.TextAt(3, 5, "Anglicky") && s.TextAt(9, 62, "apple") && s.TextAt(13, 62, "sun");
      },
      english));
  EXPECT_TRUE(english.TextAt(11, 62, "dog")) << english;
  QuitFromMainScreen(session);
}

TEST_F(BrowseE2E, HelpAndDeclinedQuit) {
  session.Press("F1");
  ASSERT_TRUE(session.WaitUntil(TextAt(23, 1, "No help available.")));
  session.Press("F10");
  ASSERT_TRUE(session.WaitUntil(RowContains(1, "Skutocne chces koncit (a/n) ?")));
  session.Type("n");
  ASSERT_TRUE(session.WaitUntil([](const ScreenShot& s) { return s.TrimmedRow(1).empty(); }));
  EXPECT_TRUE(session.Running());
  QuitFromMainScreen(session);
}

TEST_F(BrowseE2E, TerminationSignalRestoresTheTerminal) {
  int pid = session.ProgramPid();
  // kill takes 0 or a negative pid as a group of processes, which could include the test itself,
  // so the pid must be positive before it is used.
  ASSERT_GT(pid, 0);
  ASSERT_EQ(::kill(pid, SIGTERM), 0);
  std::optional<int> status = session.WaitForExit();
  ASSERT_TRUE(status) << session.Screen();
  // With SIGTERM as 15 this is 143, the status a shell reports for a command ended by that signal.
  EXPECT_EQ(*status, 128 + SIGTERM);
  EXPECT_EQ(session.TerminalRestoreProblems(), "");
}

TEST(SignalE2E, EveryCatchableSignalRestoresTheTerminal) {
  // The status is 128 + the signal: the signals that are no fault of the program end it as a
  // termination does, the faults with their default action (a core dump) once the terminal has
  // been put back.
  for (int sig : {SIGINT, SIGHUP, SIGQUIT, SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGUSR1, SIGUSR2,
                  SIGPIPE, SIGALRM, SIGXCPU, SIGVTALRM, SIGPROF, SIGRTMIN}) {
    SCOPED_TRACE(strsignal(sig));
    // The signal ends the program, so the next one needs a session of its own. It is sent while
    // the title is showing, before the main screen.
    TmuxSession session;
    session.Start({VERBINA_BINARY, "."});
    ASSERT_TRUE(session.WaitUntil(TitleShown()));
    int pid = session.ProgramPid();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(pid, sig), 0);
    std::optional<int> status = session.WaitForExit();
    ASSERT_TRUE(status) << session.Screen();
    EXPECT_EQ(*status, 128 + sig);
    EXPECT_EQ(session.TerminalRestoreProblems(), "");
  }
}

TEST_F(BrowseE2E, SmallTerminalShowsANoticeUntilItGrows) {
  // The = makes tmux match the session name exactly; without it a name that merely begins with
  // verbina could match too.
  session.Tmux({"resize-window", "-t", "=verbina", "-x", "60", "-y", "20"});
  ASSERT_TRUE(session.WaitUntil(OnScreen("80x25")));
  session.Tmux({"resize-window", "-t", "=verbina", "-x", "80", "-y", "25"});
  // The repaint reaches tmux in pieces; wait for its last row as well as the table.
  ASSERT_TRUE(session.WaitUntil(
      [](const ScreenShot& s) { return MiddleSlovak(s) == "dom" && s.RowContains(25, "Vyhladávanie"); }));
  QuitFromMainScreen(session);
}

}  // namespace
}  // namespace verbina::e2e
