/*
 * Checks the two texts made from a key: the bytes that KeyText gives for it and the name that
 * KeyDescription shows. Short helpers build named and character keys with optional modifiers. One
 * table pairs keys with their expected bytes and uses the description to label a failing row; a
 * second test checks the descriptions themselves.
 */
#include "console/key.h"

#include <gtest/gtest.h>

#include <string>

namespace verbina {
namespace {

using namespace std::string_literals;

Key N(KeyName name, std::uint8_t mods = 0) { return Key::Named(name, mods); }
Key C(std::uint8_t code, std::uint8_t mods = 0) { return Key::Char(code, mods); }

constexpr std::uint8_t Shift = ModShift;
constexpr std::uint8_t Alt = ModAlt;
constexpr std::uint8_t Ctrl = ModCtrl;

TEST(KeyTextTest, AKeyIsItsCharacterOrAZeroAndTheScanCodeOfKeyAndModifiers) {
  struct Row {
    Key key;
    std::string text;
  };
  // The braces make a string of exactly two chars; a C string would end at the leading zero byte.
  auto scan = [](int code) { return std::string{'\0', static_cast<char>(code)}; };
  // Modifiers do not always move the code: Shift+Up keeps the 72 of Up, while Ctrl+Down gives 145.
  // Where Alt gives no code, as with '-' or character 130, the character itself comes out.
  const Row rows[] = {
      {C('a'), "a"},
      {C(130), "\x82"},
      {C(1), "\x01"},
      {N(KeyName::Enter), "\r"},
      {N(KeyName::Backspace), "\b"},
      {N(KeyName::Tab), "\t"},
      {N(KeyName::Esc), "\x1b"},
      {N(KeyName::Tab, Shift), scan(15)},
      {N(KeyName::F1), scan(59)},
      {N(KeyName::F10), scan(68)},
      {N(KeyName::F11), scan(133)},
      {N(KeyName::F12), scan(134)},
      {N(KeyName::F1, Shift), scan(84)},
      {N(KeyName::F10, Shift), scan(93)},
      {N(KeyName::F5, Ctrl), scan(98)},
      {N(KeyName::F10, Alt), scan(113)},
      {N(KeyName::F11, Shift), scan(135)},
      {N(KeyName::F12, Ctrl), scan(138)},
      {N(KeyName::F12, Alt), scan(140)},
      {N(KeyName::Home), scan(71)},
      {N(KeyName::Up), scan(72)},
      {N(KeyName::Up, Shift), scan(72)},
      {N(KeyName::Centre), scan(76)},
      {N(KeyName::PageDown), scan(81)},
      {N(KeyName::Delete), scan(83)},
      {N(KeyName::Left, Ctrl), scan(115)},
      {N(KeyName::PageUp, Ctrl), scan(132)},
      {N(KeyName::Down, Ctrl), scan(145)},
      {N(KeyName::Delete, Ctrl), scan(147)},
      {N(KeyName::Up, Alt), scan(152)},
      {N(KeyName::Insert, Alt), scan(162)},
      {C('q', Alt), scan(16)},
      {C('P', Alt), scan(25)},
      {C('a', Alt), scan(30)},
      {C('l', Alt), scan(38)},
      {C('z', Alt), scan(44)},
      {C('m', Alt), scan(50)},
      {C('1', Alt), scan(120)},
      {C('9', Alt), scan(128)},
      {C('0', Alt), scan(129)},
      {C('-', Alt), "-"},
      {C(130, Alt), "\x82"},
  };
  for (const Row& r : rows) EXPECT_EQ(KeyText(r.key), r.text) << KeyDescription(r.key);
}

TEST(KeyTextTest, AKeyIsDescribedByItsModifiersAndNameOrCharacter) {
  EXPECT_EQ(KeyDescription(N(KeyName::F10)), "F10");
  EXPECT_EQ(KeyDescription(N(KeyName::F10, Shift)), "Shift+F10");
  // Ctrl comes before Alt in the text whatever the order of the flags, which the mask cannot hold.
  EXPECT_EQ(KeyDescription(N(KeyName::Up, Ctrl | Alt)), "Ctrl+Alt+Up");
  EXPECT_EQ(KeyDescription(C('a')), "'a'");
  EXPECT_EQ(KeyDescription(C(130)), "Char(130)");
  EXPECT_EQ(KeyDescription(N(KeyName::Enter)), "Enter");
  EXPECT_EQ(KeyDescription(N(KeyName::PageDown)), "PageDown");
}

}  // namespace
}  // namespace verbina
