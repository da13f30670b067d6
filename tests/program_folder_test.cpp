// The program's dictionary folder: the user's folder from the environment, seeded while it holds no
// dictionary; a given folder used as it is; a folder that cannot be used refused in one line.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "console/terminal/terminal_backend.h"
#include "folder/folder.h"
#include "folder/init.h"
#include "folder/program_folder.h"
#include "folder/writers.h"
#include "store/files.h"
#include "store/formats.h"
#include "support/data_files_fixture.h"
#include "support/dictionary.h"
#include "support/faulty_files.h"
#include "support/problems.h"
#include "support/source_tables.h"

namespace verbina {
namespace {

namespace fs = std::filesystem;
using testing::ReadDataFiles;
using testing::TempDir;

// Sets the variables for one test and puts the old values back.
class Environment {
 public:
  Environment(std::initializer_list<std::pair<const char*, std::optional<std::string>>> values) {
    for (const auto& [name, value] : values) {
      const char* old = std::getenv(name);
      saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
      Set(name, value);
    }
  }
  ~Environment() {
    for (const auto& [name, value] : saved_) Set(name, value);
  }

 private:
  static void Set(const std::string& name, const std::optional<std::string>& value) {
    if (value) {
      ::setenv(name.c_str(), value->c_str(), 1);
    } else {
      ::unsetenv(name.c_str());
    }
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(UserFolder, FromTheEnvironment) {
  struct Case {
    std::optional<std::string> own, xdg, home, folder;
  };
  const Case cases[] = {
      {"/d/own", "/d/data", "/d/home", "/d/own"},
      {"relative/own", std::nullopt, "/d/home", "relative/own"},
      {"", "/d/data", "/d/home", "/d/data/verbina"},
      {std::nullopt, "/d/data/", "/d/home", "/d/data/verbina"},
      {std::nullopt, "relative", "/d/home", "/d/home/.local/share/verbina"},
      {std::nullopt, "", "/d/home", "/d/home/.local/share/verbina"},
      {std::nullopt, std::nullopt, "/d/home", "/d/home/.local/share/verbina"},
      {std::nullopt, std::nullopt, "", std::nullopt},
      {std::nullopt, "relative", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.own.value_or("-") + " " + c.xdg.value_or("-") + " " + c.home.value_or("-"));
    Environment env{{"VERBINA_DIR", c.own}, {"XDG_DATA_HOME", c.xdg}, {"HOME", c.home}};
    EXPECT_EQ(folder::UserFolder(), c.folder);
  }
}

class ProgramFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int file = 1; file <= DataFileCount; ++file) shipped.Write(Name(file), "shipped " + Name(file));
  }
  static std::string Name(int file) { return std::string(LayoutOf(file).name); }
  // Settles the user's folder `mine` with the shipped data found, or none.
  folder::SettledFolder SettleMine(const std::string& mine, bool found = true,
                                   FileSystem& fileSystem = PosixFileSystem()) {
    Environment env{{"VERBINA_DIR", mine}};
    const auto find = [&] {
      ++searches;
      folder::ShippedData data;
      data.looked = {"/nowhere/share/verbina", shipped.path()};
      if (found) data.folder = shipped.path();
      return data;
    };
    return folder::SettleFolder(std::nullopt, find, fileSystem);
  }
  folder::SettledFolder SettleGiven(const std::string& folder) {
    return folder::SettleFolder(folder, [&] {
      ++searches;
      return folder::ShippedData{};
    });
  }
  static std::size_t Entries(const std::string& folder) {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
  }
  TempDir shipped, home;
  int searches = 0;
};

TEST_F(ProgramFolder, TheUserFolderIsSeededWhileItHoldsNoDictionary) {
  const std::string missing = home.File("a/verbina");
  const std::string emptyFolder = home.File("empty");
  fs::create_directory(emptyFolder);
  const std::string emptyFiles = home.File("empty-files");
  fs::create_directory(emptyFiles);
  for (int file = 1; file <= DataFileCount; ++file) home.Write("empty-files/" + Name(file), "");
  for (const std::string& folder : {missing, emptyFolder, emptyFiles}) {
    SCOPED_TRACE(folder);
    const folder::SettledFolder settled = SettleMine(folder);
    EXPECT_EQ(settled.path, folder);
    EXPECT_EQ(settled.note, "a new dictionary in " + folder + ", copied from " + shipped.path());
    EXPECT_EQ(ReadDataFiles(folder), ReadDataFiles(shipped.path()));
    EXPECT_EQ(Entries(folder), 13u);  // the eleven files, the base and the writers' lock: nothing else

    EXPECT_EQ(SettleMine(folder).note, "");  // the next start finds the dictionary
  }
}

// Seeding and init put the shipped files and the base in place in one switch. Failed or killed (in
// a forked child) at any call of either (the lock file, each new file's write and flush, the
// journal, each rename, the folder's flushes), they leave a folder that holds none of the data
// files and no base, or a journal that the next writer finishes, or all of them. Then the next
// start of the program (after a seeding) or the next init opens the shipped dictionary whole with
// its base, and nothing else is left but the lock.
TEST_F(ProgramFolder, SeedingAndInitStoppedAtAnyCallLeaveAllOrNoneOfTheShippedFiles) {
  testing::WriteWholeDictionary(shipped);
  // The data files and the base.
  const auto state = [](const std::string& folder) {
    std::ifstream base(folder + "/verbina.base", std::ios::binary);
    return std::pair(ReadDataFiles(folder), std::string(std::istreambuf_iterator<char>(base), {}));
  };
  std::vector<std::string> names;
  for (int file = 1; file <= DataFileCount; ++file) names.push_back(Name(file));
  names.push_back(".verbina.lock");
  names.push_back("verbina.base");
  std::sort(names.begin(), names.end());
  struct Writer {
    const char* name;
    std::function<void(const std::string&, FileSystem&)> run;
  };
  const Writer writers[] = {
      {"seeding",
       [&](const std::string& mine, FileSystem& fileSystem) { SettleMine(mine, true, fileSystem); }},
      {"init",
       [&](const std::string& mine, FileSystem& fileSystem) {
         std::ostringstream ignored;
         folder::Init(mine, shipped.path(), ignored, ignored, fileSystem);
       }},
  };
  for (const Writer& writer : writers) {
    long calls = 0;
    std::pair<std::array<std::string, DataFileCount>, std::string> whole;
    {
      testing::FaultyFileSystem counting;
      writer.run(home.File(std::string(writer.name) + "-counted"), counting);
      calls = counting.calls;
      ASSERT_EQ(counting.Count(testing::Call::Rename), DataFileCount + 2);  // the base's, the journal's
      whole = state(home.File(std::string(writer.name) + "-counted"));
      ASSERT_EQ(whole.first, ReadDataFiles(shipped.path()));
      ASSERT_NE(whole.second, "");
    }
    for (const bool kill : {false, true}) {
      std::array<long, 3> outcomes{};  // none, a journal, all
      for (long n = 1; n <= calls; ++n) {
        SCOPED_TRACE(std::string(writer.name) + (kill ? " killed" : " failed") + " at call " +
                     std::to_string(n) + " of " + std::to_string(calls));
        const std::string mine =
            home.File(std::string(writer.name) + (kill ? "-kill" : "-fail") + std::to_string(n));
        if (kill) {
          const pid_t child = ::fork();
          ASSERT_GE(child, 0);
          if (child == 0) {
            testing::FaultyFileSystem faulty;
            faulty.KillAtCall(n);
            try {
              writer.run(mine, faulty);
            } catch (...) {
              ::_exit(1);
            }
            ::_exit(0);
          }
          int status = 0;
          ASSERT_EQ(::waitpid(child, &status, 0), child);
          ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        } else {
          testing::FaultyFileSystem faulty;
          faulty.FailCall(n, EIO);
          try {
            writer.run(mine, faulty);
          } catch (const ToolError&) {
          }
        }
        const auto left = state(mine);
        const bool none =
            left.second.empty() && std::all_of(left.first.begin(), left.first.end(),
                                               [](const std::string& bytes) { return bytes.empty(); });
        const bool journal = fs::exists(mine + "/.verbina.journal");
        EXPECT_TRUE((none && !journal) || journal || left == whole);
        ++outcomes[journal ? 1 : none ? 0 : 2];

        if (std::string(writer.name) == "seeding") {
          SettleMine(mine);
          testing::FakeHooks hooks;
          DataFiles files(hooks, mine);
          files.OpenDataFiles();
        } else {
          writer.run(mine, PosixFileSystem());
        }
        EXPECT_EQ(state(mine), whole);
        EXPECT_EQ(testing::Problems(mine), std::vector<std::string>{});
        std::vector<std::string> now;
        for (const auto& entry : fs::directory_iterator(mine)) now.push_back(entry.path().filename());
        std::sort(now.begin(), now.end());
        EXPECT_EQ(now, names);
      }
      EXPECT_GT(outcomes[0], 0);
      EXPECT_GT(outcomes[1], 0);
      if (!kill) {
        EXPECT_GT(outcomes[2], 0);  // the last flush failed
      }
    }
  }
}

// The program catches the signals that end it the orderly way before it settles its folder: one
// that comes in the middle of the seeding's renames is kept, the seeding runs to its end, and the
// program then ends with it (in a forked child, as the program would).
TEST_F(ProgramFolder, ASignalDuringTheSeedingIsKeptUntilTheSeedingIsDone) {
  struct SignalAtRename : testing::FaultyFileSystem {
    int Rename(const std::string& from, const std::string& to) override {
      if (Count(testing::Call::Rename) == 3) ::raise(SIGTERM);  // the journal's, then two files
      return FaultyFileSystem::Rename(from, to);
    }
  };
  const std::string mine = home.File("mine");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    TerminalBackend::CatchEndSignals();
    SignalAtRename signalling;
    SettleMine(mine, true, signalling);
    ::_exit(TerminalBackend::EndSignal());
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), SIGTERM);
  EXPECT_EQ(ReadDataFiles(mine), ReadDataFiles(shipped.path()));
  EXPECT_FALSE(fs::exists(mine + "/.verbina.journal"));
}

// An earlier build seeded a file at a time, each whole: stopped part way, it left a folder that
// holds some of the shipped files, byte for byte, and lacks the others (missing or empty). The
// next start seeds those it lacks. A folder that holds any other file, one byte changed or a verb
// file of its own, is left as it is.
TEST_F(ProgramFolder, AFolderSeededPartWayIsFinishedAndNoOtherIsTouched) {
  testing::WriteWholeDictionary(shipped);
  const auto whole = ReadDataFiles(shipped.path());
  struct Case {
    const char* what;
    std::vector<int> present, empty;
    int changed;  // a present file with one byte changed, or 0
    bool finished;
  };
  const Case cases[] = {
      {"three word and index files", {HolNed, NemNed, HolAbc}, {SloNed, AngGrm}, 0, true},
      {"the eight, no verb files",
       {HolNed, NemNed, SloNed, AngNed, HolAbc, NemAbc, SloAbc, AngAbc},
       {},
       0,
       true},
      {"a verb file alone", {NemGrm}, {}, 0, true},
      {"one byte changed", {HolNed, NemNed, HolAbc}, {}, HolNed, false},
      {"a verb file of its own", {HolNed, NemNed, HolAbc, AngGrm}, {}, AngGrm, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir mine;
    for (int file : c.present) {
      std::string bytes = whole[FileSlot(file)];
      if (file == c.changed) bytes[1] ^= 1;
      mine.Write(Name(file), bytes);
    }
    for (int file : c.empty) mine.Write(Name(file), "");
    const auto before = ReadDataFiles(mine.path());
    const folder::SettledFolder settled = SettleMine(mine.path());
    if (c.finished) {
      EXPECT_EQ(settled.note, "the dictionary in " + mine.path() +
                                  ", copied part way by an earlier start, completed from " + shipped.path());
      EXPECT_EQ(ReadDataFiles(mine.path()), whole);
    } else {
      EXPECT_EQ(settled.note, "");
      EXPECT_EQ(ReadDataFiles(mine.path()), before);
    }
    EXPECT_EQ(fs::exists(mine.File("verbina.base")), c.finished);
  }
}

TEST_F(ProgramFolder, AUserFolderHoldingAnyDataFileIsLeftAsItIs) {
  for (int file : {HolNed, SloAbc, AngGrm}) {
    SCOPED_TRACE(Name(file));
    TempDir mine;
    mine.Write(Name(file), "mine");
    const folder::SettledFolder settled = SettleMine(mine.path());
    EXPECT_EQ(settled.note, "");
    EXPECT_EQ(Entries(mine.path()), 1u);
    EXPECT_EQ(mine.Read(Name(file)), "mine");
  }
  // One that holds all eleven is not even compared with the shipped files.
  searches = 0;
  TempDir full;
  for (int file = 1; file <= DataFileCount; ++file) full.Write(Name(file), "mine");
  EXPECT_EQ(SettleMine(full.path()).note, "");
  EXPECT_EQ(searches, 0);
}

TEST_F(ProgramFolder, WithoutShippedDataTheUserFolderIsMadeAndTheNoteSaysWhere) {
  const std::string folder = home.File("new/verbina");
  const folder::SettledFolder settled = SettleMine(folder, /*found=*/false);
  EXPECT_EQ(settled.note, "no shipped dictionary found (looked in /nowhere/share/verbina, " + shipped.path() +
                              "); starting on empty files in " + folder);
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_EQ(Entries(folder), 0u);  // the program creates the files
}

TEST_F(ProgramFolder, AGivenFolderIsUsedAsItIsAndNeverSeeded) {
  const folder::SettledFolder settled = SettleGiven(home.path());
  EXPECT_EQ(settled.path, home.path());
  EXPECT_EQ(settled.note, "");
  EXPECT_EQ(Entries(home.path()), 0u);
  EXPECT_EQ(searches, 0);
}

TEST_F(ProgramFolder, AFolderThatCannotBeUsedIsRefusedInOneLine) {
  home.Write("file", "x");
  fs::create_directory(home.File("odd"));
  fs::create_directory(home.File("odd/slo.abc"));
  struct Case {
    std::string folder, message;
    bool mine;  // refused as the user's folder too (a missing one is made)
  };
  const Case cases[] = {
      {home.File("missing"), home.File("missing") + ": no such folder (create it for a new dictionary)",
       false},
      {home.File("file"), home.File("file") + ": not a folder", true},
      {home.File("file/sub"), home.File("file/sub") + ": Not a directory", true},
      {home.File("odd"), home.File("odd/slo.abc") + ": not a regular file", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    try {
      SettleGiven(c.folder);
      ADD_FAILURE() << "accepted";
    } catch (const ToolError& error) {
      EXPECT_EQ(std::string(error.what()), c.message);
    }
    EXPECT_FALSE(fs::exists(home.File("missing")));
    // The user's folder is checked the same way.
    if (c.mine) {
      EXPECT_THROW(SettleMine(c.folder), ToolError);
    }
  }
  EXPECT_EQ(Entries(home.File("odd")), 1u);
}

// Once the terminal is given back the program says the settling's note again, and that a newer
// dictionary than the folder's is shipped: as check says it, from the base's first lines alone.
// Without shipped data found there is no second note.
TEST_F(ProgramFolder, AfterTheRunTheNotesOfTheStartAndOfANewerDictionary) {
  testing::WriteWholeDictionary(shipped);
  const std::string newer =
      "a newer dictionary (2027.01.05) is shipped; 'verbina-data update' brings it in and keeps your own "
      "words";
  const std::string noBase =
      newer + " (the folder names no dictionary it came from: seeded by an earlier build, or your own)";
  const auto own = [](const TempDir& mine) { testing::WriteWholeDictionary(mine); };
  const struct {
    const char* what;
    std::function<void(const TempDir& mine)> prepare;  // before the start, with the version 2026.12.21
    bool given;                                        // the folder given as the argument
    std::vector<std::string> notes;                    // {} stands for the folder
  } cases[] = {
      {"a first start",
       [](const TempDir&) {},
       false,
       {"a new dictionary in {}, copied from " + shipped.path()}},
      {"a folder seeded from an older version",
       [&](const TempDir& mine) { SettleMine(mine.path()); },
       false,
       {newer}},
      {"a folder of its own", own, false, {noBase}},
      {"a folder of its own, given", own, true, {noBase}},
      {"a damaged base",
       [&](const TempDir& mine) {
         SettleMine(mine.path());
         mine.Write("verbina.base", "verbina base 9\nversion 2026.12.21\n");
       },
       false,
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir mine;
    shipped.Write("verbina.version", "2026.12.21\n");
    c.prepare(mine);
    shipped.Write("verbina.version", "2027.01.05\n");
    const folder::SettledFolder settled = c.given ? SettleGiven(mine.path()) : SettleMine(mine.path());
    std::vector<std::string> notes;
    for (std::string note : c.notes) {
      if (const std::size_t at = note.find("{}"); at != std::string::npos) note.replace(at, 2, mine.path());
      notes.push_back(note);
    }
    EXPECT_EQ(folder::EndOfRunNotes(settled, [&] { return folder::ShippedData{shipped.path(), {}}; }), notes);
    notes = settled.note.empty() ? std::vector<std::string>{} : std::vector<std::string>{settled.note};
    EXPECT_EQ(folder::EndOfRunNotes(settled, [] { return folder::ShippedData{}; }), notes);
  }
}

TEST_F(ProgramFolder, WithoutHomeNorVerbinaDirThereIsNoFolder) {
  Environment env{{"VERBINA_DIR", std::nullopt}, {"XDG_DATA_HOME", std::nullopt}, {"HOME", std::nullopt}};
  try {
    folder::SettleFolder(std::nullopt, [] { return folder::ShippedData{}; });
    ADD_FAILURE() << "accepted";
  } catch (const ToolError& error) {
    EXPECT_EQ(std::string(error.what()),
              "no dictionary folder: HOME is not set (set VERBINA_DIR, or give the folder as an argument)");
  }
}

}  // namespace
}  // namespace verbina
