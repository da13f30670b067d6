#pragma once

// What a terminal showed at one moment: its text, and its cells with their colours.

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace verbina::e2e {

// The text of the terminal at one moment. Rows and columns are 1-based; every row holds exactly
// `width` characters (blank-padded).
class ScreenShot {
 public:
  ScreenShot() = default;
  ScreenShot(std::vector<std::string> rows, int width);

  int Rows() const { return static_cast<int>(rows_.size()); }
  int Width() const { return width_; }

  // The whole row, blank-padded to the width; an empty string for a row outside the screen.
  std::string Row(int row) const;
  // Characters first..last of a row (columns are characters, not bytes).
  std::string Columns(int row, int first, int last) const;
  // The row without its trailing blanks.
  std::string TrimmedRow(int row) const;
  bool RowContains(int row, std::string_view text) const;
  // True when `text` stands on the row starting at column `col`.
  bool TextAt(int row, int col, std::string_view text) const;
  bool Contains(std::string_view text) const;

  // Numbered rows inside a frame, for failure messages.
  std::string Dump() const;

 private:
  std::vector<std::string> rows_;
  int width_ = 0;
};

std::ostream& operator<<(std::ostream& out, const ScreenShot& shot);

// One character cell with its colours as tmux reports them. Colours are terminal palette indexes
// (0-255); -1 is the terminal's default colour; a direct RGB colour is 0x1000000 + 0xRRGGBB.
struct StyledCell {
  std::string ch = " ";
  int fg = -1;
  int bg = -1;
  bool bold = false;
  bool blink = false;
  bool reverse = false;
};

// Parses one line of `capture-pane -e` output into cells, `width` of them. tmux does not repeat
// the attributes at the start of each line, so `pen` carries them from one line to the next.
// tmux leaves out the cells after the last written one of a row (even when they were cleared
// in a colour); they read as blanks in the default colours.
std::vector<StyledCell> ParseStyledLine(std::string_view line, int width, StyledCell& pen);

}  // namespace verbina::e2e
