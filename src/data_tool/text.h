#pragma once

#include <string>
#include <string_view>

namespace verbina::data {

// Decodes the UTF-8 character at text[i] and moves i past it. A malformed or overlong sequence,
// a surrogate or a code above U+10FFFF gives false, with i moved past its first byte.
bool NextUtf8(std::string_view text, std::size_t& i, char32_t& ch);
void AppendUtf8(std::string& out, char32_t ch);

// "U+20AC".
std::string CodePointName(char32_t ch);

// A stored field without its trailing blanks.
std::string_view WithoutTrailingBlanks(std::string_view field);

// A JSON string literal of UTF-8 text.
std::string JsonString(std::string_view utf8);

}  // namespace verbina::data
