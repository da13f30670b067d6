#include "folder/base.h"

#include <gtest/gtest.h>

#include <string>

namespace verbina::folder {
namespace {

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
    changed[at] = static_cast<char>(changed[at] ^ 0x01);
    EXPECT_FALSE(ParseBase(changed).base) << "byte " << at;
    EXPECT_FALSE(ParseBase(std::string_view(text).substr(0, at)).base) << "cut at " << at;
  }
  EXPECT_FALSE(ParseBase(text + "\n").base);
}

TEST(BaseFile, DamageIsNamedByLine) {
  const struct {
    std::string text;
    std::string why;
  } cases[] = {
      {"", "not a base (its first line is not \"verbina base 1\")"},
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
  EXPECT_NE(EntryHash({"huisH", "aus", "dom", "house"}, ""), house);
  EXPECT_NE(EntryHash({" huis", "Haus", "dom", "house"}, ""), house);
  EXPECT_NE(VerbHash({"huis", "Haus", "dom", "house"}), VerbHash({"huis", "Haus", "dom"}));
}

TEST(BaseFile, VersionsCompareByPart) {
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
    EXPECT_EQ(CompareVersions(c.b, c.a), -c.order) << c.b << " " << c.a;
  }
}

}  // namespace
}  // namespace verbina::folder
