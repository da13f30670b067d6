#pragma once

#include <cstdint>
#include <string>

namespace verbina {

// Keys as the decoder delivers them. Character keys carry their code page 437 code.
enum class KeyName : std::uint8_t {
  Char,
  Enter,
  Backspace,
  Esc,
  Tab,
  F1,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  F11,
  F12,
  Up,
  Down,
  Left,
  Right,
  Home,
  End,
  PageUp,
  PageDown,
  Insert,
  Delete,
  Centre,  // keypad 5 without Num Lock
};

enum KeyModifier : std::uint8_t {
  ModShift = 1,
  ModAlt = 2,
  ModCtrl = 4,
};

struct Key {
  KeyName name = KeyName::Char;
  std::uint8_t code = 0;  // code page 437 character for KeyName::Char
  std::uint8_t mods = 0;  // KeyModifier bits
  // The character typed, when code page 437 lacks it and code is its plain letter (č typed, c in
  // code); 0 otherwise. Keys are the same key whatever it holds.
  char32_t typed = 0;

  static Key Char(std::uint8_t c, std::uint8_t mods = 0) { return Key{KeyName::Char, c, mods}; }
  static Key Named(KeyName n, std::uint8_t mods = 0) { return Key{n, 0, mods}; }
  // A letter that code page 437 lacks, as its plain letter.
  static Key Typed(char32_t ch, std::uint8_t plain, std::uint8_t mods = 0) {
    return Key{KeyName::Char, plain, mods, ch};
  }
  friend bool operator==(const Key& a, const Key& b) {
    return a.name == b.name && a.code == b.code && a.mods == b.mods;
  }
};

// What ReadKey returns for a key: one character, or a zero character and the PC scan code.
std::string KeyText(const Key& key);

// Readable form for tests and diagnostics, e.g. "F10", "Ctrl+Up", "'a'".
std::string KeyDescription(const Key& key);

}  // namespace verbina
