// lookup: case, diacritics and word marks are ignored; exact matches come first; the table and the
// JSON lines; the near words suggested when nothing matches.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "data_tool/commands.h"
#include "data_tool/lookup.h"
#include "store/dictionary_build.h"
#include "store/formats.h"
#include "store/spelling.h"
#include "support/dictionary.h"

namespace verbina {
namespace {

// Code page 437, as stored.
const std::vector<EntryWords> Entries = {
    {"huis -n-", "Haus", "dom", "house"},                         // 1
    {"huiswerk -n-", "Hausaufgabe", "domaca uloha", "homework"},  // 2
    {"op/bellen", "anrufen", "zavolat", "call"},                  // 3
    {"cadeau, kado -n-", "Geschenk", "darcek", "present"},        // 4
    {"straat",
     "Stra\xE1"
     "e",
     "ulica", "street"},                                // 5
    {"Turkije", "T\x81rkei", "Turecko", "Turkey"},      // 6
    {"paraplu", "Regenschirm", "dazdnik", "umbrella"},  // 7
    {"strand -n-", "Strand", "pl\xA0z", "beach"},       // 8
    {"\x82\x82n", "eins", "jeden", "one"},              // 9
    {"kalkoen", "Truthahn", "morka", "turkey"},         // 10
};

// The ten entries built in memory, for tests that call the search functions without a folder. Only
// the four word files are kept: the search is handed words, never the index files.
struct Dictionary {
  Dictionary() {
    // The eight built files come with the four word files first and the index files after them, so
    // copying the first four leaves the indexes out.
    const std::array<std::string, 8> built = BuildWordAndIndexFiles(Entries);
    std::copy(built.begin(), built.begin() + 4, files.begin());
  }
  // The searched word goes through LookupKey first, because the search compares folded forms:
  // "STRASSE" and "Straße" have to arrive as the same key. Language 0 searches all four languages;
  // 1 to 4 restrict the search to one, in the order of the files.
  std::vector<data::LookupHit> Find(const std::string& word, int language = 0) const {
    return data::FindEntries({files[0], files[1], files[2], files[3]}, static_cast<long>(Entries.size()),
                             data::LookupKey(word), language);
  }
  // Dutch, German, Slovak, English: the position plus one is the language number that Find takes.
  std::array<std::string, 4> files;
};

// "5" for an exact match of record 5, "5+" for one that begins with the word.
std::vector<std::string> Shown(const std::vector<data::LookupHit>& hits) {
  std::vector<std::string> shown;
  for (const data::LookupHit& hit : hits)
    shown.push_back(std::to_string(hit.record) + (hit.exact ? "" : "+"));
  return shown;
}

// The expected lists fix the order as well as the hits. Exact matches lead, so "huis" gives 1
// before 2+. Among the rest the matched form decides, not the record number: "d" in Slovak gives
// darcek (4), dazdnik (7), dom (1), domaca uloha (2). Equal forms fall back to record order, as
// "turkey" does with 6 and 10.
TEST(DataLookup, IgnoresCaseDiacriticsAndMarks) {
  struct Case {
    std::string word;
    int language;
    std::vector<std::string> found;
  };
  const Case cases[] = {
      {"strasse", 0, {"5"}},
      {"STRASSE", 0, {"5"}},
      {"Straße", 0, {"5"}},
      {"stra", 0, {"5+", "8+"}},
      {"turkei", 0, {"6"}},
      {"Türkei", 0, {"6"}},
      {"dazdnik", 0, {"7"}},
      {"dáždnik", 0, {"7"}},
      {"DÁŽDNIK", 0, {"7"}},
      {"plaz", 0, {"8"}},
      {"pláž", 0, {"8"}},
      {"een", 0, {"9"}},
      {"één", 0, {"9"}},
      {"huis", 0, {"1", "2+"}},
      {"huis -n-", 0, {"1", "2+"}},
      {"HUIS", 1, {"1", "2+"}},
      {"opbellen", 0, {"3"}},
      {"op/bellen", 0, {"3"}},
      {"op", 0, {"3+"}},
      {"opbel", 0, {"3+"}},
      {"kado", 0, {"4"}},
      {"cadeau", 0, {"4"}},
      {"cadeau, kado", 0, {"4"}},
      {"ka", 0, {"4+", "10+"}},
      {"turkey", 0, {"6", "10"}},
      {"tur", 0, {"6+", "10+"}},
      {"huis", 2, {}},
      {"haus", 2, {"1", "2+"}},
      {"dom", 3, {"1", "2+"}},
      {"dom", 4, {}},
      {"house", 4, {"1"}},
      {"h", 0, {"1+", "2+"}},
      {"zzz", 0, {}},
      {"strand", 0, {"8"}},
      {"d", 3, {"4+", "7+", "1+", "2+"}},
  };
  Dictionary d;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word + " in language " + std::to_string(c.language));
    // Comparing whole lists also catches a record reported twice, for instance one that matches in
    // several languages: "strand" is both Dutch and German in record 8, and is expected once.
    EXPECT_EQ(Shown(d.Find(c.word, c.language)), c.found);
  }
}

TEST(DataLookup, FormsOfAStoredWord) {
  EXPECT_EQ(data::LookupForms(WordFieldBytes("huis -n-")), std::vector<std::string>{"huis"});
  EXPECT_EQ(data::LookupForms(WordFieldBytes("op/bellen")), std::vector<std::string>{"opbellen"});
  // A list of words yields the whole first and then each part, with the trailing mark gone from
  // all of them. That is why "kado" alone is an exact match of record 4.
  EXPECT_EQ(data::LookupForms(WordFieldBytes("cadeau, kado -n-")),
            (std::vector<std::string>{"cadeau, kado", "cadeau", "kado"}));
  // The literal is split because a hex escape takes in every hex digit that follows it, and the
  // "e" would be read as part of the escape. The byte E1 is ß in code page 437, folded here to
  // "ss".
  EXPECT_EQ(data::LookupForms(WordFieldBytes("Stra\xE1"
                                             "e")),
            std::vector<std::string>{"strasse"});
  EXPECT_EQ(data::LookupForms(WordFieldBytes(EmptyWordMark)), std::vector<std::string>{"\xE2\x94\x80"});  // ─
  // A ", " within brackets separates no forms: "ill)" is no word to find.
  EXPECT_EQ(data::LookupForms(WordFieldBytes("feel (well, ill)")),
            std::vector<std::string>{"feel (well, ill)"});
}

TEST(DataLookup, NearDistanceCountsASwapAsOne) {
  struct Case {
    std::u32string a, b;
    // The distance is exact up to most; anything further is given as most + 1. So "huis" and "h"
    // give 3 under a bound of 2, and "kaarten" and "kaartje", really 2 apart, give 2 under a bound
    // of 1 because that is already over it.
    int most, distance;
  };
  const Case cases[] = {
      {U"huis", U"huis", 2, 0},
      {U"huis", U"hius", 2, 1},   // a swap
      {U"hiuse", U"huis", 2, 2},  // a swap and a letter left out
      {U"huis", U"huise", 2, 1},  // a letter added
      {U"huis", U"huit", 2, 1},   // a letter changed
      {U"huis", U"haus", 2, 2},
      {U"ca", U"abc", 2, 3},         // a swapped pair is not changed again: over 2
      {U"abcdef", U"ghijkl", 2, 3},  // over 2, past the band
      {U"huis", U"hu", 2, 2},
      {U"huis", U"h", 2, 3},  // three apart by length alone
      {U"", U"ab", 2, 2},
      {U"kaarten", U"kaartje", 2, 2},
      {U"kaarten", U"kaartje", 1, 2},  // most 1: over it
      {U"straße", U"strasse", 2, 2},
      {U"dážd", U"dazd", 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.a.size()) + " and " + std::to_string(c.b.size()) + " letters, most " +
                 std::to_string(c.most));
    // Letters are compared as they stand, without folding: ß against "ss" costs a change and an
    // added letter. A caller who wants them equal has to fold first, as the lookup key does.
    EXPECT_EQ(data::NearDistance(c.a, c.b, c.most), c.distance);
    // The same pair the other way round, since leaving a letter out and adding one must cost the
    // same.
    EXPECT_EQ(data::NearDistance(c.b, c.a, c.most), c.distance);
  }
}

// The suggestions compare folded forms but give back the word as written, without its marks.
TEST(DataLookup, SuggestsTheNearestWordsAsWritten) {
  struct Case {
    std::string word;
    int language;
    std::vector<std::string> suggested;
  };
  // How far a word may be off depends on its length. "oe" is one letter from "one" and still gets
  // nothing; "eem" gets één at one letter but not dom at two; "hiuse", with five letters, reaches
  // Haus and huis at two.
  const Case cases[] = {
      {"hiuse", 0, {"house", "Haus", "huis"}},  // 1 apart, then 2 apart in the order of their forms
      {"hiuse", 1, {"huis"}},
      {"hiuse", 4, {"house"}},
      {"hiuse", 3, {}},
      {"opbelen", 0, {"opbellen"}},  // without the slash
      {"kadoo", 0, {"kado"}},        // a form of "cadeau, kado -n-", never the whole
      // Straße shares more first letters than straat and strand; the German Strand of the same
      // entry differs from the Dutch strand only in case.
      {"strase", 0, {"Straße", "straat", "strand"}},
      {"turky", 0, {"Turkey", "Türkei"}},  // record 6's Turkey, not record 10's turkey
      {"eem", 0, {"één"}},                 // één: one apart, of three letters
      {"onx", 0, {"one"}},
      {"oe", 0, {}},  // two letters: nothing is near enough
      {"xyzzy", 0, {}},
  };
  Dictionary d;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word + " in language " + std::to_string(c.language));
    EXPECT_EQ(data::Suggestions({d.files[0], d.files[1], d.files[2], d.files[3]},
                                static_cast<long>(Entries.size()), data::LookupKey(c.word), c.language),
              c.suggested);
  }
}

TEST(DataLookup, SuggestsAtMostFiveEachOnce) {
  std::vector<EntryWords> entries;
  // Against "kaarx", kaars and kaart are 1 apart, and kaas, kaats, laars and taart 2; kaarten and
  // karst are 3 and drop out. That leaves six words for five places, and taart, last in order, is
  // the one cut. The repeated kaart must not take a second place. The "-" in the other languages
  // is too far off to be suggested.
  for (const char* word : {"taart", "kaart", "laars", "kaarten", "kaats", "kaas", "kaars", "kaart", "karst"})
    entries.push_back({word, "-", "-", "-"});
  const std::array<std::string, 8> files = BuildWordAndIndexFiles(entries);
  EXPECT_EQ(data::Suggestions({files[0], files[1], files[2], files[3]}, static_cast<long>(entries.size()),
                              "kaarx", 0),
            (std::vector<std::string>{"kaars", "kaart", "kaas", "kaats", "laars"}));
}

// Runs the whole command on a folder on disk, to check its status and what goes to each stream.
// The folder has the word and index files but no spelling file until a test writes one.
class DataLookupCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::array<std::string, 8> built = BuildWordAndIndexFiles(Entries);
    for (int file = HolNed; file <= AngAbc; ++file)
      dir.Write(std::string(LayoutOf(file).name), built[FileSlot(file)]);
  }
  // Both streams are emptied first, so that a test can call this repeatedly and compare the output
  // of the last run alone.
  int Lookup(const std::string& word, int language, bool json) {
    out.str("");
    err.str("");
    return data::Lookup(dir.path(), word, language, json, out, err);
  }
  testing::TempDir dir;
  std::ostringstream out, err;
};

TEST_F(DataLookupCommand, PrintsAnAlignedTable) {
  EXPECT_EQ(Lookup("huis", 0, false), data::ExitOk);
  // Each column is as wide as its widest cell or heading plus two spaces, and the last is not
  // padded: "huiswerk -n-" has 12 characters, so German starts after 14.
  EXPECT_EQ(out.str(),
            "Dutch         German       Slovak        English\n"
            "huis -n-      Haus         dom           house\n"
            "huiswerk -n-  Hausaufgabe  domaca uloha  homework\n");
  EXPECT_EQ(Lookup("strasse", 0, false), data::ExitOk);
  // Widths count letters, not bytes: ß takes two bytes in UTF-8, yet "Straße" is padded like the
  // six letters of "German".
  EXPECT_EQ(out.str(),
            "Dutch   German  Slovak  English\n"
            "straat  Straße  ulica   street\n");
  EXPECT_EQ(err.str(), "");
}

TEST_F(DataLookupCommand, PrintsOneJsonObjectPerLine) {
  EXPECT_EQ(Lookup("kado", 0, true), data::ExitOk);
  EXPECT_EQ(out.str(),
            "{\"record\":4,\"match\":\"exact\",\"dutch\":\"cadeau, kado -n-\",\"german\":\"Geschenk\","
            "\"slovak\":\"darcek\",\"english\":\"present\"}\n");
  EXPECT_EQ(Lookup("plaz", 3, true), data::ExitOk);
  // The stored byte A0 comes out as á in UTF-8, so the output is decoded text although the search
  // word was plain "plaz".
  EXPECT_EQ(out.str(),
            "{\"record\":8,\"match\":\"exact\",\"dutch\":\"strand -n-\",\"german\":\"Strand\","
            "\"slovak\":\"pláz\",\"english\":\"beach\"}\n");
}

TEST_F(DataLookupCommand, NothingFoundIsStatusOneWithTheNearWords) {
  EXPECT_EQ(Lookup("hiuse", 0, false), data::ExitProblems);
  EXPECT_EQ(out.str(), "");
  // In the table form the suggestions are a message and go to the error stream, which leaves
  // standard output empty for whatever reads it.
  EXPECT_EQ(err.str(),
            "verbina-data lookup: nothing found for \"hiuse\"\n"
            "verbina-data lookup: did you mean: house, Haus, huis\n");
  EXPECT_EQ(Lookup("hiuse", 0, true), data::ExitProblems);
  // With JSON the suggestions are a result line on standard output, and the error stream keeps
  // only the first message.
  EXPECT_EQ(out.str(), "{\"match\":\"none\",\"suggestions\":[\"house\",\"Haus\",\"huis\"]}\n");
  EXPECT_EQ(err.str(), "verbina-data lookup: nothing found for \"hiuse\"\n");
  // A Slovak word as its spelling.
  dir.Write(std::string(SpellingFileName), "7\td\u00E1\u017Ednik\n");
  // Code page 437 has no ž, so record 7 is stored as "dazdnik" and the diacritics can only come
  // from the spelling file just written.
  EXPECT_EQ(Lookup("dazdnikk", Slovak, false), data::ExitProblems);
  EXPECT_EQ(err.str(),
            "verbina-data lookup: nothing found for \"dazdnikk\"\n"
            "verbina-data lookup: did you mean: d\u00E1\u017Ednik\n");

  // Nothing near: no line of suggestions; in JSON an empty list.
  EXPECT_EQ(Lookup("fiets", 0, false), data::ExitProblems);
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(err.str(), "verbina-data lookup: nothing found for \"fiets\"\n");
  EXPECT_EQ(Lookup("fiets", 0, true), data::ExitProblems);
  EXPECT_EQ(out.str(), "{\"match\":\"none\",\"suggestions\":[]}\n");
  // Once the slash and the spaces are ignored no letter is left. That is a wrong call rather than
  // a search without results, hence the usage status.
  EXPECT_EQ(Lookup(" / ", 0, false), data::ExitUsage);
  EXPECT_EQ(err.str(), "verbina-data lookup: \" / \" holds nothing to look up\n");
}

}  // namespace
}  // namespace verbina
