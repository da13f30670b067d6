#include "console/key_decoder.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "cp437/cp437.h"

namespace verbina {

namespace {

constexpr std::uint8_t Escape = 0x1b;

// Longest sequence kept; the rest of a longer one is swallowed up to its final byte.
constexpr std::size_t MaxSequence = 32;

// A paste whose end marker has not come after this long without input is taken as over.
constexpr std::int64_t PasteIdleMicros = 1'000'000;

bool IsParameter(std::uint8_t b) { return b >= 0x30 && b <= 0x3f; }
bool IsFinal(std::uint8_t b) { return b >= 0x40 && b <= 0x7e; }

KeyName FunctionKey(int n) { return static_cast<KeyName>(static_cast<int>(KeyName::F1) + n - 1); }

// xterm's modifier parameter: 1 + Shift 1 + Alt 2 + Ctrl 4 + Meta 8 (taken as Alt).
std::uint8_t ModsFromParameter(int m) {
  if (m < 2) return 0;
  int bits = m - 1;
  std::uint8_t mods = 0;
  if (bits & 1) mods |= ModShift;
  if (bits & (2 | 8)) mods |= ModAlt;
  if (bits & 4) mods |= ModCtrl;
  return mods;
}

struct Parameters {
  int value[8] = {};
  int count = 0;
};

// Numbers separated by ';' (an empty one is 0). False when the text holds anything else.
bool ParseParameters(std::string_view text, Parameters& p) {
  p = {};
  if (text.empty()) return true;
  int v = 0;
  int n = 0;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      v = std::min(v * 10 + (c - '0'), 100'000);
    } else if (c == ';') {
      if (n < 8) p.value[n] = v;
      ++n;
      v = 0;
    } else {
      return false;
    }
  }
  if (n < 8) p.value[n] = v;
  p.count = std::min(n + 1, 8);
  return true;
}

// Final letters that CSI and SS3 sequences share.
std::optional<KeyName> CursorFinal(std::uint8_t f) {
  switch (f) {
    case 'A': return KeyName::Up;
    case 'B': return KeyName::Down;
    case 'C': return KeyName::Right;
    case 'D': return KeyName::Left;
    case 'H': return KeyName::Home;
    case 'F': return KeyName::End;
    case 'E': return KeyName::Centre;
    case 'P': return KeyName::F1;
    case 'Q': return KeyName::F2;
    case 'R': return KeyName::F3;
    case 'S': return KeyName::F4;
    default: return std::nullopt;
  }
}

std::optional<KeyName> LowerArrow(std::uint8_t f) {
  switch (f) {
    case 'a': return KeyName::Up;
    case 'b': return KeyName::Down;
    case 'c': return KeyName::Right;
    case 'd': return KeyName::Left;
    default: return std::nullopt;
  }
}

// The key of ESC [ n ~ (and of rxvt's ESC [ n $, ^, @). 23 and 24 are F11 and F12 as in
// xterm; 25 to 34 are rxvt's Shift+F3 to Shift+F10.
std::optional<Key> NumberedKey(int n) {
  if (n >= 11 && n <= 15) return Key::Named(FunctionKey(n - 10));
  if (n >= 17 && n <= 21) return Key::Named(FunctionKey(n - 11));
  switch (n) {
    case 1:
    case 7: return Key::Named(KeyName::Home);
    case 2: return Key::Named(KeyName::Insert);
    case 3: return Key::Named(KeyName::Delete);
    case 4:
    case 8: return Key::Named(KeyName::End);
    case 5: return Key::Named(KeyName::PageUp);
    case 6: return Key::Named(KeyName::PageDown);
    case 23: return Key::Named(KeyName::F11);
    case 24: return Key::Named(KeyName::F12);
    case 25: return Key::Named(KeyName::F3, ModShift);
    case 26: return Key::Named(KeyName::F4, ModShift);
    case 28: return Key::Named(KeyName::F5, ModShift);
    case 29: return Key::Named(KeyName::F6, ModShift);
    case 31: return Key::Named(KeyName::F7, ModShift);
    case 32: return Key::Named(KeyName::F8, ModShift);
    case 33: return Key::Named(KeyName::F9, ModShift);
    case 34: return Key::Named(KeyName::F10, ModShift);
    default: return std::nullopt;
  }
}

// Application keypad keys other than the cursor ones: the character they stand for.
std::optional<Key> KeypadKey(std::uint8_t f) {
  switch (f) {
    case 'x': return Key::Named(KeyName::Up);
    case 't': return Key::Named(KeyName::Left);
    case 'v': return Key::Named(KeyName::Right);
    case 'r': return Key::Named(KeyName::Down);
    case 'u': return Key::Named(KeyName::Centre);
    case 'M': return Key::Named(KeyName::Enter);
    case 'I': return Key::Named(KeyName::Tab);
    case 'p': return Key::Char('0');
    case 'q': return Key::Char('1');
    case 's': return Key::Char('3');
    case 'w': return Key::Char('7');
    case 'y': return Key::Char('9');
    case 'j': return Key::Char('*');
    case 'k': return Key::Char('+');
    case 'l': return Key::Char(',');
    case 'm': return Key::Char('-');
    case 'n': return Key::Char('.');
    case 'o': return Key::Char('/');
    case 'X': return Key::Char('=');
    default: return std::nullopt;
  }
}

// A character key: its code page 437 code, with the character typed when that is a plain letter
// in its place (č as c).
Key CharacterKey(char32_t ch, int code, std::uint8_t mods) {
  const auto c = static_cast<std::uint8_t>(code);
  return Cp437ToUnicode(c) == ch ? Key::Char(c, mods) : Key::Typed(ch, c, mods);
}

}  // namespace

void KeyDecoder::Feed(const std::uint8_t* bytes, std::size_t count, std::int64_t nowMicros,
                      std::vector<Key>& out) {
  Flush(nowMicros, out);
  if (count == 0) return;
  if (pasting_ && nowMicros - lastByteAt_ >= PasteIdleMicros) pasting_ = false;
  lastByteAt_ = nowMicros;
  for (std::size_t i = 0; i < count; ++i) Take(bytes[i], out);
}

void KeyDecoder::Flush(std::int64_t nowMicros, std::vector<Key>& out) {
  if (pending_.empty() || nowMicros < lastByteAt_ + EscTimeoutMicros) return;
  ReleaseHeldEsc(out);
  // A lone Esc is the key; Alt+Shift+O sends what starts an SS3 sequence. Anything else
  // cut off is dropped.
  if (!overflow_) {
    if (pending_ == "\x1b") {
      Emit(Key::Named(KeyName::Esc), out);
    } else if (pending_ == "\x1bO") {
      Emit(Key::Char('O', ModAlt), out);
    }
  }
  Drop();
}

std::int64_t KeyDecoder::Deadline() const { return pending_.empty() ? -1 : lastByteAt_ + EscTimeoutMicros; }

void KeyDecoder::Drop() {
  pending_.clear();
  overflow_ = false;
  heldEsc_ = false;
}

void KeyDecoder::ReleaseHeldEsc(std::vector<Key>& out) {
  if (!heldEsc_) return;
  heldEsc_ = false;
  Emit(Key::Named(KeyName::Esc), out);
}

void KeyDecoder::Emit(Key key, std::vector<Key>& out) {
  if (heldEsc_) {  // the key of a sequence that an Esc went before
    heldEsc_ = false;
    key.mods |= ModAlt;
  }
  if (pasting_) {
    // Pasted text is typed text; keys that only sequences give are dropped.
    if (key.name != KeyName::Char && key.name != KeyName::Enter && key.name != KeyName::Tab &&
        key.name != KeyName::Backspace) {
      return;
    }
    key.mods = 0;
  }
  out.push_back(key);
}

void KeyDecoder::Take(std::uint8_t b, std::vector<Key>& out) {
  if (pending_.empty()) {
    Start(b, 0, out);
  } else if (static_cast<std::uint8_t>(pending_[0]) != Escape ||
             (pending_.size() >= 2 && static_cast<std::uint8_t>(pending_[1]) >= 0x80)) {
    TakeUtf8(b, out);
  } else if (pending_.size() == 1) {
    if (b == '[' || b == 'O') {
      pending_ += static_cast<char>(b);
    } else if (b == Escape) {
      // Esc before a sequence is Alt held (rxvt); before anything else it was a key.
      ReleaseHeldEsc(out);
      heldEsc_ = true;
    } else {
      ReleaseHeldEsc(out);
      Drop();
      Start(b, ModAlt, out);
    }
  } else {
    TakeSequence(b, out);
  }
}

void KeyDecoder::Start(std::uint8_t b, std::uint8_t mods, std::vector<Key>& out) {
  if (b == Escape) {
    pending_.assign(1, static_cast<char>(Escape));
  } else if (b < 0x20 || b == 0x7f) {
    Control(b, mods, out);
  } else if (b < 0x80) {
    Emit(Key::Char(b, mods), out);
  } else if (utf8_) {
    if (b >= 0xc2 && b <= 0xf4) {  // lead byte; anything else is dropped
      if (mods & ModAlt) pending_.assign(1, static_cast<char>(Escape));
      pending_ += static_cast<char>(b);
    }
  } else if (int c = Cp437OrBaseLetter(b); c >= 0) {  // Latin-1
    Emit(CharacterKey(b, c, mods), out);
  }
}

void KeyDecoder::Control(std::uint8_t b, std::uint8_t mods, std::vector<Key>& out) {
  switch (b) {
    case 0: return;  // Ctrl+Space has no character
    case '\r':
    case '\n': return Emit(Key::Named(KeyName::Enter, mods), out);
    case '\b':
    case 0x7f: return Emit(Key::Named(KeyName::Backspace, mods), out);
    case '\t': return Emit(Key::Named(KeyName::Tab, mods), out);
    default: return Emit(Key::Char(b, mods), out);  // Ctrl+letter
  }
}

void KeyDecoder::TakeUtf8(std::uint8_t b, std::vector<Key>& out) {
  std::size_t start = static_cast<std::uint8_t>(pending_[0]) == Escape ? 1 : 0;
  std::uint8_t mods = start ? ModAlt : 0;
  if ((b & 0xc0) != 0x80) {  // the character is broken off
    Drop();
    Start(b, 0, out);
    return;
  }
  pending_ += static_cast<char>(b);
  auto lead = static_cast<std::uint8_t>(pending_[start]);
  std::size_t length = lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : 2;
  if (pending_.size() - start < length) return;
  char32_t ch = lead & (length == 2 ? 0x1f : length == 3 ? 0x0f : 0x07);
  for (std::size_t i = start + 1; i < pending_.size(); ++i) {
    ch = (ch << 6) | (static_cast<std::uint8_t>(pending_[i]) & 0x3f);
  }
  Drop();
  static constexpr char32_t Smallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (ch < Smallest[length] || (ch >= 0xd800 && ch <= 0xdfff) || ch > 0x10ffff) return;
  // A letter that code page 437 lacks is typed as its plain letter: č as c.
  if (int c = Cp437OrBaseLetter(ch); c >= 0) Emit(CharacterKey(ch, c, mods), out);
}

void KeyDecoder::TakeSequence(std::uint8_t b, std::vector<Key>& out) {
  bool csi = pending_[1] == '[';
  if (csi && b == '[' && pending_.size() == 2) {  // Linux console function keys
    pending_ += static_cast<char>(b);
    return;
  }
  // CSI intermediate bytes are kept with the parameters, except rxvt's '$', which ends a key.
  if (IsParameter(b) || (csi && b >= 0x20 && b <= 0x2f && b != '$')) {
    if (pending_.size() >= MaxSequence) {
      overflow_ = true;
    } else {
      pending_ += static_cast<char>(b);
    }
    return;
  }
  if (IsFinal(b) || (csi && b == '$')) {
    if (!overflow_) {
      if (csi) {
        FinishCsi(b, out);
      } else {
        FinishSs3(b, out);
      }
    }
    Drop();
    return;
  }
  // Any other byte breaks the sequence off and is read afresh.
  bool altO = !csi && pending_.size() == 2;
  Drop();
  if (altO) Emit(Key::Char('O', ModAlt), out);
  Start(b, 0, out);
}

void KeyDecoder::FinishCsi(std::uint8_t final, std::vector<Key>& out) {
  std::string_view body(pending_);
  body.remove_prefix(2);
  if (!body.empty() && body[0] == '[') {
    if (body.size() == 1 && final >= 'A' && final <= 'E') {
      Emit(Key::Named(FunctionKey(final - 'A' + 1)), out);
    }
    return;
  }
  Parameters p;
  if (!ParseParameters(body, p)) return;  // private or unknown form: not a key
  std::uint8_t mods = p.count >= 2 ? ModsFromParameter(p.value[1]) : 0;
  switch (final) {
    case '~':
    case '$':
    case '^':
    case '@': {
      if (p.count == 0) return;
      int n = p.value[0];
      if (final == '~' && (n == 200 || n == 201)) {
        pasting_ = n == 200;
        return;
      }
      std::optional<Key> key = NumberedKey(n);
      if (!key) return;
      if (final == '~') key->mods |= mods;
      if (final == '$') key->mods |= ModShift;
      if (final == '^') key->mods |= ModCtrl;
      if (final == '@') key->mods |= ModCtrl | ModShift;
      return Emit(*key, out);
    }
    case 'Z': return Emit(Key::Named(KeyName::Tab, ModShift | mods), out);
    case 'G': return Emit(Key::Named(KeyName::Centre, mods), out);
    default: break;
  }
  if (std::optional<KeyName> name = CursorFinal(final)) return Emit(Key::Named(*name, mods), out);
  if (std::optional<KeyName> name = LowerArrow(final)) return Emit(Key::Named(*name, ModShift), out);
}

void KeyDecoder::FinishSs3(std::uint8_t final, std::vector<Key>& out) {
  std::string_view body(pending_);
  body.remove_prefix(2);
  Parameters p;
  if (!ParseParameters(body, p)) return;
  // ESC O 5 A and ESC O 1;5 A both occur: the modifier is the last number.
  std::uint8_t mods = p.count >= 1 ? ModsFromParameter(p.value[p.count - 1]) : 0;
  if (std::optional<KeyName> name = CursorFinal(final)) return Emit(Key::Named(*name, mods), out);
  if (std::optional<KeyName> name = LowerArrow(final)) return Emit(Key::Named(*name, ModCtrl), out);
  if (std::optional<Key> key = KeypadKey(final)) return Emit(*key, out);
}

}  // namespace verbina
