#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace verbina::e2e {

// Splits UTF-8 text into characters (one string per code point; every one is one column wide
// for the text these tests meet). A stray or cut-off byte sequence stays one character.
std::vector<std::string> Utf8Chars(std::string_view text);

std::size_t Utf8Length(std::string_view text);

}  // namespace verbina::e2e
