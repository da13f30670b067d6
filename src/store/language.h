#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace verbina {

// One of the four languages, numbered as their word files (1 to 4) and index files (5 to 8) are.
enum LanguageId : int { Dutch = 1, German, Slovak, English };

// A language as the screens, the data tool's command line and its exports name it.
struct Language {
  LanguageId id;
  std::string_view letter;       // "h": the key that browses in it, and "--lang h"
  std::string_view name;         // " Holandsky ": a blank at each end, for the language box and header
  std::string_view boxWord;      // "Holandsky": 9 characters, for the language box
  int headerColumn;              // the column of its table header on row 8
  std::string_view code;         // "nl": the export's dictionary verbina-nl and article labels
  std::string_view englishName;  // "Dutch", for the data tool's texts
};

// In the order of their numbers.
inline constexpr std::array<Language, 4> Languages{{
    {Dutch, "h", " Holandsky ", "Holandsky", 5, "nl", "Dutch"},
    {German, "n", " Nemecky ", "Nemecky  ", 27, "de", "German"},
    {Slovak, "s", " Slovensky ", "Slovensky", 46, "sk", "Slovak"},
    {English, "a", " Anglicky ", "Anglicky ", 66, "en", "English"},
}};

constexpr bool IsLanguageId(int number) { return number >= Dutch && number <= English; }

constexpr const Language& LanguageOf(LanguageId id) { return Languages[static_cast<std::size_t>(id - 1)]; }

// The language of a letter "h", "n", "s" or "a"; none for anything else.
constexpr const Language* LanguageOfLetter(std::string_view letter) {
  for (const Language& language : Languages)
    if (letter == language.letter) return &language;
  return nullptr;
}

// The languages in a ring, as Right and Left go through them.
constexpr LanguageId NextLanguage(LanguageId id) { return id == English ? Dutch : LanguageId(id + 1); }
constexpr LanguageId PreviousLanguage(LanguageId id) { return id == Dutch ? English : LanguageId(id - 1); }

}  // namespace verbina
