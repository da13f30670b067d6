/*
 * Starts the program in different surroundings and checks what it shows, how it ends and what it
 * leaves in its folder. Runs that need a terminal go through TmuxSession, which starts the
 * program, waits for screens, sends keys and reads the exit status. Runs that must end without one
 * go through RunProcess in a temporary folder. The refusals also check that no data file was
 * created.
 */
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/program_steps.h"
#include "e2e/test_files.h"
#include "e2e/tmux_session.h"
#include "support/temp_folder.h"

namespace verbina::e2e {
namespace {

TEST(StartupE2E, EmptyFolderShowsTitleThenMainScreenAndQuitsCleanly) {
  TmuxSession session;
  session.Start({VERBINA_BINARY, "."});

  // Both texts are tested on the same shot: the heading must still be in row 4 when the version
  // line has reached row 23.
  ASSERT_TRUE(session.WaitUntil([](const ScreenShot& s) {
    return s.RowContains(4, " Nederlands-Duits-Slowaaks-Engels woordenboek") &&
           s.TextAt(23, 60, TitleVersion);
  }));

  session.Type(" ");
  ASSERT_TRUE(session.WaitUntil([](const ScreenShot& s) {
    return s.RowContains(25, "Vyhladávanie") && s.RowContains(8, "Holandsky") &&
           s.RowContains(8, "Slovensky") && s.RowContains(3, "Slovensky");
  }));

  QuitFromMainScreen(session);

  for (const char* name : DataFileNames) {
    SCOPED_TRACE(name);
    // Stops here when a file is missing, because file_size would throw.
    ASSERT_TRUE(session.Exists(name));
    // Starting in an empty folder creates the data files, and a visit without entries leaves them
    // at zero bytes.
    EXPECT_EQ(std::filesystem::file_size(session.Path(name)), 0u);
  }
}

TEST(StartupE2E, ThePcColoursReachA256ColourTerminalWithTheirRealValues) {
  TmuxSession session;
  ASSERT_NO_FATAL_FAILURE(StartAtMainScreen(session));
  std::vector<std::vector<StyledCell>> cells = session.StyledScreen();
  // Takes screen positions counted from 1: at(8, 1) reads cells[7][0]. It does not check the
  // range.
  auto at = [&cells](int row, int col) {
    return cells[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(col - 1)];
  };
  // Brown on light grey frames: #AA5500 and #AAAAAA are palette entries 130 and 248.
  EXPECT_EQ(at(8, 1).ch, "╔");
  EXPECT_EQ(at(8, 1).fg, 130);
  EXPECT_EQ(at(8, 1).bg, 248);
  // The menu's hotkey marks, light red on blue: 203 on 19; the highlighted header, cyan on magenta.
  EXPECT_EQ(at(25, 3).fg, 203);
  EXPECT_EQ(at(25, 3).bg, 19);
  // This is palette entry 37; the SGR number 37 would have been parsed as colour 7.
  EXPECT_EQ(at(8, 47).fg, 37);
  EXPECT_EQ(at(8, 47).bg, 127);
  QuitFromMainScreen(session);
}

TEST(StartupE2E, RefusesToRunWithoutATerminal) {
  testing::TempDir folder;
  // RunProcess captures the output, so the program finds no terminal there.
  ProcessOptions options;
  options.directory = folder.path();
  ProcessResult r = RunProcess({VERBINA_BINARY, "."}, options);
  EXPECT_EQ(r.status, 2);
  // The whole text is compared, so nothing else may be printed beside the message.
  EXPECT_EQ(r.err, "verbina: needs a terminal (standard input and output must be a tty)\n");
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(std::filesystem::is_empty(folder.path()));  // nothing was opened, not even the lock
}

TEST(StartupE2E, RefusesATerminalTypeItCannotUse) {
  struct Case {
    // Words for `env`: an assignment sets TERM, and "-u" with a name removes it. Empty and removed
    // must give the same message.
    std::vector<std::string> env;
    std::string message;
  };
  const Case cases[] = {
      {{"TERM=no-such-term"}, "verbina: cannot use terminal type \"no-such-term\": not known here"},
      {{"TERM="}, "verbina: cannot use terminal type \"\": TERM is not set"},
      {{"-u", "TERM"}, "verbina: cannot use terminal type \"\": TERM is not set"},
      {{"TERM=dumb"}, "verbina: cannot use terminal type \"dumb\": it cannot move the cursor"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    TmuxSession session;
    // This `env` runs inside the one that Start adds, so its TERM replaces the xterm-256color set
    // there.
    std::vector<std::string> command = {"env"};
    command.insert(command.end(), c.env.begin(), c.env.end());
    command.insert(command.end(), {VERBINA_BINARY, "."});
    session.Start(command);
    std::optional<int> status = session.WaitForExit();
    ASSERT_TRUE(status) << session.Screen();
    EXPECT_EQ(*status, 2);
    // The message can still be read after the end, because the session keeps its pane open.
    EXPECT_TRUE(session.Screen().Contains(c.message)) << session.Screen();
    // A refusal, too, has to leave the terminal modes, the cursor and the normal screen as they
    // were.
    EXPECT_EQ(session.TerminalRestoreProblems(), "");
    EXPECT_FALSE(session.Exists("hol.ned"));  // nothing was opened
  }
}

TEST(StartupE2E, HelpAndVersionWithoutATerminalAndOtherArgumentsRefused) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out, err;  // what each begins with
  };
  // An option counts only when it stands alone: "--help" with a second argument is refused as
  // unknown. An empty argument is refused too, and not taken for a folder.
  const Case cases[] = {
      {{"--help"}, 0, "Usage: verbina [FOLDER]\n       verbina --help | --version\n", ""},
      {{"--version"}, 0, "verbina 1.50\n", ""},
      {{"--bogus"}, 2, "", "verbina: unknown argument '--bogus'\nUsage: verbina"},
      {{"-"}, 2, "", "verbina: unknown argument '-'\nUsage: verbina"},
      {{""}, 2, "", "verbina: unknown argument ''\nUsage: verbina"},
      {{"one", "two"}, 2, "", "verbina: one folder at most\nUsage: verbina"},
      {{"--help", "x"}, 2, "", "verbina: unknown argument '--help'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    testing::TempDir folder;
    ProcessOptions options;
    options.directory = folder.path();
    std::vector<std::string> argv = {VERBINA_BINARY};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    ProcessResult r = RunProcess(argv, options);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out.substr(0, c.out.size()), c.out) << r.out;
    EXPECT_EQ(r.err.substr(0, c.err.size()), c.err) << r.err;
    // The comparison of beginnings accepts anything when the expected text is empty, so a
    // successful call is checked here for a silent error stream.
    if (c.err.empty()) {
      EXPECT_EQ(r.err, "");
    }
    // One data file stands for all: if it is absent, the folder was not opened.
    EXPECT_FALSE(std::filesystem::exists(folder.File("hol.ned")));
  }
}

}  // namespace
}  // namespace verbina::e2e
