#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "console/colours.h"

namespace verbina {

// One cell of the text screen: a code page 437 character and a PC colour pair.
struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t fg = LightGrey;  // 0-15, 16-31 blinking
  std::uint8_t bg = Black;      // 0-15; 8-15 show as the colour 8 less
  friend bool operator==(const Cell&, const Cell&) = default;
};

// The 80x25 screen model: the truth of what the program shows. Rows and columns are 1-based.
struct Screen {
  static constexpr int Rows = 25;
  static constexpr int Cols = 80;

  std::array<Cell, Rows * Cols> cells{};
  int cursorRow = 1;
  int cursorCol = 1;
  bool cursorVisible = false;
  std::uint64_t version = 0;  // raised on every change, so a backend can tell when to repaint

  Cell& at(int row, int col) { return cells[static_cast<std::size_t>((row - 1) * Cols + (col - 1))]; }
  const Cell& at(int row, int col) const {
    return cells[static_cast<std::size_t>((row - 1) * Cols + (col - 1))];
  }

  // The characters of a row (or of columns first..last of it) as bytes.
  std::string Row(int row, int first = 1, int last = Cols) const;
};

}  // namespace verbina
