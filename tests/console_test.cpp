/*
 * Exercises a text console through a backend that plays back queued key presses, so screen output,
 * line input, hotkeys and failures can be checked without a real terminal. A typical test queues
 * keys first, then calls the console, which takes the keys from the backend as it waits or works,
 * and finally compares the cell grid, the cursor and the returned strings. The queue has to be
 * filled before a reading call, because a wait with nothing left in the script throws. Failure
 * handlers here leave the failing call by exception, since control would otherwise return into it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/scripted_backend.h"
#include "console/text_console.h"

namespace verbina {
namespace {

// Thrown by the failure handlers below, so that EXPECT_THROW can tell a reported console failure
// from other exceptions.
struct Failed {
  int code;
};

class ConsoleTest : public ::testing::Test {
 protected:
  // Hiding the key line makes row 25 writable; while it is shown, moving the cursor there fails.
  ConsoleTest() : con(backend) {
    con.SetTextMode();
    con.HideKeyLine();
  }

  // Writes a letter per row so that scrolling shows.
  void LabelRows() {
    // Row 1 gets 'A' and row 24 gets 'X', so after one scroll row 1 reads 'B'. Row 25 is left
    // unlabelled.
    for (int row = 1; row <= 24; ++row) {
      con.MoveCursor(row, 1);
      con.WriteText(std::string(1, static_cast<char>('A' + row - 1)));
    }
  }
  char RowLabel(int row) const { return static_cast<char>(con.screen().at(row, 1).ch); }

  // Must stay declared before con: members are built in this order and destroyed in reverse, and
  // con is constructed from the backend.
  ScriptedBackend backend;
  TextConsole con;
};

// Filling column 80 wraps at once, without waiting for another character. The wrap scrolls the x
// row from 24 to 23 and leaves the cursor at (24, 1); EndLine then scrolls it on to 22.
TEST_F(ConsoleTest, EightyCharactersFromRow24ThenEndLineScrollTwice) {
  LabelRows();
  con.MoveCursor(24, 1);
  con.WriteText(std::string(80, 'x'));
  EXPECT_EQ(con.CursorRow(), 24);
  EXPECT_EQ(con.CursorCol(), 1);
  con.EndLine();
  EXPECT_EQ(RowLabel(1), 'C');  // rows A and B scrolled off
  EXPECT_EQ(con.screen().Row(22), std::string(80, 'x'));
  EXPECT_EQ(con.screen().Row(23), std::string(80, ' '));
  EXPECT_EQ(con.screen().Row(24), std::string(80, ' '));
}

// Row 25 lies outside the scrolling area. A line end there moves rows 1 to 24 up by one and puts
// the cursor on row 24, so the label X goes from row 24 to 23 while "menu" stays.
TEST_F(ConsoleTest, LineEndOnRow25ScrollsRows1To24AndKeepsRow25) {
  LabelRows();
  con.MoveCursor(25, 1);
  con.WriteText("menu");
  con.EndLine();
  EXPECT_EQ(con.CursorRow(), 24);
  EXPECT_EQ(con.CursorCol(), 1);
  EXPECT_EQ(RowLabel(1), 'B');
  EXPECT_EQ(RowLabel(23), 'X');
  EXPECT_EQ(con.screen().Row(25, 1, 4), "menu");
}

TEST_F(ConsoleTest, WrapAfterColumn80GoesToNextRowAndScrollUsesCurrentColours) {
  con.SetColours(Yellow, Red);
  con.MoveCursor(3, 79);
  // a and b take columns 79 and 80 of row 3, and c lands at (4, 1), which leaves the cursor in
  // column 2.
  con.WriteText("abc");
  EXPECT_EQ(con.screen().at(4, 1).ch, 'c');
  EXPECT_EQ(con.CursorRow(), 4);
  EXPECT_EQ(con.CursorCol(), 2);
  con.MoveCursor(24, 1);
  con.EndLine();
  // The row that a scroll brings in is blank but coloured: red (4) behind yellow (14), even in
  // column 40 where nothing was written.
  EXPECT_EQ(con.screen().at(24, 40).bg, 4);
  EXPECT_EQ(con.screen().at(24, 40).fg, 14);
}

TEST_F(ConsoleTest, WriteNumberFormat) {
  struct Case {
    long long n;
    std::string text;
  };
  // A number takes a leading blank or a minus sign, its digits and a trailing blank. The dots
  // written beforehand show that both blanks really overwrite what was there.
  for (const Case& c : {Case{63, " 63 "}, Case{0, " 0 "}, Case{-7, "-7 "}, Case{1234567, " 1234567 "}}) {
    con.MoveCursor(1, 1);
    con.WriteText(std::string(20, '.'));
    con.MoveCursor(1, 1);
    con.WriteNumber(c.n);
    EXPECT_EQ(con.screen().Row(1, 1, static_cast<int>(c.text.size())), c.text) << c.n;
    EXPECT_EQ(con.CursorCol(), 1 + static_cast<int>(c.text.size()));
  }
  // A number that does not fit into the rest of the row starts on the next one.
  con.MoveCursor(5, 78);
  // " 123 " needs five columns but only 78 to 80 are left, so the number moves whole to row 6
  // instead of being split.
  con.WriteNumber(123);
  EXPECT_EQ(con.screen().Row(6, 1, 5), " 123 ");
  EXPECT_EQ(con.screen().Row(5, 78, 80), "   ");
}

// Zones start at columns 1, 15, 29, 43 and 57, 14 apart. Standing exactly on a start moves on to
// the next one, so 15 gives 29. From 57 the next would be 71, which becomes a line end.
TEST_F(ConsoleTest, PrintZones) {
  struct Case {
    int from;
    int row;
    int col;
  };
  // From column 1 (nothing written yet), 4, 15, 56 and 57: the next zone start, or a line end at 71.
  for (const Case& c : {Case{1, 2, 15}, Case{4, 2, 15}, Case{15, 2, 29}, Case{56, 2, 57}, Case{57, 3, 1}}) {
    con.MoveCursor(2, c.from);
    con.NextZone();
    EXPECT_EQ(con.CursorRow(), c.row) << c.from;
    EXPECT_EQ(con.CursorCol(), c.col) << c.from;
  }
  // " 3 " fills columns 1 to 3, so the cursor stands at 4 and the next zone starts at 15.
  con.MoveCursor(10, 1);
  con.WriteNumber(3);
  con.NextZone();
  EXPECT_EQ(con.CursorCol(), 15);
  // The way to the zone is blanked in the current colours, over what stood there.
  con.MoveCursor(12, 1);
  con.WriteText("old text here");
  con.SetColours(Yellow, Green);
  con.MoveCursor(12, 3);
  con.NextZone();
  // Blanking runs from the cursor column 3 up to column 14, so the "ol" in front of it survives.
  EXPECT_EQ(con.screen().Row(12, 1, 16), "ol" + std::string(14, ' '));
  EXPECT_EQ(con.screen().at(12, 14).bg, 2);
  EXPECT_EQ(con.screen().at(12, 15).ch, ' ');
}

// Line feed, carriage return, backspace and the rest have no control effect when written. Ten
// codes fill ten cells, and the cursor ends in column 11 of the same row.
TEST_F(ConsoleTest, ControlCodesAreWrittenAsGlyphs) {
  con.MoveCursor(4, 1);
  con.WriteText(std::string("\a\b\t\n\r\x18\x19\x1a\x1bz", 10));
  EXPECT_EQ(con.CursorRow(), 4);
  EXPECT_EQ(con.CursorCol(), 11);
  const std::uint8_t codes[] = {7, 8, 9, 10, 13, 24, 25, 26, 27, 'z'};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(con.screen().at(4, i + 1).ch, codes[i]) << i;
}

TEST_F(ConsoleTest, ClearScreenAndKeyLine) {
  ScriptedBackend b;
  TextConsole fresh(b);
  fresh.SetTextMode();
  fresh.SetColours(White, Blue);
  // While the key line is shown, row 25 is out of reach.
  EXPECT_THROW(
      {
        fresh.SetFailureHandler([](int code, const std::string&) { throw Failed{code}; });
        fresh.MoveCursor(25, 1);
      },
      Failed);
  // With the key line shown, clearing stops at row 24, so row 25 keeps background 0 until
  // HideKeyLine blanks it in the current colours.
  fresh.ClearScreen();
  EXPECT_EQ(fresh.screen().at(24, 1).bg, 1);
  EXPECT_EQ(fresh.screen().at(25, 1).bg, 0);
  fresh.HideKeyLine();
  EXPECT_EQ(fresh.screen().at(25, 1).bg, 1);
  fresh.MoveCursor(25, 1);
  fresh.WriteText("menu");
  fresh.HideKeyLine();  // already hidden: row 25 is left alone
  EXPECT_EQ(fresh.screen().Row(25, 1, 4), "menu");
  fresh.SetColours(LightGrey, Red);
  // Now that the key line is hidden, clearing covers row 25 too, and the cursor goes home to (1,
  // 1).
  fresh.ClearScreen();
  EXPECT_EQ(fresh.screen().at(25, 80).bg, 4);
  EXPECT_EQ(fresh.CursorRow(), 1);
  EXPECT_EQ(fresh.CursorCol(), 1);
}

// The ends of the range: every foreground up to Blink + White (31), every background up to White.
TEST_F(ConsoleTest, ColoursAreTakenUpToBlinkingWhiteOnWhite) {
  con.MoveCursor(2, 1);
  con.SetColours(Blink + White, White);
  con.WriteText("a");
  con.SetColours(Black, Black);
  con.WriteText("b");
  EXPECT_EQ(con.screen().at(2, 1), (Cell{'a', 31, 15}));
  EXPECT_EQ(con.screen().at(2, 2), (Cell{'b', 0, 0}));
}

TEST_F(ConsoleTest, BadArgumentsFailWithCode5AndChangeNothing) {
  struct Case {
    int row, col, fg, bg;
  };
  // The first three cases have valid colours and fail in MoveCursor; the last three fail in
  // SetColours before the cursor call is reached.
  for (const Case& c : {Case{0, 1, 4, 7}, Case{1, 81, 4, 7}, Case{26, 1, 4, 7}, Case{1, 1, 32, 7},
                        Case{1, 1, -1, 7}, Case{1, 1, 4, 16}}) {
    // Each case needs its own console: a failure stays engaged, and a second one would end the
    // program instead of reaching the handler.
    ScriptedBackend b;
    TextConsole fresh(b);
    fresh.SetTextMode();
    fresh.HideKeyLine();
    int reported = 0;
    fresh.SetFailureHandler([&reported](int code, const std::string&) {
      reported = code;
      throw Failed{code};
    });
    fresh.MoveCursor(2, 3);
    EXPECT_THROW(
        {
          fresh.SetColours(c.fg, c.bg);
          fresh.MoveCursor(c.row, c.col);
        },
        Failed);
    EXPECT_EQ(reported, 5);
    EXPECT_EQ(fresh.CursorRow(), 2);
    EXPECT_EQ(fresh.CursorCol(), 3);
    // Both colours are checked before either is stored. With 4 on 16 the foreground is valid, yet
    // it stays at its initial 7 because the background is refused.
    EXPECT_EQ(fresh.Foreground(), c.fg == 4 && c.bg == 7 ? 4 : 7);
  }
}

// The first failure goes to the handler and stays engaged. The second bypasses it, runs the close
// hook and throws ProgramEnd; if the handler ran again, its Failed would slip past the catch and
// fail the test.
TEST_F(ConsoleTest, SecondFailureEndsWithFatalReport) {
  bool closed = false;
  con.SetCloseHook([&closed] { closed = true; });
  con.SetFailureHandler([](int code, const std::string&) { throw Failed{code}; });
  EXPECT_THROW(con.SetColours(32, 1), Failed);
  EXPECT_TRUE(con.FailureEngaged());
  con.MoveCursor(10, 1);
  try {
    con.SetColours(1, 16);
    FAIL() << "no fatal report";
  } catch (const ProgramEnd& end) {
    EXPECT_NE(end.status, 0);
  }
  EXPECT_TRUE(closed);
  // The cursor was on row 10, so the report appears on the row below.
  EXPECT_EQ(con.screen().Row(11, 1, 10), "Error 5   ");
  EXPECT_EQ(con.screen().at(11, 1).fg, 7);
  EXPECT_EQ(con.screen().at(11, 1).bg, 0);
}

TEST_F(ConsoleTest, TypedLineEndsAtEnterWithBackspaceAndEscAppliedAndControlKeysDropped) {
  struct Case {
    std::string typed;
    std::string line;
  };
  // Some literals are split because a hex escape takes in all hex digits after it: "\x1bd" would
  // be read as one escape, as d is a hex digit.
  const Case cases[] = {
      {"abc\r", "abc"},
      {"ab\bc\r", "ac"},
      {"\b\bx\r", "x"},  // Backspace on an empty line does nothing
      {"abc\x1b"
       "d\r",
       "d"},  // Esc removes all
      {"a\x01\x7f"
       "b\r",
       "ab"},  // control characters leave no trace
  };
  for (const Case& c : cases) {
    backend.Type(c.typed);
    con.MoveCursor(5, 1);
    // Wipes the echo of the previous case, so that the row check sees only what this line left
    // behind.
    con.WriteText(std::string(10, ' '));
    con.MoveCursor(5, 1);
    EXPECT_EQ(con.ReadLine(), c.line) << c.typed;
    EXPECT_EQ(con.screen().Row(5, 1, 10), c.line + std::string(10 - c.line.size(), ' ')) << c.typed;
    EXPECT_EQ(con.CursorRow(), 6);
    EXPECT_EQ(con.CursorCol(), 1);
  }
}

TEST_F(ConsoleTest, LineEditorRubsOutAcrossTheWrap) {
  struct Case {
    int row;   // where typing starts, in column 79
    int yRow;  // where the second character shows once the third is typed
    int zRow;  // where the third one shows
  };
  // Row 24 scrolls when the line wraps and again at Enter; on row 25 the echo stays while
  // rows 1 to 24 scroll.
  const Case cases[] = {{22, 22, 23}, {23, 22, 23}, {24, 22, 23}, {25, 25, 23}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    con.ClearScreen();
    con.MoveCursor(c.row, 79);
    backend.Type("xyz");
    backend.Type("\b\b");
    backend.Type("w\r");
    EXPECT_EQ(con.ReadLine(), "xw");
    EXPECT_EQ(con.screen().at(c.yRow, 79).ch, 'x');
    EXPECT_EQ(con.screen().at(c.yRow, 80).ch, 'w');
    EXPECT_EQ(con.screen().at(c.zRow, 1).ch, ' ');
  }
}

TEST_F(ConsoleTest, LineEditorTakesCodePage437LettersAndIgnoresControlAndScanCodeKeys) {
  // "Mä", rub out the ä, then "ädchen": each letter is one character, echoed as its glyph.
  backend.Type("M").Press(Key::Char(132)).Type("\b").Press(Key::Char(132)).Type("dchen");
  // None of these four keys may end the line or leave a character in it; nor may Alt+q below,
  // while code 225 is an ordinary letter.
  backend.Press(Key::Char(1)).Press(Key::Char(127)).Press(KeyName::F2).Press(KeyName::Home);
  backend.Press(Key::Char('q', ModAlt)).Press(Key::Char(225)).Type("\r");
  con.MoveCursor(2, 1);
  EXPECT_EQ(con.ReadLine("? "),
            "M\x84"
            "dchen\xe1");
  // The prompt is shown but is not part of the result. Two prompt characters and eight letters
  // fill columns 1 to 10, and column 11 is still blank.
  EXPECT_EQ(con.screen().Row(2, 1, 11),
            "? M\x84"
            "dchen\xe1 ");
  // Of 300 characters above 127 the first 255 are kept.
  backend.Type(std::string(300, '\x84') + "\r");
  EXPECT_EQ(con.ReadLine(), std::string(255, '\x84'));
}

TEST_F(ConsoleTest, LineEditorTakesPlainLettersWhenAsked) {
  // "áäôÉñ" then æ and ß, which have no plain letter: echoed as they are stored.
  for (int code : {160, 132, 147, 144, 164, 145, 225})
    backend.Press(Key::Char(static_cast<std::uint8_t>(code)));
  // Backspace removes the last letter, code 225, so the line ends with code 145, which is kept
  // unchanged.
  backend.Type("\b\r");
  con.MoveCursor(2, 1);
  EXPECT_EQ(con.ReadLine({}, Letters::Plain), "aaoEn\x91");
  EXPECT_EQ(con.screen().Row(2, 1, 7), "aaoEn\x91 ");
  backend.Press(Key::Char(160)).Type(",x\r");
  EXPECT_EQ(con.ReadItem({}, Letters::Plain), "a");
  backend.Press(Key::Char(160)).Type("\r");
  // Without Letters::Plain the same key keeps its stored code, 160 or \xa0.
  EXPECT_EQ(con.ReadItem(), "\xa0");
}

// Characters past the 255th are dropped without a failure, and Enter still ends the line.
TEST_F(ConsoleTest, LineEditorKeepsFirst255Characters) {
  std::string typed;
  for (int i = 0; i < 300; ++i) typed.push_back(static_cast<char>('a' + i % 26));
  backend.Type(typed + "\r");
  con.MoveCursor(1, 1);
  std::string line = con.ReadLine();
  EXPECT_EQ(line, typed.substr(0, 255));
}

TEST_F(ConsoleTest, AnItemEndsAtACommaWithoutLeadingBlanksUnlessQuoted) {
  struct Case {
    std::string typed;
    std::string item;
  };
  // Unquoted, leading blanks go but trailing ones stay. Quoted, blanks and commas are kept up to
  // the closing quote and the rest, here " z", is dropped; a quote left open runs to the end of
  // the line.
  const Case cases[] = {
      {"  haus\r", "haus"},       {"haus \r", "haus "},   {"a,b\r", "a"},
      {"\"  x,y\" z\r", "  x,y"}, {"  \"open\r", "open"}, {"\r", ""},
  };
  for (const Case& c : cases) {
    backend.Type(c.typed);
    con.MoveCursor(3, 1);
    EXPECT_EQ(con.ReadItem(), c.item) << c.typed;
  }
}

TEST_F(ConsoleTest, NumbersAreReadBetweenCommasAndWhatIsNoNumberCountsAsZero) {
  struct Case {
    std::string typed;
    std::vector<double> numbers;
  };
  // The result has as many entries as were asked for, filled up with zeros. "4x" counts by its
  // leading digits, and in "+8,,9" the empty second field is 0 while the 9 is beyond the two
  // wanted.
  const Case cases[] = {
      {"12\r", {12, 0}},   {" -3.5 , 7\r", {-3.5, 7}}, {"abc\r", {0, 0}},
      {"4x\r", {4, 0}},    {".5,2\r", {0.5, 2}},       {"\r", {0, 0}},
      {"+8,,9\r", {8, 0}},
  };
  for (const Case& c : cases) {
    backend.Type(c.typed);
    con.MoveCursor(3, 1);
    EXPECT_EQ(con.ReadNumbers(2), c.numbers) << c.typed;
  }
}

TEST_F(ConsoleTest, EventKeysAreTakenOutOfTheKeyStream) {
  int f1 = 0;
  con.SetHotkeyHandler(EventKey::F1, [&f1] { ++f1; });
  con.EnableHotkey(EventKey::F1);
  // Shift does not stop F1 from counting as the hotkey. WaitForInput returns once the event is
  // served, before the a has been taken in, and ReadKey gives an empty string when no key is
  // waiting.
  backend.Press(KeyName::F1, ModShift).Type("a");
  con.WaitForInput();
  EXPECT_FALSE(con.KeyWaiting());  // the event was served, nothing typed yet
  EXPECT_EQ(f1, 1);
  con.WaitUntilKeyWaiting();
  EXPECT_EQ(con.ReadKey(), "a");
  EXPECT_EQ(con.ReadKey(), "");
}

TEST_F(ConsoleTest, KeysThatAreNotEnabledEventsReachReadKey) {
  con.SetHotkeyHandler(EventKey::F1, [] { FAIL(); });
  backend.Press(KeyName::F1).Press(KeyName::F2).Type("\r");
  std::vector<std::string> keys;
  for (int i = 0; i < 3; ++i) {
    con.WaitUntilKeyWaiting();
    keys.push_back(con.ReadKey());
  }
  // Named keys arrive as two characters, a NUL and a second one. The explicit length 2 is needed
  // because the NUL would otherwise end the string.
  EXPECT_EQ(keys, (std::vector<std::string>{std::string("\0;", 2), std::string("\0<", 2), "\r"}));
}

TEST_F(ConsoleTest, HotkeyPressedWhileTypingRunsAfterEnter) {
  std::vector<std::string> log;
  con.SetHotkeyHandler(EventKey::F1, [&log] { log.push_back("F1"); });
  con.EnableHotkey(EventKey::F1);
  backend.Type("ab").Press(KeyName::F1).Type("c\r");
  con.MoveCursor(1, 1);
  // F1 arrives between b and c but neither breaks the line nor runs inside ReadLine, or "F1" would
  // be logged before "abc". It is served by EndLine.
  log.push_back(con.ReadLine());
  con.EndLine();
  EXPECT_EQ(log, (std::vector<std::string>{"abc", "F1"}));
}

// While a handler runs, its own event is remembered rather than nested, but other events may
// interrupt it. So F1 is logged during the first question, and the second F10 waits until n has
// been answered, then takes y.
TEST_F(ConsoleTest, HandlerIsHeldWhileItRunsOtherEventsCutIn) {
  std::vector<std::string> log;
  con.SetHotkeyHandler(EventKey::F10, [this, &log] {
    log.push_back("F10 asks");
    con.WaitUntilKeyWaiting();
    log.push_back("F10 got " + con.ReadKey());
  });
  con.SetHotkeyHandler(EventKey::F1, [&log] { log.push_back("F1"); });
  con.EnableHotkey(EventKey::F10);
  con.EnableHotkey(EventKey::F1);
  // F10, then at its question F10 again, F1, and "n": the second F10 asks again after the first returns.
  backend.Press(KeyName::F10).Press(KeyName::F10).Press(KeyName::F1).Type("n").Type("y");
  con.WaitForInput();
  con.KeyWaiting();
  EXPECT_EQ(log, (std::vector<std::string>{"F10 asks", "F1", "F10 got n", "F10 asks", "F10 got y"}));
}

TEST_F(ConsoleTest, TypeAheadIsBoundedAndEventPressesCountOnce) {
  int downs = 0;
  con.SetHotkeyHandler(EventKey::Down, [&downs] { ++downs; });
  con.EnableHotkey(EventKey::Down);
  // A paste of 500 characters with Down pressed three times in it, all arriving at once.
  std::string text;
  std::vector<Key> burst;
  for (int i = 0; i < 500; ++i) {
    text.push_back(static_cast<char>('a' + i % 26));
    burst.push_back(ScriptedBackend::CharKey(text.back()));
    // True for i = 0, 200 and 400, giving three presses. They arrive before any is served and are
    // merged into one pending event.
    if (i % 200 == 0) burst.push_back(Key::Named(KeyName::Down));
  }
  backend.PressAtOnce(burst);
  con.WaitForInput();
  std::string kept;
  // An empty string marks the end of the type-ahead. Only the earliest characters are kept, and
  // Down does not appear among them.
  for (std::string key = con.ReadKey(); !key.empty(); key = con.ReadKey()) kept += key;
  EXPECT_EQ(kept, text.substr(0, TypeAheadLimit));
  EXPECT_EQ(downs, 1);
}

// Fail must lift the hold before calling the handler; otherwise F1 would stay pending while the
// report waits for its key. The exception then leaves with the EventHold object still alive, and
// its later destruction must not upset event serving.
TEST_F(ConsoleTest, AFailureInsideAHoldReleasesItBeforeTheReport) {
  int helps = 0;
  con.SetHotkeyHandler(EventKey::F1, [&helps] { ++helps; });
  con.EnableHotkey(EventKey::F1);
  // The report waits for a key; F1 pressed meanwhile must be served there.
  con.SetFailureHandler([this](int code, const std::string&) {
    con.WaitUntilKeyWaiting();
    throw Failed{code};
  });
  backend.Press(KeyName::F1).Type("x");
  {
    TextConsole::EventHold hold(con);
    EXPECT_THROW(con.Fail(51, "test"), Failed);
  }
  EXPECT_EQ(helps, 1);
  // The hold that was released is gone for good: hotkeys are served as before.
  backend.PressAfterSteps(Key::Named(KeyName::F1), 1);
  con.WriteText("a");
  con.WriteText("b");
  EXPECT_EQ(helps, 2);
}

TEST_F(ConsoleTest, HotkeyDuringWorkIsServedAtTheNextStep) {
  int downs = 0;
  con.SetHotkeyHandler(EventKey::Down, [&downs] { ++downs; });
  con.EnableHotkey(EventKey::Down);
  // The press is due after three steps, so the first two writes leave downs at 0 and the third
  // serves it. Ctrl does not stop it from counting.
  backend.PressAfterSteps(Key::Named(KeyName::Down, ModCtrl), 3);
  con.WriteText("1");
  con.WriteText("2");
  EXPECT_EQ(downs, 0);
  con.WriteText("3");
  EXPECT_EQ(downs, 1);
  {
    // The press falls due during the hold and is kept, not lost: downs stays at 1 until the scope
    // closes and is 2 after the next write.
    TextConsole::EventHold hold(con);
    backend.PressAfterSteps(Key::Named(KeyName::Down), 1);
    con.WriteText("4");
    con.WriteText("5");
    EXPECT_EQ(downs, 1);
  }
  con.WriteText("6");
  EXPECT_EQ(downs, 2);
}

// Neither the hotkey nor the typed x cuts the pause short. F1 is served during it, and x stays
// queued for ReadKey.
TEST_F(ConsoleTest, PauseWaitsAndServesHotkeysKeepingTypedKeys) {
  int f1 = 0;
  con.SetHotkeyHandler(EventKey::F1, [&f1] { ++f1; });
  con.EnableHotkey(EventKey::F1);
  backend.Press(KeyName::F1).Type("x");
  std::int64_t before = con.NowMicros();
  con.Pause(0.4);
  EXPECT_GE(con.NowMicros() - before, 400'000);
  EXPECT_EQ(f1, 1);
  EXPECT_EQ(con.ReadKey(), "x");
}

TEST_F(ConsoleTest, MicroTimerCountsSinceRestart) {
  con.RestartMicroTimer();
  con.Pause(0.25);
  long long elapsed = con.ReadMicroTimer();
  // 0.25 seconds is 250'000 microseconds; the upper bound leaves 10'000 for the calls around the
  // pause.
  EXPECT_GE(elapsed, 250'000);
  EXPECT_LT(elapsed, 260'000);
}

// Waiting for a key that can never come throws, so a test with too short a script fails instead of
// hanging.
TEST_F(ConsoleTest, ScriptEndsWhenTheProgramWaitsWithNothingLeft) {
  EXPECT_THROW(con.WaitUntilKeyWaiting(), ScriptedBackend::ScriptEnded);
}

}  // namespace
}  // namespace verbina
