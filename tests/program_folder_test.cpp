// The program's dictionary folder: the user's folder from the environment, seeded while it holds no
// dictionary; a given folder used as it is; a folder that cannot be used refused in one line.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "folder/folder.h"
#include "folder/program_folder.h"
#include "folder/writers.h"
#include "store/formats.h"
#include "support/dictionary.h"
#include "support/faulty_files.h"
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
    EXPECT_EQ(Entries(folder), 12u);  // the eleven files and the writers' lock: nothing else left behind

    EXPECT_EQ(SettleMine(folder).note, "");  // the next start finds the dictionary
  }
}

// The seeding writes on the file system it is given. Failed at any of its calls (the lock file,
// each copy's write, flush and placing, the folder's flush), the start is refused in one line or
// goes on; once the next writer ran, each file is the shipped one whole or none, and nothing
// else is left but the lock.
TEST_F(ProgramFolder, ASeedingFailedAtAnyCallLeavesNoFileHalfCopied) {
  long calls = 0;
  {
    testing::FaultyFileSystem counting;
    SettleMine(home.File("counted"), true, counting);
    EXPECT_EQ(ReadDataFiles(home.File("counted")), ReadDataFiles(shipped.path()));
    calls = counting.calls;
    ASSERT_EQ(counting.Count(testing::Call::Link), DataFileCount);
  }
  long refused = 0;
  for (long n = 1; n <= calls; ++n) {
    SCOPED_TRACE("call " + std::to_string(n) + " of " + std::to_string(calls));
    const std::string mine = home.File("mine" + std::to_string(n));
    testing::FaultyFileSystem faulty;
    faulty.FailCall(n, EIO);
    try {
      SettleMine(mine, true, faulty);
    } catch (const ToolError&) {
      ++refused;
    }
    std::ostringstream ignored;
    folder::LockForWriting(mine, "init", ignored);
    const auto files = ReadDataFiles(mine);
    for (int file = 1; file <= DataFileCount; ++file) {
      const std::string& bytes = files[static_cast<std::size_t>(file - 1)];
      EXPECT_TRUE(bytes.empty() || bytes == "shipped " + Name(file)) << Name(file) << ": " << bytes;
    }
    for (const auto& entry : fs::directory_iterator(mine)) {
      const std::string name = entry.path().filename();
      bool dataFile = false;
      for (int file = 1; file <= DataFileCount; ++file) dataFile = dataFile || name == Name(file);
      EXPECT_TRUE(dataFile || name == ".verbina.lock") << name;
    }
  }
  EXPECT_GT(refused, calls / 2);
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
