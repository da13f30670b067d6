/*
 * Tables terminal sizes against the lines the notice must give: the fullest text that fits when
 * wrapped at blanks, or no lines.
 */
#include "console/terminal/small_notice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace verbina {
namespace {

TEST(SmallTerminalNotice, WrapsAtWordsAndFallsBackToShorterTexts) {
  using Lines = std::vector<std::string>;
  struct Case {
    int cols, rows;
    Lines lines;
  };
  // The full text is 46 characters, so 46 columns and one row just hold it; at 6 columns "okno na"
  // (7) is too wide, which leaves "80x25".
  const Case cases[] = {
      {79, 24, {"Verbina potrebuje terminal 80x25 - zvacsi okno"}},
      {46, 1, {"Verbina potrebuje terminal 80x25 - zvacsi okno"}},
      {20, 5, {"Verbina potrebuje", "terminal 80x25 -", "zvacsi okno"}},
      {10, 5, {"Zvacsi", "okno na", "80x25"}},  // the full text would need six rows
      {6, 2, {"80x25"}},
      {4, 10, {}},  // nothing fits without cutting a word
      {10, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.cols) + "x" + std::to_string(c.rows));
    EXPECT_EQ(SmallTerminalNotice(c.cols, c.rows), c.lines);
  }
}

}  // namespace
}  // namespace verbina
