// The spelling file: what counts, what check reports of bad input, what repair drops, the edit of
// one record's line, and lookup finding a word with or without its diacritics.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "data_tool/commands.h"
#include "store/spelling.h"
#include "support/source_tables.h"

namespace verbina {
namespace {

using testing::TempDir;

// Records 1 to 3 of slo.ned: "byt" twice (to be, a flat) and "dieta".
const std::string SloNed =
    testing::WordField("byt") + testing::WordField("byt") + testing::WordField("dieta");

std::vector<std::string> Described(const std::vector<SpellingProblem>& problems) {
  std::vector<std::string> texts;
  for (const SpellingProblem& problem : problems) texts.push_back(DescribeSpellingProblem(problem));
  return texts;
}

// A spelled word belongs to a record when its plain form, diacritics taken off, is the word stored
// there.
TEST(Spelling, AWordFitsTheStoredWordItsPlainFormIs) {
  EXPECT_EQ(SlovakPlain("útulný"), "utulny");
  EXPECT_EQ(SlovakPlain("mäso, Ťava"), "maso, Tava");
  // The literal is split because a hex escape takes every hex digit after it: written together,
  // the "e" would become part of the escape.
  EXPECT_EQ(SlovakPlain("Straße"),
            "Stra\xE1"
            "e");                                // ß has no plain letter: its own code
  EXPECT_EQ(SlovakPlain("10 €"), std::nullopt);  // no code page 437 code, no plain letter
  EXPECT_TRUE(SpellingFits("byť", testing::WordField("byt")));
  // "byť" gives "byt", one letter short of "bytt": the whole word has to match, not just its
  // start.
  EXPECT_FALSE(SpellingFits("byť", testing::WordField("bytt")));
  // What import and word entry keep: only what says more than the stored word, cut as it is.
  EXPECT_EQ(SpellingOf("útulný", testing::WordField("utulny")), "útulný");
  // "dom" is its own plain form, so a line for it would add nothing; empty means that no line is
  // kept.
  EXPECT_EQ(SpellingOf("dom", testing::WordField("dom")), "");
  // The plain form "utulny" is not the stored "utulna", so the spelling is refused rather than
  // kept for the wrong word.
  EXPECT_EQ(SpellingOf("útulný", testing::WordField("utulna")), "");
  // The cut counts characters, not bytes: "ť" takes two bytes in UTF-8, and 20 of them still stand
  // against the 20 stored letters.
  EXPECT_EQ(SpellingOf("ťťťťťťťťťťťťťťťťťťťťť", testing::WordField("tttttttttttttttttttt")),
            "ťťťťťťťťťťťťťťťťťťťť");
}

TEST(Spelling, CheckNamesTheLineAndWhatIsWrongWithIt) {
  struct Case {
    std::string text, problem;  // problem: empty for a line that counts
    std::size_t valid = 0;      // the lines that count
  };
  // Each text has at most one bad line. Where a good line stands before it, valid is 1: a
  // duplicate or a record out of order costs only its own line, and the first one stands. "2\tbyt"
  // counts too, although it says no more than the stored word.
  const std::vector<Case> cases = {
      {"1\tbyť\n", "", 1},
      {"3\tdieťa", "", 1},  // the last line needs no line end
      {"1 byť\n", "line 1: no tab: a line is the record number, a tab and the spelled word"},
      {"01\tbyť\n", "line 1: \"01\" is no record number (1 to 9999, no leading zero)"},
      {"0\tbyť\n", "line 1: \"0\" is no record number (1 to 9999, no leading zero)"},
      {"10000\tbyť\n", "line 1: \"10000\" is no record number (1 to 9999, no leading zero)"},
      {"1\t\n", "line 1: no spelled word after the tab"},
      {"1\tby\xC5\n", "line 1: not valid UTF-8 (byte 3 of the word)"},
      {"1\tbyť\r\n", "line 1: the word holds control code 13"},
      {"1\tbyť \n", "line 1: the word ends in a blank"},
      {"1\tby€\n", "line 1: the word holds \"€\", which has no plain letter in code page 437"},
      {"1\tťťťťťťťťťťťťťťťťťťťťť\n", "line 1: the word has 21 characters, at most 20 fit"},
      {"1\tbyť\n1\tbyť\n", "line 2: record 1 is spelled at line 1 already", 1},
      {"2\tbyt\n1\tbyť\n", "line 2: record 1 after record 2: the lines go in record order", 1},
      {"4\tčaj\n", "line 1: record 4 is past the last entry (3)"},
      {"1\tbytť\n", "line 1: stale: record 1 of slo.ned holds \"byt\", which \"bytť\" does not spell"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const SpellingFile file = ParseSpellingFile(c.text);
    // SloNed has three records, so 3 is the last number a line may name and record 4 is already
    // past the end.
    const std::vector<std::string> problems = Described(CheckSpellings(file, SloNed, 3));
    EXPECT_EQ(problems,
              c.problem.empty() ? std::vector<std::string>() : std::vector{"slo.utf, " + c.problem});
    // The lines that count are taken from the same parsed file, so the report and the selection
    // have to agree on which line is bad.
    EXPECT_EQ(ValidSpellings(file, SloNed, 3).size(), c.valid);
  }
}

// The edit must not disturb lines it does not understand: "nonsense" has no record number, and it
// keeps its place after record 2 in each edit here.
TEST(Spelling, ALineOfOneRecordIsReplacedAddedOrTakenOutAndTheRestStays) {
  const std::string text = "2\tbyť\nnonsense\n9\tčaj\n";
  // A new line goes before the first higher record: 5 lands between 2 and 9, after the unreadable
  // line.
  EXPECT_EQ(SpellingFileWith(text, 5, "dieťa"), "2\tbyť\nnonsense\n5\tdieťa\n9\tčaj\n");
  EXPECT_EQ(SpellingFileWith(text, 2, "bytť"), "2\tbytť\nnonsense\n9\tčaj\n");
  // An empty word takes the record's line out.
  EXPECT_EQ(SpellingFileWith(text, 9, ""), "2\tbyť\nnonsense\n");
  EXPECT_EQ(SpellingFileWith(text, 1, "ťa"), "1\tťa\n2\tbyť\nnonsense\n9\tčaj\n");
  EXPECT_EQ(SpellingFileWith(text, 12, "ťa"), text + "12\tťa\n");
  // Record 5 has no line to take out, so nothing changes; nullopt says so, unlike an empty string,
  // which would be a file left without lines.
  EXPECT_EQ(SpellingFileWith(text, 5, ""), std::nullopt);
  EXPECT_EQ(SpellingFileWith("", 5, ""), std::nullopt);
}

// A folder of byť, byt and dieťa imported from tables.
struct SpelledFolder {
  // Record 2 gets no line in slo.utf because "byt" is already its plain form. The checks are
  // EXPECT because the ASSERT macros return from the function, which a constructor does not allow.
  SpelledFolder() {
    testing::SourceLines lines = testing::SmallSources();
    lines.entries = {"zijn\tsein\tbyť\tbe", "flat\tWohnung\tbyt\tflat", "kind -n-\tKind\tdieťa\tchild"};
    testing::WriteSources(sources, lines);
    std::ostringstream out, err;
    EXPECT_EQ(data::Import(folder.path(), sources.path(), false, false, out, err), data::ExitOk) << err.str();
    EXPECT_EQ(folder.Read("slo.utf"), "1\tbyť\n3\tdieťa\n");
  }
  // Takes a plain function pointer, so the callers pass lambdas without captures, which also fill
  // in a command's extra argument. The exit code goes to status, and the errors follow the normal
  // output in the text returned.
  std::string Run(int (*command)(const std::string&, std::ostream&, std::ostream&)) {
    std::ostringstream out, err;
    status = command(folder.path(), out, err);
    return out.str() + err.str();
  }
  TempDir sources, folder;
  int status = -1;
};

// The exit code is dropped; errors are joined to the output, so an unexpected one shows up in the
// comparison.
std::string Looked(const SpelledFolder& f, const std::string& word, bool json = false) {
  std::ostringstream out, err;
  data::Lookup(f.folder.path(), word, 0, json, out, err);
  return out.str() + err.str();
}

// Both records are stored as "byt", so either word finds both. Only the order differs: "byť" puts
// record 1 first, "BYT" puts record 2 first, with case ignored.
TEST(Spelling, LookupPrintsTheSpellingAndPutsTheWordAsTypedFirst) {
  SpelledFolder f;
  EXPECT_EQ(Looked(f, "byť"),
            "Dutch  German   Slovak  English\n"
            "zijn   sein     byť     be\n"
            "flat   Wohnung  byt     flat\n");
  EXPECT_EQ(Looked(f, "BYT"),
            "Dutch  German   Slovak  English\n"
            "flat   Wohnung  byt     flat\n"
            "zijn   sein     byť     be\n");
  EXPECT_EQ(
      Looked(f, "dieta", true),
      "{\"record\":3,\"match\":\"exact\",\"dutch\":\"kind -n-\",\"german\":\"Kind\",\"slovak\":\"dieťa\","
      "\"english\":\"child\"}\n");
  // A stale line does not show: the stored word stands.
  f.folder.Write("slo.utf", "1\tbyť\n3\tdiaťa\n");
  // "diaťa" has the plain form "diata", not the stored "dieta", so the line is passed over and the
  // word prints without its diacritic.
  EXPECT_NE(Looked(f, "dieta", true).find("\"slovak\":\"dieta\""), std::string::npos);
}

TEST(Spelling, CheckReportsBadLinesAndRepairDropsThem) {
  SpelledFolder f;
  EXPECT_EQ(f.Run([](const std::string& d, std::ostream& o, std::ostream& e) {
    return data::Check(d, false, o, e);
  }),
            "ok: 3 entries (2 Slovak words spelled), 3 Dutch, 2 German and 3 English verbs in " +
                f.folder.path() + "\n");
  const std::string bad = "1\tbyť\n2\tbyť\n2\tbyť\nrubbish\n3\tdieťa\n7\tčaj\n";
  f.folder.Write("slo.utf", bad);
  EXPECT_EQ(f.Run([](const std::string& d, std::ostream& o, std::ostream& e) {
    return data::Check(d, false, o, e);
  }),
            "slo.utf, line 3: record 2 is spelled at line 2 already\n"
            "slo.utf, line 4: no tab: a line is the record number, a tab and the spelled word\n"
            "slo.utf, line 6: record 7 is past the last entry (3)\n"
            "3 problems in " +
                f.folder.path() + "\n");
  EXPECT_EQ(f.status, data::ExitProblems);
  // Only the first line of the JSON output is compared; it must name the same line and record as
  // the first problem of the text output.
  std::ostringstream json, ignored;
  data::Check(f.folder.path(), true, json, ignored);
  EXPECT_EQ(
      json.str().substr(0, json.str().find('\n')),
      "{\"file\":\"slo.utf\",\"line\":3,\"record\":2,\"problem\":\"record 2 is spelled at line 2 already\"}");

  EXPECT_EQ(
      f.Run([](const std::string& d, std::ostream& o, std::ostream& e) { return data::Repair(d, o, e); }),
      "slo.utf: 3 lines dropped (stale or damaged), 3 kept\nthe old files are kept in " + f.folder.path() +
          ": slo.utf.bak\n");
  EXPECT_EQ(f.status, data::ExitOk);
  // Record 2's "byť" spells its stored "byt": nothing tells it is not so, and it stays.
  EXPECT_EQ(f.folder.Read("slo.utf"), "1\tbyť\n2\tbyť\n3\tdieťa\n");
  // The backup holds the file byte for byte as it was before the repair, bad lines included.
  EXPECT_EQ(f.folder.Read("slo.utf.bak"), bad);

  // One too long to be read is replaced by an empty one, kept under a second name.
  std::filesystem::resize_file(f.folder.File("slo.utf"), MaxSpellingFileBytes + 1);
  // The size alone makes one problem; the lines are not reported one by one.
  EXPECT_EQ(ReadSpellingFile(f.folder.path()).problems.size(), 1u);
  const std::string repaired =
      f.Run([](const std::string& d, std::ostream& o, std::ostream& e) { return data::Repair(d, o, e); });
  EXPECT_TRUE(
      repaired.starts_with("slo.utf: 1048577 bytes, more than a spelling file can be: replaced by an empty "
                           "one\n"))
      << repaired;
  EXPECT_EQ(f.folder.Read("slo.utf"), "");
  // slo.utf.bak already holds the file from the first repair and must not be overwritten, so the
  // second backup takes the next name.
  EXPECT_EQ(std::filesystem::file_size(f.folder.File("slo.utf.2.bak")), MaxSpellingFileBytes + 1);
}

}  // namespace
}  // namespace verbina
