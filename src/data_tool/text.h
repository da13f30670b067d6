#pragma once

#include <string>
#include <string_view>

#include "cp437/cp437_text.h"

namespace verbina::data {

// "1 entry", "3 entries": a count and the word for one or for more.
std::string Counted(long long n, std::string_view one, std::string_view many);

// "U+20AC".
std::string CodePointName(char32_t ch);

// A stored field without its trailing blanks.
std::string_view WithoutTrailingBlanks(std::string_view field);
// Text without the blanks at either end.
std::string_view Trimmed(std::string_view text);

// A letter in small letters: A to Z, the capitals of Latin-1 and Latin Extended-A (Č, Ľ, Ž) and
// of Greek; every other character as it is.
char32_t SmallLetter(char32_t ch);
// UTF-8 text with each character given to append(out, ch); bytes that are no character stay.
template <typename Append>
std::string EachCharacter(std::string_view utf8, Append append) {
  std::string out;
  std::size_t i = 0;
  while (i < utf8.size()) {
    const std::size_t start = i;
    char32_t ch = 0;
    if (NextUtf8(utf8, i, ch)) {
      append(out, ch);
    } else {
      out += utf8.substr(start, i - start);
    }
  }
  return out;
}
// UTF-8 text in small letters (SmallLetter), diacritics kept; bytes that are no character stay.
std::string SmallLetters(std::string_view utf8);
// The number of characters of UTF-8 text.
std::size_t Utf8Length(std::string_view utf8);

// A JSON string literal of UTF-8 text.
std::string JsonString(std::string_view utf8);

}  // namespace verbina::data
