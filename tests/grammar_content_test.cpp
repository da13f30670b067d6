/*
 * Checks the parser of the block format on small inputs of width 5, then the embedded tables and
 * pages built from it, column by column. Parsed lines are in code page 437, one byte a character,
 * so the helpers can index them by 1-based screen column, and expected texts with accents are
 * converted from UTF-8 first. The tests assert the number of blocks and lines before they index
 * them, so a short file ends a test instead of being read past its end.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cp437/cp437_text.h"
#include "grammar/content.h"

namespace verbina {
namespace {

// Text at a 1-based column of a line, standing on its own: a blank (or the line start) before it.
bool At(const std::string& line, int col, const std::string& utf8) {
  // Converted before it is measured: "können" is 7 bytes in UTF-8 but 6 here, one for each column.
  std::string text = Cp437Text(utf8);
  auto start = static_cast<std::size_t>(col - 1);
  // The line must reach at least column col - 1, since compare throws when the start lies past the
  // end. A line that ends within the text just does not match.
  if (line.compare(start, text.size(), text) != 0) return false;
  // Only the left edge is checked. Callers that want a whole word end it with a blank ("ik "),
  // while "ge" is left open so that it matches the start of "gehad".
  return col == 1 || line[start - 1] == ' ';
}

// Both columns are 1-based and inclusive, and a last of 0 means up to the end of the line. Columns
// past the end count as blank, so an empty line is blank too.
bool Blank(const std::string& line, int first = 1, int last = 0) {
  auto from = static_cast<std::size_t>(first - 1);
  // The inclusive 1-based last column is the exclusive 0-based end: Blank(line, 1, 4) looks at
  // indexes 0 to 3.
  std::size_t to = last == 0 ? line.size() : static_cast<std::size_t>(last);
  for (std::size_t i = from; i < to && i < line.size(); ++i)
    if (line[i] != ' ') return false;
  return true;
}

// The blank lines of a block, numbered from 1.
std::vector<int> BlankLines(const ContentBlock& block) {
  std::vector<int> blank;
  for (std::size_t i = 0; i < block.lines.size(); ++i)
    if (Blank(block.lines[i])) blank.push_back(static_cast<int>(i) + 1);
  return blank;
}

// Both ends are included: Range(15, 22) gives eight numbers.
std::vector<int> Range(int first, int last) {
  std::vector<int> numbers;
  for (int n = first; n <= last; ++n) numbers.push_back(n);
  return numbers;
}

// Counts bytes, so the text has to be ASCII or already converted; a text longer than the width is
// cut.
std::string Padded(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

TEST(GrammarContent, ParsingTheFormat) {
  struct Case {
    std::string text;
    std::vector<std::vector<std::string>> blocks;  // code page 437
    std::vector<std::string> problems;
  };
  // A short line is padded to 5 and a long one is cut and reported. Lines starting with ## vanish
  // even inside a block, while empty lines stay as blank ones, also just before the next block.
  // Problems do not stop the parser: the blocks are still expected beside them.
  const Case cases[] = {
      {"== a\nxy\n== end\n", {{"xy   "}}, {}},
      {"## note\n== a\n## note\nx\n== b\n\ny\n\n== end\n", {{"x    "}, {"     ", "y    ", "     "}}, {}},
      {"== a\n ab \\\n\\\n== end\n", {{" ab ", ""}}, {}},  // a backslash keeps the line as it is
      {"== a\r\nx\r\n== end\r\n", {{"x    "}}, {}},
      {"== a\nMädch\n== end", {{Cp437Text("Mädch")}}, {}},  // characters, not bytes, count
      {"== a\nabcdef\n== end\n", {{"abcde"}}, {"line 2: 6 characters, more than 5"}},
      {"== a\nabcdef\\\n== end\n", {{"abcde"}}, {"line 2: 6 characters, more than 5"}},
      {"== a\nx\n", {{"x    "}}, {"line 2: no end line"}},
      {"x\n== a\n== end\n", {{}}, {"line 1: text before the first block"}},
      {"== a\n== end\nx\n", {{}}, {"line 3: text after the end line"}},
      {"== a\nčo\n== end\n", {{"?o   "}}, {"line 2: a character that the screen cannot show"}},
      {"== a\n\tx\n== end\n", {{"\tx   "}}, {"line 2: a character that the screen cannot show"}},
      {"== a\n? ok\n== end\n", {{"? ok "}}, {}},
  };
  for (const Case& c : cases) {
    ContentFile file = ParseContent(c.text, 5);
    // Fatal, because the loop below indexes the parsed blocks by the expected ones.
    ASSERT_EQ(file.blocks.size(), c.blocks.size()) << c.text;
    for (std::size_t b = 0; b < c.blocks.size(); ++b) EXPECT_EQ(file.blocks[b].lines, c.blocks[b]) << c.text;
    EXPECT_EQ(file.problems, c.problems) << c.text;
  }
  // The blank after the title is dropped.
  EXPECT_EQ(ParseContent("== hebben \n== end\n", 5).blocks[0].title, "hebben");
}

TEST(GrammarContent, EveryFileIsEmbeddedAndFollowsTheFormat) {
  std::vector<std::string> names;
  for (const ContentSource& source : EmbeddedContent()) names.emplace_back(source.name);
  // The order of the embedded files is compared too, not just their names.
  EXPECT_EQ(names,
            (std::vector<std::string>{"conjugation_nl.txt", "conjugation_de.txt", "pronunciation_nl.txt",
                                      "pronunciation_de.txt", "grammar_de.txt"}));
  for (const std::string& name : names) {
    EXPECT_EQ(Content(name).problems, std::vector<std::string>{}) << name;
    std::size_t width = ContentWidth(name);
    for (const ContentBlock& block : Content(name).blocks)
      for (const std::string& line : block.lines) {
        // The one unpadded line is the heading of the second Dutch pronunciation block.
        if (line == " Vyslovnost: ") continue;
        // The size in bytes is the width on the screen, as the lines are in code page 437.
        EXPECT_EQ(line.size(), width) << name << ", " << block.title << ": " << Utf8Text(line);
      }
  }
  // An unknown name gives content without blocks rather than a failure.
  EXPECT_TRUE(Content("nothing.txt").blocks.empty());
}

TEST(GrammarContent, DutchTablesPutEachPersonAndFormInTheColumnsOfTheirHeader) {
  const std::vector<ContentBlock>& tables = Content(ConjugationNl).blocks;
  struct Table {
    std::string verb;
    std::size_t lines;
    // The variants differ in where "minuly" starts: column 30, 31 or 32. The participle's heading
    // stays at column 42 in all three.
    char header;  // variant A, B or C
    // With one plural row a table needs 6 lines: the header, "ik", three singular persons and
    // "Pl". Without it there are four plural rows, which makes 9.
    bool onePlural;
  };
  const Table expected[] = {
      {"hebben", 6, 'A', true}, {"komen", 6, 'A', true}, {"kunnen", 9, 'A', false}, {"mogen", 9, 'B', true},
      {"willen", 9, 'B', true}, {"zijn", 9, 'C', false}, {"zullen", 9, 'B', false},
  };
  const std::string headers[] = {
      "    Sloveso     pritomny     minuly      pric. min.",
      "    Sloveso     pritomny      minuly     pric. min.",
      "    Sloveso     pritomny       minuly    pric. min.",
  };
  ASSERT_EQ(tables.size(), std::size(expected));
  for (std::size_t t = 0; t < tables.size(); ++t) {
    const Table& want = expected[t];
    const std::vector<std::string>& lines = tables[t].lines;
    ASSERT_EQ(lines.size(), want.lines) << want.verb;
    EXPECT_EQ(lines[0], headers[want.header - 'A']) << want.verb;
    const int past = 30 + (want.header - 'A');  // the column of "minuly"
    EXPECT_TRUE(At(lines[1], 5, want.verb) && Blank(lines[1], 1, 4)) << Utf8Text(lines[1]);
    EXPECT_TRUE(At(lines[1], 18, "ik ")) << Utf8Text(lines[1]);
    EXPECT_TRUE(At(lines[1], past, "ik ")) << Utf8Text(lines[1]);
    if (want.verb == "zullen") {
      // For variant B this is column 38 to the end of the line, past the "ik" and the verb form of
      // the past tense.
      EXPECT_TRUE(Blank(lines[1], past + 7)) << "zullen has no participle";
    } else {
      // The participle starts in column 43 or 44 depending on the table; in the first table
      // "gehad" is at 43.
      EXPECT_TRUE(At(lines[1], 43, "ge") || At(lines[1], 44, "ge")) << Utf8Text(lines[1]);
    }
    // In the order of the rows below the "ik" line. The blank after each keeps "u" from matching a
    // longer word.
    std::vector<std::string> persons = {"je ", "hij ", "u "};
    if (want.onePlural) {
      persons.push_back("Pl ");
    } else {
      persons.insert(persons.end(), {"wij ", "jullie ", "(", "zij "});
    }
    for (std::size_t p = 0; p < persons.size(); ++p) {
      const std::string& line = lines[2 + p];
      EXPECT_TRUE(Blank(line, 1, 17)) << Utf8Text(line);
      if (persons[p] == "(") {
        // The bracketed row has no fixed column: only blanks may stand before the bracket, and it
        // must be closed somewhere in the line.
        EXPECT_EQ(line.substr(0, line.find('(')).find_first_not_of(' '), std::string::npos) << Utf8Text(line);
        EXPECT_NE(line.find(')'), std::string::npos) << Utf8Text(line);
      } else {
        EXPECT_TRUE(At(line, 18, persons[p])) << Utf8Text(line);
      }
    }
    // Runs only for "mogen" and "willen": 9 lines less the header, the "ik" line and four persons
    // leave three blank ones.
    for (std::size_t i = 2 + persons.size(); i < lines.size(); ++i)
      EXPECT_TRUE(Blank(lines[i])) << want.verb << " ends with blank lines";
  }
  // The first table exactly.
  const std::vector<std::string> hebben = {
      "    Sloveso     pritomny     minuly      pric. min.",
      "    hebben       ik heb      ik had       gehad    ",
      "                 je hebt     je                    ",
      "                 hij heeft   hij                   ",
      "                 u heeft     u                     ",
      "                 Pl hebben   Pl hadden             ",
  };
  // Compared as a whole because the checks above look at the past tense in the "ik" line only, not
  // at the "je" or "Pl" rows.
  EXPECT_EQ(tables[0].lines, hebben);
}

TEST(GrammarContent, GermanTablesPutEachPersonAndFormInTheColumnsOfTheHeader) {
  const std::vector<ContentBlock>& tables = Content(ConjugationDe).blocks;
  const std::string verbs[] = {"haben", "kommen", "können", "dürfen", "mögen", "müssen",
                               "sein",  "sollen", "werden", "wollen", "wissen"};
  ASSERT_EQ(tables.size(), std::size(verbs));
  // The heading text is 51 characters long; the German tables are padded to 79.
  const std::string header = Padded("    Sloveso     pritomny      minuly     pric. min.", 79);
  const std::string persons[] = {"du", "er", "wir", "ihr", "sie"};
  for (std::size_t t = 0; t < tables.size(); ++t) {
    const std::string& verb = verbs[t];
    const std::vector<std::string>& lines = tables[t].lines;
    ASSERT_EQ(lines.size(), 7u) << verb;
    EXPECT_EQ(lines[0], header) << verb;
    const std::string& first = lines[1];
    EXPECT_TRUE(Blank(first, 1, 4) && At(first, 5, verb) && At(first, 17, "ich ")) << Utf8Text(first);
    // "ich " fills columns 17 to 20, so the present form starts at 21. The past form starts at 31
    // in the same way.
    EXPECT_TRUE(Blank(first, 20, 20) && !Blank(first, 21, 21)) << Utf8Text(first);
    EXPECT_TRUE(Blank(first, 30, 30) && !Blank(first, 31, 31)) << Utf8Text(first);
    bool withSein = verb == "kommen" || verb == "sein" || verb == "werden";
    // The auxiliary and the start of the participle share column 42: "bin ge" for the three verbs
    // above, "habe ge" for the others.
    EXPECT_TRUE(At(first, 42, withSein ? "bin ge" : "habe ge")) << Utf8Text(first);
    for (std::size_t p = 0; p < 5; ++p) {
      const std::string& line = lines[2 + p];
      EXPECT_TRUE(Blank(line, 1, 16) && At(line, 17, persons[p] + " ")) << Utf8Text(line);
      EXPECT_TRUE(Blank(line, 20, 20) && !Blank(line, 21, 21)) << Utf8Text(line);
      // The compound form stands in the "ich" line only, so the other persons are blank from
      // column 41 on.
      EXPECT_TRUE(Blank(line, 41)) << Utf8Text(line);
      if (verb == "kommen") {
        EXPECT_TRUE(Blank(line, 30)) << "the past form in the first line only";
      } else {
        EXPECT_TRUE(Blank(line, 30, 30) && !Blank(line, 31, 31)) << Utf8Text(line);
      }
    }
  }
}

TEST(GrammarContent, PageBlocks) {
  struct Page {
    std::string_view file;
    // Both lists have one element for each block, and blank lines are numbered from 1: the last
    // German grammar block has 22 lines, of which 15 to 22 are blank.
    std::vector<std::size_t> lines;            // per block
    std::vector<std::vector<int>> blankLines;  // per block
  };
  const Page pages[] = {
      {PronunciationNl, {13, 24, 14}, {{}, {}, {11}}},
      {PronunciationDe, {22}, {{7, 20, 21, 22}}},
      {GrammarDe, {23, 20, 13, 23, 23, 22}, {{}, {}, {}, {}, {}, Range(15, 22)}},
  };
  for (const Page& page : pages) {
    const std::vector<ContentBlock>& blocks = Content(page.file).blocks;
    ASSERT_EQ(blocks.size(), page.lines.size()) << page.file;
    for (std::size_t b = 0; b < blocks.size(); ++b) {
      EXPECT_EQ(blocks[b].lines.size(), page.lines[b]) << page.file << " block " << b + 1;
      EXPECT_EQ(BlankLines(blocks[b]), page.blankLines[b]) << page.file << " block " << b + 1;
    }
  }

  // Headings and the tables of cases.
  const std::vector<ContentBlock>& dutch = Content(PronunciationNl).blocks;
  EXPECT_EQ(dutch[1].lines[0], " Vyslovnost: ");
  const std::vector<ContentBlock>& grammar = Content(GrammarDe).blocks;
  // Matches the whole padded line, so a heading inside a longer line does not count.
  auto hasLine = [](const ContentBlock& block, const std::string& line) {
    for (const std::string& l : block.lines)
      if (l == Padded(line, 79)) return true;
    return false;
  };
  EXPECT_TRUE(hasLine(grammar[2], " Osobne zamena"));
  EXPECT_EQ(grammar[3].lines[0], Padded(" Slovesa:", 79));
  EXPECT_TRUE(hasLine(grammar[4], " Trpny rod"));
  bool articleTable = false;
  // Looks for four neighbouring lines numbered 1 to 4, wherever in the block they start. The bound
  // keeps i + k inside the block for k up to 3.
  for (std::size_t i = 0; i + 3 < grammar[0].lines.size(); ++i) {
    bool rows = true;
    for (int k = 0; k < 4; ++k)
      rows = rows && At(grammar[0].lines[i + k], 2, std::to_string(k + 1) + ". pad ");
    articleTable = articleTable || rows;
  }
  EXPECT_TRUE(articleTable) << "four lines \"1. pad\" to \"4. pad\" in the first German grammar block";

  // The marks of the dictionary's Dutch words, with examples from column 30.
  for (const char* example : {"huis -n-", "op/bellen", "kauwgom, kauwgum"}) {
    bool found = false;
    // The example must be the first text in its line and start at column 30 exactly; the same word
    // elsewhere on the page does not count.
    for (const std::string& line : dutch[0].lines)
      found = found || (Blank(line, 1, 29) && At(line, 30, example));
    EXPECT_TRUE(found) << example;
  }
}

}  // namespace
}  // namespace verbina
