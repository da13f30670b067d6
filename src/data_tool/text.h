#pragma once

#include <string>
#include <string_view>

#include "cp437/cp437_text.h"

namespace verbina::data {

// "U+20AC".
std::string CodePointName(char32_t ch);

// A stored field without its trailing blanks.
std::string_view WithoutTrailingBlanks(std::string_view field);
// Text without the blanks at either end.
std::string_view Trimmed(std::string_view text);

// A JSON string literal of UTF-8 text.
std::string JsonString(std::string_view utf8);

}  // namespace verbina::data
