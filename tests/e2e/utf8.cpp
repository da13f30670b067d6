/*
 * Cuts text into characters by the length each lead byte announces, without checking that the code
 * points are valid.
 */
#include "e2e/utf8.h"

namespace verbina::e2e {

std::vector<std::string> Utf8Chars(std::string_view text) {
  std::vector<std::string> chars;
  for (std::size_t i = 0; i < text.size();) {
    auto byte = static_cast<unsigned char>(text[i]);
    std::size_t len = byte < 0x80         ? 1
                      : (byte >> 5) == 6  ? 2
                      : (byte >> 4) == 14 ? 3
                      : (byte >> 3) == 30 ? 4
                                          : 1;
    // Stops early at a byte that continues nothing, so a cut-off sequence never swallows the next
    // character: E2 82 41 gives E2 82, then 41.
    std::size_t j = i + 1;
    while (j < text.size() && j < i + len && (static_cast<unsigned char>(text[j]) & 0xC0) == 0x80) ++j;
    chars.emplace_back(text.substr(i, j - i));
    i = j;
  }
  return chars;
}

std::size_t Utf8Length(std::string_view text) { return Utf8Chars(text).size(); }

}  // namespace verbina::e2e
