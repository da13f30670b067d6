#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "grammar/content.h"
#include "grammar_fixture.h"

namespace verbina {
namespace {

using testing::GrammarTest;

using Script = std::function<void(ScriptedBackend&)>;

const std::string Prompt = [] {
  std::string prompt = "Press any key to return to main menu ...";
  prompt.resize(79, ' ');
  return prompt;
}();
const std::string MenuBarRow =
    "  Casovanie slovies        Vyslovnost            Gramatika    ↑↓     F10 Exit   ";

const std::vector<std::string>& Lines(std::string_view file, std::size_t block) {
  return Content(file).blocks.at(block).lines;
}

std::string Spaces(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

class GrammarPagesTest : public GrammarTest {
 protected:
  // The bytes of a row, columns first to last.
  std::string Bytes(int row, int first = 1, int last = 80) const { return screen().Row(row, first, last); }
  // Expects lines (code page 437) on consecutive rows from `row`.
  void ExpectRows(int row, const std::vector<std::string>& lines, std::size_t from = 0,
                  std::size_t count = std::string::npos) const {
    std::size_t end = count == std::string::npos ? lines.size() : from + count;
    for (std::size_t i = from; i < end; ++i, ++row) {
      const std::string& line = lines.at(i);
      EXPECT_EQ(Bytes(row, 1, static_cast<int>(line.size())), line) << "row " << row << "\n" << Text();
    }
  }
  bool Blank(int row, int first = 1, int last = 80) const {
    return Bytes(row, first, last) == Spaces(last - first + 1);
  }
};

std::string Keys(std::size_t n) { return std::string(n, ' '); }

TEST_F(GrammarPagesTest, EverySubScreenTakesItsKeys) {
  // After the sub-screen's own keys, one more key moves the list on to the second verb; one key
  // too few or too many would leave it on the first or third.
  struct Case {
    std::string language;
    std::string command;
    std::size_t keys;
    std::string second;
  };
  const Case cases[] = {
      {"h", "c", 7, "eten"}, {"n", "c", 11, "geben"}, {"a", "c", 1, "drink"},
      {"h", "v", 3, "eten"}, {"n", "v", 1, "geben"},  {"a", "v", 0, "drink"},
      {"h", "g", 1, "eten"}, {"n", "g", 6, "geben"},  {"a", "g", 1, "drink"},
  };
  for (const Case& c : cases) {
    std::string what = c.language + c.command;
    Run(c.language + "g" + c.command + Keys(c.keys) + " ");
    ASSERT_FALSE(end) << what;
    EXPECT_TRUE(OnGrammarScreen()) << what << "\n" << Text();
    EXPECT_EQ(Middle(), c.second) << what;
  }
  // A language without grammar: each sub-screen takes one key and draws nothing.
  for (std::string command : {"c", "v", "g"}) {
    Run("gx\r" + command);
    EXPECT_TRUE(OnGrammarScreen()) << command;
    for (int row = 13; row <= 23; ++row) EXPECT_TRUE(Blank(row)) << command << " row " << row;
    Run("gx\r" + command + " ");
    EXPECT_TRUE(OnGrammarScreen()) << command;
    Run("gx\r" + command + "  ");
    EXPECT_TRUE(OnMainScreen()) << command << "\n" << Text();
  }
}

TEST_F(GrammarPagesTest, ConjugationTablesOneByOne) {
  struct Language {
    std::string letter;
    std::string_view file;
    int width;
  };
  for (const Language& language : {Language{"h", ConjugationNl, 51}, Language{"n", ConjugationDe, 79}}) {
    const std::vector<ContentBlock>& tables = Content(language.file).blocks;
    for (std::size_t t = 0; t < tables.size(); ++t) {
      Run(language.letter + "gc" + Keys(t));
      ASSERT_FALSE(end);
      const std::vector<std::string>& lines = tables[t].lines;
      ExpectRows(15, lines);
      // The rest of the table area is blank, in light grey on blue.
      for (int row = 15; row <= 23; ++row) {
        int from = row < 15 + static_cast<int>(lines.size()) ? language.width + 1 : 1;
        EXPECT_TRUE(Blank(row, from)) << tables[t].title << " row " << row << "\n" << Text();
        EXPECT_EQ(screen().at(row, 1).fg, 7);
        EXPECT_EQ(screen().at(row, 80).bg, 1);
      }
      EXPECT_TRUE(OnGrammarScreen()) << "the list stays above the table";
    }
  }
  // The first Dutch table as shown.
  Run("hgc");
  EXPECT_EQ(Trimmed(15), "    Sloveso     pritomny     minuly      pric. min.");
  EXPECT_EQ(Row(16, 1, 51), "    hebben       ik heb      ik had       gehad    ");
  EXPECT_EQ(Row(20, 1, 51), "                 Pl hebben   Pl hadden             ");
}

TEST_F(GrammarPagesTest, TablesReplaceWhatWasThere) {
  const std::vector<std::string>& hebben = Lines(ConjugationNl, 0);
  const std::vector<std::string>& zullen = Lines(ConjugationNl, 6);
  struct Case {
    std::string keys;
    const char* what;
  };
  // The first Dutch table after the German tables, and after the nine-line tables of Dutch.
  for (const Case& c :
       {Case{"ngc" + Keys(11) + "hc", "after German"}, Case{"hgc" + Keys(7) + "c", "after zullen"}}) {
    Run(c.keys);
    ExpectRows(15, hebben);
    for (int row = 15; row <= 20; ++row) EXPECT_TRUE(Blank(row, 52)) << c.what << " row " << row;
    for (int row = 21; row <= 23; ++row) EXPECT_TRUE(Blank(row)) << c.what << " row " << row;
  }
  // Every typed key turns the table, the commands of the list too; the last table stays.
  Run("hgc" + std::string("ecvghna"));
  EXPECT_EQ(Row(3, 4, 14), " Holandsky ");
  EXPECT_EQ(Middle(), "blijven");
  ExpectRows(15, zullen);
  // English: only the notice, on row 23.
  Run("agc");
  for (int row = 13; row <= 22; ++row) EXPECT_TRUE(Blank(row)) << row;
  EXPECT_EQ(Row(23), "Nemam" + Spaces(75));
  EXPECT_EQ(screen().at(23, 1).fg, 7);
  EXPECT_EQ(screen().at(23, 1).bg, 1);
}

TEST_F(GrammarPagesTest, HotkeysDuringTheTables) {
  // F1 shows its notice below the first table and leaves white on blue for the next one.
  Run([](ScriptedBackend& b) { b.Type("hgc").Press(KeyName::F1); });
  EXPECT_EQ(Trimmed(23), "No help available.");
  ExpectRows(15, Lines(ConjugationNl, 0));
  Run([](ScriptedBackend& b) { b.Type("hgc").Press(KeyName::F1).Type(" "); });
  ExpectRows(15, Lines(ConjugationNl, 1));
  EXPECT_EQ(screen().at(16, 5).fg, 15);
  EXPECT_EQ(screen().at(23, 1).bg, 1);
  // F10 answered "n" clears the screen; the tables go on and take their keys.
  Run([](ScriptedBackend& b) { b.Type("ngc").Press(KeyName::F10).Type("n" + Keys(11) + " "); });
  ASSERT_FALSE(end);
  EXPECT_EQ(Middle(), "geben");
  Run([](ScriptedBackend& b) { b.Type("ngc  ").Press(KeyName::F10).Type("a"); });
  ASSERT_TRUE(end);
  EXPECT_EQ(end->status, 0);
}

TEST_F(GrammarPagesTest, DutchPronunciationScrolls) {
  const std::vector<std::string>& first = Lines(PronunciationNl, 0);
  const std::vector<std::string>& second = Lines(PronunciationNl, 1);
  const std::vector<std::string>& third = Lines(PronunciationNl, 2);
  // The first block covers rows 1 to 13; below it the last table shown stays.
  Run("hgc" + Keys(7) + "v");
  ExpectRows(1, first);
  EXPECT_TRUE(Blank(14));
  ExpectRows(15, Lines(ConjugationNl, 6));
  EXPECT_EQ(Row(25), MenuBarRow);
  EXPECT_EQ(screen().at(1, 2).fg, 7);
  // The second block has 24 lines: its heading has scrolled out of view.
  Run("hgv ");
  ExpectRows(1, second, 1);
  EXPECT_EQ(screen().cursorRow, 24);
  EXPECT_TRUE(Blank(24));
  EXPECT_EQ(Text().find("Vyslovnost:"), std::string::npos);
  // The third block and the prompt below the end of the second.
  Run("hgv  ");
  ExpectRows(1, second, 16);
  ExpectRows(9, third);
  EXPECT_EQ(Bytes(23, 1, 79), Prompt);
  EXPECT_EQ(Row(25), MenuBarRow);
}

TEST_F(GrammarPagesTest, GermanPagesStandWholeAtTheirWaits) {
  // Pronunciation: one block from row 1, the prompt below it.
  Run("ngv");
  ExpectRows(1, Lines(PronunciationDe, 0));
  EXPECT_EQ(Bytes(23, 1, 79), Prompt);
  // Grammar: each block ends on row 23 while its wait lasts; the last one is followed by the prompt.
  const std::vector<ContentBlock>& blocks = Content(GrammarDe).blocks;
  for (std::size_t b = 0; b < blocks.size(); ++b) {
    Run("ngg" + Keys(b));
    const std::vector<std::string>& lines = blocks[b].lines;
    bool last = b + 1 == blocks.size();
    ExpectRows((last ? 23 : 24) - static_cast<int>(lines.size()), lines);
    if (last) {
      EXPECT_EQ(Bytes(23, 1, 79), Prompt);
    }
    EXPECT_EQ(Row(25), MenuBarRow);
  }
  // After the second block the last three lines of the first stand above it.
  Run("ngg ");
  ExpectRows(1, blocks[0].lines, 20);
  ExpectRows(4, blocks[1].lines);
}

TEST_F(GrammarPagesTest, NoticesAndTheEmptyPage) {
  // English grammar: an empty page with the prompt on row 23.
  Run("agg");
  for (int row = 1; row <= 22; ++row) {
    EXPECT_TRUE(Blank(row)) << row;
    EXPECT_EQ(screen().at(row, 40).bg, 1) << row;
  }
  EXPECT_EQ(Bytes(23, 1, 79), Prompt);
  EXPECT_TRUE(Blank(24));
  EXPECT_EQ(Row(25), MenuBarRow);
  // Dutch grammar: the notice on row 22, the prompt on 23, the list one row up.
  Run("hgg");
  EXPECT_EQ(Trimmed(22), "Holandsku gramatiku nemam. Pozri casovanie slovies.");
  EXPECT_EQ(Bytes(23, 1, 79), Prompt);
  EXPECT_EQ(Row(1, 3, 15), "╔══ Jazyk ══╗");
  EXPECT_EQ(Trimmed(4, 20), " Zoznam nepravidelnych (a silnych) slovies");
  EXPECT_EQ(Row(8, 3, 9), "blijven");
  // English pronunciation: the notice on row 23 and the list at once, with no wait between.
  Run("agv");
  EXPECT_EQ(Trimmed(23), "V anglictine sa kazde slovo vyslovuje inak.");
  EXPECT_TRUE(OnGrammarScreen());
  EXPECT_EQ(Middle(), "begin");
  EXPECT_EQ(Text().find("Press any key"), std::string::npos);
}

TEST_F(GrammarPagesTest, ClosingStepLeavesRowsOneTo24Blank) {
  for (const std::string& keys :
       std::vector<std::string>{"ngv ", "ngg" + Keys(6), "hgv   ", "hgg ", "agg ", "gx\rv "}) {
    Run(keys);
    ASSERT_FALSE(end) << keys;
    EXPECT_TRUE(OnGrammarScreen()) << keys << "\n" << Text();
    // The list is drawn again on rows 2 to 12; everything else the pages showed is gone.
    for (int row : {1, 13, 14, 18, 22, 23, 24}) {
      EXPECT_TRUE(Blank(row)) << keys << " row " << row << "\n" << Text();
      for (int col = 1; col <= 80; ++col) EXPECT_EQ(screen().at(row, col).bg, 1) << keys << " row " << row;
    }
    EXPECT_TRUE(Blank(2, 16));
    EXPECT_EQ(Row(25), MenuBarRow) << keys;
  }
}

TEST_F(GrammarPagesTest, CursorKeysWhileASubScreenWaits) {
  struct Case {
    Script script;
    std::string middle;  // empty: back on the main screen
    const char* what;
  };
  auto during = [](std::string before, KeyName key, std::string after) {
    return [=](ScriptedBackend& b) { b.Type(before).Press(key).Type(after); };
  };
  const Case cases[] = {
      // The tables leave CommandKey alone: the list takes the handler's blank, a step on.
      {during("ngc", KeyName::Up, Keys(11)), "geben", "Up at a table"},
      {during("ngc" + Keys(4), KeyName::Down, Keys(7)), "geben", "Down at a table"},
      {during("ngc", KeyName::Left, Keys(11)), "fahren", "Left at a table"},
      // The pages leave the closing key in CommandKey, and the list acts on it.
      {during("ngv", KeyName::Up, "e"), "", "Up, then e at the prompt"},
      {during("hgv ", KeyName::Down, " e"), "", "Down at a Dutch block, then e"},
      {during("ngg", KeyName::Down, Keys(5) + "e"), "", "Down at a German grammar block, then e"},
      {during("ngv", KeyName::Up, "x"), "geben", "Up, then x at the prompt"},
      {during("ngv", KeyName::Right, "e"), "fahren", "Right, then e at the prompt"},
      {[](ScriptedBackend& b) { b.Type("ngve"); }, "fahren", "e at the prompt alone"},
  };
  for (const Case& c : cases) {
    Run(c.script);
    ASSERT_FALSE(end) << c.what;
    if (c.middle.empty()) {
      EXPECT_TRUE(OnMainScreen()) << c.what << "\n" << Text();
    } else {
      EXPECT_TRUE(OnGrammarScreen()) << c.what << "\n" << Text();
      EXPECT_EQ(Middle(), c.middle) << c.what;
    }
  }
  // "c" closing the pages after Up opens the tables once the list is drawn.
  Run([](ScriptedBackend& b) { b.Type("ngv").Press(KeyName::Up).Type("c"); });
  ExpectRows(15, Lines(ConjugationDe, 0));
  EXPECT_EQ(Middle(), "fahren");
}

}  // namespace
}  // namespace verbina
