#include "cp437/cp437.h"

#include <algorithm>
#include <array>
#include <utility>

namespace verbina {

namespace {

// The glyph of every code. 0 shows as a blank; 32 to 126 are ASCII.
constexpr std::array<char32_t, 256> Glyphs = [] {
  std::array<char32_t, 256> g{};
  constexpr char32_t low[32] = {
      U' ', U'☺', U'☻', U'♥', U'♦', U'♣', U'♠', U'•', U'◘', U'○', U'◙', U'♂', U'♀', U'♪', U'♫', U'☼',
      U'►', U'◄', U'↕', U'‼', U'¶', U'§', U'▬', U'↨', U'↑', U'↓', U'→', U'←', U'∟', U'↔', U'▲', U'▼',
  };
  constexpr char32_t high[128] = {
      U'Ç', U'ü', U'é', U'â', U'ä', U'à', U'å', U'ç', U'ê', U'ë', U'è', U'ï', U'î', U'ì', U'Ä', U'Å',
      U'É', U'æ', U'Æ', U'ô', U'ö', U'ò', U'û', U'ù', U'ÿ', U'Ö', U'Ü', U'¢', U'£', U'¥', U'₧', U'ƒ',
      U'á', U'í', U'ó', U'ú', U'ñ', U'Ñ', U'ª', U'º', U'¿', U'⌐', U'¬', U'½', U'¼', U'¡', U'«', U'»',
      U'░', U'▒', U'▓', U'│', U'┤', U'╡', U'╢', U'╖', U'╕', U'╣', U'║', U'╗', U'╝', U'╜', U'╛', U'┐',
      U'└', U'┴', U'┬', U'├', U'─', U'┼', U'╞', U'╟', U'╚', U'╔', U'╩', U'╦', U'╠', U'═', U'╬', U'╧',
      U'╨', U'╤', U'╥', U'╙', U'╘', U'╒', U'╓', U'╫', U'╪', U'┘', U'┌', U'█', U'▄', U'▌', U'▐', U'▀',
      U'α', U'ß', U'Γ', U'π', U'Σ', U'σ', U'µ', U'τ', U'Φ', U'Θ', U'Ω', U'δ', U'∞', U'φ', U'ε', U'∩',
      U'≡', U'±', U'≥', U'≤', U'⌠', U'⌡', U'÷', U'≈', U'°', U'∙', U'·', U'√', U'ⁿ', U'²', U'■', U'\u00A0',
  };
  for (int i = 0; i < 32; ++i) g[i] = low[i];
  for (int i = 32; i < 127; ++i) g[i] = static_cast<char32_t>(i);
  g[127] = U'⌂';
  for (int i = 0; i < 128; ++i) g[128 + i] = high[i];
  return g;
}();

// Look-alikes that input methods produce in place of the table's own characters.
constexpr std::pair<char32_t, std::uint8_t> Aliases[] = {
    {U'\u03B2', 225},  // Greek beta for sharp s
    {U'\u03BC', 230},  // Greek mu for micro sign
    {U'\u2126', 234},  // ohm sign for Greek omega
};

using Entry = std::pair<char32_t, std::uint8_t>;

// Every glyph outside ASCII (codes 1-31, 127-255) and the aliases, sorted by character.
const std::array<Entry, 31 + 129 + std::size(Aliases)>& Reverse() {
  static const auto table = [] {
    std::array<Entry, 31 + 129 + std::size(Aliases)> t{};
    std::size_t n = 0;
    for (int c = 1; c < 32; ++c) t[n++] = {Glyphs[c], static_cast<std::uint8_t>(c)};
    for (int c = 127; c < 256; ++c) t[n++] = {Glyphs[c], static_cast<std::uint8_t>(c)};
    for (const Entry& a : Aliases) t[n++] = a;
    std::sort(t.begin(), t.end());
    return t;
  }();
  return table;
}

}  // namespace

char32_t Cp437ToUnicode(std::uint8_t code) { return Glyphs[code]; }

char BaseLetter(char32_t ch) {
  // U+00C0 to U+017F, Latin-1 letters and Latin Extended-A; '\0' where there is no plain letter.
  static constexpr char Letters[] =
      "AAAAAA\0CEEEEIIIIDNOOOOO\0OUUUUY\0\0"  // U+00C0
      "aaaaaa\0ceeeeiiiidnooooo\0ouuuuy\0y"   // U+00E0
      "AaAaAaCcCcCcCcDdDdEeEeEeEeEeGgGg"      // U+0100
      "GgGgHhHhIiIiIiIiIi\0\0JjKkkLlLlLlL"    // U+0120
      "lLlNnNnNnnNnOoOoOo\0\0RrRrRrSsSsSs"    // U+0140
      "SsTtTtTtUuUuUuUuUuUuWwYyYZzZzZzs";     // U+0160
  static_assert(sizeof Letters - 1 == 0x180 - 0xC0);
  if (ch < 0xC0 || ch >= 0x180) return 0;
  return Letters[ch - 0xC0];
}

int Cp437OrBaseLetter(char32_t ch) {
  if (int code = UnicodeToCp437(ch); code >= 0) return code;
  if (char letter = BaseLetter(ch)) return static_cast<unsigned char>(letter);
  return -1;
}

std::uint8_t PlainLetter(std::uint8_t code) {
  if (code < 128) return code;
  const char letter = BaseLetter(Cp437ToUnicode(code));
  return letter != 0 ? static_cast<std::uint8_t>(letter) : code;
}

int UnicodeToCp437(char32_t ch) {
  if (ch >= 0x20 && ch < 0x7F) return static_cast<int>(ch);
  const auto& table = Reverse();
  auto it = std::lower_bound(table.begin(), table.end(), ch,
                             [](const Entry& e, char32_t c) { return e.first < c; });
  if (it == table.end() || it->first != ch) return -1;
  return it->second;
}

}  // namespace verbina
