/*
 * Small text helpers for messages, trimming, letter case and JSON. SmallLetters applies
 * SmallLetter to each decoded character, and Trimmed builds on WithoutTrailingBlanks; none of them
 * keeps state. The trimming functions return views into the caller's text.
 */
#include "data_tool/text.h"

#include <cstdint>
#include <cstdio>

namespace verbina::data {

std::string Counted(long long n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

// Pads to at least four hexadecimal digits, so é gives U+00E9; even eight digits fit the buffer.
std::string CodePointName(char32_t ch) {
  char name[16];
  std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(ch));
  return name;
}

std::string_view WithoutTrailingBlanks(std::string_view field) {
  while (!field.empty() && field.back() == ' ') field.remove_suffix(1);
  return field;
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  return WithoutTrailingBlanks(text);
}

char32_t SmallLetter(char32_t ch) {
  if ((ch >= U'A' && ch <= U'Z') || (ch >= U'À' && ch <= U'Þ' && ch != U'×')) return ch + 0x20;
  if (ch >= U'Α' && ch <= U'Ω' && ch != 0x3A2) return ch + 0x20;  // U+03A2 is no letter
  // Its small letter, U+00FF, lies in the Latin-1 block, outside the pairs below.
  if (ch == U'Ÿ') return U'ÿ';
  // Latin Extended-A pairs a capital with its small letter: even-odd, but odd-even from Ĺ to Ň and
  // from Ź to Ž. ı and ĸ have no capital.
  if (ch >= 0x100 && ch <= 0x17E && ch != 0x130 && ch != 0x131 && ch != 0x138 && ch != 0x149) {
    const bool oddCapitals = (ch >= 0x139 && ch <= 0x148) || ch >= 0x179;
    // Ā, U+0100, is an even capital and gives U+0101; Ĺ, U+0139, is an odd one and gives U+013A.
    if ((ch % 2 == 1) == oddCapitals) return ch + 1;
  }
  return ch;
}

std::string SmallLetters(std::string_view utf8) {
  return EachCharacter(utf8, [](std::string& out, char32_t ch) { AppendUtf8(out, SmallLetter(ch)); });
}

std::size_t Utf8Length(std::string_view utf8) {
  std::size_t i = 0, length = 0;
  char32_t ch = 0;
  while (i < utf8.size()) {
    NextUtf8(utf8, i, ch);
    ++length;
  }
  return length;
}

std::string JsonString(std::string_view utf8) {
  std::string out = "\"";
  for (char c : utf8) {
    const auto b = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (b < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", b);
      out += escape;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

}  // namespace verbina::data
