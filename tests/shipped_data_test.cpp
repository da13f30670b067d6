// The dictionary in data/: it imports without a problem, passes check, meets the counts, and the
// build tree's data files are its import.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>

#include "data_tool/commands.h"
#include "folder/base.h"
#include "grammar/content.h"
#include "support/dictionary.h"
#include "support/problems.h"
#include "support/source_tables.h"

namespace verbina {
namespace {

using testing::Problems;

const std::string Sources = VERBINA_SOURCE_DIR "/data";

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

long Rows(const std::string& table) {
  std::ifstream in(Sources + "/" + table);
  long rows = -1;  // the header is no row
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line != "\r") ++rows;
  return rows;
}

// data/ holds the shipped dictionary and no other (the small dictionaries of the tests are their
// own fixtures): fewer entries than the counts is a dictionary that shrank, and fails.
TEST(ShippedData, PassesCheckAndMeetsTheCounts) {
  testing::TempDir folder;
  std::ostringstream out, err;
  ASSERT_EQ(data::Import(folder.path(), Sources, false, true, out, err), data::ExitOk) << err.str();
  EXPECT_EQ(Problems(folder.path()), std::vector<std::string>());
  const auto files = testing::ReadDataFiles(folder.path());
  // 8,500 to 9,000 entries: the number field holds 9,999, which leaves the user at least 999.
  EXPECT_GE(files[HolNed - 1].size() / 20, 8500u);
  EXPECT_LE(files[HolNed - 1].size() / 20, 9000u);
  EXPECT_GE(files[HolGrm - 1].size() / 48, 231u);
  EXPECT_GE(files[NemGrm - 1].size() / 46, 220u);
  EXPECT_GE(files[AngGrm - 1].size() / 30, 208u);
}

// The Dutch notes tell how many entries the dictionary holds ("vyse 5 500 hesiel"): the figure
// is rounded down, so the dictionary holds at least that many and fewer than a thousand more.
TEST(ShippedData, DutchNotesTellTheEntryCount) {
  const std::vector<ContentBlock>& blocks = Content(PronunciationNl).blocks;
  ASSERT_FALSE(blocks.empty());
  std::string text;
  for (const std::string& line : blocks[0].lines) text += line;
  std::smatch match;
  ASSERT_TRUE(std::regex_search(text, match, std::regex(R"((\d+(?: \d{3})*) hesiel)"))) << text;
  std::string digits = match[1];
  std::erase(digits, ' ');
  const long figure = std::stol(digits);
  const long entries = Rows("entries.tsv");
  EXPECT_GE(entries, figure) << "the Dutch notes promise more entries than data/entries.tsv holds";
  EXPECT_LT(entries, figure + 1000) << "the Dutch notes say \"" << match[1] << "\"; the dictionary holds "
                                    << entries << " entries: write the count rounded down to 500";
}

TEST(ShippedData, BuildTreeFilesAreTheImportOfTheSources) {
  testing::TempDir folder;
  std::ostringstream out, err;
  ASSERT_EQ(data::Import(folder.path(), Sources, false, true, out, err), data::ExitOk) << err.str();
  EXPECT_EQ(Problems(folder.path()), std::vector<std::string>());
  EXPECT_EQ(testing::ReadDataFiles(VERBINA_BUILD_DIR "/share/verbina"),
            testing::ReadDataFiles(folder.path()));
  EXPECT_GT(testing::ReadDataFiles(folder.path())[HolNed - 1].size(), 0u);
  EXPECT_EQ(ReadText(VERBINA_BUILD_DIR "/share/verbina/slo.utf"), folder.Read("slo.utf"));
}

// The build tree's shipped folder names the version of data/VERSION, as its first line.
TEST(ShippedData, BuildTreeNamesTheVersionOfTheSources) {
  const std::string version = ReadText(Sources + "/VERSION");
  ASSERT_TRUE(version.ends_with('\n'));
  EXPECT_TRUE(std::regex_match(version, std::regex("20[0-9]{2}\\.[0-9]{2}\\.[0-9]{2}\n"))) << version;
  EXPECT_EQ(folder::ShippedVersion(VERBINA_BUILD_DIR "/share/verbina"),
            version.substr(0, version.size() - 1));
}

// Exported, the tables are data/ again word for word (the topics aside): every Slovak word comes
// back as written, diacritics and all, and an import of the export is the same folder.
TEST(ShippedData, ExportGivesBackEveryWordAsWritten) {
  testing::TempDir folder, exported, again;
  std::ostringstream out, err;
  ASSERT_EQ(data::Import(folder.path(), Sources, false, true, out, err), data::ExitOk) << err.str();
  ASSERT_EQ(data::Export(folder.path(), exported.path(), out, err), data::ExitOk) << err.str();
  std::istringstream source(ReadText(Sources + "/entries.tsv"));
  std::istringstream back(exported.Read("entries.tsv"));
  long line = 0, spelled = 0;
  for (std::string row, exportedRow; std::getline(source, row);) {
    ++line;
    ASSERT_TRUE(std::getline(back, exportedRow)) << "line " << line;
    row = row.substr(0, row.rfind('\t'));  // the topic (the header's too)
    EXPECT_EQ(exportedRow, row) << "line " << line;
    spelled += row.find_first_of("\xC3\xC4\xC5") != std::string::npos;
  }
  EXPECT_GT(spelled, 5000);
  std::string extra;
  EXPECT_FALSE(std::getline(back, extra)) << extra;
  for (const char* table : {"verbs-nl.tsv", "verbs-de.tsv", "verbs-en.tsv"})
    EXPECT_EQ(exported.Read(table), ReadText(Sources + "/" + table)) << table;
  ASSERT_EQ(data::Import(again.path(), exported.path(), false, true, out, err), data::ExitOk) << err.str();
  EXPECT_EQ(testing::ReadDataFiles(again.path()), testing::ReadDataFiles(folder.path()));
  EXPECT_EQ(again.Read("slo.utf"), folder.Read("slo.utf"));
}

}  // namespace
}  // namespace verbina
