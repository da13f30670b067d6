/*
 * Checks the base, a text file with a version and one hash per record for four tables, closed by a
 * checksum. One group of tests writes a sample base, damages it and looks at what the parser
 * reports; another plants files in a temporary folder and reads them through the folder functions;
 * the last compares the base computed from a folder's files with hashes taken straight from the
 * source rows. Messages are compared whole, so a change of wording in the parser shows up here.
 */
#include "folder/base.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "data_tool/commands.h"
#include "data_tool/sources.h"
#include "support/source_tables.h"
#include "support/temp_folder.h"

namespace verbina::folder {
namespace {

using testing::TempDir;

// Puts the bytes in the folder under the name: "-" nothing, "/" a folder.
void Plant(const TempDir& dir, const std::string& name, const std::string& bytes) {
  if (bytes == "/") {
    std::filesystem::create_directory(dir.File(name));
  } else if (bytes != "-") {
    dir.Write(name, bytes);
  }
}

// Covers the three states a table can have: with records (0 and 1), absent (2, left unset and
// written as "-") and present but empty (3, written as 0). Its text has ten lines: three of
// heading and count, two hashes, "verbs-nl" and its hash, the two remaining tables and the
// checksum.
Base Sample() {
  Base base;
  base.version = "2026.12.21";
  base.tables[0] = std::vector<RecordHash>{EntryHash({"huis -n-", "Haus", "dom", "house"}, ""),
                                           EntryHash({"fiets", "Fahrrad", "bicykel", "bicycle"}, "")};
  base.tables[1] = std::vector<RecordHash>{VerbHash({"zijn", "was", "waren", "geweest"})};
  base.tables[3] = std::vector<RecordHash>{};
  return base;
}

TEST(BaseFile, ReadsBackWhatItWrites) {
  const Base base = Sample();
  const std::string text = BaseText(base);
  EXPECT_TRUE(text.starts_with("verbina base 1\nversion 2026.12.21\nentries 2\n")) << text;
  EXPECT_NE(text.find("\nverbs-de -\nverbs-en 0\nend crc32 "), std::string::npos) << text;
  const BaseParse parse = ParseBase(text);
  ASSERT_TRUE(parse.base) << parse.why;
  EXPECT_EQ(*parse.base, base);

  // A base with no version and no tables must survive the round trip too.
  Base unversioned;
  const BaseParse empty = ParseBase(BaseText(unversioned));
  ASSERT_TRUE(empty.base) << empty.why;
  EXPECT_EQ(*empty.base, unversioned);
}

// Any change of one byte, and any cut, is seen.
TEST(BaseFile, EveryChangedOrCutByteIsDamage) {
  const std::string text = BaseText(Sample());
  for (std::size_t at = 0; at < text.size(); ++at) {
    std::string changed = text;
    // Flipping the lowest bit changes the byte whatever it is: '2' becomes '3', a line feed
    // becomes 0x0B.
    changed[at] = static_cast<char>(changed[at] ^ 0x01);
    EXPECT_FALSE(ParseBase(changed).base) << "byte " << at;
    // Keeps the first `at` bytes, from an empty text up to one that lacks just its last byte.
    EXPECT_FALSE(ParseBase(std::string_view(text).substr(0, at)).base) << "cut at " << at;
  }
  // Nothing may follow the checksum line, not even an empty line.
  EXPECT_FALSE(ParseBase(text + "\n").base);
}

TEST(BaseFile, DamageIsNamedByLine) {
  const struct {
    std::string text;
    std::string why;
  } cases[] = {
      {"", "line 1: not a base (its first line is not \"verbina base 1\")"},
      {"verbina base 1\nversion 1\nentries -\nverbs-nl -\nverbs-de -\nverbs-en -\n",
       "line 7: no checksum line"},
      {"verbina base 2\n", "line 1: not a base (its first line is not \"verbina base 1\")"},
      {"verbina base 1\nversion a b\n", "line 2: a version holds no blank or control code"},
      {"verbina base 1\nversion 1\nentries 10000\n", "line 3: not a count of records (0 to 9999, or -)"},
      {"verbina base 1\nversion 1\nentries 1\n0123\n", "line 4: not a hash (16 hex digits)"},
      {"verbina base 1\nversion 1\nentries -\nverbs-de -\n", "line 4: \"verbs-nl\" expected"},
      {"verbina base 1\nversion 1\nentries -\nverbs-nl -\nverbs-de -\nverbs-en -\nend crc32 00000000\n",
       "line 7: the checksum does not match: the file was changed or cut"},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseBase(c.text).why, c.why) << c.text;
}

TEST(BaseFile, HashesTellWordsApartButNotPadding) {
  const RecordHash house = EntryHash({"huis", "Haus", "dom", "house"}, "");
  EXPECT_EQ(EntryHash({"huis    ", "Haus", "dom ", "house"}, ""), house);
  EXPECT_NE(EntryHash({"huis", "Haus", "dom", "house"}, "dóm"), house);
  // Run together, both sets of words read "huisHausdomhouse"; the hash must also depend on where
  // one word ends.
  EXPECT_NE(EntryHash({"huisH", "aus", "dom", "house"}, ""), house);
  EXPECT_NE(EntryHash({" huis", "Haus", "dom", "house"}, ""), house);
  EXPECT_NE(VerbHash({"huis", "Haus", "dom", "house"}), VerbHash({"huis", "Haus", "dom"}));
}

TEST(BaseFile, VersionsCompareByPart) {
  // Parts compare as numbers, so 9 comes before 21 although the text "9" sorts after "21". When
  // one version runs out of parts first, it is the lower one.
  const struct {
    const char* a;
    const char* b;
    int order;
  } cases[] = {
      {"2026.12.9", "2026.12.21", -1},
      {"2026.12.21", "2026.12.21", 0},
      {"2027", "2026.12.21", 1},
      {"2026.12", "2026.12.1", -1},
      {"1.0", "1.0b", -1},
      {"", "1", -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CompareVersions(c.a, c.b), c.order) << c.a << " " << c.b;
    // The swapped pair must give the opposite sign, so the order cannot depend on which side a
    // version stands.
    EXPECT_EQ(CompareVersions(c.b, c.a), -c.order) << c.b << " " << c.a;
  }
}

TEST(BaseFile, ReadFromTheFolder) {
  const std::string text = BaseText(Sample());
  const struct {
    const char* what;
    std::string bytes;  // "-": none; "/": a folder
    BaseRead::State state;
    std::string why;
  } cases[] = {
      {"none", "-", BaseRead::State::Missing, ""},
      {"whole", text, BaseRead::State::Whole, ""},
      {"cut", text.substr(0, text.size() - 3), BaseRead::State::Damaged, "line 10: no checksum line"},
      {"a folder", "/", BaseRead::State::Unreadable, "not a regular file"},
      {"too long", std::string(MaxBaseFileBytes + 1, 'x'), BaseRead::State::Unreadable,
       "1048577 bytes, more than a base can be (1048576); not read"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    Plant(dir, "verbina.base", c.bytes);
    const BaseRead read = ReadBase(dir.path());
    EXPECT_EQ(read.state, c.state);
    EXPECT_EQ(read.why, c.why);
    // Whatever is not whole must hand back an empty base, never the part that could be read.
    EXPECT_EQ(read.base, c.state == BaseRead::State::Whole ? Sample() : Base());
  }
}

// The program reads only the first two lines: a base cut after them still names its version.
TEST(BaseFile, ItsVersionReadFromTheFirstLines) {
  const std::string text = BaseText(Sample());
  // The version line needs its line feed: without it the version itself may have been cut short. A
  // version line with nothing after the word is a good base without a version, and a folder in the
  // file's place is Damaged here, where ReadBase calls it Unreadable.
  const struct {
    std::string bytes;  // "-": none; "/": a folder
    BaseVersion::State state;
    std::string version;
  } cases[] = {
      {"-", BaseVersion::State::Missing, ""},
      {text, BaseVersion::State::Read, "2026.12.21"},
      {text.substr(0, text.find("entries")), BaseVersion::State::Read, "2026.12.21"},
      {"verbina base 1\nversion\n", BaseVersion::State::Read, ""},
      {"verbina base 1\nversion 2026.12.21", BaseVersion::State::Damaged, ""},
      {"verbina base 1\nversion a b\n", BaseVersion::State::Damaged, ""},
      {"verbina base 2\nversion 1\n", BaseVersion::State::Damaged, ""},
      {"", BaseVersion::State::Damaged, ""},
      {"/", BaseVersion::State::Damaged, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    TempDir dir;
    Plant(dir, "verbina.base", c.bytes);
    const BaseVersion read = ReadBaseVersion(dir.path());
    EXPECT_EQ(read.state, c.state);
    EXPECT_EQ(read.version, c.version);
  }
}

TEST(BaseFile, ShippedVersionIsTheFirstLinePlain) {
  // Blanks and a carriage return around the version are dropped, but a blank inside it makes it no
  // version. 64 characters are taken and 65 are not; an empty first line is not skipped to find a
  // later one. Each failure, a missing file included, gives the same empty text.
  const struct {
    std::string bytes;  // "-": none; "/": a folder
    std::string version;
  } cases[] = {
      {"2026.12.21\n", "2026.12.21"},
      {" 2026.12.21 \r\nwhatever follows\n", "2026.12.21"},
      {"2026.12.21", "2026.12.21"},
      {"2026 12 21\n", ""},
      {"\n2026.12.21\n", ""},
      {std::string(64, '1') + "\n", std::string(64, '1')},
      {std::string(65, '1') + "\n", ""},
      {std::string(5000, '1'), ""},
      {"", ""},
      {"-", ""},
      {"/", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    TempDir dir;
    Plant(dir, "verbina.version", c.bytes);
    EXPECT_EQ(ShippedVersion(dir.path()), c.version);
  }
}

// The base of what a folder holds, as import wrote it, is the hash of each source row with the
// rules an update applies to the rows of a source folder: the four stored words and the spelling
// of an entry, the word columns of a verb. So for a small folder and for the shipped one; a cut-off
// last record is none of a table's.
TEST(BaseOfFolder, IsTheHashOfTheSourceRows) {
  TempDir sources, small;
  testing::WriteSources(sources, testing::SmallSources());
  std::ostringstream out, err;
  ASSERT_EQ(data::Import(small.path(), sources.path(), false, true, out, err), data::ExitOk) << err.str();
  small.Write("ang.grm", small.Read("ang.grm") + "cut");
  const struct {
    std::string sources, folder;
  } cases[] = {{sources.path(), small.path()},
               {VERBINA_SOURCE_DIR "/data", VERBINA_BUILD_DIR "/share/verbina"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    const data::SourceReading reading = data::ReadSources(c.sources, false);
    ASSERT_TRUE(reading.refused.empty());
    // The expected base is built from the source rows alone, without the folder's files, so that a
    // fault in reading those cannot hide on both sides of the comparison.
    Base rows;
    rows.version = "2026.12.21";
    for (data::Table table : data::Tables) {
      const std::size_t t = static_cast<std::size_t>(table);
      // Each table is made present even when it has no rows, since an absent table and an empty
      // one are different bases.
      std::vector<RecordHash>& hashes = rows.tables[t].emplace();
      const std::vector<data::Row>& tableRows = reading.sources.Rows(table);
      for (std::size_t r = 0; r < tableRows.size(); ++r) {
        const data::Row& row = tableRows[r];
        if (table == data::Table::Entries) {
          const std::vector<std::string>& spelled = reading.sources.spellings;
          // The list of spellings may be shorter than the rows; an entry past its end is hashed as
          // having none.
          hashes.push_back(EntryHash({row[0], row[1], row[2], row[3]}, r < spelled.size() ? spelled[r] : ""));
        } else {
          // Just the leading word columns of a verb row go into its hash; a change in a later
          // column leaves it the same.
          const auto words = static_cast<std::size_t>(data::TableLayoutOf(table).wordColumns);
          hashes.push_back(VerbHash(std::vector<std::string_view>(row.begin(), row.begin() + words)));
        }
      }
    }
    const FolderImage files = ReadFolderImage(c.folder);
    const Spellings spellings(ReadSpellingFile(c.folder), files[SloNed], files.WholeRecords(HolNed));
    // Without a single valid spelling, the comparison below would say nothing about spelled words.
    EXPECT_GT(spellings.Count(), 0u);
    EXPECT_EQ(BaseOfFolder(files, spellings, "2026.12.21"), rows);
  }
}

}  // namespace
}  // namespace verbina::folder
