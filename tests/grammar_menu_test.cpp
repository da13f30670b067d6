/*
 * Runs the program on scripted keys and checks the screen of the verb list: its drawing, the
 * movement of its window, the keys it takes as commands and the state it leaves on the main
 * screen. Each call of Run starts afresh in a new folder with the contents of verbFiles, so a test
 * changes that map before the call and reads the screen after it. An empty end means that the keys
 * ran out while the program was still going, which is why most tests assert it before they look at
 * the screen.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "cp437/cp437_text.h"
#include "grammar_fixture.h"
#include "support/screen_spans.h"

namespace verbina {
namespace {

using testing::GrammarTest;
using testing::VerbFileBytes;

using Script = std::function<void(ScriptedBackend&)>;

// 79 columns wide, with the column lines at 21, 41 and 60, so it is compared with columns 1 to 79
// of a row.
const std::string FrameRow =
    "║                   │                   │                  │                  ║";

using testing::ExpectSpans;
using testing::Span;

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class GrammarMenuTest : public GrammarTest {};

TEST_F(GrammarMenuTest, GermanListScreen) {
  // "n" makes German the language and "g" opens its list. The first verb stands in the middle row,
  // 9, so rows 7 and 8 above it are empty. Each span below is a row, a column, the text, then its
  // foreground and background colours.
  Run("ng");
  ASSERT_FALSE(end);
  ExpectSpans(
      screen(),
      {
          {25, 3, "C", 12, 1},
          {25, 4, "asovanie slovies        ", 3, 1},
          {25, 28, "V", 12, 1},
          {25, 29, "yslovnost            ", 3, 1},
          {25, 50, "G", 12, 1},
          {25, 51, "ramatika    ", 3, 1},
          {25, 63, "↑↓", 12, 1},
          {25, 65, "     ", 3, 1},
          {25, 70, "F10 E", 12, 1},
          {25, 75, "xit   ", 3, 1},
          {2, 3, "╔══ Jazyk ══╗", 6, 7},
          {3, 3, "║", 6, 7},
          {3, 4, " Nemecky ", 6, 7},
          {3, 13, "  ║", 6, 7},
          {4, 3, "╚═══════════╝", 6, 7},
          {5, 20, " Zoznam nepravidelnych (a silnych) slovies ", 4, 7},
          {6, 1, "╔═══", 6, 7},
          {6, 5, " Neurcitok ", 5, 3},
          {6, 16, "═════╤═════", 6, 7},
          {6, 27, " 2. os j.c. ", 5, 3},
          {6, 39, "══╤════", 6, 7},
          {6, 46, " Minuly cas ", 5, 3},
          {6, 58, "══╤", 6, 7},
          {6, 61, " Prícastie minulé ", 5, 3},
          {6, 79, "╗", 6, 7},
          {7, 1, FrameRow, 6, 7},
          {8, 1, FrameRow, 6, 7},
          {9, 1, "║ ", 6, 7},
          {9, 3, "fahren      ", 4, 7},
          {9, 15, "      │ ", 6, 7},
          {9, 23, "fährst      ", 4, 7},
          {9, 35, "      │ ", 6, 7},
          {9, 43, "fuhr    ", 4, 7},
          {9, 51, "         │  ", 6, 7},
          {9, 63, "gefahren      ", 4, 7},
          {9, 77, "  ║", 6, 7},
          {10, 3, "geben       ", 4, 7},
          {10, 43, "gab     ", 4, 7},
          {11, 3, "laufen", 4, 7},
          {12, 1, "╚═══════════════════╧═══════════════════╧══════════════════╧══════════════════╝", 6, 7},
      });
  // The whole row, so that the blanks outside the coloured spans are checked as well.
  EXPECT_EQ(Row(25), "  Casovanie slovies        Vyslovnost            Gramatika    ↑↓     F10 Exit   ");
  // The main screen is gone: rows 1 and 13 to 24 are blank on blue.
  for (int row : {1, 13, 14, 20, 23, 24}) {
    EXPECT_EQ(Trimmed(row), "") << row;
    for (int col = 1; col <= 80; ++col) EXPECT_EQ(screen().at(row, col).bg, 1) << row << "," << col;
  }
}

TEST_F(GrammarMenuTest, WindowOnTheVerbList) {
  struct Case {
    Script script;
    std::string rows;
    const char* what;
  };
  // The text is captured by value, since the returned script runs after this call has ended.
  auto keys = [](std::string text) { return [text](ScriptedBackend& b) { b.Type(text); }; };
  auto up = [](std::string before) {
    return [before](ScriptedBackend& b) { b.Type(before).Press(KeyName::Up); };
  };
  // The current verb is always in row 9, with two rows on either side, and "-" marks a row past an
  // end of the list. Steps past an end are not counted: five blanks and a Down are six steps, but
  // they stop at the fifth verb, so two Ups lead back to the third, "gaan".
  const Case cases[] = {
      {keys(""), "- - blijven eten gaan", "the first verb"},
      {keys(" "), "- blijven eten gaan kijken", "the second verb"},
      {keys("  "), "blijven eten gaan kijken zwemmen", "the third verb"},
      {keys("    "), "gaan kijken zwemmen - -", "the last verb"},
      {keys("      "), "gaan kijken zwemmen - -", "on past the last verb"},
      {[](ScriptedBackend& b) { b.Press(KeyName::Down).Press(KeyName::Down, ModCtrl).Press(KeyName::Down); },
       "eten gaan kijken zwemmen -", "Down three times"},
      {up(""), "- - blijven eten gaan", "Up at the first verb"},
      {up("  "), "- blijven eten gaan kijken", "Up from the third verb"},
      {up("    "), "eten gaan kijken zwemmen -", "Up from the last verb"},
      {[](ScriptedBackend& b) { b.Type("     ").Press(KeyName::Down).Press(KeyName::Up).Press(KeyName::Up); },
       "blijven eten gaan kijken zwemmen", "Down at the last verb, then Up twice"},
  };
  for (const Case& c : cases) {
    Run([&](ScriptedBackend& b) {
      b.Type("hg");
      c.script(b);
    });
    ASSERT_FALSE(end) << c.what;
    EXPECT_EQ(Infinitives(), c.rows) << c.what;
  }
  // Every field of a Dutch record at its column, as stored.
  Run("hg  ");
  // The fields are 12 characters wide and start at columns 3, 23, 43 and 63. Two blanks have moved
  // the list to its third verb.
  EXPECT_EQ(Row(9, 3, 14), "gaan        ");
  EXPECT_EQ(Row(9, 23, 34), "ging        ");
  EXPECT_EQ(Row(9, 43, 54), "gingen      ");
  EXPECT_EQ(Row(9, 63, 74), "gegaan      ");
  // Empty rows are the frame's empty row.
  Run("hg");
  EXPECT_EQ(Row(7, 1, 79), FrameRow);
  EXPECT_EQ(screen().at(7, 30).fg, 6);
}

TEST_F(GrammarMenuTest, OneVerbPartialRecordsAndControlCodes) {
  verbFiles[HolGrm] = VerbFileBytes(HolGrm, {{"blijven", "bleef", "bleven", "gebleven"}});
  // With a single verb both ends of the list are the same, so no step in either direction may move
  // it. Letters that are no command, such as "x", step down as a blank does.
  for (const Script& script : std::vector<Script>{
           [](ScriptedBackend&) {},
           [](ScriptedBackend& b) { b.Press(KeyName::Down); },
           [](ScriptedBackend& b) { b.Press(KeyName::Up); },
           [](ScriptedBackend& b) { b.Type("xx"); },
       }) {
    Run([&](ScriptedBackend& b) {
      b.Type("hg");
      script(b);
    });
    EXPECT_EQ(Infinitives(), "- - blijven - -");
  }

  // A cut-off last record is no verb: two whole records and half of a third.
  verbFiles[HolGrm] = VerbFileBytes(HolGrm, {{"blijven"}, {"eten"}, {"gaan"}}).substr(0, 48 * 2 + 24);
  // Three steps down in a list of two whole records stop at "eten"; had the half record counted,
  // "gaan" would be in the middle.
  Run("hg   ");
  EXPECT_EQ(Infinitives(), "- blijven eten - -");

  // Control codes in a record show as their glyphs.
  verbFiles[NemGrm] = VerbFileBytes(NemGrm, {{"ge\x01"
                                              "ben",
                                              "gibst\x1b", "gab", "gegeben"}});
  // The name is split after its control code because the hex escape would otherwise take the "be"
  // of "ben" as further digits.
  Run("ng");
  EXPECT_EQ(Row(9, 3, 14), "ge☺ben      ");
  EXPECT_EQ(Row(9, 23, 34), "gibst←      ");
}

TEST_F(GrammarMenuTest, EmptyVerbFileReturnsAtOnce) {
  // From pes (position 4), German keeps the entry: Hund, at German position 4.
  for (int file : {NemGrm, AngGrm}) {
    // Without an entry in the map the fixture writes the file empty.
    verbFiles.erase(file);
    std::string language = file == NemGrm ? "n" : "a";
    // "c4" and Enter go to Slovak position 4, then the language is chosen and its grammar opened,
    // which has nothing to show.
    Run("c4\r" + language + "g");
    ASSERT_FALSE(end);
    EXPECT_TRUE(OnMainScreen()) << Text();
    EXPECT_EQ(MainHighlight(), file == NemGrm ? "Nemecky" : "Anglicky");
    EXPECT_EQ(Trimmed(11, 42, 60), "pes") << "the same position again";
    // One more blank shows that the main screen takes keys again and browses in the chosen
    // language: German goes on from Hund to Katze, the entry of "macka".
    Run("c4\r" + language + "g ");
    EXPECT_EQ(Trimmed(11, 42, 60), file == NemGrm ? "macka" : "dom") << "the main loop goes on";
  }
}

TEST_F(GrammarMenuTest, SlovakAsksForAnotherLanguage) {
  // No language key comes first, so Slovak is current and "g" asks instead of opening a list.
  Run("g");
  ASSERT_FALSE(end);
  ExpectSpans(screen(), {{23, 1, "Slovensku gramatiku nemam. Vyber si iny jazyk: (H/N/A)", 2, 1}});
  EXPECT_EQ(Trimmed(8, 5, 15), " Holandsky") << "written over the main screen";
  // The cursor waits for the answer in row 3, where the language box stands once the list is open.
  EXPECT_EQ(screen().cursorRow, 3);
  EXPECT_EQ(screen().cursorCol, 5);

  struct Case {
    std::string answer;
    std::string box;      // the language box afterwards
    std::string heading;  // row 6, columns 27 to 38
    std::string middle;   // the verb in row 9
    std::string main;     // the language of the main screen after "e"
  };
  // Twelve frame characters, as wide as columns 27 to 38, where a heading would be.
  const std::string noHeading = "════════════";
  // The first letter after leading blanks decides, in either case: "NIE" gives German, and "
  // holandsky, nie" gives Dutch although "nie" follows. Any other answer, an empty one included,
  // gives the empty Slovak table.
  const Case cases[] = {
      {"n", " Nemecky ", " 2. os j.c. ", "fahren", "Nemecky"},
      {"Nemecky", " Nemecky ", " 2. os j.c. ", "fahren", "Nemecky"},
      {"NIE", " Nemecky ", " 2. os j.c. ", "fahren", "Nemecky"},
      {"A", " Anglicky ", noHeading, "begin", "Anglicky"},
      {"  holandsky, nie", " Holandsky ", " Minuly cas ", "blijven", "Holandsky"},
      // No grammar for these: an empty table; back on the main screen Slovak is current.
      {"x", " Slovensky ", noHeading, "", "Slovensky"},
      {"s", " Slovensky ", noHeading, "", "Slovensky"},
      {"", " Slovensky ", noHeading, "", "Slovensky"},
      {"ä", " Slovensky ", noHeading, "", "Slovensky"},
  };
  for (const Case& c : cases) {
    Run("c4\rg" + c.answer + "\r");
    ASSERT_FALSE(end) << c.answer;
    EXPECT_TRUE(OnGrammarScreen()) << c.answer << "\n" << Text();
    // The box text starts at column 4, so it ends at 3 plus its length. The names are ASCII, so
    // bytes and columns agree.
    EXPECT_EQ(Row(3, 4, 3 + static_cast<int>(c.box.size())), c.box) << c.answer;
    EXPECT_EQ(Row(6, 27, 38), c.heading) << c.answer;
    EXPECT_EQ(Middle(), c.middle) << c.answer;
    if (c.middle.empty()) {
      for (int row = 7; row <= 11; ++row) EXPECT_EQ(Row(row, 1, 79), FrameRow) << c.answer;
    }
    // The same answer in a second run, now leaving with "e", to see which language the main screen
    // takes over.
    Run("c4\rg" + c.answer + "\re");
    EXPECT_TRUE(OnMainScreen()) << c.answer;
    EXPECT_EQ(MainHighlight(), c.main) << c.answer;
    EXPECT_EQ(Trimmed(3, 5, 13), c.main) << c.answer;
  }
}

TEST_F(GrammarMenuTest, LanguageWithoutGrammarLeavesOnTheFirstNonCommand) {
  struct Case {
    std::string keys;  // after the answer "x"
    bool onMain;
    std::string middle;
  };
  // Keys that would step through a list of verbs leave here, as there is nothing to step through.
  // A table key takes one more key for itself: after "c " the list is still open, and only the
  // second blank of "c  " leaves it.
  const Case cases[] = {
      {"", false, ""},   {" ", true, ""},   {"C", true, ""},   {"e", true, ""},
      {"c", false, ""},  {"c ", false, ""},  // the tables take one key and show nothing
      {"c  ", true, ""}, {"v ", false, ""}, {"g  ", true, ""}, {"n", false, "fahren"},  // the commands still
                                                                                        // choose a language
  };
  for (const Case& c : cases) {
    Run("c4\rgx\r" + c.keys);
    ASSERT_FALSE(end) << c.keys;
    EXPECT_EQ(OnMainScreen(), c.onMain) << c.keys << "\n" << Text();
    if (c.onMain) {
      EXPECT_EQ(MainHighlight(), "Slovensky") << c.keys;
      // Still position 4: neither the empty list nor the key that left it moved the entry.
      EXPECT_EQ(Trimmed(11, 42, 60), "pes") << c.keys;
    } else {
      EXPECT_EQ(Middle(), c.middle) << c.keys;
      // Nothing is left below the frame, neither the question of row 23 nor a table.
      for (int row = 13; row <= 23; ++row) EXPECT_EQ(Trimmed(row), "") << c.keys << " row " << row;
    }
  }
  // Back on the main screen Slovak is current again, so browsing reads the Slovak index.
  for (std::string answer : {"x", "", "s", "1"}) {
    // The first blank leaves the empty list, the second one browses: after "pes" comes "slnko" in
    // the Slovak order.
    Run("c4\rg" + answer + "\r  ");
    EXPECT_EQ(Trimmed(11, 42, 60), "slnko") << answer;
    // Here the "h" follows on the main screen and switches to Dutch on the same entry, "hond" for
    // "pes".
    Run("c4\rg" + answer + "\r h");
    EXPECT_EQ(Trimmed(11, 2, 20), "hond") << answer;
    EXPECT_EQ(MainHighlight(), "Holandsky") << answer;
  }
}

TEST_F(GrammarMenuTest, SwitchingGermanToEnglish) {
  // The blank first moves the German list to its second verb, so that a position carried over to
  // English would show.
  Run("ng a");
  ASSERT_FALSE(end);
  EXPECT_EQ(Row(3, 4, 13), " Anglicky ");
  EXPECT_EQ(Row(6, 21, 41), "╤═══════════════════╤") << "no heading over column 2";
  // The English list starts at its first verb again, although German was at its second.
  EXPECT_EQ(Infinitives(), "- - begin drink go");
  // An English verb has three forms, so the second column stays empty and no German form may be
  // left in it.
  for (int row = 7; row <= 11; ++row) {
    EXPECT_EQ(Row(row, 21, 41), "│                   │") << row;
  }
  EXPECT_EQ(Row(9, 3, 12), "begin     ");
  EXPECT_EQ(Row(9, 43, 52), "began     ");
  EXPECT_EQ(Row(9, 63, 72), "begun     ");
  EXPECT_EQ(Row(11, 43, 52), "went      ");
  Run("ng ae");
  EXPECT_EQ(MainHighlight(), "Anglicky");
}

TEST_F(GrammarMenuTest, CursorKeysInTheListAndTheLanguageOnReturn) {
  struct Case {
    // Sets the starting position: 4 for "pes" or 7 for "voda", in the cases below.
    std::string before;  // keys on the main screen, then "g" with the answer "n"
    std::vector<KeyName> cursor;
    std::string middle;  // the verb in the list
    std::string german;  // after "e", the German word of the main screen's middle row
  };
  // German order: Apfel Baum Haus Hund Katze Sonne Wasser; pes is Hund (4), voda Wasser (7).
  const Case cases[] = {
      {"c4\r", {}, "fahren", "Hund"},
      {"c4\r", {KeyName::Left}, "fahren", "Haus"},  // Left and Right lower the position by one
      {"c4\r", {KeyName::Right}, "fahren", "Haus"},
      {"c4\r", {KeyName::Left, KeyName::Right}, "fahren", "Baum"},
      {"c4\r", {KeyName::Down}, "geben", "Hund"},
      {"c7\r", {KeyName::Up, KeyName::Up}, "fahren", "Haus"},  // Up lowers it by two
      {"c7\r", {KeyName::Up, KeyName::Up, KeyName::Up}, "fahren", "Apfel"},
  };
  for (const Case& c : cases) {
    auto script = [&](const std::string& after) {
      // The case is held by reference, as it lives through the loop, but the last keys by value,
      // because they belong to a call that has returned when the script runs.
      return [&c, after](ScriptedBackend& b) {
        b.Type(c.before + "gn\r");
        for (KeyName key : c.cursor) b.Press(key);
        b.Type(after);
      };
    };
    // Two runs of the same keys: the first stops in the list, the second goes on to the main
    // screen with "e".
    Run(script(""));
    ASSERT_FALSE(end) << c.german;
    EXPECT_EQ(Middle(), c.middle) << c.german;
    EXPECT_EQ(Row(3, 4, 12), " Nemecky ") << c.german;
    Run(script("e"));
    EXPECT_TRUE(OnMainScreen()) << c.german;
    EXPECT_EQ(MainHighlight(), "Nemecky") << c.german;
    EXPECT_EQ(Trimmed(11, 22, 40), c.german);
  }
  // Back on the main screen the number is German's again: Right goes on to Slovak.
  Run([](ScriptedBackend& b) {
    b.Type("ng").Press(KeyName::Left).Press(KeyName::Left).Type("e").Press(KeyName::Right);
  });
  EXPECT_EQ(MainHighlight(), "Slovensky");
}

TEST_F(GrammarMenuTest, UpperCaseLettersAndOtherKeysAreNoCommands) {
  std::vector<Script> scripts;
  // The capital forms of the command letters are among these: "E" must not leave the list, nor "H"
  // and "A" change its language.
  for (char c : std::string("CVGEHNAx1 \r"))
    scripts.push_back([c](ScriptedBackend& b) { b.Type(std::string(1, c)); });
  for (KeyName key : {KeyName::F2, KeyName::F3, KeyName::F9, KeyName::Home, KeyName::PageDown, KeyName::Esc})
    scripts.push_back([key](ScriptedBackend& b) { b.Press(key); });
  for (const Script& script : scripts) {
    Run([&](ScriptedBackend& b) {
      b.Type("ng");
      script(b);
    });
    ASSERT_FALSE(end);
    EXPECT_TRUE(OnGrammarScreen()) << Text();
    EXPECT_EQ(Row(3, 4, 12), " Nemecky ");
    // The second verb, so the key was not ignored: each of them steps down once, as a blank does.
    EXPECT_EQ(Middle(), "geben") << Text();
    for (int row = 13; row <= 23; ++row) EXPECT_EQ(Trimmed(row), "") << row;
  }
}

TEST_F(GrammarMenuTest, HotkeysInTheList) {
  Run([](ScriptedBackend& b) { b.Type("ng ").Press(KeyName::F1); });
  ExpectSpans(screen(), {{23, 1, "No help available.", 1, 2}});
  // The verb the blank had led to: F1 shows its message without moving the list.
  EXPECT_EQ(Middle(), "geben");
  // F10 answered "n" clears the screen; the list goes on and draws only its rows and heading.
  Run([](ScriptedBackend& b) { b.Type("ng").Press(KeyName::F10).Type("n "); });
  ASSERT_FALSE(end);
  EXPECT_EQ(Trimmed(5), "");
  EXPECT_EQ(Trimmed(25), "");
  EXPECT_EQ(Row(6, 27, 38), " 2. os j.c. ");
  // The "n" only answered the question; the blank after it is the one step from "fahren" to
  // "geben".
  EXPECT_EQ(Infinitives(), "- fahren geben laufen nehmen");
  Run([](ScriptedBackend& b) { b.Type("ng").Press(KeyName::F10).Type("a"); });
  // Answering "a" ends the program, so here end must hold a value before its status can be read.
  ASSERT_TRUE(end);
  EXPECT_EQ(end->status, 0);
}

}  // namespace
}  // namespace verbina
