/*
 * Converts text between UTF-8, code page 437 bytes and a quoted form for messages. NextUtf8 is the
 * shared decoder: Cp437Text and ShownUtf8 step through their input with it, and because it moves
 * the index on after bad bytes too, their loops come to an end. AppendUtf8 is the encoder that
 * Utf8Text uses. Nothing is kept between calls.
 */
#include "cp437/cp437_text.h"

#include <cstdint>

#include "cp437/cp437.h"

namespace verbina {

// Needs i below text.size(). ch counts only when the result is true: after false it may hold a
// half-built value.
bool NextUtf8(std::string_view text, std::size_t& i, char32_t& ch) {
  const auto lead = static_cast<std::uint8_t>(text[i]);
  std::size_t length = 0;
  // The smallest character that needs this length: E0 80 80 decodes to 0, below 0x800, and so is
  // refused as overlong.
  char32_t min = 0;
  if (lead < 0x80) {
    ch = lead;
    ++i;
    return true;
  } else if (lead >= 0xC2 && lead < 0xE0) {
    length = 2;
    ch = lead & 0x1F;
    min = 0x80;
  } else if (lead >= 0xE0 && lead < 0xF0) {
    length = 3;
    ch = lead & 0x0F;
    min = 0x800;
  } else if (lead >= 0xF0 && lead < 0xF5) {
    length = 4;
    ch = lead & 0x07;
    min = 0x10000;
  } else {
    ++i;
    return false;
  }
  if (i + length > text.size()) {
    ++i;
    return false;
  }
  for (std::size_t k = 1; k < length; ++k) {
    const auto next = static_cast<std::uint8_t>(text[i + k]);
    if ((next & 0xC0) != 0x80) {
      // Only the lead byte is skipped, so after C3 41 the next call still gives the A.
      ++i;
      return false;
    }
    // Six bits per byte: E2 86 92 gives 2, then 0x86, then 0x2192.
    ch = (ch << 6) | (next & 0x3F);
  }
  if (ch < min || ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) {
    ++i;
    return false;
  }
  i += length;
  return true;
}

void AppendUtf8(std::string& out, char32_t ch) {
  if (ch < 0x80) {
    out.push_back(static_cast<char>(ch));
  } else if (ch < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (ch >> 6)));
    out.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
  } else if (ch < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (ch >> 12)));
    out.push_back(static_cast<char>(0x80 | ((ch >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (ch >> 18)));
    out.push_back(static_cast<char>(0x80 | ((ch >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((ch >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
  }
}

std::string Cp437Text(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    char32_t cp = 0;
    // ASCII goes through as it is: UnicodeToCp437 gives -1 for a line feed, which would become
    // '?'.
    const int code = !NextUtf8(utf8, i, cp) ? -1 : cp < 0x80 ? static_cast<int>(cp) : UnicodeToCp437(cp);
    out.push_back(code < 0 ? '?' : static_cast<char>(code));
  }
  return out;
}

std::string Utf8Text(std::string_view cp437) {
  std::string out;
  for (char c : cp437) {
    auto code = static_cast<std::uint8_t>(c);
    AppendUtf8(out, code >= 32 && code < 127 ? code : Cp437ToUnicode(code));
  }
  return out;
}

std::string ShownUtf8(std::string_view utf8) {
  std::string text = "\"";
  std::size_t i = 0;
  while (i < utf8.size()) {
    const std::size_t start = i;
    char32_t ch = 0;
    const bool valid = NextUtf8(utf8, i, ch);
    if (valid && ch >= 0x20 && ch != 0x7F) {
      text += utf8.substr(start, i - start);
    } else {
      for (std::size_t k = start; k < i; ++k) {
        static const char* hex = "0123456789ABCDEF";
        const auto b = static_cast<unsigned char>(utf8[k]);
        text += "\\x";
        text += hex[b >> 4];
        text += hex[b & 15];
      }
    }
  }
  return text + "\"";
}

}  // namespace verbina
