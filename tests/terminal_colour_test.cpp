/*
 * Checks, with tables of cases, how PC text colours and code page 437 characters become something
 * a terminal can show. The colour tests go from the PC number to a terminal style for each colour
 * mode, and from the terminal's colour count to the mode itself. The glyph tests cover terminals
 * that cannot print the character, where a line-drawing glyph or a plain ASCII character takes its
 * place. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "console/terminal/colour_map.h"
#include "console/terminal/glyph_fallback.h"
#include "cp437/cp437.h"

namespace verbina {
namespace {

// PC numbers hold blue in bit 0 and red in bit 2, ANSI numbers the reverse, so those two bits swap
// while green and brightness stay: 3 (011) becomes 6 (110), 11 (1011) becomes 14 (1110), and 5
// stays 5.
TEST(TerminalColourTest, PcColoursMapToAnsiNumbers) {
  // black blue green cyan red magenta brown grey, then their bright versions
  const int expected[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  for (int pc = 0; pc < 16; ++pc) EXPECT_EQ(PcToAnsi(pc), expected[pc]) << "PC colour " << pc;
}

TEST(TerminalColourTest, StylesOnColourTerminals) {
  struct Case {
    int fg, bg;
    ColourMode mode;
    // The fields are foreground, background, bold, blink and reverse, in that order.
    TerminalStyle style;
  };
  constexpr ColourMode A8 = ColourMode::Ansi8, A16 = ColourMode::Ansi16;
  // A foreground is a hue from 0 to 7, plus 8 for bright and 16 for blinking. 30 is 16 + 8 + 6:
  // blinking bright brown, so hue 6 becomes ANSI 3, and brightness makes it 11 with 16 colours.
  // With 8 colours, 12 on 14 gives 1 and bold, and the background drops its 8 to become 6, ANSI 3.
  const Case cases[] = {
      {7, 0, A16, {7, 0, false, false, false}},
      {1, 0, A16, {4, 0, false, false, false}},
      {4, 0, A8, {1, 0, false, false, false}},
      {6, 2, A8, {3, 2, false, false, false}},
      {3, 4, A16, {6, 1, false, false, false}},
      // Bright foregrounds: the terminal's bright colours with 16 colours, else bold.
      {9, 0, A16, {12, 0, false, false, false}},
      {9, 0, A16, {12, 0, false, false, false}},
      {9, 0, A8, {4, 0, true, false, false}},
      {14, 1, A16, {11, 4, false, false, false}},
      {14, 1, A8, {3, 4, true, false, false}},
      {8, 0, A8, {0, 0, true, false, false}},
      {15, 7, A16, {15, 7, false, false, false}},
      // 16-31 blink.
      {17, 0, A16, {4, 0, false, true, false}},
      {16, 7, A16, {0, 7, false, true, false}},
      {30, 1, A16, {11, 4, false, true, false}},
      {31, 0, A8, {7, 0, true, true, false}},
      // Light backgrounds show as the dark ones.
      {7, 9, A16, {7, 4, false, false, false}},
      {0, 15, A16, {0, 7, false, false, false}},
      {12, 14, A8, {1, 3, true, false, false}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MapPcColours(c.fg, c.bg, c.mode), c.style)
        << "fg " << c.fg << " bg " << c.bg << " in mode " << static_cast<int>(c.mode);
  }
}

TEST(TerminalColourTest, ThePcColoursWithTheirRealValues) {
  struct Case {
    int pc;
    std::uint32_t value;
    int palette;  // the nearest entry of the 256-colour palette
  };
  // From entry 16 the palette is a 6x6x6 cube with the levels 0, 95, 135, 175, 215 and 255, then a
  // grey ramp from 232. Brown 0xAA5500 is 170, 85, 0, nearest to levels 3, 1, 0: 16 + 3 * 36 + 1 *
  // 6 = 130. Grey 0xAAAAAA is nearer to the ramp's 168 (entry 248) than to the cube's 175. No
  // result lies below 16, where terminals let users change the colours.
  const Case cases[] = {
      {0, 0x000000, 16},   {1, 0x0000AA, 19},   {2, 0x00AA00, 34},   {3, 0x00AAAA, 37},
      {4, 0xAA0000, 124},  {5, 0xAA00AA, 127},  {6, 0xAA5500, 130},  {7, 0xAAAAAA, 248},
      {8, 0x555555, 240},  {9, 0x5555FF, 63},   {10, 0x55FF55, 83},  {11, 0x55FFFF, 87},
      {12, 0xFF5555, 203}, {13, 0xFF55FF, 207}, {14, 0xFFFF55, 227}, {15, 0xFFFFFF, 231},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pc);
    EXPECT_EQ(PcColourValue(c.pc), c.value);
    EXPECT_EQ(PcTo256(c.pc), c.palette);
  }
  // Brown on light grey (the frames), blinking light red on background 9 (shown as blue).
  EXPECT_EQ(MapPcColours(6, 7, ColourMode::Palette256), (TerminalStyle{130, 248, false, false, false}));
  // 28 is 16 + 12, so it blinks and takes the colour of 12. Bold stays off because the palette has
  // the bright colour itself.
  EXPECT_EQ(MapPcColours(28, 9, ColourMode::Palette256), (TerminalStyle{203, 19, false, true, false}));
  // In direct mode the colour fields hold the RGB values themselves, not palette numbers.
  EXPECT_EQ(MapPcColours(6, 7, ColourMode::Direct), (TerminalStyle{0xAA5500, 0xAAAAAA, false, false, false}));
  EXPECT_EQ(MapPcColours(14, 1, ColourMode::Direct),
            (TerminalStyle{0xFFFF55, 0x0000AA, false, false, false}));
}

TEST(TerminalColourTest, TheModeComesFromTheTerminalAndNoColor) {
  struct Case {
    int colours;
    const char* noColor;
    ColourMode mode;
  };
  // A count between two steps takes the lower mode, so 88 colours are used as 16. A non-empty
  // NO_COLOR wins over any count here, whatever its text.
  const Case cases[] = {
      {0, nullptr, ColourMode::None},         {8, nullptr, ColourMode::Ansi8},
      {16, nullptr, ColourMode::Ansi16},      {88, nullptr, ColourMode::Ansi16},
      {256, nullptr, ColourMode::Palette256}, {0x1000000, nullptr, ColourMode::Direct},
      {256, "1", ColourMode::None},           {0x1000000, "yes", ColourMode::None},
      {256, "", ColourMode::Palette256},  // an empty NO_COLOR counts as unset
  };
  for (const Case& c : cases) {
    // A null pointer must not be streamed as a C string, hence the substitute word.
    EXPECT_EQ(ChooseColourMode(c.colours, c.noColor), c.mode)
        << c.colours << " " << (c.noColor ? c.noColor : "unset");
  }
}

// With no colour, brightness still shows as bold and blinking as blink. Reverse depends on the
// background alone, after its bright bit is dropped: 2, 3, 6 and 7, the hues containing green, are
// reversed, while 0, 1, 4 and 5 are not. So 15 counts as 7 and reverses, and 9 counts as 1 and
// does not.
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
    const TerminalStyle style = MapPcColours(c.fg, c.bg, ColourMode::None);
    // Both colours are expected as -1, which no PC or ANSI colour number uses.
    EXPECT_EQ(style, (TerminalStyle{-1, -1, c.bold, c.blink, c.reverse})) << "fg " << c.fg << " bg " << c.bg;
  }
}

TEST(TerminalGlyphTest, NarrowFallbacks) {
  struct Case {
    char32_t ch;
    NarrowGlyph glyph;
  };
  using G = AcsGlyph;
  // Double and mixed lines share the glyph of the single line with the same shape, and the ASCII
  // part is then '?'. Without such a glyph, accented letters lose their accent, 0 and the no-break
  // space become a blank, and a character with no likeness becomes '?'.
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
  // The counter is an int because an 8-bit one would wrap to 0 and never reach 256.
  for (int code = 0; code < 256; ++code) {
    const NarrowGlyph glyph = NarrowFallback(Cp437ToUnicode(static_cast<std::uint8_t>(code)));
    if (code >= 0x20 && code < 0x7f) {
      EXPECT_EQ(glyph, (NarrowGlyph{AcsGlyph::None, static_cast<char>(code)})) << code;
    } else if (code >= 0xb3 && code <= 0xda) {
      // Any line-drawing glyph will do here; the table in NarrowFallbacks checks which shape
      // belongs to which character.
      EXPECT_NE(glyph.acs, AcsGlyph::None) << "box drawing code " << code;
    } else if (glyph.acs == AcsGlyph::None) {
      // Control codes, and 0x7f with them, would disturb the screen, so the upper bound is
      // exclusive.
      EXPECT_TRUE(glyph.ascii >= 0x20 && glyph.ascii < 0x7f) << code;
    }
  }
}

// Case and the hyphen make no difference, but the number does: UTF-16 is refused. The empty and
// null names must give false too.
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
