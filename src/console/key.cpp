/*
 * Turns a decoded key into text, either the characters that a program reading the keyboard
 * receives or a readable name. KeyText settles character and control keys first, then calculates
 * the codes of function keys and looks editing keys up in a table. Both conversions count from
 * KeyName::F1, so F1 to F12 have to stay consecutive and in order in that enumeration.
 */
#include "console/key.h"

namespace verbina {

namespace {

// The braces build the string from two characters; a literal that starts with a zero would come
// out empty.
std::string Scan(int code) { return std::string{'\0', static_cast<char>(code)}; }

// PC scan code of a letter or digit key, or 0.
int LetterScanCode(std::uint8_t c) {
  static constexpr std::uint8_t Letters[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                               49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
  if (c >= 'a' && c <= 'z') return Letters[c - 'a'];
  if (c >= 'A' && c <= 'Z') return Letters[c - 'A'];
  // The digits follow the key row, 1 to 9 and then 0: '1' gives 120, '9' gives 128 and '0' gives
  // 129.
  if (c >= '1' && c <= '9') return 120 + (c - '1');
  if (c == '0') return 129;
  return 0;
}

struct EditingCodes {
  KeyName name;
  int plain, ctrl, alt;
};

// Shift on these keys gives the plain code; keypad 5 has no Alt code of its own.
constexpr EditingCodes Editing[] = {
    {KeyName::Home, 71, 119, 151},   {KeyName::Up, 72, 141, 152},     {KeyName::PageUp, 73, 132, 153},
    {KeyName::Left, 75, 115, 155},   {KeyName::Centre, 76, 143, 76},  {KeyName::Right, 77, 116, 157},
    {KeyName::End, 79, 117, 159},    {KeyName::Down, 80, 145, 160},   {KeyName::PageDown, 81, 118, 161},
    {KeyName::Insert, 82, 146, 162}, {KeyName::Delete, 83, 147, 163},
};

// With several modifiers Alt counts before Ctrl, Ctrl before Shift.
int FunctionKeyCode(int index, std::uint8_t mods) {  // index 0 for F1
  // F1 to F10 have a run of ten codes per modifier, F11 and F12 a pair of their own: Ctrl+F3 gives
  // 94 + 2 = 96, Alt+F12 gives 139 + 1 = 140.
  if (index < 10) {
    if (mods & ModAlt) return 104 + index;
    if (mods & ModCtrl) return 94 + index;
    if (mods & ModShift) return 84 + index;
    return 59 + index;
  }
  int f12 = index - 10;  // 0 for F11, 1 for F12
  if (mods & ModAlt) return 139 + f12;
  if (mods & ModCtrl) return 137 + f12;
  if (mods & ModShift) return 135 + f12;
  return 133 + f12;
}

const char* Name(KeyName n) {
  switch (n) {
    case KeyName::Char: return "Char";
    case KeyName::Enter: return "Enter";
    case KeyName::Backspace: return "Backspace";
    case KeyName::Esc: return "Esc";
    case KeyName::Tab: return "Tab";
    case KeyName::Up: return "Up";
    case KeyName::Down: return "Down";
    case KeyName::Left: return "Left";
    case KeyName::Right: return "Right";
    case KeyName::Home: return "Home";
    case KeyName::End: return "End";
    case KeyName::PageUp: return "PageUp";
    case KeyName::PageDown: return "PageDown";
    case KeyName::Insert: return "Insert";
    case KeyName::Delete: return "Delete";
    case KeyName::Centre: return "Centre";
    // KeyDescription takes the null as the sign to work out the number after the F itself.
    default: return nullptr;  // function keys
  }
}

}  // namespace

std::string KeyText(const Key& key) {
  switch (key.name) {
    case KeyName::Char:
      if (key.mods & ModAlt) {
        // A character that LetterScanCode has no code for, such as a punctuation mark, falls
        // through and is returned as if Alt were not held.
        if (int scan = LetterScanCode(key.code)) return Scan(scan);
      }
      return std::string(1, static_cast<char>(key.code));
    case KeyName::Enter: return "\r";
    case KeyName::Backspace: return "\b";
    case KeyName::Esc: return "\x1b";
    case KeyName::Tab: return (key.mods & ModShift) ? Scan(15) : "\t";
    default: break;
  }
  if (key.name >= KeyName::F1 && key.name <= KeyName::F12) {
    return Scan(FunctionKeyCode(static_cast<int>(key.name) - static_cast<int>(KeyName::F1), key.mods));
  }
  for (const EditingCodes& e : Editing) {
    if (e.name != key.name) continue;
    if (key.mods & ModAlt) return Scan(e.alt);
    if (key.mods & ModCtrl) return Scan(e.ctrl);
    return Scan(e.plain);
  }
  return {};
}

std::string KeyDescription(const Key& key) {
  std::string s;
  if (key.mods & ModCtrl) s += "Ctrl+";
  if (key.mods & ModAlt) s += "Alt+";
  if (key.mods & ModShift) s += "Shift+";
  if (key.name == KeyName::Char) {
    if (key.code >= 32 && key.code < 127) {
      s += '\'';
      s += static_cast<char>(key.code);
      s += '\'';
    } else {
      s += "Char(" + std::to_string(key.code) + ")";
    }
  } else if (const char* n = Name(key.name)) {
    s += n;
  } else {
    s += "F" + std::to_string(static_cast<int>(key.name) - static_cast<int>(KeyName::F1) + 1);
  }
  return s;
}

}  // namespace verbina
