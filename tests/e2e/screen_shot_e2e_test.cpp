/*
 * Checks the parser for styled lines and the lookups of ScreenShot on hand-written text, with no
 * terminal or tmux involved. Describe flattens each parsed cell into a short string, so a line is
 * compared in one step and a mismatch can be read directly.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/screen_shot.h"

namespace verbina::e2e {
namespace {

// A cell as text: the character, then the colours and attributes that differ from the default.
std::string Describe(const StyledCell& c) {
  std::string text = c.ch;
  // Compared with -1 and not 0, since 0 is a palette colour of its own and has to show as "fg0".
  if (c.fg != -1) text += " fg" + std::to_string(c.fg);
  if (c.bg != -1) text += " bg" + std::to_string(c.bg);
  if (c.bold) text += " bold";
  if (c.blink) text += " blink";
  if (c.reverse) text += " reverse";
  return text;
}

TEST(ParseStyledLineTest, CellsOfCapturedLines) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;  // parsed in turn with one pen; the last one is checked
    int width;
    std::vector<std::string> cells;
  };
  // The parameters 10;11;12 as one number: 16777216 + 658188 = 17435404.
  const std::string rgb = std::to_string(0x1000000 + 0x0A0B0C);
  const Case cases[] = {
      {"attributes as tmux writes them, then reset",
       {"\033[1m\033[31mab\033[0m\033[39m\033[49m c"},
       5,
       {"a fg1 bold", "b fg1 bold", " ", "c", " "}},
      {"attributes carry over to the next line", {"\033[44m\033[33mx", "yz"}, 2, {"y fg3 bg4", "z fg3 bg4"}},
      {"palette and direct colours",
       {"\033[38;5;200ma\033[48;5;17mb\033[38;2;10;11;12mc\033[39;49md"},
       4,
       {"a fg200", "b fg200 bg17", "c fg" + rgb + " bg17", "d"}},
      {"bright colours", {"\033[97;100ma\033[90;107mb"}, 2, {"a fg15 bg8", "b fg8 bg15"}},
      {"blink and reverse on and off, bold off",
       {"\033[1;5;7ma\033[25mb\033[27mc\033[22md"},
       4,
       {"a bold blink reverse", "b bold reverse", "c bold", "d"}},
      {"an empty parameter list resets", {"\033[1;31ma\033[mb"}, 2, {"a fg1 bold", "b"}},
      {"characters, not bytes; cut at the width",
       {"\033[1mčajäz"},
       4,
       {"č bold", "a bold", "j bold", "ä bold"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case begins with a default pen, so no colours leak from the case before.
    StyledCell pen;
    std::vector<StyledCell> cells;
    // Each line replaces the cells of the one before; what remains of earlier lines is the pen. In
    // the second case "x" leaves yellow on blue, and "yz" takes it over without a sequence of its
    // own.
    for (const std::string& line : c.lines) cells = ParseStyledLine(line, c.width, pen);
    std::vector<std::string> described;
    for (const StyledCell& cell : cells) described.push_back(Describe(cell));
    EXPECT_EQ(described, c.cells);
  }
}

TEST(ScreenShotTest, ColumnsCountCharacters) {
  // "č" takes two bytes, so these checks would fail if columns counted bytes: the word fills
  // columns 3 to 5 of 7.
  ScreenShot shot({"  čaj  ", "x      "}, 7);
  EXPECT_EQ(shot.Columns(1, 3, 5), "čaj");
  EXPECT_TRUE(shot.TextAt(1, 3, "čaj"));
  EXPECT_FALSE(shot.TextAt(1, 4, "čaj"));
  EXPECT_TRUE(shot.TextAt(1, 5, "j  "));
  EXPECT_FALSE(shot.TextAt(1, 6, "   "));  // past the right edge
  // Column 0 does not exist and is passed over, which leaves columns 1 and 2.
  EXPECT_EQ(shot.Columns(1, 0, 2), "  ");
  EXPECT_EQ(shot.TrimmedRow(1), "  čaj");
  // One row below the last gives an empty text, not an error.
  EXPECT_EQ(shot.Row(3), "");
  EXPECT_FALSE(shot.RowContains(2, "čaj"));
  EXPECT_TRUE(shot.Contains("čaj"));
}

}  // namespace
}  // namespace verbina::e2e
