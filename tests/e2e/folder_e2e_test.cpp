// Which dictionary folder the program opens: the user's folder from VERBINA_DIR, XDG_DATA_HOME or
// HOME, seeded with the shipped dictionary while it holds none; a folder given as the argument,
// used as it is; and a folder it cannot use, refused in one line before the terminal is touched.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "e2e/program_steps.h"
#include "e2e/test_files.h"
#include "e2e/tmux_session.h"
#include "store/checksum.h"
#include "support/temp_folder.h"

namespace verbina::e2e {
namespace {

namespace fs = std::filesystem;
using testing::Trim;

const std::string ShippedInBuild = VERBINA_BUILD_DIR "/share/verbina";

// The version of the shipped dictionary, the first line of data/VERSION.
std::string DataVersion() {
  std::string version = Read(VERBINA_SOURCE_DIR "/data/VERSION");
  return version.substr(0, version.find('\n'));
}

// The note of a dictionary that is newer than the folder's, for a folder without a base.
std::string NewerNote(bool noBase = true) {
  return "a newer dictionary (" + DataVersion() +
         ") is shipped; 'verbina-data update' brings it in and keeps your own words" +
         (noBase ? " (the folder names no dictionary it came from: seeded by an earlier build, or your own)"
                 : "");
}

// The program's command in an environment of the test's own: HOME is <root>/home, VERBINA_DIR and
// XDG_DATA_HOME unset unless `env` sets them; `env` may end in a command that runs the program.
std::vector<std::string> ProgramCommand(TmuxSession& session, const std::vector<std::string>& env,
                                        const std::vector<std::string>& args) {
  std::vector<std::string> command = {
      "env", "-u", "VERBINA_DIR", "-u", "XDG_DATA_HOME", "HOME=" + session.Path("home")};
  command.insert(command.end(), env.begin(), env.end());
  command.push_back(VERBINA_BINARY);
  command.insert(command.end(), args.begin(), args.end());
  return command;
}

TEST(FolderE2E, TheFolderTheProgramOpens) {
  enum class Expect { Shipped, Own, Empty };
  struct Case {
    std::string name;
    std::vector<std::string> env;   // "{}" stands for the test's root folder
    std::vector<std::string> args;  // likewise
    std::string before;             // a folder made before the start: "" none, "empty", "own"
    std::string folder;             // the dictionary folder, under the root
    Expect expect;
  };
  const Case cases[] = {
      {"no argument, VERBINA_DIR unset", {}, {}, "", "home/.local/share/verbina", Expect::Shipped},
      {"no argument, VERBINA_DIR set", {"VERBINA_DIR={}/mine"}, {}, "", "mine", Expect::Shipped},
      {"no argument, XDG_DATA_HOME set", {"XDG_DATA_HOME={}/data"}, {}, "", "data/verbina", Expect::Shipped},
      {"an empty default folder", {}, {}, "empty", "home/.local/share/verbina", Expect::Shipped},
      {"a default folder with a dictionary", {}, {}, "own", "home/.local/share/verbina", Expect::Own},
      {"FOLDER given", {"VERBINA_DIR={}/mine"}, {"{}/given"}, "empty", "given", Expect::Empty},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TmuxSession session;
    auto place = [&session](std::string text) {
      if (const std::size_t at = text.find("{}"); at != std::string::npos)
        text.replace(at, 2, session.Directory());
      return text;
    };
    const std::string folder = session.Path(c.folder);
    if (!c.before.empty()) fs::create_directories(folder);
    if (c.before == "own") WriteDictionary(folder, {{"kat", "Katze", "macka", "cat"}});
    const std::vector<std::string> before = DataFiles(folder);
    std::vector<std::string> env, args;
    for (const std::string& e : c.env) env.push_back(place(e));
    for (const std::string& a : c.args) args.push_back(place(a));
    ASSERT_NO_FATAL_FAILURE(StartAtMainScreen(session, ProgramCommand(session, env, args)));
    // The table's middle row: a shipped entry, the own one, or blank.
    const ScreenCondition drawn =
        c.expect == Expect::Shipped
            ? ScreenCondition([](const ScreenShot& s) { return Trim(s.Columns(11, 42, 60)) != ""; })
        : c.expect == Expect::Own ? TextAt(11, 42, "macka")
                                  : RowContains(14, "╚");
    ScreenShot main;
    ASSERT_TRUE(session.WaitUntil(drawn, main));
    const std::string middle = Trim(main.Columns(11, 42, 60));
    QuitFromMainScreen(session);
    const std::string note = "verbina: a new dictionary in " + folder + ", copied from " + ShippedInBuild;
    switch (c.expect) {
      case Expect::Shipped:
        EXPECT_EQ(DataFiles(folder), DataFiles(ShippedInBuild));
        EXPECT_NE(Joined(session.Screen()).find(note), std::string::npos) << session.Screen();
        break;
      case Expect::Own:
        for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(DataFiles(folder)[i], before[i]) << DataFileNames[i];
        EXPECT_EQ(Read(folder + "/hol.grm"), "");  // created empty by the program, not seeded
        // No seeding, and the note after the run that this dictionary of its own is not the
        // shipped one, which update brings in.
        EXPECT_FALSE(session.Screen().Contains("verbina: a new dictionary")) << session.Screen();
        EXPECT_NE(Joined(session.Screen()).find("verbina: " + NewerNote()), std::string::npos)
            << session.Screen();
        break;
      case Expect::Empty:
        EXPECT_EQ(middle, "") << main;
        for (const char* name : DataFileNames) {
          EXPECT_TRUE(fs::exists(folder + "/" + name)) << name;
          EXPECT_EQ(Read(folder + "/" + name), "") << name;
        }
        EXPECT_FALSE(session.Screen().Contains("verbina:")) << session.Screen();
        break;
    }
    for (const char* other : {"home", "mine", "data"}) {
      if (c.folder.starts_with(other)) continue;
      EXPECT_FALSE(fs::exists(session.Path(other))) << other;
    }
  }
}

TEST(FolderE2E, AFolderItCannotUseEndsInOneLineBeforeTheTerminalIsTouched) {
  struct Case {
    std::string name, folder, message;  // the folder under the root; the line after "verbina: "
    bool asOtherUser = false;           // run as nobody where the tests run as root
  };
  const Case cases[] = {
      {"a file", "file", "{}/file: not a folder"},
      {"missing", "missing", "{}/missing: no such folder (create it for a new dictionary)"},
      {"a data file that is a folder", "odd", "{}/odd/hol.ned: not a regular file"},
      {"no permission to create the files", "locked",
       "{}/locked: cannot create the data files in it: Permission denied", true},
      {"a default folder that is a file", "", "{}/home/.local/share/verbina: not a folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TmuxSession session;
    const std::string root = session.Directory();
    auto place = [&root](std::string text) { return text.replace(text.find("{}"), 2, root); };
    std::ofstream(session.Path("file")) << "not a folder";
    fs::create_directories(session.Path("odd/hol.ned"));
    fs::create_directories(session.Path("locked"));
    fs::permissions(session.Path("locked"), fs::perms::owner_read | fs::perms::owner_exec |
                                                fs::perms::group_read | fs::perms::group_exec |
                                                fs::perms::others_read | fs::perms::others_exec);
    fs::create_directories(session.Path("home/.local/share"));
    std::ofstream(session.Path("home/.local/share/verbina")) << "not a folder";

    std::vector<std::string> args;
    if (!c.folder.empty()) args.push_back(session.Path(c.folder));
    std::vector<std::string> wrapper;
    if (c.asOtherUser && ::geteuid() == 0) {
      // Root may write anywhere: the program runs as nobody, who needs to reach the folder.
      fs::permissions(fs::path(root).parent_path(), fs::perms::others_read | fs::perms::others_exec,
                      fs::perm_options::add);
      fs::permissions(root, fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
      wrapper = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"};
    }
    session.Start(ProgramCommand(session, wrapper, args));

    std::optional<int> status = session.WaitForExit();
    ASSERT_TRUE(status) << session.Screen();
    EXPECT_EQ(*status, 2);
    const ScreenShot shot = session.Screen();
    EXPECT_EQ(Trim(Joined(shot)), "verbina: " + place(c.message)) << shot;  // nothing else drawn
    EXPECT_EQ(session.TerminalRestoreProblems(), "");
    EXPECT_TRUE(fs::is_empty(session.Path("locked")));
    EXPECT_FALSE(fs::exists(session.Path("missing")));
  }
}

// The notes of a start stand on the terminal after the run, where the title screen no longer covers
// them: the first start's, said before the terminal is taken, comes again after it is given back.
// A later start in a folder seeded from an older dictionary says that a newer one is shipped.
TEST(FolderE2E, AfterTheRunTheNotesOfTheFirstStartAndOfANewerDictionaryStand) {
  TmuxSession first;
  const std::string folder = first.Path("home/.local/share/verbina");
  ASSERT_NO_FATAL_FAILURE(StartAtMainScreen(first, ProgramCommand(first, {}, {})));
  QuitFromMainScreen(first);
  const std::string seeded = Joined(first.Screen());
  const std::string note = "verbina: a new dictionary in " + folder + ", copied from " + ShippedInBuild;
  const std::size_t early = seeded.find(note);
  ASSERT_NE(early, std::string::npos) << first.Screen();
  EXPECT_NE(seeded.find(note, early + note.size()), std::string::npos) << first.Screen();
  EXPECT_EQ(seeded.find("newer"), std::string::npos) << first.Screen();

  // The base as a seeding from an older version would have written it.
  std::string base = Read(folder + "/verbina.base");
  const std::string version = "\nversion " + DataVersion() + "\n";
  ASSERT_NE(base.find(version), std::string::npos) << base;
  base.replace(base.find(version), version.size(), "\nversion 2026.1.1\n");
  base.erase(base.rfind("end crc32 "));
  std::ofstream(folder + "/verbina.base", std::ios::binary | std::ios::trunc)
      << base << "end crc32 " << Crc32Hex(base) << "\n";
  TmuxSession later(first.Directory());
  ASSERT_NO_FATAL_FAILURE(StartAtMainScreen(later, ProgramCommand(later, {}, {})));
  QuitFromMainScreen(later);
  EXPECT_EQ(Trim(Joined(later.Screen())), "verbina: " + NewerNote(false)) << later.Screen();
}

// Over the file size limit (ulimit -f 200, and the shipped index files are larger) the first
// start's seeding fails in one line, with status 2 rather than killed by SIGXFSZ part way, and
// copies nothing; the next start seeds the whole dictionary and opens it.
TEST(FolderE2E, ASeedingOverTheFileSizeLimitCopiesNothingAndTheNextStartSeedsAll) {
  TmuxSession limited;
  const std::string folder = limited.Path("mine");
  std::vector<std::string> command = {"/bin/sh", "-c", "ulimit -f 200; exec \"$@\"", "sh"};
  for (const std::string& part : ProgramCommand(limited, {"VERBINA_DIR=" + folder}, {}))
    command.push_back(part);
  limited.Start(command);
  const std::optional<int> status = limited.WaitForExit();
  ASSERT_TRUE(status) << limited.Screen();
  EXPECT_EQ(*status, 2);
  const std::string said = Trim(Joined(limited.Screen()));
  EXPECT_TRUE(said.starts_with("verbina: " + folder + "/.hol.abc.verbina-")) << said;
  EXPECT_TRUE(said.ends_with(": File too large")) << said;
  EXPECT_EQ(limited.TerminalRestoreProblems(), "");
  for (const char* name : DataFileNames) EXPECT_FALSE(fs::exists(folder + "/" + name)) << name;

  TmuxSession next(limited.Directory());
  ASSERT_NO_FATAL_FAILURE(StartAtMainScreen(next, ProgramCommand(next, {"VERBINA_DIR=" + folder}, {})));
  QuitFromMainScreen(next);
  EXPECT_EQ(DataFiles(folder), DataFiles(ShippedInBuild));
}

}  // namespace
}  // namespace verbina::e2e
