#include <gtest/gtest.h>

#include <cstdint>

#include "console/cp437.h"
#include "console/terminal/colour_map.h"
#include "console/terminal/glyph_fallback.h"

namespace verbina {
namespace {

TEST(TerminalColourTest, PcColoursMapToAnsiNumbers) {
  // black blue green cyan red magenta brown grey, then their bright versions
  const int expected[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  for (int pc = 0; pc < 16; ++pc) EXPECT_EQ(PcToAnsi(pc), expected[pc]) << "PC colour " << pc;
}

TEST(TerminalColourTest, StylesOnColourTerminals) {
  struct Case {
    int fg, bg, colours;
    TerminalStyle style;
  };
  const Case cases[] = {
      {7, 0, 256, {7, 0, false, false, false}},
      {1, 0, 256, {4, 0, false, false, false}},
      {4, 0, 8, {1, 0, false, false, false}},
      {6, 2, 8, {3, 2, false, false, false}},
      {3, 4, 256, {6, 1, false, false, false}},
      // Bright foregrounds: the terminal's bright colours from 16 colours up, else bold.
      {9, 0, 256, {12, 0, false, false, false}},
      {9, 0, 16, {12, 0, false, false, false}},
      {9, 0, 8, {4, 0, true, false, false}},
      {14, 1, 256, {11, 4, false, false, false}},
      {14, 1, 8, {3, 4, true, false, false}},
      {8, 0, 8, {0, 0, true, false, false}},
      {15, 7, 256, {15, 7, false, false, false}},
      // 16-31 blink.
      {17, 0, 256, {4, 0, false, true, false}},
      {16, 7, 256, {0, 7, false, true, false}},
      {30, 1, 256, {11, 4, false, true, false}},
      {31, 0, 8, {7, 0, true, true, false}},
      // Light backgrounds show as the dark ones.
      {7, 9, 256, {7, 4, false, false, false}},
      {0, 15, 256, {0, 7, false, false, false}},
      {12, 14, 8, {1, 3, true, false, false}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MapPcColours(c.fg, c.bg, c.colours), c.style)
        << "fg " << c.fg << " bg " << c.bg << " on " << c.colours << " colours";
  }
}

TEST(TerminalColourTest, StylesWithoutColour) {
  struct Case {
    int fg, bg;
    bool bold, blink, reverse;
  };
  const Case cases[] = {
      {7, 0, false, false, false}, {15, 1, true, false, false}, {7, 4, false, false, false},
      {0, 7, false, false, true},  {1, 3, false, false, true},  {14, 2, true, false, true},
      {0, 15, false, false, true}, {7, 9, false, false, false}, {31, 6, true, true, true},
      {23, 5, false, true, false},
  };
  for (const Case& c : cases) {
    const TerminalStyle style = MapPcColours(c.fg, c.bg, 0);
    EXPECT_EQ(style, (TerminalStyle{-1, -1, c.bold, c.blink, c.reverse})) << "fg " << c.fg << " bg " << c.bg;
  }
}

TEST(TerminalGlyphTest, NarrowFallbacks) {
  struct Case {
    char32_t ch;
    NarrowGlyph glyph;
  };
  using G = AcsGlyph;
  const Case cases[] = {
      {U'A', {G::None, 'A'}},     {U' ', {G::None, ' '}},     {U'~', {G::None, '~'}},
      {0, {G::None, ' '}},        {0xa0, {G::None, ' '}},     {U'─', {G::HLine, '?'}},
      {U'═', {G::HLine, '?'}},    {U'│', {G::VLine, '?'}},    {U'║', {G::VLine, '?'}},
      {U'┌', {G::ULCorner, '?'}}, {U'╔', {G::ULCorner, '?'}}, {U'╓', {G::ULCorner, '?'}},
      {U'┐', {G::URCorner, '?'}}, {U'╗', {G::URCorner, '?'}}, {U'╕', {G::URCorner, '?'}},
      {U'└', {G::LLCorner, '?'}}, {U'╚', {G::LLCorner, '?'}}, {U'╘', {G::LLCorner, '?'}},
      {U'┘', {G::LRCorner, '?'}}, {U'╝', {G::LRCorner, '?'}}, {U'╜', {G::LRCorner, '?'}},
      {U'├', {G::LTee, '?'}},     {U'╠', {G::LTee, '?'}},     {U'╞', {G::LTee, '?'}},
      {U'┤', {G::RTee, '?'}},     {U'╣', {G::RTee, '?'}},     {U'╢', {G::RTee, '?'}},
      {U'┬', {G::TTee, '?'}},     {U'╤', {G::TTee, '?'}},     {U'╦', {G::TTee, '?'}},
      {U'┴', {G::BTee, '?'}},     {U'╧', {G::BTee, '?'}},     {U'╨', {G::BTee, '?'}},
      {U'┼', {G::Plus, '?'}},     {U'╪', {G::Plus, '?'}},     {U'╬', {G::Plus, '?'}},
      {U'↑', {G::UArrow, '?'}},   {U'↓', {G::DArrow, '?'}},   {U'←', {G::LArrow, '?'}},
      {U'→', {G::RArrow, '?'}},   {U'░', {G::CkBoard, '?'}},  {U'▓', {G::CkBoard, '?'}},
      {U'█', {G::Block, '?'}},    {U'▀', {G::Block, '?'}},    {U'é', {G::None, 'e'}},
      {U'Ä', {G::None, 'A'}},     {U'ñ', {G::None, 'n'}},     {U'ß', {G::None, 's'}},
      {U'č', {G::None, 'c'}},     {U'Ž', {G::None, 'Z'}},     {U'ľ', {G::None, 'l'}},
      {U'ô', {G::None, 'o'}},     {U'÷', {G::None, '/'}},     {U'中', {G::None, '?'}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NarrowFallback(c.ch), c.glyph) << "U+" << std::hex << static_cast<std::uint32_t>(c.ch);
  }
}

TEST(TerminalGlyphTest, EveryCodePageGlyphHasAPrintableFallback) {
  for (int code = 0; code < 256; ++code) {
    const NarrowGlyph glyph = NarrowFallback(Cp437ToUnicode(static_cast<std::uint8_t>(code)));
    if (code >= 0x20 && code < 0x7f) {
      EXPECT_EQ(glyph, (NarrowGlyph{AcsGlyph::None, static_cast<char>(code)})) << code;
    } else if (code >= 0xb3 && code <= 0xda) {
      EXPECT_NE(glyph.acs, AcsGlyph::None) << "box drawing code " << code;
    } else if (glyph.acs == AcsGlyph::None) {
      EXPECT_TRUE(glyph.ascii >= 0x20 && glyph.ascii < 0x7f) << code;
    }
  }
}

TEST(TerminalGlyphTest, Utf8CodesetNames) {
  EXPECT_TRUE(IsUtf8Codeset("UTF-8"));
  EXPECT_TRUE(IsUtf8Codeset("utf8"));
  EXPECT_FALSE(IsUtf8Codeset("ANSI_X3.4-1968"));
  EXPECT_FALSE(IsUtf8Codeset("ISO-8859-2"));
  EXPECT_FALSE(IsUtf8Codeset("UTF-16"));
  EXPECT_FALSE(IsUtf8Codeset(""));
  EXPECT_FALSE(IsUtf8Codeset(nullptr));
}

}  // namespace
}  // namespace verbina
