/*
 * Translates text between UTF-8 and code page 437 one character at a time, copying plain ASCII
 * directly and leaving the other characters to the lookups of console/cp437.h, with '?' standing
 * in for what cannot be converted to a code.
 */
#include "console/cp437_text.h"

#include <cstdint>

#include "console/cp437.h"

namespace verbina {

std::string Cp437Text(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  std::size_t i = 0;
  while (i < utf8.size()) {
    auto b = static_cast<std::uint8_t>(utf8[i]);
    char32_t cp = b;
    std::size_t len = 1;
    if (b >= 0xF0 && b < 0xF8) {
      cp = b & 0x07;
      len = 4;
    } else if (b >= 0xE0) {
      cp = b & 0x0F;
      len = 3;
    } else if (b >= 0xC0) {
      cp = b & 0x1F;
      len = 2;
    } else if (b >= 0x80) {
      out.push_back('?');
      ++i;
      continue;
    }
    // A character cut off at the end of the text gives one '?' and ends the conversion, so that no
    // byte past the view is read.
    if (i + len > utf8.size()) {
      out.push_back('?');
      break;
    }
    for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<std::uint8_t>(utf8[i + k]) & 0x3F);
    i += len;
    int code = cp < 0x80 ? static_cast<int>(cp) : UnicodeToCp437(cp);
    out.push_back(code < 0 ? '?' : static_cast<char>(code));
  }
  return out;
}

std::string Utf8Text(std::string_view cp437) {
  std::string out;
  for (char c : cp437) {
    auto code = static_cast<std::uint8_t>(c);
    // Codes 1 to 31 and 127 have glyphs too, so they go through the table instead of being copied
    // as control characters.
    char32_t cp = code >= 32 && code < 127 ? code : Cp437ToUnicode(code);
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

}  // namespace verbina
