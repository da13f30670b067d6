#include "console/terminal/small_notice.h"

#include <sstream>
#include <string_view>

namespace verbina {

namespace {

constexpr std::string_view Notices[] = {
    "Verbina potrebuje terminal 80x25 - zvacsi okno",
    "Zvacsi okno na 80x25",
    "80x25",
};

// Greedy word wrap; false when a word is wider than the window or the lines are too many.
bool Wrap(std::string_view text, int cols, int rows, std::vector<std::string>& lines) {
  lines.clear();
  std::istringstream words{std::string(text)};
  std::string word;
  while (words >> word) {
    if (static_cast<int>(word.size()) > cols) return false;
    if (!lines.empty() && static_cast<int>(lines.back().size() + 1 + word.size()) <= cols) {
      lines.back() += ' ' + word;
    } else {
      lines.push_back(word);
    }
  }
  return static_cast<int>(lines.size()) <= rows;
}

}  // namespace

std::vector<std::string> SmallTerminalNotice(int cols, int rows) {
  std::vector<std::string> lines;
  for (std::string_view text : Notices)
    if (Wrap(text, cols, rows, lines)) return lines;
  return {};
}

}  // namespace verbina
