/*
 * Copies the character bytes of a row's cells into a string, leaving out the colours.
 */
#include "console/screen.h"

namespace verbina {

std::string Screen::Row(int row, int first, int last) const {
  std::string text;
  for (int col = first; col <= last; ++col) text.push_back(static_cast<char>(at(row, col).ch));
  return text;
}

}  // namespace verbina
