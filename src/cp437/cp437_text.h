#pragma once

#include <string>
#include <string_view>

namespace verbina {

// Decodes the UTF-8 character at text[i] and moves i past it. A malformed or overlong sequence,
// a surrogate or a code above U+10FFFF gives false, with i moved past its first byte.
bool NextUtf8(std::string_view text, std::size_t& i, char32_t& ch);
void AppendUtf8(std::string& out, char32_t ch);

// Converts UTF-8 source text to code page 437 bytes; characters without a code become '?'.
std::string Cp437Text(std::string_view utf8);

// Converts code page 437 bytes to UTF-8, for messages outside the screen.
std::string Utf8Text(std::string_view cp437);

// UTF-8 text in double quotes for a message: bytes that are no character, and control codes,
// as \xNN.
std::string ShownUtf8(std::string_view utf8);

}  // namespace verbina
