#pragma once

#include <string>
#include <vector>

#include "console/screen.h"

namespace verbina::testing {

// A text expected on the screen, from (row, col), in one colour pair.
struct Span {
  int row, col;
  std::string text;  // UTF-8
  int fg, bg;
};

// Expects each span's text and colours on the screen, cell by cell.
void ExpectSpans(const Screen& screen, const std::vector<Span>& spans);

}  // namespace verbina::testing
