#pragma once

namespace verbina {

// Glyphs of the terminal's alternate character set, for terminals that cannot show Unicode.
enum class AcsGlyph : unsigned char {
  None,
  HLine,
  VLine,
  ULCorner,
  URCorner,
  LLCorner,
  LRCorner,
  LTee,  // ├
  RTee,  // ┤
  TTee,  // ┬
  BTee,  // ┴
  Plus,
  UArrow,
  DArrow,
  LArrow,
  RArrow,
  CkBoard,
  Block,
  Bullet,
  Diamond,
  Degree,
  PlusMinus,
  LessEqual,
  GreaterEqual,
  Pi,
  Sterling,
};

// What a character shows as when the locale is not UTF-8: an alternate-character-set glyph,
// or else (acs None) a plain ASCII character.
struct NarrowGlyph {
  AcsGlyph acs = AcsGlyph::None;
  char ascii = '?';
  friend bool operator==(const NarrowGlyph&, const NarrowGlyph&) = default;
};

// Printable ASCII stays itself; line drawing (single and double), arrows and blocks go to the
// alternate character set; accented Latin letters lose their accents; other characters get a
// look-alike or '?'.
NarrowGlyph NarrowFallback(char32_t ch);

// Whether a locale's character set name (nl_langinfo(CODESET)) is UTF-8.
bool IsUtf8Codeset(const char* codeset);

}  // namespace verbina
