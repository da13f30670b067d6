/*
 * Compares expected texts and colours with the cells of a Screen; the expectations are non-fatal,
 * so one run reports every mismatch.
 */
#include "support/screen_spans.h"

#include <gtest/gtest.h>

#include "cp437/cp437_text.h"

namespace verbina::testing {

void ExpectSpans(const Screen& screen, const std::vector<Span>& spans) {
  for (const Span& span : spans) {
    std::string bytes = Cp437Text(span.text);
    // Counted in code page 437 bytes, one per cell: "één" at column 10 ends at 12, though its
    // UTF-8 takes 5 bytes.
    int last = span.col + static_cast<int>(bytes.size()) - 1;
    EXPECT_EQ(Utf8Text(screen.Row(span.row, span.col, last)), span.text) << "row " << span.row;
    for (int col = span.col; col <= last; ++col) {
      EXPECT_EQ(screen.at(span.row, col).fg, span.fg) << "row " << span.row << " col " << col;
      EXPECT_EQ(screen.at(span.row, col).bg, span.bg) << "row " << span.row << " col " << col;
    }
  }
}

}  // namespace verbina::testing
