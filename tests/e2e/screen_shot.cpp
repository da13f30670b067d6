/*
 * Answers questions about captured terminal text and turns captured lines with escape sequences
 * into styled cells. Positions count characters, so Columns and TextAt split a row into UTF-8
 * characters first, while plain searches compare bytes. ParseStyledLine walks a line once, lets
 * ApplySgr change the caller's pen at each colour sequence and copies the pen into each cell. The
 * lines of one screen therefore have to be parsed from top to bottom with the same pen.
 */
#include "e2e/screen_shot.h"

#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <sstream>
#include <utility>

#include "e2e/utf8.h"

namespace verbina::e2e {

ScreenShot::ScreenShot(std::vector<std::string> rows, int width) : rows_(std::move(rows)), width_(width) {}

std::string ScreenShot::Row(int row) const {
  // Tested before the cast below, which would turn row 0 into a huge index.
  if (row < 1 || row > Rows()) return {};
  return rows_[static_cast<std::size_t>(row - 1)];
}

std::string ScreenShot::Columns(int row, int first, int last) const {
  std::vector<std::string> chars = Utf8Chars(Row(row));
  std::string result;
  // Both ends are clamped: columns 0 to 2 give the first two characters, and a range past the
  // right edge gives a shorter text.
  for (int c = std::max(first, 1); c <= last && c <= static_cast<int>(chars.size()); ++c)
    result += chars[static_cast<std::size_t>(c - 1)];
  return result;
}

std::string ScreenShot::TrimmedRow(int row) const {
  std::string text = Row(row);
  // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole text is
  // erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

bool ScreenShot::RowContains(int row, std::string_view text) const {
  return Row(row).find(text) != std::string::npos;
}

bool ScreenShot::TextAt(int row, int col, std::string_view text) const {
  // "čaj" at column 3 is compared with columns 3 to 3 + 3 - 1 = 5. Text that would run past the
  // edge meets a shorter string and does not match.
  return Columns(row, col, col + static_cast<int>(Utf8Length(text)) - 1) == text;
}

bool ScreenShot::Contains(std::string_view text) const {
  // Looks at one row at a time, so text that wraps onto the next row is not found.
  for (const auto& r : rows_)
    if (r.find(text) != std::string::npos) return true;
  return false;
}

std::string ScreenShot::Dump() const {
  std::ostringstream out;
  out << "\n    +" << std::string(static_cast<std::size_t>(width_), '-') << "+\n";
  for (int r = 1; r <= Rows(); ++r) {
    out << (r < 10 ? "  " : " ") << r << " |" << Row(r) << "|\n";
  }
  out << "    +" << std::string(static_cast<std::size_t>(width_), '-') << "+\n";
  return out.str();
}

std::ostream& operator<<(std::ostream& out, const ScreenShot& shot) { return out << shot.Dump(); }

namespace {

// Applies the parameters of one SGR sequence (ESC [ ... m) to the pen.
void ApplySgr(const std::vector<int>& p, StyledCell& pen) {
  if (p.empty()) {
    pen = StyledCell{};
    return;
  }
  for (std::size_t k = 0; k < p.size(); ++k) {
    int v = p[k];
    // Reads the numbers after 38 or 48 and moves `k` past them, or the 5 in 38;5;200 would be
    // taken for blink. 38;2;10;11;12 gives 0x1000000 + 0x0A0B0C. With too few numbers, colour and
    // `k` stay unchanged.
    auto extended = [&](int& colour) {
      if (k + 2 < p.size() && p[k + 1] == 5) {
        colour = p[k + 2];
        k += 2;
      } else if (k + 4 < p.size() && p[k + 1] == 2) {
        colour = 0x1000000 + (p[k + 2] << 16) + (p[k + 3] << 8) + p[k + 4];
        k += 4;
      }
    };
    if (v == 0) {
      pen = StyledCell{};
    } else if (v == 1) {
      pen.bold = true;
    } else if (v == 5 || v == 6) {
      pen.blink = true;
    } else if (v == 7) {
      pen.reverse = true;
    } else if (v == 22) {
      pen.bold = false;
    } else if (v == 25) {
      pen.blink = false;
    } else if (v == 27) {
      pen.reverse = false;
    } else if (v >= 30 && v <= 37) {
      pen.fg = v - 30;
    } else if (v == 38) {
      extended(pen.fg);
    } else if (v == 39) {
      pen.fg = -1;
    } else if (v >= 40 && v <= 47) {
      pen.bg = v - 40;
    } else if (v == 48) {
      extended(pen.bg);
    } else if (v == 49) {
      pen.bg = -1;
    } else if (v >= 90 && v <= 97) {
      // The bright colours follow the first eight: 97 becomes 97 - 90 + 8 = 15.
      pen.fg = v - 90 + 8;
    } else if (v >= 100 && v <= 107) {
      pen.bg = v - 100 + 8;
    }
  }
}

}  // namespace

std::vector<StyledCell> ParseStyledLine(std::string_view line, int width, StyledCell& pen) {
  std::vector<StyledCell> cells;
  std::size_t i = 0;
  while (i < line.size()) {
    if (line[i] == '\033' && i + 1 < line.size() && line[i + 1] == '[') {
      std::size_t j = i + 2;
      while (j < line.size() && !(line[j] >= 0x40 && line[j] <= 0x7E)) ++j;
      // Sequences with another final byte are skipped without effect.
      if (j < line.size() && line[j] == 'm') {
        std::vector<int> params;
        std::string_view body = line.substr(i + 2, j - i - 2);
        std::size_t s = 0;
        // An empty body leaves `params` empty, which resets the pen. With `<=` a trailing
        // separator still yields a last number: "1;" gives 1 and 0.
        while (s <= body.size() && !body.empty()) {
          std::size_t e = body.find_first_of(";:", s);
          if (e == std::string_view::npos) e = body.size();
          params.push_back(std::atoi(std::string(body.substr(s, e - s)).c_str()));
          s = e + 1;
        }
        ApplySgr(params, pen);
      }
      i = j + 1;
      continue;
    }
    if (line[i] == '\033') {  // other escapes (character set selection and the like)
      i += 2;
      continue;
    }
    // Four bytes are the longest UTF-8 character; only the first character of the piece is used.
    std::vector<std::string> one = Utf8Chars(line.substr(i, 4));
    StyledCell cell = pen;
    cell.ch = one.front();
    cells.push_back(cell);
    i += cell.ch.size();
  }
  while (static_cast<int>(cells.size()) < width) cells.push_back(StyledCell{});
  // Cut only after the whole line was read, so colour changes beyond the width still reach the pen
  // for the next line.
  if (static_cast<int>(cells.size()) > width) cells.resize(static_cast<std::size_t>(width));
  return cells;
}

}  // namespace verbina::e2e
