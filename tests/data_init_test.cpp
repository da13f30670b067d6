// init seeds a folder from the shipped files without ever overwriting one that holds anything, and
// records in the folder's base what it seeded.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "data_tool/commands.h"
#include "folder/base.h"
#include "folder/init.h"
#include "store/formats.h"
#include "support/dictionary.h"
#include "support/source_tables.h"

namespace verbina {
namespace {

using testing::ReadDataFiles;
using testing::TempDir;

class DataInit : public ::testing::Test {
 protected:
  // A small dictionary of its own, with a spelling and a version.
  void SetUp() override {
    testing::WriteWholeDictionary(shipped);
    shipped.Write("verbina.version", "2026.12.21\n");
  }
  int Init(const std::string& folder) {
    out.str("");
    return data::Init(folder, shipped.path(), out, err);
  }
  std::string Shipped(int file) const { return shipped.Read(std::string(LayoutOf(file).name)); }
  TempDir shipped, folder;
  std::ostringstream out, err;
};

TEST_F(DataInit, SeedsAnEmptyOrNewFolder) {
  const std::string fresh = folder.File("new/verbina");
  EXPECT_EQ(Init(fresh), data::ExitOk);
  EXPECT_EQ(ReadDataFiles(fresh), ReadDataFiles(shipped.path()));
  EXPECT_EQ(
      out.str(),
      "copied hol.ned nem.ned slo.ned ang.ned hol.abc nem.abc slo.abc ang.abc hol.grm nem.grm ang.grm from " +
          shipped.path() + " into " + fresh + "\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(fresh), std::filesystem::directory_iterator()),
            13);  // and the base and the folder's lock file

  EXPECT_EQ(Init(fresh), data::ExitOk);  // a second time: nothing left to copy
  EXPECT_EQ(out.str(), "nothing copied: " + fresh + " has its data files\n");
}

TEST_F(DataInit, EmptyFilesAsTheProgramCreatesThemCountAsLacking) {
  for (int file = 1; file <= DataFileCount; ++file) folder.Write(std::string(LayoutOf(file).name), "");
  EXPECT_EQ(Init(folder.path()), data::ExitOk);
  EXPECT_EQ(ReadDataFiles(folder.path()), ReadDataFiles(shipped.path()));
}

TEST_F(DataInit, NeverOverwritesNorMixesADictionary) {
  folder.Write("hol.ned", "mine");  // one word file with words, the other seven missing or empty
  folder.Write("nem.ned", "");
  folder.Write("nem.grm", "my verbs");
  folder.Write("ang.grm", "");
  EXPECT_EQ(Init(folder.path()), data::ExitOk);
  auto files = ReadDataFiles(folder.path());
  EXPECT_EQ(files[HolNed - 1], "mine");
  for (int file = NemNed; file <= AngAbc; ++file) EXPECT_EQ(files[FileSlot(file)], "") << file;
  EXPECT_FALSE(std::filesystem::exists(folder.File("slo.ned")));
  EXPECT_EQ(files[HolGrm - 1], Shipped(HolGrm));
  EXPECT_EQ(files[NemGrm - 1], "my verbs");
  EXPECT_EQ(files[AngGrm - 1], Shipped(AngGrm));
  EXPECT_EQ(out.str(),
            "copied hol.grm ang.grm from " + shipped.path() + " into " + folder.path() +
                "\nkept the dictionary in " + folder.path() +
                " as it is: it holds some of the word and index files, so the shipped ones are not "
                "mixed in\n");
}

// What a seeding stopped part way left, each file the shipped one whole, is finished: the files
// it lacks are copied, and nothing is said to be kept.
TEST_F(DataInit, FinishesAFolderThatHoldsOnlyShippedFiles) {
  folder.Write("hol.ned", Shipped(HolNed));
  folder.Write("slo.abc", Shipped(SloAbc));
  folder.Write("nem.ned", "");
  EXPECT_EQ(Init(folder.path()), data::ExitOk);
  EXPECT_EQ(ReadDataFiles(folder.path()), ReadDataFiles(shipped.path()));
  EXPECT_EQ(out.str(),
            "copied nem.ned slo.ned ang.ned hol.abc nem.abc ang.abc hol.grm nem.grm ang.grm from " +
                shipped.path() + " into " + folder.path() + "\n");
}

// The base holds the shipped entries when the word files are copied, each verb table whose file
// is, "-" for the rest; a base the folder has is never overwritten, and nothing copied writes none.
TEST_F(DataInit, RecordsTheBaseOfWhatItSeeds) {
  shipped.Write("slo.utf", "1\tjedeň\n");
  const FolderImage files = ReadFolderImage(shipped.path());
  const folder::Base whole = folder::BaseOfFolder(
      files, Spellings(ReadSpellingFile(shipped.path()), files[SloNed], 3), "2026.12.21");
  ASSERT_EQ(whole.tables[0]->size(), 3u);
  const struct {
    const char* what;
    std::vector<std::pair<std::string, std::string>> held;  // the folder's files before
    std::string tables;  // of the base after, "enda": the entries and the verb tables shipped, "-" none;
                         // "kept": the base held
  } cases[] = {
      {"a new folder", {}, "enda"},
      {"a seeding stopped part way", {{"hol.ned", Shipped(HolNed)}, {"slo.abc", Shipped(SloAbc)}}, "enda"},
      {"a dictionary of its own", {{"hol.ned", "mine"}, {"nem.grm", "mine"}}, "-n-a"},
      {"all eleven files of its own", {}, "none"},
      {"a base of its own", {{"hol.grm", "mine"}, {"verbina.base", "mine"}}, "kept"},
      {"an empty base", {{"verbina.base", ""}}, "enda"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    if (c.tables == "none")
      for (int file = 1; file <= DataFileCount; ++file) dir.Write(DataFileName(file), "mine");
    for (const auto& [name, bytes] : c.held) dir.Write(name, bytes);
    ASSERT_EQ(Init(dir.path()), data::ExitOk);
    if (c.tables == "none") {
      EXPECT_FALSE(std::filesystem::exists(dir.File("verbina.base")));
    } else if (c.tables == "kept") {
      EXPECT_EQ(dir.Read("verbina.base"), "mine");
    } else {
      folder::Base base = whole;
      for (std::size_t t = 0; t < folder::BaseTables; ++t)
        if (c.tables[t] == '-') base.tables[t].reset();
      const folder::BaseRead read = folder::ReadBase(dir.path());
      EXPECT_EQ(read.state, folder::BaseRead::State::Whole) << read.why;
      EXPECT_EQ(read.base, base);
    }
  }
}

TEST_F(DataInit, RefusesIncompleteShippedData) {
  std::filesystem::remove(shipped.File("slo.abc"));
  EXPECT_THROW(Init(folder.path()), ToolError);
  EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

TEST(DataInitPlaces, BuildTreeFirstThenTheInstallPrefix) {
  EXPECT_EQ(folder::ShippedDataCandidates("/opt/verbina/bin"),
            (std::vector<std::string>{"/opt/verbina/bin/share/verbina", "/opt/verbina/share/verbina"}));
}

}  // namespace
}  // namespace verbina
