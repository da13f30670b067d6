// Import and export of the source tables: the round trip, the stored forms, the refusals with their
// positions, what --fix mends, and that a failed import leaves the folder alone.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "console/scripted_backend.h"
#include "console/text_console.h"
#include "cp437/cp437.h"
#include "data_tool/cli.h"
#include "data_tool/commands.h"
#include "data_tool/export.h"
#include "data_tool/sources.h"
#include "entry/entry.h"
#include "session/session.h"
#include "store/dictionary_build.h"
#include "store/folder_lock.h"
#include "store/formats.h"
#include "store/journal.h"
#include "support/dictionary.h"
#include "support/problems.h"
#include "support/session_rig.h"
#include "support/source_tables.h"

namespace verbina {
namespace {

using data::ExitOk;
using data::ExitProblems;
using testing::Problems;
using testing::ReadDataFiles;
using testing::SmallSources;
using testing::SourceLines;
using testing::TempDir;

// What one import gave back: its status and the two streams kept apart, so that a test can require
// problems on err and an empty out, or the list of mended words on out.
struct ImportRun {
  int status;
  std::string out, err;
};

// Strict is off here, so a repeated row only warns; the test of strict calls data::Import itself.
// An exception is not turned into a status: it passes through to the caller, which the tests with
// ToolError rely on.
ImportRun ImportInto(const std::string& folder, const std::string& sources, bool fix = false) {
  std::ostringstream out, err;
  const int status = data::Import(folder, sources, fix, false, out, err);
  return {status, out.str(), err.str()};
}

// Splits at line feeds. A line feed at the end adds no empty line, and empty text gives no lines
// at all, so front() on the result needs a run that has printed something.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Three imports' worth of state are compared: the sources go into one folder, its export is
// imported into another, and both folders must hold the same bytes. A loss in either direction
// shows as a difference.
TEST(DataImport, ImportExportImportGivesIdenticalFiles) {
  TempDir sources, first, exported, second;
  testing::WriteSources(sources, SmallSources());
  ASSERT_EQ(ImportInto(first.path(), sources.path()).status, ExitOk);
  EXPECT_EQ(Problems(first.path()), std::vector<std::string>());

  std::ostringstream out, err;
  ASSERT_EQ(data::Export(first.path(), exported.path(), out, err), ExitOk) << err.str();
  ImportRun again = ImportInto(second.path(), exported.path());
  ASSERT_EQ(again.status, ExitOk) << again.err;
  EXPECT_EQ(ReadDataFiles(first.path()), ReadDataFiles(second.path()));
  // The word file holds Slovak in plain letters, so the spelling with its marks survives only in
  // slo.utf, keyed by entry number: entry 3 is stored as "zavolat" and spelled "zavolať" here.
  // Words that have no marks, such as "dom", get no line.
  EXPECT_EQ(first.Read("slo.utf"), second.Read("slo.utf"));
  EXPECT_EQ(first.Read("slo.utf"), "3\tzavolať\n4\tdarček\n7\tdáždnik\n10\thlavná cesta\n");

  // The exported tables are the sources as written (the Slovak words spelled), no topic column.
  EXPECT_EQ(exported.Read("entries.tsv"),
            "dutch\tgerman\tslovak\tenglish\n"
            "huis -n-\tHaus\tdom\thouse\n"
            "bank\tBank\tlavica\tbench\n"
            "op/bellen\tanrufen\tzavolať\tcall\n"
            "cadeau, kado -n-\tGeschenk\tdarček\tpresent\n"
            "straat\tStraße\tulica\tstreet\n"
            "bank\tBank\tbanka\tbank\n"
            "paraplu\tRegenschirm\tdáždnik\tumbrella\n"
            "één\teins\tjeden\tone\n"
            "Turkije\tTürkei\tTurecko\tTurkey\n"
            "hoofdverkeersweg\tHauptverkehrsstraße\thlavná cesta\tmain road\n");
  EXPECT_EQ(exported.Read("verbs-de.tsv"),
            "infinitive\tpresent_2sg\tpast\tpast_participle\n"
            "essen\tisst\taß\tgegessen\n"
            "schließen\tschließt\tschloss\tgeschlossen\n");
  EXPECT_EQ(exported.Read("verbs-en.tsv"),
            "infinitive\tpast\tpast_participle\nbe\twas, were\tbeen\nunderstand\tunderstood\tunderstood\n"
            "go\twent\tgone\n");
}

// Whatever check passes goes through export and import unchanged: blank words and words with
// leading blanks, "─", a repeated entry, every character a word can hold (Slovak ones with
// diacritics too), a verb form of blanks.
TEST(DataImport, ExportThenImportKeepsEveryFolderCheckPasses) {
  std::vector<EntryWords> entries = {
      {"", "  Haus", "\"quoted\"", "\xc4"},            // "\xc4" is "─"
      {"huis", "Haus", "\xa3tuln\x93 \x84", "house"},  // útulnô ä
      {"huis", "Haus", "\xa3tuln\x93 \x84", "house"},
      {"\"", " ", "\xc4", "x\"y"},
  };
  // Codes 32 to 255 without 127 make 223 characters. Cut by 20 they give eleven full words and one
  // of three characters, used in all four languages. The first chunk begins with a blank, so it
  // also tests a leading blank.
  std::string every;
  for (int code = 32; code < 256; ++code)
    if (code != 127) every += static_cast<char>(code);
  for (std::size_t at = 0; at < every.size(); at += 20) {
    const std::string chunk = every.substr(at, 20);
    entries.push_back({chunk, chunk, chunk, chunk});
  }
  // The words go straight into the stored format without passing import, which would refuse or
  // change some of them. Only so can the test start from a folder that holds everything check
  // allows.
  std::array<std::string, 8> words = BuildWordAndIndexFiles(entries);
  TempDir first, tables, second;
  for (int file = HolNed; file <= AngAbc; ++file)
    first.Write(std::string(LayoutOf(file).name), words[FileSlot(file)]);
  // The last form is codes 133 to 144, since the skipped 127 shifts the positions by one. Its 12
  // characters fill the field to the end, so a form cut or padded wrongly would show.
  first.Write("hol.grm",
              RecordBytes(HolGrm, std::vector<std::string>{"  gaan", "", "\"", every.substr(100, 12)}));
  first.Write("nem.grm", RecordBytes(NemGrm, std::vector<std::string>{"sein", "bist", "war", "gewesen"}));
  // A verb file of no bytes is a table without verbs. It must pass check, export as a header alone
  // and come back empty.
  first.Write("ang.grm", "");
  ASSERT_EQ(Problems(first.path()), std::vector<std::string>());

  std::ostringstream out, err;
  ASSERT_EQ(data::Export(first.path(), tables.path(), out, err), ExitOk) << err.str();
  // Quotes mark a word that must be taken as it stands: an empty word, leading blanks, or a quote
  // of its own, which is doubled inside. The bare "─" needs none, as it comes back as the same
  // character.
  EXPECT_EQ(Lines(tables.Read("entries.tsv"))[1], "\"\"\t\"  Haus\"\t\"\"\"quoted\"\"\"\t─");
  // This Slovak word has no blanks at its ends, yet it is quoted: its stored bytes hold letters
  // with marks, and import would turn an unquoted "útulnô ä" into plain letters. The quotes keep
  // the bytes, as the comparison of the folders below confirms.
  EXPECT_EQ(Lines(tables.Read("entries.tsv"))[2], "huis\tHaus\t\"útulnô ä\"\thouse");
  ImportRun again = ImportInto(second.path(), tables.path());
  ASSERT_EQ(again.status, ExitOk) << again.err;
  EXPECT_EQ(Lines(again.err),
            std::vector<std::string>{tables.File("entries.tsv") +
                                     ":4:1: the same row as line 3 (imported as it stands)"});
  EXPECT_EQ(ReadDataFiles(second.path()), ReadDataFiles(first.path()));
}

TEST(DataImport, ARepeatedRowIsImportedAndNamedOrWithStrictRefused) {
  TempDir sources, folder;
  SourceLines lines = SmallSources();
  lines.entries.push_back("paraplu\tRegenschirm\tdáždnik\tumbrella");  // the same once Slovak is plain
  lines.nl.push_back("gaan\tging\tgingen\tgegaan");
  testing::WriteSources(sources, lines);
  // Run with and without fix to show that mending does not drop a repeat: both runs give the same
  // warnings and the same number of records.
  for (bool fix : {false, true}) {
    ImportRun run = ImportInto(folder.path(), sources.path(), fix);
    EXPECT_EQ(run.status, ExitOk) << run.err;
    EXPECT_EQ(Lines(run.err),
              (std::vector<std::string>{
                  sources.File("entries.tsv") + ":12:1: the same row as line 8 (imported as it stands)",
                  sources.File("verbs-nl.tsv") + ":5:1: the same row as line 2 (imported as it stands)"}));
    // Eleven records of 20 bytes, and below four of 48: the repeated rows were stored, not merged
    // with the rows they repeat.
    EXPECT_EQ(ReadDataFiles(folder.path())[HolNed - 1].size(), 11u * 20);
    EXPECT_EQ(ReadDataFiles(folder.path())[HolGrm - 1].size(), 4u * 48);
    EXPECT_EQ(Problems(folder.path()), std::vector<std::string>());
  }
  const auto before = ReadDataFiles(folder.path());
  std::ostringstream out, err;
  // With strict the same rows count as problems: the message loses its "imported as it stands",
  // and the folder keeps the bytes of the earlier import.
  EXPECT_EQ(data::Import(folder.path(), sources.path(), false, true, out, err), ExitProblems);
  EXPECT_EQ(Lines(err.str()).front(), sources.File("entries.tsv") + ":12:1: the same row as line 8");
  EXPECT_EQ(ReadDataFiles(folder.path()), before);
}

TEST(DataImport, StoresCodePage437WithSlovakInPlainLetters) {
  TempDir sources, folder;
  testing::WriteSources(sources, SmallSources());
  ASSERT_EQ(ImportInto(folder.path(), sources.path()).status, ExitOk);
  const auto files = ReadDataFiles(folder.path());
  // Records have a fixed width, so entry n starts at (n - 1) * 20: the eighth entry is at byte
  // 140. Each é is one byte, 0x82, in code page 437.
  EXPECT_EQ(files[HolNed - 1].substr(7 * 20, 20), WordFieldBytes("\x82\x82n"));  // één
  // The literal is split after \xE1 because a hex escape takes in every hex digit that follows,
  // and the "e" would become part of it. The verb records below are split for the same reason.
  EXPECT_EQ(files[NemNed - 1].substr(4 * 20, 20), WordFieldBytes("Stra\xE1"
                                                                 "e"));             // Straße
  EXPECT_EQ(files[NemNed - 1].substr(8 * 20, 20), WordFieldBytes("T\x81rkei"));     // Türkei
  EXPECT_EQ(files[SloNed - 1].substr(6 * 20, 20), WordFieldBytes("dazdnik"));       // dáždnik
  EXPECT_EQ(files[SloNed - 1].substr(9 * 20, 20), WordFieldBytes("hlavna cesta"));  // hlavná cesta
  // Two records of 46 bytes with nothing between them. The four forms are padded with blanks to
  // 12, 12, 8 and 14 characters, so a wrong width in one field would shift all that follows.
  EXPECT_EQ(files[NemGrm - 1],
            "essen       isst        a\xE1      gegessen      "
            "schlie\xE1"
            "en   schlie\xE1t    schloss geschlossen   ");
  EXPECT_EQ(files[AngGrm - 1].size(), 3u * 30);
}

// Slovak goes by the key decoder's table: every letter with diacritics becomes its plain letter,
// those that code page 437 holds as well.
TEST(DataImport, SlovakLettersFollowTheKeyDecodersTable) {
  // The range holds the accented letters of Latin-1 and Latin Extended-A. All of it takes two
  // bytes in UTF-8, so the two lines that build the text are enough: U+010D (č) gives 0xC4 0x8D. A
  // wider range would need longer sequences.
  for (char32_t ch = 0xC0; ch < 0x180; ++ch) {
    const char plain = BaseLetter(ch);
    // Zero means that the table has no plain letter for this character, so there is nothing to
    // compare.
    if (plain == 0) continue;
    std::string utf8;
    utf8 += static_cast<char>(0xC0 | (ch >> 6));
    utf8 += static_cast<char>(0x80 | (ch & 0x3F));
    const data::WordConversion slovak = data::ConvertWord(utf8, Slovak, 20);
    EXPECT_EQ(slovak.stored, std::string(1, plain)) << std::hex << static_cast<unsigned>(ch);
    EXPECT_TRUE(slovak.problems.empty());
    // The other languages keep what code page 437 holds and refuse the rest.
    const data::WordConversion dutch = data::ConvertWord(utf8, Dutch, 20);
    // A negative result means that code page 437 lacks the character. Then the conversion both
    // reports the problem and offers a replacement in stored, so a caller must look at problems
    // before it uses stored.
    if (UnicodeToCp437(ch) >= 0) {
      EXPECT_EQ(dutch.stored, std::string(1, static_cast<char>(UnicodeToCp437(ch))));
      EXPECT_TRUE(dutch.problems.empty());
    } else {
      EXPECT_EQ(dutch.problems.size(), 1u) << std::hex << static_cast<unsigned>(ch);
      EXPECT_EQ(dutch.stored, std::string(1, plain));  // what --fix writes
    }
  }
}

TEST(DataImport, WordsFitTheirFieldsToTheLastCharacter) {
  EXPECT_TRUE(data::ConvertWord(std::string(20, 'x'), Dutch, 20).problems.empty());
  EXPECT_EQ(data::ConvertWord(std::string(21, 'x'), Dutch, 20).problems,
            std::vector<std::string>{"has 21 characters, at most 20 fit"});
  // Eight umlauts are 16 bytes in UTF-8 but one byte each once stored. The limit counts what the
  // field will hold, so eight fit in a field of 8 and a ninth does not.
  EXPECT_TRUE(data::ConvertWord("ääääääää", German, 8).problems.empty());  // characters, not bytes
  EXPECT_EQ(data::ConvertWord("äääääääää", German, 8).problems.size(), 1u);
}

// The program's own on-disk sort of indexes held in record order gives the bytes that import writes.
TEST(DataImport, IndexesAreSortedAsTheProgramsRebuildSortsThem) {
  TempDir sources, folder;
  SourceLines lines = SmallSources();
  // Two English words that sort alike but differ in bytes put the order of equal keys to the test:
  // import and rebuild must settle the tie the same way, or the files differ.
  lines.entries.push_back("kalkoen\tTruthahn\tmorka\tturkey\tfood");  // the key of "Turkey"
  testing::WriteSources(sources, lines);
  ASSERT_EQ(ImportInto(folder.path(), sources.path()).status, ExitOk);
  const auto imported = ReadDataFiles(folder.path());

  // The same words, each index in record order, sorted by the program.
  for (int l = 1; l <= 4; ++l) {
    // Builds an index that is complete but in no sorted order: each word of the language with its
    // record number, counted from 1 while n counts from 0. The sort has to move the number
    // together with its word.
    std::string unsorted;
    for (std::size_t n = 0; n * 20 < imported[static_cast<std::size_t>(WordFile(l) - 1)].size(); ++n)
      unsorted += IndexRecordBytes(imported[static_cast<std::size_t>(WordFile(l) - 1)].substr(n * 20, 20),
                                   static_cast<long>(n + 1));
    folder.Write(std::string(LayoutOf(IndexFile(l)).name), unsorted);
  }
  testing::SessionRig<> rig(folder.path());
  RebuildIndexes(rig.session);
  // Closed before the folder is read back, so that the comparison does not depend on what the
  // session still has open. It covers all the data files, so the rebuild must also leave the word
  // and verb files as they were.
  rig.files.CloseDataFiles();
  EXPECT_EQ(ReadDataFiles(folder.path()), imported);
}

// One faulty row that is added to the end of an otherwise good table, with the exact messages
// expected for it. Each row must hold a single fault, because the test requires exactly one
// problem.
struct BadInput {
  // Also the source of the test's name, so two cases must still differ once all but letters and
  // digits are dropped.
  const char* what;
  const char* file;  // the table the line goes into
  std::string line;
  std::string problem;  // after "<sources>/<file>:"
  std::string fixed;    // what --fix lists, or empty when it cannot mend it
};

const BadInput BadInputs[] = {
    {"a 21-character word", "entries.tsv", "Donaudampfschifffahrt\tx\ty\tz",
     "12:1: dutch \"Donaudampfschifffahrt\" has 21 characters, at most 20 fit",
     "12:1: dutch \"Donaudampfschifffahrt\" has 21 characters, at most 20 fit; cut to "
     "\"Donaudampfschifffahr\""},
    {"a character outside code page 437", "entries.tsv", "euromunt\tEuromünze\teurominca\t€ coin",
     "12:4: english \"€ coin\" holds \"€\" (U+20AC), which code page 437 lacks",
     "12:4: english \"€ coin\" holds \"€\" (U+20AC), which code page 437 lacks; written as \"EUR\""},
    {"a letter outside code page 437", "entries.tsv", "Gdańsk\tDanzig\tGdansk\tGdansk",
     "12:1: dutch \"Gdańsk\" holds \"ń\" (U+0144), which code page 437 lacks",
     "12:1: dutch \"Gdańsk\" holds \"ń\" (U+0144), which code page 437 lacks; written as \"n\""},
    {"a missing column", "entries.tsv", "kat\tKatze\tmačka", "12:4: english is missing",
     "12:4: english is missing; filled with \"─\""},
    {"an empty column", "entries.tsv", "kat\t\tmačka\tcat", "12:2: german is empty",
     "12:2: german is empty; filled with \"─\""},
    {"an extra column", "entries.tsv", "kat\tKatze\tmačka\tcat\tnature\tanimals",
     "12:6: an extra column: the table has 5 columns",
     "12:6: an extra column: the table has 5 columns; dropped"},
    {"a control code's glyph", "entries.tsv", "kat\tKa☺tze\tmacka\tcat",
     "12:2: german \"Ka☺tze\" holds \"☺\" (U+263A), the glyph of control code 1, which a word cannot hold",
     ""},
    {"an unclosed quote", "entries.tsv", "\"kat\tKatze\tmacka\tcat",
     "12:1: dutch \"\"kat\" starts with a double quote but does not end in one", ""},
    {"a lone quote inside quotes", "entries.tsv", "kat\tKatze\t\"ma\"cka\"\tcat",
     "12:3: slovak \"\"ma\"cka\"\" starts with a double quote but does not end in one", ""},
    {"blanks around a word", "entries.tsv", "kat \tKatze\tmačka\tcat",
     "12:1: dutch \"kat \" has blanks at its ends", "12:1: dutch \"kat \" has blanks at its ends; trimmed"},
    {"invalid UTF-8", "entries.tsv", "kat\tKatze\tma\xC8ka\tcat",
     "12:3: slovak \"ma\\xC8ka\" is not valid UTF-8 (byte 3)", ""},
    {"a control character", "entries.tsv", "kat\tKa\atze\tmacka\tcat",
     "12:2: german \"Ka\\x07tze\" holds (U+0007), which code page 437 lacks", ""},
    {"a German past too long for its field", "verbs-de.tsv",
     "versprechen\tversprichst\tversprach\tversprochen",
     "4:3: past \"versprach\" has 9 characters, at most 8 fit",
     "4:3: past \"versprach\" has 9 characters, at most 8 fit; cut to \"versprac\""},
    {"a missing English form", "verbs-en.tsv", "swim\tswam", "5:3: past_participle is missing",
     "5:3: past_participle is missing; filled with \"─\""},
};

// GoogleTest finds this by the namespace of BadInput, so it must stay beside the struct. Without
// it a failing case would be printed as the raw bytes of the struct.
void PrintTo(const BadInput& input, std::ostream* os) { *os << input.what; }

class DataImportRefusal : public ::testing::TestWithParam<BadInput> {};

// Each case runs three imports into one folder: good tables to fill it, then the faulty row
// without fix, which must change nothing, then with fix, which either mends the row or again
// changes nothing.
TEST_P(DataImportRefusal, NamesThePositionAndLeavesTheFolderAlone) {
  const BadInput& c = GetParam();
  TempDir sources, folder;
  SourceLines lines = SmallSources();
  // A reference into lines, so the row pushed below ends up in the tables written next. A file
  // name that matches none of the three falls through to the English verbs.
  std::vector<std::string>& table = std::string(c.file) == "entries.tsv"    ? lines.entries
                                    : std::string(c.file) == "verbs-nl.tsv" ? lines.nl
                                    : std::string(c.file) == "verbs-de.tsv" ? lines.de
                                                                            : lines.en;
  // Copied before the faulty row is added; later it would hold that row too, and the first import
  // would fail.
  const SourceLines good = lines;
  testing::WriteSources(sources, good);
  ASSERT_EQ(ImportInto(folder.path(), sources.path()).status, ExitOk);
  const auto before = ReadDataFiles(folder.path());

  table.push_back(c.line);
  testing::WriteSources(sources, lines);
  const std::string prefix = sources.File(c.file) + ":";
  ImportRun refused = ImportInto(folder.path(), sources.path());
  EXPECT_EQ(refused.status, ExitProblems);
  // The whole error output is compared, so a fault that sets off a second message, or a wrong
  // count, fails the case as well.
  EXPECT_EQ(Lines(refused.err), (std::vector<std::string>{prefix + c.problem,
                                                          "verbina-data import: 1 problem, nothing imported "
                                                          "(--fix mends what it can)"}));
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(ReadDataFiles(folder.path()), before);

  ImportRun fixed = ImportInto(folder.path(), sources.path(), true);
  // What cannot be mended refuses the whole import even with fix; the good rows are not written
  // without it.
  if (c.fixed.empty()) {
    EXPECT_EQ(fixed.status, ExitProblems);
    EXPECT_EQ(ReadDataFiles(folder.path()), before);
  } else {
    EXPECT_EQ(fixed.status, ExitOk) << fixed.err;
    // Mended faults are listed on out, since the run succeeded, while refusals go to err.
    EXPECT_EQ(Lines(fixed.out).front(), prefix + c.fixed);
    EXPECT_EQ(Problems(folder.path()), std::vector<std::string>());
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, DataImportRefusal, ::testing::ValuesIn(BadInputs),
                         [](const ::testing::TestParamInfo<BadInput>& info) {
                           std::string name;
                           // GoogleTest allows only letters, digits and underscores in these
                           // names: "a 21-character word" becomes "a21characterword". The cast is
                           // needed because isalnum is undefined for a negative char.
                           for (const char* c = info.param.what; *c; ++c)
                             if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                           return name;
                         });

TEST(DataImport, FixStoresTheMendedWords) {
  TempDir sources, folder;
  SourceLines lines = SmallSources();
  // The Dutch, German and English words of the first row have 21 characters and lose their last
  // one; the Slovak has exactly 20 and stays whole. Both "kat" rows lack English, so they are
  // equal only after each was filled with the mark.
  lines.entries = {
      "Donaudampfschifffahrt\tDonaudampfschifffahrt\tparoplavba na Dunaji\tDanube steam shipping",
      "kat\tKatze\tmačka", "’s avonds\tabends\tvečer\tin the evening", "kat\tKatze\tmačka"};
  testing::WriteSources(sources, lines);
  ASSERT_EQ(ImportInto(folder.path(), sources.path(), true).status, ExitOk);
  const auto files = ReadDataFiles(folder.path());
  // The repeated row is kept, as the program allows an entry twice.
  EXPECT_EQ(files[HolNed - 1], WordFieldBytes("Donaudampfschifffahr") + WordFieldBytes("kat") +
                                   WordFieldBytes("'s avonds") + WordFieldBytes("kat"));
  EXPECT_EQ(files[AngNed - 1], WordFieldBytes("Danube steam shippin") + WordFieldBytes(EmptyWordMark) +
                                   WordFieldBytes("in the evening") + WordFieldBytes(EmptyWordMark));
}

TEST(DataImport, HeaderRowsAndLineEnds) {
  struct Case {
    std::string text;
    int status;
    std::string problem;
  };
  // The accepted variants are a byte order mark, capitals, the topic column, CR LF line ends and
  // an empty last line. In the third case the entry runs on in the header line, so "huis -n-"
  // stands where only a topic may.
  const Case cases[] = {
      {"dutch\tgerman\tslovak\tenglish\nhuis -n-\tHaus\tdom\thouse\n", ExitOk, ""},
      {"\xEF\xBB\xBF"
       "Dutch\tGerman\tSlovak\tEnglish\tTopic\r\nhuis -n-\tHaus\tdom\thouse\thome\r\n\r\n",
       ExitOk, ""},
      {"dutch\tgerman\tslovak\tenglish\thuis -n-\tHaus\tdom\thouse", ExitProblems,
       ":1: the header row must be \"dutch<TAB>german<TAB>slovak<TAB>english\", optionally followed by "
       "<TAB>topic"},
      {"huis -n-\tHaus\tdom\thouse\n", ExitProblems,
       ":1: the header row must be \"dutch<TAB>german<TAB>slovak<TAB>english\", optionally followed by "
       "<TAB>topic"},
      {"", ExitProblems,
       ":1: no header row: the table starts with \"dutch<TAB>german<TAB>slovak<TAB>english\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TempDir sources, folder;
    testing::WriteSources(sources, SmallSources());
    // Only the entries are replaced; the verb tables stay good, so the outcome depends on this
    // text alone.
    sources.Write("entries.tsv", c.text);
    ImportRun run = ImportInto(folder.path(), sources.path());
    EXPECT_EQ(run.status, c.status) << run.err;
    if (!c.problem.empty()) {
      EXPECT_EQ(Lines(run.err).front(), sources.File("entries.tsv") + c.problem);
    }
    if (c.status == ExitOk) {
      // Equality with one field also shows that the empty line did not become an entry.
      EXPECT_EQ(ReadDataFiles(folder.path())[HolNed - 1], WordFieldBytes("huis -n-"));
    }
  }
}

TEST(DataImport, RefusesMissingTablesAndTooManyEntries) {
  TempDir sources, folder;
  testing::WriteSources(sources, SmallSources());
  std::filesystem::remove(sources.File("verbs-de.tsv"));
  ImportRun missing = ImportInto(folder.path(), sources.path());
  EXPECT_EQ(missing.status, ExitProblems);
  EXPECT_EQ(Lines(missing.err).front(),
            sources.File("verbs-de.tsv") + ": cannot be read: No such file or directory");

  SourceLines lines = SmallSources();
  lines.entries.clear();
  for (int i = 1; i <= 10'000; ++i) lines.entries.push_back("w" + std::to_string(i) + "\tx\ty\tz");
  // Writes all the tables again, which also restores the German verbs removed above. Otherwise the
  // missing table would still be a problem in the runs that follow.
  testing::WriteSources(sources, lines);
  ImportRun many = ImportInto(folder.path(), sources.path());
  EXPECT_EQ(many.status, ExitProblems);
  EXPECT_EQ(Lines(many.err).front(),
            sources.File("entries.tsv") + ": 10000 entries, but a dictionary holds at most 9999");
  // Neither refused run has written a word file, even though the other tables of the second run
  // were good.
  EXPECT_FALSE(std::filesystem::exists(folder.File("hol.ned")));

  // One entry fewer is exactly the limit: 9999 is still accepted, and the file below has 199,980
  // bytes.
  lines.entries.pop_back();
  testing::WriteSources(sources, lines);
  EXPECT_EQ(ImportInto(folder.path(), sources.path()).status, ExitOk);
  EXPECT_EQ(std::filesystem::file_size(folder.File("hol.ned")), 9'999u * 20);
}

TEST(DataImport, WritesInTheFolderAndLeavesNoTemporaryFiles) {
  TempDir sources, parent;
  testing::WriteSources(sources, SmallSources());
  const std::string folder = parent.File("new/dictionary");
  ASSERT_EQ(ImportInto(folder, sources.path()).status, ExitOk);  // created with its parents
  std::vector<std::string> names;
  // Looks beside the new dictionary, not in it: a work folder left next to the target would show
  // up here.
  for (const auto& entry : std::filesystem::directory_iterator(parent.File("new")))
    names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"dictionary"});
  // The eleven files, the spelling file and the folder's lock file.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()),
            13);
  EXPECT_TRUE(std::filesystem::is_regular_file(folder + "/.verbina.lock"));
}

TEST(DataImport, AFileThatCannotBeReplacedStopsItBeforeAnyChange) {
  TempDir sources, folder;
  testing::WriteSources(sources, SmallSources());
  ASSERT_EQ(ImportInto(folder.path(), sources.path()).status, ExitOk);
  std::filesystem::remove(folder.File("ang.ned"));
  // A file cannot be renamed over a folder, so this one table can never be put in place. If import
  // found that out only on reaching it, the tables before it would already be new.
  std::filesystem::create_directory(folder.File("ang.ned"));
  const auto before = ReadDataFiles(folder.path());
  SourceLines lines = SmallSources();
  // The new tables must differ from the old ones; with equal tables a half-finished change would
  // pass the comparison.
  lines.entries.pop_back();
  testing::WriteSources(sources, lines);
  EXPECT_THROW(ImportInto(folder.path(), sources.path()), ToolError);
  EXPECT_EQ(ReadDataFiles(folder.path()), before);
}

namespace fs = std::filesystem;

// import, repair and init are refused while another writer holds the folder, and change nothing;
// the reading commands read on and say that a writer holds it (update and merge: data_update_test).
TEST(DataWriters, RefusedWhileAWriterHoldsTheFolderAndReadersSaySo) {
  TempDir sources, folder, shipped, out;
  testing::WriteSources(sources, SmallSources());
  ASSERT_EQ(ImportInto(folder.path(), sources.path()).status, ExitOk);
  // One byte each is enough, as init should stop at the lock. Were it to go on and copy them, the
  // comparison with the earlier files would fail.
  for (int file = 1; file <= DataFileCount; ++file) shipped.Write(std::string(LayoutOf(file).name), "x");
  const auto before = ReadDataFiles(folder.path());
  // Held until the test ends, so every command below meets it. The holder is this very process,
  // which is why the expected text is built with its own process number.
  FolderLock writer;
  ASSERT_EQ(writer.Take(folder.path()), "");
  const std::string inUse = FolderInUseText(folder.path(), ::getpid());
  std::ostringstream text, err;
  // Caught by hand because the text matters too: it must name the holder and say that nothing
  // changed.
  try {
    data::Import(folder.path(), sources.path(), false, false, text, err);
    ADD_FAILURE() << "imported";
  } catch (const FolderInUse& refused) {
    EXPECT_EQ(std::string(refused.what()), inUse + "; nothing changed");
  }
  EXPECT_THROW(data::Repair(folder.path(), text, err), FolderInUse);
  EXPECT_THROW(data::Init(folder.path(), shipped.path(), text, err), FolderInUse);
  EXPECT_EQ(ReadDataFiles(folder.path()), before);
  std::ostringstream toolOut, toolErr;
  // The commands themselves throw; RunTool turns the exception into a status and a message that
  // starts with the command's name.
  EXPECT_EQ(data::RunTool({"repair", "-d", folder.path()}, toolOut, toolErr), data::ExitUsage);
  EXPECT_EQ(toolErr.str(), "verbina-data repair: " + inUse + "; nothing changed\n");

  const std::string note = ": note: " + inUse + "; what is read may be changing\n";
  std::ostringstream checkErr, lookupErr, exportErr;
  // The note about a writer is not counted as a problem, so a sound folder still gives the status
  // of success.
  EXPECT_EQ(data::Check(folder.path(), false, text, checkErr), ExitOk);
  EXPECT_EQ(checkErr.str(), "verbina-data check" + note);
  data::Lookup(folder.path(), "huis", 0, false, text, lookupErr);
  EXPECT_EQ(lookupErr.str(), "verbina-data lookup" + note);
  EXPECT_EQ(data::Export(folder.path(), out.path(), text, exportErr), ExitOk);
  EXPECT_EQ(exportErr.str(), "verbina-data export" + note);
  std::ostringstream dictionaryErr;
  data::ExportDictionaries(folder.path(), folder.File("stardict"),
                           {data::ExportFormat::Stardict, {}, false, "2026-12-21"}, text, dictionaryErr);
  // Only the start is compared, as this export may print more after the note.
  EXPECT_TRUE(dictionaryErr.str().starts_with("verbina-data export" + note)) << dictionaryErr.str();
}

// An import or repair stopped between its renames is finished by the next writer (all new); one
// stopped before its journal leaves temporary files that the next writer removes (all old).
TEST(DataWriters, AStoppedSwitchOfFilesEndsAllNewOrAllOld) {
  TempDir sources, folder, staged;
  testing::WriteSources(sources, SmallSources());
  ASSERT_EQ(ImportInto(folder.path(), sources.path()).status, ExitOk);
  const auto old = ReadDataFiles(folder.path());
  SourceLines other = SmallSources();
  other.entries.pop_back();
  testing::WriteSources(sources, other);
  ASSERT_EQ(ImportInto(staged.path(), sources.path()).status, ExitOk);
  const auto fresh = ReadDataFiles(staged.path());
  ASSERT_NE(fresh, old);

  // What a switch leaves when it is stopped after six of its twelve renames.
  auto stage = [&](bool journal) {
    std::vector<JournalStep> renames;
    // One round more than there are data files: the last is the spelling file, which has to switch
    // together with the words it spells.
    for (int file = 1; file <= DataFileCount + 1; ++file) {
      const std::string name = file <= DataFileCount ? DataFileName(file) : "slo.utf";
      // The suffix has to keep six characters to look like a real temporary name. Adding 10 keeps
      // the number at two digits: file 1 gets "Ab11cd" and the spelling file "Ab22cd".
      const std::string temporary = "." + name + ".verbina-Ab" + std::to_string(10 + file) + "cd";
      folder.Write(temporary, file <= DataFileCount ? fresh[FileSlot(file)] : staged.Read(name));
      renames.push_back(JournalStep::Rename(temporary, name));
    }
    if (!journal) return;
    // Written after all temporary files and before the first rename, so at any later stop the
    // journal names files that are complete. The asserts here leave only the lambda, not the test.
    ASSERT_EQ(WriteJournal(folder.path(), renames), 0);
    for (std::size_t i = 0; i < 6; ++i) fs::rename(folder.File(renames[i].from), folder.File(renames[i].to));
  };
  const std::string victim = folder.File("victim");
  folder.Write("victim", "mine");
  // The name fits the pattern of a temporary file, but it is a link to a file of the user's.
  // Cleaning up must neither remove it nor follow it; both are checked at the end.
  fs::create_symlink(victim, folder.File(".hol.ned.verbina-SymLnk"));  // not ours: left alone

  stage(true);
  // Six files are new and the others old, so the folder matches neither state until it is
  // recovered.
  ASSERT_NE(ReadDataFiles(folder.path()), fresh);
  std::ostringstream out, err;
  // Check only reports what the next writer would do. The journal is still there for the repair
  // below, which prints that it recovered the change.
  EXPECT_EQ(data::Check(folder.path(), false, out, err), ExitProblems);
  EXPECT_EQ(Lines(out.str())[0],
            ".verbina.journal: an unfinished change of a stopped run; the next start of verbina, import, "
            "repair, init, update or merge recovers it: an unfinished switch of files (import, repair, init, "
            "update or merge) completed");
  EXPECT_EQ(data::Repair(folder.path(), out, err), ExitOk) << err.str();
  EXPECT_EQ(err.str(),
            "verbina-data repair: recovered in " + folder.path() +
                ": an unfinished switch of files (import, repair, init, update or merge) completed\n");
  EXPECT_EQ(ReadDataFiles(folder.path()), fresh);
  EXPECT_FALSE(fs::exists(folder.File(".verbina.journal")));

  // Back to the old tables, so that leftovers wrongly put in place would be seen as the shorter
  // dictionary.
  testing::WriteSources(sources, SmallSources());
  ASSERT_EQ(ImportInto(folder.path(), sources.path()).status, ExitOk);
  ASSERT_EQ(ReadDataFiles(folder.path()), old);
  stage(false);  // stopped before its journal: the temporary files are leftovers
  std::ostringstream again, againErr;
  EXPECT_EQ(data::Repair(folder.path(), again, againErr), ExitOk);
  // All twelve are counted and the link is not: without a journal nothing says that the set was
  // complete, so the files are removed rather than used.
  EXPECT_EQ(againErr.str(), "verbina-data repair: removed 12 temporary files that a stopped run left in " +
                                folder.path() + "\n");
  EXPECT_EQ(ReadDataFiles(folder.path()), old);
  EXPECT_EQ(folder.Read("victim"), "mine");
  EXPECT_TRUE(fs::is_symlink(folder.File(".hol.ned.verbina-SymLnk")));
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder.path())) names.push_back(entry.path().filename());
  EXPECT_EQ(names.size(), 15u);  // the eleven, the spelling file, the lock, the victim and its link
}

}  // namespace
}  // namespace verbina
