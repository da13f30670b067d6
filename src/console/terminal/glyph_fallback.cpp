#include "console/terminal/glyph_fallback.h"

#include <cctype>
#include <cstring>

namespace verbina {

namespace {

NarrowGlyph Acs(AcsGlyph g) { return NarrowGlyph{g, '?'}; }
NarrowGlyph Ascii(char c) { return NarrowGlyph{AcsGlyph::None, c}; }

// Line drawing U+2500-U+257F, by its shape.
NarrowGlyph BoxFallback(char32_t ch) {
  switch (ch) {
    case U'─':
    case U'━':
    case U'═': return Acs(AcsGlyph::HLine);
    case U'│':
    case U'┃':
    case U'║': return Acs(AcsGlyph::VLine);
    case U'┌': return Acs(AcsGlyph::ULCorner);
    case U'┐': return Acs(AcsGlyph::URCorner);
    case U'└': return Acs(AcsGlyph::LLCorner);
    case U'┘': return Acs(AcsGlyph::LRCorner);
    case U'├': return Acs(AcsGlyph::LTee);
    case U'┤': return Acs(AcsGlyph::RTee);
    case U'┬': return Acs(AcsGlyph::TTee);
    case U'┴': return Acs(AcsGlyph::BTee);
    case U'┼': return Acs(AcsGlyph::Plus);
    default: break;
  }
  // U+2552-U+256C: the mixed and double forms, three of each shape in a row.
  if (ch >= U'╒' && ch <= U'╬') {
    // The order must follow the code points, since the offset divided by 3 picks the shape: U+2560
    // (╠) is 14 past U+2552, and 14 / 3 = 4 gives LTee.
    static constexpr AcsGlyph Shapes[] = {AcsGlyph::ULCorner, AcsGlyph::URCorner, AcsGlyph::LLCorner,
                                          AcsGlyph::LRCorner, AcsGlyph::LTee,     AcsGlyph::RTee,
                                          AcsGlyph::TTee,     AcsGlyph::BTee,     AcsGlyph::Plus};
    return Acs(Shapes[(ch - U'╒') / 3]);
  }
  // What is left, such as dashed lines, rounded corners and heavy corners, has no entry above and
  // becomes a plus sign.
  return Ascii('+');
}

// U+00C0-U+00FF and U+0100-U+017F without their accents.
constexpr char Latin1Letters[] = "AAAAAAACEEEEIIIIDNOOOOOxOUUUUYPsaaaaaaaceeeeiiiidnooooo/ouuuuypy";
// Indexed by the offset from U+0100, one letter per code point: U+010D (č) is entry 13, 'c'.
// Ligatures also get a single letter, so a character always fills one cell.
constexpr char LatinExtendedA[] =
    "AaAaAaCcCcCcCcDdDdEeEeEeEeEeGgGgGgGgHhHhIiIiIiIiIiIiJjKkkLlLlLlL"
    "lLlNnNnNnnNnOoOoOoOoRrRrRrSsSsSsSsTtTtTtUuUuUuUuUuUuWwYyYZzZzZzs";
// The extra 1 is the closing null. A letter lost or added would shift the ones after it, and a
// table too short would be read past its end; a wrong length stops the build instead.
static_assert(sizeof(Latin1Letters) == 64 + 1);
static_assert(sizeof(LatinExtendedA) == 128 + 1);

}  // namespace

// The range tests come first and bound the table indexes; characters outside them go on to the
// switch.
NarrowGlyph NarrowFallback(char32_t ch) {
  if (ch >= 0x20 && ch < 0x7f) return Ascii(static_cast<char>(ch));
  if (ch >= 0xc0 && ch <= 0xff) return Ascii(Latin1Letters[ch - 0xc0]);
  if (ch >= 0x100 && ch <= 0x17f) return Ascii(LatinExtendedA[ch - 0x100]);
  if (ch >= 0x2500 && ch <= 0x257f) return BoxFallback(ch);
  switch (ch) {
    // Character 0 shows as a blank, so no null byte is handed on as text.
    case 0:
    case 0xa0: return Ascii(' ');
    case U'↑':
    case U'▲': return Acs(AcsGlyph::UArrow);
    case U'↓':
    case U'▼': return Acs(AcsGlyph::DArrow);
    case U'←':
    case U'◄': return Acs(AcsGlyph::LArrow);
    case U'→':
    case U'►': return Acs(AcsGlyph::RArrow);
    case U'░':
    case U'▒':
    case U'▓': return Acs(AcsGlyph::CkBoard);
    // Half blocks widen to the full block, so which half was filled is lost.
    case U'█':
    case U'▄':
    case U'▌':
    case U'▐':
    case U'▀':
    case U'■': return Acs(AcsGlyph::Block);
    case U'•':
    case U'∙': return Acs(AcsGlyph::Bullet);
    case U'♦': return Acs(AcsGlyph::Diamond);
    case U'°': return Acs(AcsGlyph::Degree);
    case U'±': return Acs(AcsGlyph::PlusMinus);
    case U'≤': return Acs(AcsGlyph::LessEqual);
    case U'≥': return Acs(AcsGlyph::GreaterEqual);
    case U'π': return Acs(AcsGlyph::Pi);
    case U'£': return Acs(AcsGlyph::Sterling);
    // The right angle sign has the shape of a lower left corner, so it shares that glyph.
    case U'∟': return Acs(AcsGlyph::LLCorner);
    case U'↕':
    case U'↨':
    // The two halves of the integral sign are tall strokes, hence the bar.
    case U'⌠':
    case U'⌡':
    case U'¦': return Ascii('|');
    case U'↔':
    case U'▬':
    case U'⌐':
    case U'¬':
    case 0xad: return Ascii('-');
    case U'☺':
    case U'☻':
    case U'○': return Ascii('o');
    case U'◘':
    case U'◙': return Ascii('#');
    case U'♥':
    case U'♣':
    case U'♠':
    case U'☼': return Ascii('*');
    case U'‼':
    case U'¡': return Ascii('!');
    case U'¿': return Ascii('?');
    case U'¶': return Ascii('P');
    case U'§': return Ascii('S');
    case U'⌂': return Ascii('^');
    case U'¢': return Ascii('c');
    case U'¥': return Ascii('Y');
    case U'₧': return Ascii('P');
    case U'ƒ': return Ascii('f');
    case U'ª': return Ascii('a');
    case U'º': return Ascii('o');
    case U'«': return Ascii('<');
    case U'»': return Ascii('>');
    case U'·': return Ascii('.');
    case U'α': return Ascii('a');
    case U'Γ': return Ascii('G');
    case U'Σ': return Ascii('S');
    case U'σ': return Ascii('s');
    case U'µ': return Ascii('u');
    case U'τ': return Ascii('t');
    // Some Greek letters go by sound, like phi as 'f', others by shape, like omega as 'O'.
    case U'Φ':
    case U'φ': return Ascii('f');
    case U'Θ':
    case U'Ω': return Ascii('O');
    case U'δ': return Ascii('d');
    case U'ε': return Ascii('e');
    case U'∞': return Ascii('8');
    case U'∩': return Ascii('n');
    case U'≡': return Ascii('=');
    case U'≈': return Ascii('~');
    case U'√': return Ascii('v');
    case U'ⁿ': return Ascii('n');
    case U'²': return Ascii('2');
    // Control characters and 0x7f end here too, so they come out as '?' and cannot act on the
    // terminal.
    default: return Ascii('?');
  }
}

// Compares the name in lower case without hyphens and underscores, so "UTF-8", "utf8" and "UTF_8"
// all match. A null or empty name does not.
bool IsUtf8Codeset(const char* codeset) {
  if (codeset == nullptr) return false;
  char name[8] = {};
  std::size_t n = 0;
  for (const char* p = codeset; *p != '\0'; ++p) {
    if (*p == '-' || *p == '_') continue;
    // The last byte of the buffer stays zero to end the string. A name with more than seven
    // characters left cannot be "utf8", so it is turned down before it overruns: "ISO-8859-1"
    // fails at its eighth, the final '1'.
    if (n == sizeof(name) - 1) return false;
    // The cast keeps bytes above 0x7f from reaching tolower as negative values, for which its
    // behaviour is undefined.
    name[n++] = static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
  }
  return std::strcmp(name, "utf8") == 0;
}

}  // namespace verbina
