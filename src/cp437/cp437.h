#pragma once

#include <cstdint>

namespace verbina {

// The glyph a code page 437 code shows (codes 1 to 31 and 127 included). Code 0 shows as a blank.
char32_t Cp437ToUnicode(std::uint8_t code);

// The code page 437 code that shows a Unicode character, or -1 when there is none.
int UnicodeToCp437(char32_t ch);

// The plain letter of a Latin letter with diacritics (č → c, Ľ → L, ø → o, ä → a); 0 for
// anything else.
char BaseLetter(char32_t ch);

// The code of a character as typed or imported: its own code page 437 code, or else that of its
// plain letter (č → c, ť → t); -1 when neither exists.
int Cp437OrBaseLetter(char32_t ch);

// A code page 437 letter with diacritics as its plain letter (ä → a, É → E, ñ → n); every other
// code, æ and ß included, as it is.
std::uint8_t PlainLetter(std::uint8_t code);

}  // namespace verbina
