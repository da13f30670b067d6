#pragma once

#include <string_view>

namespace verbina {

// The four languages as the screens show them, indexed by language number 1 to 4.
struct LanguageInfo {
  std::string_view letter;   // "h", "n", "s", "a"
  std::string_view boxWord;  // 9 characters, for the language box
  std::string_view name;     // with a blank at each end, for the box and the header
  int headerColumn;          // column of the header on row 8
};

inline constexpr LanguageInfo Languages[5] = {
    {"", "", "", 0},
    {"h", "Holandsky", " Holandsky ", 5},
    {"n", "Nemecky  ", " Nemecky ", 27},
    {"s", "Slovensky", " Slovensky ", 46},
    {"a", "Anglicky ", " Anglicky ", 66},
};

// Slovak words are stored and typed in plain letters, without diacritics.
inline constexpr int Slovak = 3;

// Language number of a letter "h", "n", "s", "a"; 0 for anything else.
inline int LanguageOfLetter(std::string_view letter) {
  for (int l = 1; l <= 4; ++l)
    if (letter == Languages[l].letter) return l;
  return 0;
}

}  // namespace verbina
