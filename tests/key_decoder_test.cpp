/*
 * Feeds terminal byte sequences to a KeyDecoder and compares the keys that come out, as text, with
 * the keys expected. Time is a plain number handed to Feed and Flush, so the tests reach a timeout
 * without waiting for it: Feed takes bytes, Flush gives up on what has waited too long, and
 * Deadline says when that will be, or -1 when nothing waits. One table of terminal sequences
 * serves several tests: whole, byte by byte, joined together, cut short and as raw material for
 * random input. The rest cover character sets, pasted text, exact timeout limits and the text of a
 * decoded key.
 */
#include "console/key_decoder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "console/key.h"

namespace verbina {
namespace {

using namespace std::string_literals;

// Some tests below mix this with literal times. They count on it being longer than 20'000, the gap
// they leave between bytes that still belong together.
constexpr std::int64_t Timeout = KeyDecoder::EscTimeoutMicros;

Key N(KeyName name, std::uint8_t mods = 0) { return Key::Named(name, mods); }
// The code is the one the decoder delivers, in code page 437, not Unicode: é is C(130), not
// C(0xe9).
Key C(std::uint8_t code, std::uint8_t mods = 0) { return Key::Char(code, mods); }

constexpr std::uint8_t Shift = ModShift;
constexpr std::uint8_t Alt = ModAlt;
constexpr std::uint8_t Ctrl = ModCtrl;

// Keys are compared through this text so that a failure can be read. No keys give an empty string,
// which is how the tests expect "nothing delivered". A field that KeyDescription leaves out is not
// compared, so such a field needs a check of its own.
std::string Describe(const std::vector<Key>& keys) {
  std::string s;
  for (const Key& k : keys) {
    if (!s.empty()) s += ", ";
    s += KeyDescription(k);
  }
  return s;
}

// For failure messages: the bytes 1b 5b 41 print as ESC[A, and c3 prints as \xc3, so a message
// never sends control bytes to the terminal that shows it.
std::string Printable(const std::string& bytes) {
  std::string s;
  // Unsigned, because a plain char may be negative: c3 would then reach the %02x below
  // sign-extended, as ffffffc3.
  for (unsigned char b : bytes) {
    if (b == 0x1b) {
      s += "ESC";
    } else if (b >= 32 && b < 127) {
      s += static_cast<char>(b);
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", b);
      s += buf;
    }
  }
  return s;
}

// One input and the keys it must give; an empty list of keys means that the input is swallowed.
struct Case {
  // A label for the failure message only: the terminal, or in the smaller tables the character or
  // the kind of input.
  const char* from;
  // A std::string, since an input may hold a zero byte. Such a literal needs the s suffix, or it
  // would end at the zero.
  std::string bytes;
  std::vector<Key> keys;
};

// Real sequences; the first column says which terminal sends them.
const std::vector<Case>& TerminalCases() {
  // Each entry must be complete in itself, as the tests expect no byte to stay pending after it.
  // Where the character after Esc is a hex digit, Esc is written \033: "\x1bA" would be read as
  // one oversized hex escape, while an octal one ends after three digits. In xterm's entries the
  // number after the semicolon is 1 plus Shift 1, Alt 2, Ctrl 4 and Meta 8, so 6 is 1 + 1 + 4,
  // Ctrl+Shift, and 9 is Meta, which is delivered as Alt.
  static const std::vector<Case> cases = {
      // Plain bytes.
      {"any", "a", {C('a')}},
      {"any", "Z", {C('Z')}},
      {"any", " ~", {C(' '), C('~')}},
      {"any", "\r", {N(KeyName::Enter)}},
      {"any", "\n", {N(KeyName::Enter)}},
      {"any", "\x7f", {N(KeyName::Backspace)}},
      {"any", "\b", {N(KeyName::Backspace)}},
      {"any", "\t", {N(KeyName::Tab)}},
      {"any", "\x01\x1a\x1c", {C(1), C(26), C(28)}},  // Ctrl+A, Ctrl+Z, Ctrl+backslash
      {"any", "\x00"s, {}},                           // Ctrl+Space is ignored
      // Alt sends Esc before the key.
      {"xterm", "\x1bx", {C('x', Alt)}},
      {"xterm", "\033A", {C('A', Alt)}},
      {"xterm", "\0331", {C('1', Alt)}},
      {"xterm", "\x1b\r", {N(KeyName::Enter, Alt)}},
      {"xterm", "\x1b\x7f", {N(KeyName::Backspace, Alt)}},
      {"xterm", "\x1bO ", {C('O', Alt), C(' ')}},
      {"rxvt", "\x1b\x1b[A", {N(KeyName::Up, Alt)}},
      {"rxvt", "\x1b\x1b[11~", {N(KeyName::F1, Alt)}},
      {"rxvt", "\x1b\x1b[21~", {N(KeyName::F10, Alt)}},
      {"any", "\x1b\x1b\x1b[B", {N(KeyName::Esc), N(KeyName::Down, Alt)}},
      // xterm, normal and application cursor mode.
      {"xterm", "\x1b[A", {N(KeyName::Up)}},
      {"xterm", "\x1b[B", {N(KeyName::Down)}},
      {"xterm", "\x1b[C", {N(KeyName::Right)}},
      {"xterm", "\x1b[D", {N(KeyName::Left)}},
      {"xterm", "\x1b[H", {N(KeyName::Home)}},
      {"xterm", "\x1b[F", {N(KeyName::End)}},
      {"xterm", "\x1b[E", {N(KeyName::Centre)}},
      {"xterm", "\x1bOA", {N(KeyName::Up)}},
      {"xterm", "\x1bOB", {N(KeyName::Down)}},
      {"xterm", "\x1bOC", {N(KeyName::Right)}},
      {"xterm", "\x1bOD", {N(KeyName::Left)}},
      {"xterm", "\x1bOH", {N(KeyName::Home)}},
      {"xterm", "\x1bOF", {N(KeyName::End)}},
      {"xterm", "\x1bOE", {N(KeyName::Centre)}},
      {"xterm", "\x1bOP", {N(KeyName::F1)}},
      {"xterm", "\x1bOQ", {N(KeyName::F2)}},
      {"xterm", "\x1bOR", {N(KeyName::F3)}},
      {"xterm", "\x1bOS", {N(KeyName::F4)}},
      {"xterm", "\x1b[15~", {N(KeyName::F5)}},
      {"xterm", "\x1b[17~", {N(KeyName::F6)}},
      {"xterm", "\x1b[18~", {N(KeyName::F7)}},
      {"xterm", "\x1b[19~", {N(KeyName::F8)}},
      {"xterm", "\x1b[20~", {N(KeyName::F9)}},
      {"xterm", "\x1b[21~", {N(KeyName::F10)}},
      {"xterm", "\x1b[23~", {N(KeyName::F11)}},
      {"xterm", "\x1b[24~", {N(KeyName::F12)}},
      {"xterm", "\x1b[2~", {N(KeyName::Insert)}},
      {"xterm", "\x1b[3~", {N(KeyName::Delete)}},
      {"xterm", "\x1b[5~", {N(KeyName::PageUp)}},
      {"xterm", "\x1b[6~", {N(KeyName::PageDown)}},
      {"xterm", "\x1b[Z", {N(KeyName::Tab, Shift)}},
      // xterm and tmux with modifiers.
      {"xterm", "\x1b[1;5A", {N(KeyName::Up, Ctrl)}},
      {"xterm", "\x1b[1;2B", {N(KeyName::Down, Shift)}},
      {"xterm", "\x1b[1;3C", {N(KeyName::Right, Alt)}},
      {"tmux", "\x1b[1;5D", {N(KeyName::Left, Ctrl)}},
      {"xterm", "\x1b[1;6D", {N(KeyName::Left, Ctrl | Shift)}},
      {"xterm", "\x1b[1;7A", {N(KeyName::Up, Ctrl | Alt)}},
      {"xterm", "\x1b[1;9A", {N(KeyName::Up, Alt)}},  // Meta
      {"xterm", "\x1b[1;5H", {N(KeyName::Home, Ctrl)}},
      {"xterm", "\x1b[1;5F", {N(KeyName::End, Ctrl)}},
      {"xterm", "\x1b[1;2P", {N(KeyName::F1, Shift)}},
      {"xterm", "\x1b[1;5Q", {N(KeyName::F2, Ctrl)}},
      {"xterm", "\x1b[1;3R", {N(KeyName::F3, Alt)}},
      {"xterm", "\x1b[1;2S", {N(KeyName::F4, Shift)}},
      {"xterm", "\x1b[15;5~", {N(KeyName::F5, Ctrl)}},
      {"xterm", "\x1b[21;2~", {N(KeyName::F10, Shift)}},
      {"xterm", "\x1b[21;3~", {N(KeyName::F10, Alt)}},
      {"xterm", "\x1b[23;2~", {N(KeyName::F11, Shift)}},
      {"xterm", "\x1b[24;5~", {N(KeyName::F12, Ctrl)}},
      {"xterm", "\x1b[2;5~", {N(KeyName::Insert, Ctrl)}},
      {"xterm", "\x1b[3;5~", {N(KeyName::Delete, Ctrl)}},
      {"xterm", "\x1b[5;3~", {N(KeyName::PageUp, Alt)}},
      {"xterm", "\x1b[6;5~", {N(KeyName::PageDown, Ctrl)}},
      {"xterm", "\x1bO2P", {N(KeyName::F1, Shift)}},
      {"xterm", "\x1bO5A", {N(KeyName::Up, Ctrl)}},
      {"xterm", "\x1bO1;5S", {N(KeyName::F4, Ctrl)}},
      // screen and tmux editing keys.
      {"screen", "\x1b[1~", {N(KeyName::Home)}},
      {"screen", "\x1b[4~", {N(KeyName::End)}},
      // rxvt.
      {"rxvt", "\x1b[11~", {N(KeyName::F1)}},
      {"rxvt", "\x1b[12~", {N(KeyName::F2)}},
      {"rxvt", "\x1b[13~", {N(KeyName::F3)}},
      {"rxvt", "\x1b[14~", {N(KeyName::F4)}},
      {"rxvt", "\x1b[7~", {N(KeyName::Home)}},
      {"rxvt", "\x1b[8~", {N(KeyName::End)}},
      {"rxvt", "\x1b[a", {N(KeyName::Up, Shift)}},
      {"rxvt", "\x1b[b", {N(KeyName::Down, Shift)}},
      {"rxvt", "\x1b[c", {N(KeyName::Right, Shift)}},
      {"rxvt", "\x1b[d", {N(KeyName::Left, Shift)}},
      {"rxvt", "\x1bOa", {N(KeyName::Up, Ctrl)}},
      {"rxvt", "\x1bOb", {N(KeyName::Down, Ctrl)}},
      {"rxvt", "\x1bOc", {N(KeyName::Right, Ctrl)}},
      {"rxvt", "\x1bOd", {N(KeyName::Left, Ctrl)}},
      {"rxvt", "\x1b[2$", {N(KeyName::Insert, Shift)}},
      {"rxvt", "\x1b[3$", {N(KeyName::Delete, Shift)}},
      {"rxvt", "\x1b[5$", {N(KeyName::PageUp, Shift)}},
      {"rxvt", "\x1b[6$", {N(KeyName::PageDown, Shift)}},
      {"rxvt", "\x1b[7$", {N(KeyName::Home, Shift)}},
      {"rxvt", "\x1b[8$", {N(KeyName::End, Shift)}},
      {"rxvt", "\x1b[2^", {N(KeyName::Insert, Ctrl)}},
      {"rxvt", "\x1b[3^", {N(KeyName::Delete, Ctrl)}},
      {"rxvt", "\x1b[5^", {N(KeyName::PageUp, Ctrl)}},
      {"rxvt", "\x1b[6^", {N(KeyName::PageDown, Ctrl)}},
      {"rxvt", "\x1b[7^", {N(KeyName::Home, Ctrl)}},
      {"rxvt", "\x1b[8^", {N(KeyName::End, Ctrl)}},
      {"rxvt", "\x1b[2@", {N(KeyName::Insert, Ctrl | Shift)}},
      {"rxvt", "\x1b[11^", {N(KeyName::F1, Ctrl)}},
      {"rxvt", "\x1b[15^", {N(KeyName::F5, Ctrl)}},
      {"rxvt", "\x1b[21^", {N(KeyName::F10, Ctrl)}},
      {"rxvt", "\x1b[23^", {N(KeyName::F11, Ctrl)}},
      {"rxvt", "\x1b[24$", {N(KeyName::F12, Shift)}},
      {"rxvt", "\x1b[25~", {N(KeyName::F3, Shift)}},
      {"rxvt", "\x1b[26~", {N(KeyName::F4, Shift)}},
      {"rxvt", "\x1b[28~", {N(KeyName::F5, Shift)}},
      {"rxvt", "\x1b[29~", {N(KeyName::F6, Shift)}},
      {"rxvt", "\x1b[31~", {N(KeyName::F7, Shift)}},
      {"rxvt", "\x1b[32~", {N(KeyName::F8, Shift)}},
      {"rxvt", "\x1b[33~", {N(KeyName::F9, Shift)}},
      {"rxvt", "\x1b[34~", {N(KeyName::F10, Shift)}},
      {"rxvt", "\x1b[21$", {N(KeyName::F10, Shift)}},
      {"rxvt", "\x1b[21@", {N(KeyName::F10, Ctrl | Shift)}},
      {"rxvt", "\x1b[25^", {N(KeyName::F3, Ctrl | Shift)}},
      // Linux console.
      {"linux", "\x1b[[A", {N(KeyName::F1)}},
      {"linux", "\x1b[[B", {N(KeyName::F2)}},
      {"linux", "\x1b[[C", {N(KeyName::F3)}},
      {"linux", "\x1b[[D", {N(KeyName::F4)}},
      {"linux", "\x1b[[E", {N(KeyName::F5)}},
      {"linux", "\x1b[G", {N(KeyName::Centre)}},
      {"linux", "\x1b[1~", {N(KeyName::Home)}},
      // Application keypad.
      {"keypad", "\x1bOx", {N(KeyName::Up)}},
      {"keypad", "\x1bOt", {N(KeyName::Left)}},
      {"keypad", "\x1bOv", {N(KeyName::Right)}},
      {"keypad", "\x1bOr", {N(KeyName::Down)}},
      {"keypad", "\x1bOu", {N(KeyName::Centre)}},
      {"keypad", "\x1bOp\x1bOq\x1bOs\x1bOw\x1bOy", {C('0'), C('1'), C('3'), C('7'), C('9')}},
      {"keypad", "\x1bOM", {N(KeyName::Enter)}},
      {"keypad", "\x1bOk\x1bOm\x1bOj\x1bOo\x1bOn", {C('+'), C('-'), C('*'), C('/'), C('.')}},
      // Sequences that are no key are swallowed whole.
      {"xterm", "\x1b[I\x1b[O", {}},  // focus in, out
      {"xterm", "\x1b[?1;2c", {}},
      {"xterm", "\x1b[99~", {}},
      {"xterm", "\x1b[27;5;9~", {}},
      {"xterm", "\x1b[1;5u", {}},
      {"xterm", "\x1b[2 q", {}},
      {"xterm", "\x1b[<0;3;4M", {}},
      {"xterm", "\x1bOz", {}},
      {"linux", "\x1b[[Z", {}},
  };
  // The table is static, so the reference stays valid for callers that loop over it.
  return cases;
}

// Decodes each case fed whole and fed one byte at a time.
void ExpectDecodes(const std::vector<Case>& cases, bool utf8 = true) {
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " " + Printable(c.bytes));
    {
      // A new decoder for each way of feeding, so that nothing pending in one case can change the
      // next.
      KeyDecoder d(utf8);
      std::vector<Key> out;
      d.Feed(c.bytes, 1000, out);
      EXPECT_EQ(Describe(out), Describe(c.keys)) << "fed whole";
      // No Flush was called, so the decoder must see from the last byte alone that the input is
      // complete, also when it gives no key.
      EXPECT_EQ(d.Deadline(), -1);
    }
    {
      KeyDecoder d(utf8);
      std::vector<Key> out;
      // The clock moves by one microsecond a byte, far too little for a sequence to time out
      // between its bytes.
      std::int64_t t = 1000;
      for (char b : c.bytes) d.Feed(std::string(1, b), t++, out);
      EXPECT_EQ(Describe(out), Describe(c.keys)) << "fed byte by byte";
      EXPECT_EQ(d.Deadline(), -1);
    }
  }
}

TEST(KeyDecoderTest, TerminalSequences) { ExpectDecodes(TerminalCases()); }

// No pause separates the sequences, so each must end exactly at its last byte: one byte too many
// or too few would spoil the key after it. The neighbouring entries \r and \n also make a CR LF
// here, which must give two Enters.
TEST(KeyDecoderTest, TerminalSequencesBackToBack) {
  std::string all;
  std::vector<Key> expected;
  for (const Case& c : TerminalCases()) {
    all += c.bytes;
    expected.insert(expected.end(), c.keys.begin(), c.keys.end());
  }
  KeyDecoder d;
  std::vector<Key> out;
  d.Feed(all, 0, out);
  EXPECT_EQ(Describe(out), Describe(expected));
}

// A key's sequence cut off anywhere and timed out never shows up as typed text, and
// leaves the decoder ready for the next key.
TEST(KeyDecoderTest, CutOffSequencesLeaveNoText) {
  for (const Case& c : TerminalCases()) {
    // Plain bytes have nothing to cut off. Input for several keys is left out because a prefix of
    // it can hold a whole key: the keypad's row of digits cut after three bytes rightly gives '0'.
    if (c.bytes[0] != '\x1b' || c.keys.size() > 1) continue;
    // Every proper prefix: for ESC[15~ these are ESC, ESC[, ESC[1 and ESC[15.
    for (std::size_t n = 1; n < c.bytes.size(); ++n) {
      std::string prefix = c.bytes.substr(0, n);
      SCOPED_TRACE(Printable(prefix));
      KeyDecoder d;
      std::vector<Key> out;
      d.Feed(prefix, 0, out);
      // The bytes came at 0, so this is the deadline itself, which already counts as expired.
      d.Flush(Timeout, out);
      EXPECT_EQ(d.Deadline(), -1);
      for (const Key& k : out) {
        // A lone Esc is a key, and ESC O is also what Alt+O sends. ESC [ gets no such reading:
        // Alt+'[' would fail here.
        EXPECT_TRUE(k == N(KeyName::Esc) || k == C('O', Alt)) << "delivered " << KeyDescription(k);
      }
      out.clear();
      // Had any state survived the Flush, this z would be swallowed or come out as Alt+'z'.
      d.Feed("z", 2 * Timeout, out);
      EXPECT_EQ(Describe(out), "'z'");
    }
  }
}

// The bytes c3 a9 decode to 3 * 64 + 0x29 = 0xe9, é, which has code 130. A character with neither
// a code nor a plain letter gives no key at all, rather than a substitute. Feeding byte by byte
// also splits each character between calls.
TEST(KeyDecoderTest, Utf8ToCodePage437) {
  ExpectDecodes({
      {"é", "\xc3\xa9", {C(130)}},
      {"ä", "\xc3\xa4", {C(132)}},
      {"ö", "\xc3\xb6", {C(148)}},
      {"ü", "\xc3\xbc", {C(129)}},
      {"Ä", "\xc3\x84", {C(142)}},
      {"Ö Ü", "\xc3\x96\xc3\x9c", {C(153), C(154)}},
      {"ß", "\xc3\x9f", {C(225)}},
      {"no-break space", "\xc2\xa0", {C(255)}},
      {"═ ╔ │", "\xe2\x95\x90\xe2\x95\x94\xe2\x94\x82", {C(205), C(201), C(179)}},
      {"↑", "\xe2\x86\x91", {C(24)}},
      {"€ has no code", "\xe2\x82\xac", {}},
      {"emoji", "\xf0\x9f\x98\x80", {}},
      {"Alt+é", "\x1b\xc3\xa9", {C(130, Alt)}},
      // Letters that code page 437 lacks are typed as their plain letters.
      {"č š ž", "\xc4\x8d\xc5\xa1\xc5\xbe", {C('c'), C('s'), C('z')}},
      {"ľ ť ň ď", "\xc4\xbe\xc5\xa5\xc5\x88\xc4\x8f", {C('l'), C('t'), C('n'), C('d')}},
      {"ĺ ŕ ý Č Ž", "\xc4\xba\xc5\x95\xc3\xbd\xc4\x8c\xc5\xbd", {C('l'), C('r'), C('y'), C('C'), C('Z')}},
      {"á ô keep their codes", "\xc3\xa1\xc3\xb4", {C(160), C(147)}},
      {"Alt+č", "\x1b\xc4\x8d", {C('c', Alt)}},
      {"œ has no plain letter", "\xc5\x93", {}},
  });
}

// A plain letter in place of the one typed keeps what was typed, for the spelling of a word.
TEST(KeyDecoderTest, APlainLetterKeepsTheLetterTyped) {
  KeyDecoder d;
  std::vector<Key> out;
  d.Feed("\xc5\xa5\xc3\xa1t", 0, out);  // ť á t
  // An ASSERT, since the lines below index the keys.
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0].code, 't');
  EXPECT_EQ(out[0].typed, U'ť');
  EXPECT_EQ(out[1].typed, 0u);  // á has its own code
  // The first and last keys have the same code, 't'; only typed tells the ť from a real t.
  EXPECT_EQ(out[2].typed, 0u);
}

TEST(KeyDecoderTest, InvalidUtf8IsDropped) {
  // The good byte after each bad group must still arrive. Decoded without checks, c0 af and e0 80
  // af would both be '/', ed a0 80 would be U+D800 and f4 90 80 80 U+110000. A lead byte that cuts
  // a character off starts the next one, and an Alt before a broken character goes with it: the x
  // that follows comes without Alt.
  ExpectDecodes({
      {"stray continuation", "\x80q", {C('q')}},
      {"cut off by ASCII", "\xc3q", {C('q')}},
      {"overlong 2-byte", "\xc0\xafr", {C('r')}},
      {"overlong 3-byte", "\xe0\x80\xafs", {C('s')}},
      {"surrogate", "\xed\xa0\x80t", {C('t')}},
      {"above U+10FFFF", "\xf4\x90\x80\x80u", {C('u')}},
      {"bad lead", "\xf5\x80\xff\xfev", {C('v')}},
      {"cut off by lead", "\xc3\xc3\xa9", {C(130)}},
      {"cut off by Esc", "\xe2\x95\x1b[A", {N(KeyName::Up)}},
      {"Alt, cut off", "\x1b\xc3x", {C('x')}},
  });
  KeyDecoder d;
  std::vector<Key> out;
  d.Feed("\xe2\x95", 0, out);
  // A character cut off at the end of the input is dropped at the timeout, like a cut sequence,
  // but without any key.
  d.Flush(Timeout, out);
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(d.Deadline(), -1);
}

TEST(KeyDecoderTest, Latin1WhenNotUtf8) {
  // In UTF-8, e9 would start a character of three bytes. Here each byte stands alone and must be
  // decided at once, with nothing left pending.
  ExpectDecodes(
      {
          {"latin1", "\xe9\xdf\xc4", {C(130), C(225), C(142)}},
          {"latin1", "\x80\xa4", {}},        // C1 control, currency sign: no code
          {"latin1", "\xc3\xa9", {C('A')}},  // UTF-8 read as Latin-1: Ã typed as A, © has no code
          {"latin1", "\x1b\xe9", {C(130, Alt)}},
      },
      false);
}

// Inside the markers Enter and Tab are delivered, but an arrow's sequence is dropped and Esc
// before x does not make it Alt. The same arrow after the end marker is Up again.
TEST(KeyDecoderTest, BracketedPasteIsTypedText) {
  ExpectDecodes({
      {"paste",
       "\x1b[200~Hi \xc3\xa9\r\x1b[A\t\x1bx\x1b[201~\x1b[A",
       {C('H'), C('i'), C(' '), C(130), N(KeyName::Enter), N(KeyName::Tab), C('x'), N(KeyName::Up)}},
  });
}

TEST(KeyDecoderTest, PasteWithoutEndMarkerEndsAfterAPause) {
  KeyDecoder d;
  std::vector<Key> out;
  d.Feed("\x1b[200~ab", 0, out);
  d.Feed("\x1b[A", 100, out);
  // No Flush comes between, so Feed itself must notice the long gap from its time. Otherwise a
  // lost end marker would leave the arrow keys dead.
  d.Feed("\x1b[A", 5'000'000, out);
  EXPECT_EQ(Describe(out), "'a', 'b', Up");
}

// One decoder and one list of keys that last through a test's steps; each test gets its own.
class KeyDecoderTimeoutTest : public ::testing::Test {
 protected:
  // Empties the list, so each check sees only the keys delivered since the one before.
  std::string Take() {
    std::string s = Describe(out_);
    out_.clear();
    return s;
  }
  void Feed(const std::string& bytes, std::int64_t t) { d_.Feed(bytes, t, out_); }
  void Flush(std::int64_t t) { d_.Flush(t, out_); }

  KeyDecoder d_;
  std::vector<Key> out_;
};

TEST_F(KeyDecoderTimeoutTest, LoneEscWaitsForTheTimeout) {
  EXPECT_EQ(d_.Deadline(), -1);
  Feed("\x1b", 1000);
  EXPECT_EQ(Take(), "");
  // A point on the caller's clock, not the time that remains.
  EXPECT_EQ(d_.Deadline(), 1000 + Timeout);
  // One microsecond early nothing may come out; at the deadline itself Esc must.
  Flush(1000 + Timeout - 1);
  EXPECT_EQ(Take(), "");
  Flush(1000 + Timeout);
  EXPECT_EQ(Take(), "Esc");
  EXPECT_EQ(d_.Deadline(), -1);
  // A later Flush must not deliver the same Esc again.
  Flush(1000 + 2 * Timeout);
  EXPECT_EQ(Take(), "");
}

TEST_F(KeyDecoderTimeoutTest, EscThenCharWithinTimeoutIsAlt) {
  Feed("\x1b", 0);
  // The last microsecond at which x still joins the Esc.
  Feed("x", Timeout - 1);
  EXPECT_EQ(Take(), "Alt+'x'");
  EXPECT_EQ(d_.Deadline(), -1);
}

TEST_F(KeyDecoderTimeoutTest, EscThenCharAfterTimeoutIsTwoKeys) {
  Feed("\x1b", 0);
  Feed("x", Timeout);  // no Flush in between
  EXPECT_EQ(Take(), "Esc, 'x'");
  // The same keys with a Flush first: a caller that reads late and skips the Flush gets the same
  // result.
  Feed("\x1b", 100'000);
  Flush(100'000 + Timeout);
  Feed("x", 100'000 + Timeout);
  EXPECT_EQ(Take(), "Esc, 'x'");
}

// Two Escs are held back because they may start an rxvt key with Alt, such as ESC ESC [ A for
// Alt+Up. The timeout makes both plain keys, while an x settles it at once: the first Esc stands
// alone and the second is the x's Alt.
TEST_F(KeyDecoderTimeoutTest, EscEsc) {
  Feed("\x1b\x1b", 0);
  EXPECT_EQ(Take(), "");
  Flush(Timeout);
  EXPECT_EQ(Take(), "Esc, Esc");
  Feed("\x1b\x1bx", 100'000);
  EXPECT_EQ(Take(), "Esc, Alt+'x'");
}

TEST_F(KeyDecoderTimeoutTest, EachByteRestartsTheTimeout) {
  Feed("\x1b", 0);
  Feed("[", 20'000);
  EXPECT_EQ(d_.Deadline(), 20'000 + Timeout);
  Flush(30'000);
  // This is 40'000 after the Esc but only 20'000 after the bracket, and only the latter counts.
  Feed("A", 40'000);
  EXPECT_EQ(Take(), "Up");
}

TEST_F(KeyDecoderTimeoutTest, CutOffSequenceIsDropped) {
  Feed("\x1b[1;", 0);
  Flush(Timeout);
  EXPECT_EQ(Take(), "");
  EXPECT_EQ(d_.Deadline(), -1);
  // With the start of the sequence gone, its late last byte is an ordinary letter.
  Feed("A", Timeout);
  EXPECT_EQ(Take(), "'A'");
  Feed("\x1b[", 100'000);
  Feed("A", 100'000 + Timeout);  // arrives too late to finish the sequence
  EXPECT_EQ(Take(), "'A'");
}

TEST_F(KeyDecoderTimeoutTest, EscOAloneIsAltO) {
  Feed("\x1bO", 0);
  Flush(Timeout);
  EXPECT_EQ(Take(), "Alt+'O'");
}

TEST_F(KeyDecoderTimeoutTest, ControlByteOrEscBreaksASequenceOff) {
  // The byte that breaks in is not lost: the carriage return gives Enter and the Esc starts a new
  // sequence. Only the unfinished parameters vanish.
  Feed("\x1b[1;\r\x1b[1\x1b[B", 0);
  EXPECT_EQ(Take(), "Enter, Down");
}

TEST_F(KeyDecoderTimeoutTest, OverlongSequenceIsSwallowed) {
  std::string params;
  // 200 bytes of parameters. However many of them the decoder keeps, it must go on looking for the
  // final byte and not let the rest through as text.
  for (int i = 0; i < 100; ++i) params += "1;";
  Feed("\x1b[" + params + "A" + "q", 0);
  EXPECT_EQ(Take(), "'q'");
  Feed("\x1b[" + params, 100'000);
  // An overlong sequence without its end still has a deadline, so it cannot swallow what is typed
  // later.
  EXPECT_EQ(d_.Deadline(), 100'000 + Timeout);
  Flush(100'000 + Timeout);
  EXPECT_EQ(d_.Deadline(), -1);
  Feed("q", 200'000);
  EXPECT_EQ(Take(), "'q'");
}

// Checks rules that hold for whatever input: no more keys than bytes, a deadline counted from the
// last byte, nothing pending after a timeout, and a next key that arrives intact.
TEST(KeyDecoderFuzzTest, RandomInputNeverStallsOrLeavesPending) {
  std::vector<std::string> pieces;
  for (const Case& c : TerminalCases()) pieces.push_back(c.bytes);
  for (const char* s : {"\x1b", "\x1b[", "\x1bO", "\x1b[1;", "\x1b[[", "\x1b[200~", "\x1b[201~", "\xc3\xa9",
                        "\xe2\x95\x90", "\xf0\x9f\x98\x80", "\xc4\x8d", "\xc5\xbe", "\xc3\x9f", "\xc5\x93"}) {
    pieces.emplace_back(s);
  }
  // The seed is fixed and the standard defines this generator's numbers, so a failing round comes
  // back on each run.
  std::mt19937 rng(437);
  // Gives 0 to n - 1; n must not be 0. A remainder is used because the results of the standard's
  // distributions may differ between libraries.
  auto below = [&rng](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
  std::int64_t now = 0;
  for (int round = 0; round < 20'000; ++round) {
    // Every fourth round reads Latin-1 instead of UTF-8.
    KeyDecoder d(round % 4 != 0);
    std::string input;
    for (std::size_t p = 1 + below(8); p > 0; --p) {
      const std::string& piece = pieces[below(pieces.size())];
      switch (below(5)) {
        case 0: input += piece; break;
        // Any prefix, from nothing to the whole piece.
        case 1: input += piece.substr(0, below(piece.size() + 1)); break;
        case 2:
          for (std::size_t n = 1 + below(6); n > 0; --n) input += static_cast<char>(rng());
          break;
        case 3:
          input += "\x1b[";
          // Up to 59 characters of the kind found inside a sequence, 15 to choose from; the $ also
          // ends rxvt's keys with Shift.
          for (std::size_t n = below(60); n > 0; --n) input += "0123456789;:?$ "[below(15)];
          break;
        default: input += static_cast<char>(' ' + below(95)); break;
      }
    }
    std::vector<Key> out;
    std::size_t fed = 0;
    // Skipped when every piece came out empty; the remainder below is therefore never taken by 0.
    while (fed < input.size()) {
      std::size_t n = 1 + below(input.size() - fed);
      // About one step in three may reach past the timeout; the others stay under 50 microseconds.
      now += below(3) == 0 ? static_cast<std::int64_t>(below(2 * Timeout))
                           : static_cast<std::int64_t>(below(50));
      d.Feed(input.substr(fed, n), now, out);
      fed += n;
      ASSERT_LE(out.size(), fed) << Printable(input);
      ASSERT_TRUE(d.Deadline() == -1 || d.Deadline() == now + Timeout) << Printable(input);
      // This may flush at a time later than now without moving now, so the next Feed can carry an
      // earlier time than the Flush before it.
      if (below(4) == 0) d.Flush(now + static_cast<std::int64_t>(below(2 * Timeout)), out);
    }
    // The last bytes came at least Timeout ago, so this Flush must clear whatever is pending.
    now += Timeout;
    d.Flush(now, out);
    ASSERT_EQ(d.Deadline(), -1) << Printable(input);
    ASSERT_LE(out.size(), input.size()) << Printable(input);
    for (const Key& k : out) {
      ASSERT_LE(static_cast<int>(k.name), static_cast<int>(KeyName::Centre));
      ASSERT_FALSE(KeyText(k).empty()) << KeyDescription(k);
    }
    out.clear();
    d.Feed("z", now, out);
    // This holds even if a paste was never closed, since a pasted z is typed text too.
    ASSERT_EQ(Describe(out), "'z'") << Printable(input);
  }
}

TEST(KeyTextTest, DecodedKeysGiveTheirScanCodes) {
  KeyDecoder d;
  std::vector<Key> out;
  d.Feed("\x1b[21;2~\x1bOP\x1b[1;5A\x1bx\xc3\xa9", 0, out);
  std::string text;
  for (const Key& k : out) text += KeyText(k);
  // A key without a character gives a zero byte and its scan code, here Shift+F10, F1, Ctrl+Up and
  // Alt+x; é gives its single code, 0x82 or 130. The s suffix keeps the zeros in the expected
  // text.
  EXPECT_EQ(text, "\0]\0;\0\x8d\0\x2d\x82"s);
}

}  // namespace
}  // namespace verbina
