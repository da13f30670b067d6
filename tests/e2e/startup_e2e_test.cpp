#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/tmux_session.h"

namespace verbina::e2e {
namespace {

constexpr std::array<const char*, 11> DataFileNames = {
    "hol.ned", "nem.ned", "slo.ned", "ang.ned", "hol.abc", "nem.abc",
    "slo.abc", "ang.abc", "hol.grm", "nem.grm", "ang.grm",
};

TEST(StartupE2E, EmptyFolderShowsTitleThenMainScreenAndQuitsCleanly) {
  TmuxSession session;
  session.Start({VERBINA_BINARY});

  ASSERT_TRUE(session.WaitUntil([](const ScreenShot& s) {
    return s.RowContains(4, " Nederlands-Duits-Slowaaks-Engels woordenboek") &&
           s.TextAt(23, 60, "Verbina v 1.50");
  }));

  session.Type(" ");
  ASSERT_TRUE(session.WaitUntil([](const ScreenShot& s) {
    return s.RowContains(25, "Vyhladávanie") && s.RowContains(8, "Holandsky") &&
           s.RowContains(8, "Slovensky") && s.RowContains(3, "Slovensky");
  }));

  session.Type("q");
  ASSERT_TRUE(session.WaitForRowContaining(1, "Skutocne chces koncit (a/n) ?"));

  session.Type("a");
  std::optional<int> status = session.WaitForExit();
  ASSERT_TRUE(status.has_value()) << "still running:" << session.Screen();
  EXPECT_EQ(*status, 0) << session.Screen();

  for (const char* name : DataFileNames) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(session.Exists(name));
    EXPECT_EQ(std::filesystem::file_size(session.Path(name)), 0u);
  }
}

TEST(StartupE2E, RefusesToRunWithoutATerminal) {
  TmuxSession folder;  // only for its temporary directory; nothing is started
  ProcessOptions options;
  options.directory = folder.Directory();
  ProcessResult r = RunProcess({VERBINA_BINARY}, options);
  EXPECT_NE(r.status, 0);
  EXPECT_FALSE(r.err.empty());
}

TEST(StartupE2E, RefusesATerminalTypeItCannotUse) {
  struct Case {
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
    std::vector<std::string> command = {"env"};
    command.insert(command.end(), c.env.begin(), c.env.end());
    command.push_back(VERBINA_BINARY);
    session.Start(command);
    std::optional<int> status = session.WaitForExit();
    ASSERT_TRUE(status) << session.Screen();
    EXPECT_EQ(*status, 2);
    EXPECT_TRUE(session.Screen().Contains(c.message)) << session.Screen();
    EXPECT_EQ(session.TerminalRestoreProblems(), "");
    EXPECT_FALSE(session.Exists("hol.ned"));  // nothing was opened
  }
}

}  // namespace
}  // namespace verbina::e2e
