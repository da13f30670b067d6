#pragma once

#include <cstdint>

namespace verbina {

// The glyph a code page 437 code shows (codes 1 to 31 and 127 included). Code 0 shows as a blank.
char32_t Cp437ToUnicode(std::uint8_t code);

// The code page 437 code that shows a Unicode character, or -1 when there is none.
int UnicodeToCp437(char32_t ch);

}  // namespace verbina
