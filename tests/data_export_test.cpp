// The dictionary exports: words taken apart from their marks, plain spellings, the articles of a
// language, and the StarDict files' order and counts.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "data_tool/articles.h"
#include "data_tool/export_dictd.h"
#include "data_tool/export_stardict.h"
#include "store/dictionary_build.h"

namespace verbina {
namespace {

using data::Article;

TEST(DataExport, WordsAreTakenApartFromTheirMarks) {
  struct Case {
    std::string stored;  // code page 437
    std::vector<std::string> forms;
    bool neuter;
    std::string dutch;  // said plainly
  };
  const Case cases[] = {
      {"huis -n-           ", {"huis"}, true, "het huis"},
      {"op/bellen", {"opbellen"}, false, "opbellen"},
      {"cadeau, kado -n-", {"cadeau", "kado"}, true, "het cadeau, het kado"},
      {"feel (well, ill)", {"feel (well, ill)"}, false, "feel (well, ill)"},
      {"a, b, a", {"a", "b"}, false, "a, b"},
      {"caf\x82", {"caf\xC3\xA9"}, false, "caf\xC3\xA9"},
      {"\xC4", {}, false, ""},
      {"                    ", {}, false, ""},
      {"-n-", {"-n-"}, false, "-n-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    const data::WordForms word = data::TakeApart(c.stored);
    EXPECT_EQ(word.forms, c.forms);
    EXPECT_EQ(word.neuter, c.neuter);
    EXPECT_EQ(data::SaidPlainly(word, Dutch), c.dutch);
  }
  EXPECT_EQ(data::SaidPlainly(data::TakeApart("huis -n-"), German), "huis");  // "het" is Dutch only
}

TEST(DataExport, AFormIsAlsoFoundByItsPlainLettersAndGermanUmlautsAsAeOeUe) {
  struct Case {
    std::string form;
    LanguageId language;
    std::vector<std::string> spellings;
  };
  const Case cases[] = {
      {"Stra\xC3\x9F"
       "e",
       German,
       {"Strasse"}},
      {"M\xC3\xA4"
       "dchen",
       German,
       {"Madchen", "Maedchen"}},
      {"\xC3\x9C"
       "bung",
       German,
       {"Ubung", "Uebung"}},
      {"M\xC3\xA4"
       "dchen",
       Dutch,
       {"Madchen"}},  // ae for German only
      {"\xC4\x8D"
       "aj",
       Slovak,
       {"caj"}},
      {"caf\xC3\xA9", English, {"cafe"}},
      {"house", English, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.form);
    EXPECT_EQ(data::PlainSpellings(c.form, c.language), c.spellings);
  }
}

struct Folder {
  explicit Folder(const std::vector<EntryWords>& entries) {
    const std::array<std::string, 8> built = BuildWordAndIndexFiles(entries);
    for (int file = 1; file <= 8; ++file) image.bytes[static_cast<std::size_t>(file - 1)] = built[file - 1];
  }
  FolderImage image;
};

const std::vector<EntryWords> Entries = {
    {"arm", "arm", "chudobny", "poor"},                     // 1
    {"huis -n-", "Haus", "dom", "house"},                   // 2
    {"arm", "Arm", "paza", "arm"},                          // 3: Dutch "arm" again, German "Arm"
    {"cadeau, kado -n-", "Geschenk", "darcek", "present"},  // 4
    {"straat",
     "Stra\xE1"
     "e",
     "ulica", "street"},                 // 5
    {"alleen", "\xC4", "\xC4", "\xC4"},  // 6: no other word
    {"\xC4",
     "Stra\xE1"
     "e",
     "cesta", "road, way"},  // 7: no Dutch word
};

TEST(DataExport, EntriesWithOneHeadwordShareAnArticleListingEachSense) {
  const Folder folder(Entries);
  const data::LanguageArticles dutch = data::ArticlesOf(folder.image, Dutch);
  EXPECT_EQ(dutch.entries, 5);
  ASSERT_EQ(dutch.articles.size(), 4u);
  EXPECT_EQ(dutch.articles[0].headword, "arm");
  EXPECT_EQ(dutch.articles[0].senses, 2);
  EXPECT_EQ(dutch.articles[0].text,
            "1. arm\n   de: arm / sk: chudobny / en: poor\n2. arm\n   de: Arm / sk: paza / en: arm");
  EXPECT_EQ(dutch.articles[1].text, "het huis\nde: Haus / sk: dom / en: house");
  EXPECT_EQ(dutch.articles[2].headword, "cadeau");
  EXPECT_EQ(dutch.articles[2].alternatives, std::vector<std::string>{"kado"});
  EXPECT_EQ(dutch.articles[3].text,
            "straat\nde: Stra\xC3\x9F"
            "e / sk: ulica / en: street");

  // German "arm" and "Arm" differ only in case: one headword to both readers.
  const data::LanguageArticles german = data::ArticlesOf(folder.image, German);
  ASSERT_EQ(german.articles.size(), 4u);
  EXPECT_EQ(german.articles[0].text,
            "1. arm\n   nl: arm / sk: chudobny / en: poor\n2. Arm\n   nl: arm / sk: paza / en: arm");
  const Article& street = german.articles[3];
  EXPECT_EQ(street.headword,
            "Stra\xC3\x9F"
            "e");
  EXPECT_EQ(street.alternatives, std::vector<std::string>{"Strasse"});
  EXPECT_EQ(street.text,
            "1. Stra\xC3\x9F"
            "e\n   nl: straat / sk: ulica / en: street\n2. Stra\xC3\x9F"
            "e\n   sk: cesta / en: road, way");
}

std::uint32_t BigEndian(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 0; i < 4; ++i)
    value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
  return value;
}

// The records of a .idx (word, offset, size) or .syn (word, target) file.
struct Record {
  std::string word;
  std::uint32_t first, second;
};
std::vector<Record> Records(const std::string& bytes, bool idx) {
  std::vector<Record> records;
  std::size_t at = 0;
  while (at < bytes.size()) {
    const std::size_t end = bytes.find('\0', at);
    Record record{bytes.substr(at, end - at), BigEndian(bytes, end + 1), idx ? BigEndian(bytes, end + 5) : 0};
    records.push_back(record);
    at = end + (idx ? 9 : 5);
  }
  return records;
}

TEST(DataExport, StardictFilesAreSortedAndPointRight) {
  EXPECT_TRUE(data::StardictLess("apple", "Banana"));
  EXPECT_TRUE(data::StardictLess("Apple", "apple"));   // equal without case: bytes decide
  EXPECT_TRUE(data::StardictLess("zoo", "\xC3\xA4"));  // bytes above 127 as they are
  EXPECT_TRUE(data::StardictLess("ab", "abc"));

  const Folder folder(Entries);
  const data::LanguageArticles english = data::ArticlesOf(folder.image, English);
  const data::StardictFiles files = data::MakeStardict(english, {"Book", "About it", "2026-01-31"});
  const std::vector<Record> idx = Records(files.idx, true);
  std::vector<std::string> words;
  for (const Record& record : idx) {
    words.push_back(record.word);
    EXPECT_NE(files.dict.substr(record.first, record.second).find(record.word), std::string::npos);
  }
  EXPECT_EQ(words, (std::vector<std::string>{"arm", "house", "poor", "present", "road", "street"}));
  EXPECT_EQ(files.dict.size(), idx.back().first + idx.back().second);
  const std::vector<Record> syn = Records(files.syn, false);
  ASSERT_EQ(syn.size(), 1u);
  EXPECT_EQ(syn[0].word, "way");
  EXPECT_EQ(idx[syn[0].first].word, "road");
  EXPECT_EQ(
      files.ifo,
      "StarDict's dict ifo file\nversion=2.4.2\nbookname=Book\nwordcount=6\nsynwordcount=1\nidxfilesize=" +
          std::to_string(files.idx.size()) +
          "\nauthor=Verbina\ndescription=About it\ndate=2026-01-31\nsametypesequence=m\n");
}

TEST(DataExport, DictfmtInputIndentsTheArticlesAndSeparatesTheHeadwords) {
  data::LanguageArticles articles;
  articles.articles.push_back({"cadeau", {"kado"}, "het cadeau, het kado\nde: Geschenk", 1});
  EXPECT_EQ(data::DictfmtInput(articles, "Info"),
            "%h\n%d\nInfo\n%h cadeau\x1Fkado\n%d\n  het cadeau, het kado\n  de: Geschenk\n");
}

}  // namespace
}  // namespace verbina
