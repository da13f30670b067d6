// tools/run on an empty folder: it builds the program and the data tool, seeds the folder with the
// shipped dictionary and starts the program there, where a search finds a shipped word.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "e2e/program_steps.h"
#include "e2e/test_files.h"
#include "e2e/tmux_session.h"
#include "support/temp_folder.h"

namespace verbina::e2e {
namespace {

using testing::Trim;

TEST(RunCommandE2E, SeedsAnEmptyFolderAndFindsAShippedWordWithV) {
  TmuxSession session;  // its folder is new and empty
  // The run command's own Release build, kept in this build tree so that later runs are quick.
  session.Start({"env", "VERBINA_BUILD_ROOT=" VERBINA_BUILD_DIR "/tools-run", VERBINA_SOURCE_DIR "/tools/run",
                 session.Directory()});
  // The title can take minutes to appear, because the command may first have to compile
  // everything.
  ASSERT_TRUE(session.WaitUntil(TitleShown(), std::chrono::seconds(240)));
  for (const char* name : DataFileNames) {
    SCOPED_TRACE(name);
    // The seeded files must equal the built ones byte for byte.
    EXPECT_EQ(session.ReadFile(name), Read(std::string(VERBINA_BUILD_DIR "/share/verbina/") + name));
  }

  session.Type(" ");
  ASSERT_TRUE(session.WaitUntil(RowContains(25, "Vyhladávanie")));
  session.Type("v");
  session.Type("dazdnik");
  // The typed word has to stand in the input line before Enter is pressed, so that no key
  // overtakes the drawing.
  ASSERT_TRUE(session.WaitUntil(TextAt(3, 40, "dazdnik")));
  session.Press("Enter");
  ScreenShot found;
  // The shot that met the condition is kept in `found`, so the other three languages are read from
  // the same moment as the Slovak word.
  ASSERT_TRUE(
      session.WaitUntil([](const ScreenShot& s) { return Trim(s.Columns(11, 42, 60)) == "dazdnik"; }, found));
  EXPECT_EQ(Trim(found.Columns(11, 2, 20)), "paraplu") << found;
  EXPECT_EQ(Trim(found.Columns(11, 22, 40)), "Regenschirm") << found;
  EXPECT_EQ(Trim(found.Columns(11, 62, 78)), "umbrella") << found;

  QuitFromMainScreen(session);
}

// Each case ends before any build, so a plain RunProcess without a terminal is enough.
TEST(RunCommandE2E, ArgumentsAreCheckedBeforeAnythingIsBuilt) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out, err;  // what each begins with
  };
  const Case cases[] = {
      {{"--help"}, 0, "Usage: tools/run [FOLDER]", ""},
      {{"-h"}, 0, "Usage: tools/run [FOLDER]", ""},
      {{"--bogus"}, 2, "", "run: unknown option '--bogus'\nUsage: tools/run [FOLDER]"},
      {{"one", "two"}, 2, "", "run: one folder at most\nUsage: tools/run [FOLDER]"},
  };
  for (const Case& c : cases) {
    // Names the case by its first argument, so a case needs at least one.
    SCOPED_TRACE(c.args[0]);
    testing::TempDir folder;
    ProcessOptions options;
    options.directory = folder.path();
    // The build root lies inside the temporary folder, where a build started by mistake would
    // leave a trace for the last check to find.
    options.set = {{"VERBINA_BUILD_ROOT", folder.path() + "/build"}};
    std::vector<std::string> argv = {VERBINA_SOURCE_DIR "/tools/run"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    ProcessResult r = RunProcess(argv, options);
    EXPECT_EQ(r.status, c.status);
    // Compares beginnings only: for "Usage: tools/run [FOLDER]" the first 25 characters count, and
    // an empty expectation accepts any output.
    EXPECT_EQ(r.out.substr(0, c.out.size()), c.out) << r.out;
    EXPECT_EQ(r.err.substr(0, c.err.size()), c.err) << r.err;
    EXPECT_FALSE(std::filesystem::exists(folder.path() + "/build"));  // nothing was built
  }
}

TEST(RunCommandE2E, AFolderWithSpacesInItsName) {
  TmuxSession session;
  // Neither of the two levels exists yet, so the command has to create both, and each has a space
  // that unquoted shell code would split at.
  const std::string folder = session.Directory() + "/my dictionary/with spaces";
  session.Start(
      {"env", "VERBINA_BUILD_ROOT=" VERBINA_BUILD_DIR "/tools-run", VERBINA_SOURCE_DIR "/tools/run", folder});
  ASSERT_TRUE(session.WaitUntil(TitleShown(), std::chrono::seconds(240)));
  for (const char* name : DataFileNames) EXPECT_TRUE(std::filesystem::exists(folder + "/" + name)) << name;
  session.Type(" ");
  ASSERT_TRUE(session.WaitUntil(RowContains(25, "Vyhladávanie")));
  QuitFromMainScreen(session);
}

TEST(RunCommandE2E, WithoutAFolderTheProgramOpensTheUsersFolderAndAFileIsRefusedByIt) {
  TmuxSession session;
  const std::string home = session.Path("home");
  // An ASSERT inside a helper only leaves the helper; this macro makes the test stop as well.
  // VERBINA_DIR and XDG_DATA_HOME are removed so that settings of whoever runs the tests cannot
  // choose the folder, and HOME points into the session's own folder.
  ASSERT_NO_FATAL_FAILURE(StartAtMainScreen(
      session,
      {"env", "-u", "VERBINA_DIR", "-u", "XDG_DATA_HOME", "HOME=" + home,
       "VERBINA_BUILD_ROOT=" VERBINA_BUILD_DIR "/tools-run", VERBINA_SOURCE_DIR "/tools/run"},
      std::chrono::seconds(240)));
  // The usual place for user data when XDG_DATA_HOME is not set.
  const std::string folder = home + "/.local/share/verbina";
  for (const char* name : DataFileNames) EXPECT_FALSE(Read(folder + "/" + name).empty()) << name;
  QuitFromMainScreen(session);

  // A second session is needed, since Start throws on one that has already been started.
  TmuxSession refused;
  refused.WriteFile("file", "not a folder");
  refused.Start({"env", "VERBINA_BUILD_ROOT=" VERBINA_BUILD_DIR "/tools-run", VERBINA_SOURCE_DIR "/tools/run",
                 refused.Path("file")});
  // Waits for the end and not for the title, again with time for a build.
  std::optional<int> status = refused.WaitForExit(std::chrono::seconds(240));
  ASSERT_TRUE(status) << refused.Screen();
  EXPECT_EQ(*status, 2);
  EXPECT_TRUE(refused.Screen().Contains("verbina: " + refused.Path("file") + ": not a folder"))
      << refused.Screen();
}

}  // namespace
}  // namespace verbina::e2e
