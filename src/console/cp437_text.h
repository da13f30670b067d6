#pragma once

#include <string>
#include <string_view>

namespace verbina {

// Converts UTF-8 source text to code page 437 bytes; characters without a code become '?'.
std::string Cp437Text(std::string_view utf8);

// Converts code page 437 bytes to UTF-8, for messages outside the screen.
std::string Utf8Text(std::string_view cp437);

}  // namespace verbina
