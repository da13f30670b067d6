// The exports: the tables written whole or not at all; for the dictionaries, words taken apart
// from their marks, plain spellings, the articles of a language, and the StarDict files' order
// and counts.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "data_tool/articles.h"
#include "data_tool/commands.h"
#include "data_tool/export_dictd.h"
#include "data_tool/export_stardict.h"
#include "store/dictionary_build.h"
#include "store/formats.h"
#include "store/journal.h"
#include "support/source_tables.h"

namespace verbina {
namespace {

using data::Article;
using testing::TempDir;

// What a folder holds: each name with the bytes of its file ("<folder>" for a folder).
std::map<std::string, std::string> Contents(const TempDir& dir) {
  std::map<std::string, std::string> contents;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    const std::string name = entry.path().filename().string();
    contents[name] = entry.is_directory() ? "<folder>" : dir.Read(name);
  }
  return contents;
}

int ExportTables(const std::string& folder, const TempDir& out) {
  std::ostringstream text, err;
  return data::Export(folder, out.path(), text, err);
}

// Each table in turn fails at a file-size limit (as a full disk would) after those before it
// were written: the folder keeps all its old tables, and no work folder is left behind.
TEST(DataExport, ATableExportThatFailsLeavesTheFolderAsItWas) {
  TempDir sources, old, folder, out, whole;
  testing::WriteSources(sources, testing::SmallSources());
  std::ostringstream text, err;
  ASSERT_EQ(data::Import(old.path(), sources.path(), false, false, text, err), data::ExitOk) << err.str();
  ASSERT_EQ(ExportTables(old.path(), out), data::ExitOk);
  out.Write("notes.txt", "mine");
  ASSERT_EQ(::chmod(out.File("verbs-de.tsv").c_str(), 0600), 0);
  const auto before = Contents(out);

  // New tables, each larger than the one before it.
  testing::SourceLines growing = testing::SmallSources();
  growing.entries.resize(1);
  for (char a = 'a'; a <= 'z'; ++a)
    for (char b = 'a'; b <= 'e'; ++b) {
      const std::string w = std::string("ver") + a + b;
      if (b == 'a') growing.nl.push_back(w + "\t" + w + "d\t" + w + "den\tge" + w + "d");
      if (b <= 'b') growing.de.push_back(w + "en\t" + w + "st\t" + w + "te\tge" + w + "t");
      growing.en.push_back(w + "\t" + w + "ed\t" + w + "en");
    }
  testing::WriteSources(sources, growing);
  ASSERT_EQ(data::Import(folder.path(), sources.path(), false, false, text, err), data::ExitOk) << err.str();
  ASSERT_EQ(ExportTables(folder.path(), whole), data::ExitOk);
  const std::vector<std::string> tables = {"entries.tsv", "verbs-nl.tsv", "verbs-de.tsv", "verbs-en.tsv"};
  for (std::size_t t = 1; t < tables.size(); ++t)
    ASSERT_LT(whole.Read(tables[t - 1]).size(), whole.Read(tables[t]).size());

  for (const std::string& failing : tables) {
    SCOPED_TRACE(failing);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::signal(SIGXFSZ, SIG_IGN);
      const rlim_t limit = whole.Read(failing).size() - 1;
      const rlimit size = {limit, limit};
      ::setrlimit(RLIMIT_FSIZE, &size);
      try {
        ExportTables(folder.path(), out);
        ::_exit(0);
      } catch (const ToolError& error) {
        ::_exit(std::string(error.what()).ends_with(std::strerror(EFBIG)) ? 1 : 2);
      }
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    EXPECT_EQ(Contents(out), before);
  }

  // A folder at a table's name, which no file can replace: refused before anything is written.
  std::filesystem::remove(out.File("verbs-en.tsv"));
  std::filesystem::create_directory(out.File("verbs-en.tsv"));
  auto withFolder = before;
  withFolder["verbs-en.tsv"] = "<folder>";
  try {
    ExportTables(folder.path(), out);
    ADD_FAILURE() << "exported";
  } catch (const ToolError& error) {
    EXPECT_EQ(std::string(error.what()), out.File("verbs-en.tsv") + ": Is a directory; nothing exported");
  }
  EXPECT_EQ(Contents(out), withFolder);

  // Without a fault all four are replaced, each keeping its permissions.
  std::filesystem::remove(out.File("verbs-en.tsv"));
  ASSERT_EQ(ExportTables(folder.path(), out), data::ExitOk);
  auto after = Contents(whole);
  after["notes.txt"] = "mine";
  EXPECT_EQ(Contents(out), after);
  struct stat info;
  ASSERT_EQ(::stat(out.File("verbs-de.tsv").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// An export into a folder whose journal names a temporary file (an import stopped in the middle
// of its renames) leaves that file: it is the new hol.ned that the next writer puts in place.
TEST(DataExport, AnExportLeavesTheFilesAJournalNames) {
  TempDir sources, folder;
  testing::WriteSources(sources, testing::SmallSources());
  std::ostringstream text, err;
  ASSERT_EQ(data::Import(folder.path(), sources.path(), false, false, text, err), data::ExitOk) << err.str();
  const std::string pending = ".hol.ned.verbina-AbC123";
  folder.Write(pending, folder.Read("hol.ned"));
  ASSERT_EQ(WriteJournal(folder.path(), {JournalStep::Rename(pending, "hol.ned")}), 0);
  const std::string journal = folder.Read(".verbina.journal");
  ASSERT_EQ(ExportTables(folder.path(), folder), data::ExitOk);
  EXPECT_TRUE(std::filesystem::exists(folder.File(pending)));
  EXPECT_EQ(folder.Read(".verbina.journal"), journal);
}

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
      {"cadeau -n-, kado -n-", {"cadeau", "kado"}, true, "het cadeau, het kado"},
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
    for (int file = 1; file <= 8; ++file) image.bytes[FileSlot(file)] = built[file - 1];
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

// German words that differ only in case, diacritics or length.
TEST(DataExport, StardictHeadwordsThatDifferOnlyInCaseDiacriticsOrLength) {
  const Folder folder({
      {"", "schon", "", "already"},
      {"", "sch\x94n", "", "beautiful"},
      {"", "zu", "", "to"},
      {"", "Zug", "", "train"},
      {"", "zug", "", "draught"},  // the same headword as "Zug" to a reader: one article
      {"", "Zuge", "", "course"},
      {"", "zahlen", "", "pay"},
      {"", "z\x84hlen", "", "count"},
      {"", "Alter", "", "age"},
      {"", "alt", "", "old"},
      {"", "Verdruss, \x8Erger", "", "annoyance"},
      {"", "\x84rger", "", "worse"},
      {"", "Fuss, Fu\xE1", "", "foot"},  // "Fuss" is also the plain "Fuß": listed once
  });
  const data::LanguageArticles german = data::ArticlesOf(folder.image, German);
  ASSERT_EQ(german.articles.size(), 12u);
  EXPECT_EQ(german.articles.back().alternatives, std::vector<std::string>{"Fu\xC3\x9F"});
  const data::StardictFiles files = data::MakeStardict(german, {"Book", "", ""});

  // Without case first, then the shorter, then bytes: the order a reader's binary search needs.
  std::vector<std::string> headwords;
  for (const Record& record : Records(files.idx, true)) headwords.push_back(record.word);
  EXPECT_EQ(headwords,
            (std::vector<std::string>{"alt", "Alter", "Fuss", "schon", "sch\xC3\xB6n", "Verdruss", "zahlen",
                                      "zu", "Zug", "Zuge", "z\xC3\xA4hlen", "\xC3\xA4rger"}));
  // A reader looks among the synonyms first, without case: "schon" (of "schön"), "zahlen",
  // "Ärger" (matching "ärger") would hide the headwords they match and are left out.
  std::vector<std::pair<std::string, std::string>> synonyms;
  for (const Record& record : Records(files.syn, false))
    synonyms.emplace_back(record.word, headwords[record.first]);
  EXPECT_EQ(synonyms, (std::vector<std::pair<std::string, std::string>>{
                          {"Aerger", "Verdruss"},
                          {"aerger", "\xC3\xA4rger"},
                          {"Arger", "Verdruss"},
                          {"arger", "\xC3\xA4rger"},
                          {"Fu\xC3\x9F", "Fuss"},
                          {"schoen", "sch\xC3\xB6n"},
                          {"zaehlen", "z\xC3\xA4hlen"},
                      }));
  EXPECT_EQ(files.synonyms, 7);
}

TEST(DataExport, DictfmtInputIndentsTheArticlesAndSeparatesTheHeadwords) {
  data::LanguageArticles articles;
  articles.articles.push_back({"cadeau", {"kado"}, "het cadeau, het kado\nde: Geschenk", 1});
  EXPECT_EQ(data::DictfmtInput(articles, "Info"),
            "%h\n%d\nInfo\n%h cadeau\x1Fkado\n%d\n  het cadeau, het kado\n  de: Geschenk\n");
}

}  // namespace
}  // namespace verbina
