/*
 * Checks the two directions of the code page 437 mapping against each other and against fixed
 * values: byte to character, and character back to byte or -1.
 */
#include "cp437/cp437.h"

#include <gtest/gtest.h>

#include <set>

namespace verbina {
namespace {

TEST(Cp437Test, EveryCodeRoundTripsAndGlyphsAreDistinct) {
  std::set<char32_t> seen;
  // Starts at 1 because code 0 yields the same space as code 32: it would count as a shared glyph
  // and come back as 32. An int counter can reach 256 and end the loop, where a uint8_t would wrap
  // from 255 to 0.
  for (int c = 1; c < 256; ++c) {
    char32_t u = Cp437ToUnicode(static_cast<std::uint8_t>(c));
    EXPECT_TRUE(seen.insert(u).second) << "code " << c << " shares its glyph";
    EXPECT_EQ(UnicodeToCp437(u), c) << "code " << c;
  }
}

// Stops at 126, since code 127 is the glyph U+2302 and U+007F itself has no code.
TEST(Cp437Test, AsciiMapsToItself) {
  for (int c = 32; c < 127; ++c) {
    EXPECT_EQ(Cp437ToUnicode(static_cast<std::uint8_t>(c)), static_cast<char32_t>(c));
    EXPECT_EQ(UnicodeToCp437(static_cast<char32_t>(c)), c);
  }
}

TEST(Cp437Test, KnownGlyphs) {
  struct Row {
    int code;
    char32_t glyph;
  };
  const Row rows[] = {
      {0, U' '},        {1, U'\u263A'},   {7, U'\u2022'},   {24, U'\u2191'},  {25, U'\u2193'},
      {26, U'\u2192'},  {27, U'\u2190'},  {127, U'\u2302'}, {128, U'\u00C7'}, {129, U'\u00FC'},
      {130, U'\u00E9'}, {132, U'\u00E4'}, {142, U'\u00C4'}, {148, U'\u00F6'}, {153, U'\u00D6'},
      {154, U'\u00DC'}, {158, U'\u20A7'}, {179, U'\u2502'}, {186, U'\u2551'}, {187, U'\u2557'},
      {188, U'\u255D'}, {196, U'\u2500'}, {200, U'\u255A'}, {201, U'\u2554'}, {205, U'\u2550'},
      {207, U'\u2567'}, {209, U'\u2564'}, {219, U'\u2588'}, {224, U'\u03B1'}, {225, U'\u00DF'},
      {230, U'\u00B5'}, {249, U'\u2219'}, {250, U'\u00B7'}, {254, U'\u25A0'}, {255, U'\u00A0'},
  };
  // Checks one direction only, as the row for code 0 has no way back.
  for (const Row& r : rows) {
    EXPECT_EQ(Cp437ToUnicode(static_cast<std::uint8_t>(r.code)), r.glyph) << "code " << r.code;
  }
}

TEST(Cp437Test, CharactersWithoutCode) {
  // Control characters are not glyphs; the table's blank for code 0 is the ordinary space.
  for (char32_t u : {U'\0', U'\n', U'\x1b', U'\x7f', U'\u0080', U'\u00A4', U'\u0100', U'\u20AC', U'\uFFFD',
                     U'\U0001F600', static_cast<char32_t>(0x110000), static_cast<char32_t>(0xFFFFFFFF)}) {
    EXPECT_EQ(UnicodeToCp437(u), -1) << std::hex << static_cast<unsigned>(u);
  }
  EXPECT_EQ(UnicodeToCp437(U' '), 32);
}

// These mappings are one-way: beta gives 225, but 225 gives U+00DF, so such characters do not
// survive a round trip.
TEST(Cp437Test, LookAlikesMapToTheTableCharacter) {
  EXPECT_EQ(UnicodeToCp437(U'\u03B2'), 225);  // beta as sharp s
  EXPECT_EQ(UnicodeToCp437(U'\u03BC'), 230);  // mu as micro sign
  EXPECT_EQ(UnicodeToCp437(U'\u2126'), 234);  // ohm as omega
}

}  // namespace
}  // namespace verbina
