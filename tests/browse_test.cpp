#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>

#include "cp437/cp437_text.h"
#include "session/session.h"
#include "shell/shell.h"
#include "support/dictionary.h"

namespace verbina {
namespace {

using testing::Entry;
using testing::ProgramRun;
using testing::TempDir;

const std::vector<Entry>& Seven = testing::SevenEntries;

using testing::Trim;

class BrowseTest : public ::testing::Test {
 protected:
  // Runs the program on the dictionary: the title takes one key, then the script.
  ProgramRun& Run(const std::function<void(ScriptedBackend&)>& script,
                  const std::vector<Entry>& entries = Seven) {
    testing::WriteDictionary(dir, entries);
    run = std::make_unique<ProgramRun>(dir);
    run->backend.Type("x");
    script(run->backend);
    end = run->Run();
    return *run;
  }
  // The four cells of a table row (9 to 13), trimmed: "huis|Haus|dom|house".
  std::string RowText(int row) const {
    return Trim(run->Row(row, 2, 20)) + "|" + Trim(run->Row(row, 22, 40)) + "|" +
           Trim(run->Row(row, 42, 60)) + "|" + Trim(run->Row(row, 62, 78));
  }
  std::string Slovak(int row) const { return Trim(run->Row(row, 42, 60)); }
  std::string Column() const {  // the Slovak words of rows 9 to 13, "-" for an empty row
    std::string text;
    for (int r = 9; r <= 13; ++r) text += (Slovak(r).empty() ? "-" : Slovak(r)) + (r < 13 ? " " : "");
    return text;
  }
  std::string Highlighted() const {  // the text of row 8 shown cyan on magenta
    std::string text;
    for (int col = 1; col <= 80; ++col)
      if (run->screen().at(8, col).fg == 3 && run->screen().at(8, col).bg == 5) text += run->Row(8, col, col);
    while (!text.empty() && text.front() == ' ') text.erase(0, 1);
    return Trim(text);
  }

  TempDir dir;
  std::unique_ptr<ProgramRun> run;
  std::optional<ProgramEnd> end;
};

TEST_F(BrowseTest, TableAroundThePosition) {
  struct Case {
    std::string keys;
    std::string column;
  };
  const Case cases[] = {
      {"", "- - dom jablko macka"},               // position 1
      {" ", "- dom jablko macka pes"},            // 2
      {"c5\r", "macka pes slnko strom voda"},     // 5
      {"c6\r", "pes slnko strom voda -"},         // n - 1
      {"c7\r", "slnko strom voda - -"},           // n
      {"c3\r ", "jablko macka pes slnko strom"},  // 3, then on to 4
  };
  for (const Case& c : cases) {
    Run([&](ScriptedBackend& b) { b.Type(c.keys); });
    EXPECT_FALSE(end) << c.keys;
    EXPECT_EQ(Column(), c.column) << c.keys;
  }
  Run([](ScriptedBackend&) {}, {{"een", "eins", "jeden", "one"}});
  EXPECT_EQ(RowText(11), "een|eins|jeden|one");
  EXPECT_EQ(Column(), "- - jeden - -");
  // Empty rows are the frame's rows, blank in brown on light grey.
  EXPECT_EQ(run->Row(9, 1, 79),
            "║                   │                   │                   │                 ║");
  EXPECT_EQ(run->screen().at(9, 21).fg, 6);
  EXPECT_EQ(run->screen().at(11, 2).fg, 4);
  EXPECT_EQ(run->screen().at(11, 2).bg, 7);
}

TEST_F(BrowseTest, BrowseKeysAndTheEndsOfTheList) {
  struct Case {
    std::function<void(ScriptedBackend&)> script;
    std::string middle;
    const char* what;
  };
  const Case cases[] = {
      {[](ScriptedBackend& b) { b.Type(" \rEQx"); }, "strom", "Space, Enter, E, Q and x are no commands"},
      {[](ScriptedBackend& b) { b.Press(KeyName::F2).Press(KeyName::F3).Press(KeyName::Home); }, "pes",
       "F2, F3, Home"},
      {[](ScriptedBackend& b) { b.Press(KeyName::Down).Press(KeyName::Down, ModShift); }, "macka",
       "Down twice"},
      {[](ScriptedBackend& b) { b.Type("   ").Press(KeyName::Up); }, "macka", "three on, one back"},
      {[](ScriptedBackend& b) { b.Press(KeyName::Up).Press(KeyName::Up); }, "dom", "Up at the first entry"},
      {[](ScriptedBackend& b) { b.Type("c7\r").Press(KeyName::Down).Type(" "); }, "voda",
       "on at the last entry"},
      {[](ScriptedBackend& b) { b.Type("c7\r").Press(KeyName::Up); }, "strom", "Up from the last entry"},
  };
  for (const Case& c : cases) {
    Run(c.script);
    EXPECT_FALSE(end) << c.what;
    EXPECT_EQ(Slovak(11), c.middle) << c.what;
  }
}

TEST_F(BrowseTest, CGoesToTheTypedPositionRoundedAndKeptInTheDictionary) {
  struct Case {
    std::string typed;
    std::string middle;
  };
  const Case cases[] = {
      {"4", "pes"}, {"0", "dom"},     {"-3", "dom"},  {"99", "voda"},  {"abc", "dom"},
      {"", "dom"},  {"2.6", "macka"}, {"1.4", "dom"}, {"6.5", "voda"}, {" 3 , 5", "macka"},
  };
  for (const Case& c : cases) {
    Run([&](ScriptedBackend& b) { b.Type("c" + c.typed + "\r"); });
    EXPECT_FALSE(end) << c.typed;
    EXPECT_EQ(Slovak(11), c.middle) << c.typed;
    // The prompt and the number stay on row 5.
    EXPECT_EQ(Trim(run->Row(5, 2, 40)), "Cislo abc:" + c.typed) << c.typed;
    EXPECT_EQ(run->screen().at(5, 2).fg, 9);
  }
}

TEST_F(BrowseTest, VFindsTheFirstIndexWordBeginningWithTheTypedOne) {
  struct Case {
    std::string language;  // keys that choose it first
    std::string typed;
    std::string middle;  // Slovak word of the middle row afterwards
    bool found;
  };
  const Case cases[] = {
      {"", "pes", "pes", true},
      {"", "s", "slnko", true},  // the first match in index order wins
      {"", "str", "strom", true},
      {"", "voda", "voda", true},  // the last record
      {"", "Pes", "dom", false},   // a capital never matches; the table moves on by one
      {"", "pe ", "dom", false},   // trailing blank: only a word with a blank there
      {"", "pes ", "pes", true},
      {"", "x", "dom", false},
      {"", "pes,dom", "pes", true},                 // the part before the comma
      {"", "\"  pes\"", "dom", false},              // quoted: leading blanks kept
      {"", "  pes", "pes", true},                   // unquoted: leading blanks skipped
      {"", "jablkojablkojablkojab", "dom", false},  // over 20 characters
      {"n", "haus", "dom", true},                   // index words are folded, Haus found by haus
      {"n", "Haus", "", false},
  };
  for (const Case& c : cases) {
    Run([&](ScriptedBackend& b) { b.Type(c.language + "v" + c.typed + "\r"); });
    EXPECT_FALSE(end) << c.typed;
    if (c.language.empty()) {
      EXPECT_EQ(Slovak(11), c.middle) << c.typed;
    }
    EXPECT_EQ(Trim(run->Row(23, 1, 40)), c.found ? "" : "nenasiel som ...") << c.typed;
    if (!c.found) {
      EXPECT_EQ(run->screen().at(23, 1).fg, 9) << c.typed;
      EXPECT_EQ(run->screen().at(23, 1).bg, 2) << c.typed;
    }
  }
}

TEST_F(BrowseTest, UpPressedWhileTypingTheSearchWordActsAfterEnter) {
  // From pes (position 4), Up lowers the position by two before the scan: a hit replaces it, a
  // miss lowers it once more, and the blank Up leaves as the command moves on by one.
  Run([](ScriptedBackend& b) { b.Type("c4\rvdo").Press(KeyName::Up).Type("m\r"); });
  EXPECT_EQ(Slovak(11), "dom");
  Run([](ScriptedBackend& b) { b.Type("c4\rvxy").Press(KeyName::Up).Type("z\r"); });
  EXPECT_EQ(Slovak(11), "jablko");
  EXPECT_EQ(Trim(run->Row(3, 40, 59)), "xyz");
}

TEST_F(BrowseTest, SearchInGermanFindsFoldedWordAndMissesCapital) {
  Run([](ScriptedBackend& b) { b.Type("nvhaus\r"); });
  EXPECT_EQ(RowText(11), "huis|Haus|dom|house");
  EXPECT_EQ(Trim(run->Row(3, 40, 59)), "haus");
  // German order: Apfel Baum Haus Hund Katze Sonne Wasser. Haus with its capital finds nothing:
  // the table stays where it was (Haus, at position 3, stays in the middle).
  Run([](ScriptedBackend& b) { b.Type("nvhaus\rvHaus\r"); });
  EXPECT_EQ(RowText(11), "huis|Haus|dom|house");
  EXPECT_EQ(Trim(run->Row(23, 1, 40)), "nenasiel som ...");
}

TEST_F(BrowseTest, EmptySearchClearsTheBoxAndMovesOn) {
  Run([](ScriptedBackend& b) { b.Type("vpes\r").Type("v\r"); });
  EXPECT_EQ(Trim(run->Row(3, 39, 61)), "");
  EXPECT_EQ(Slovak(11), "slnko");
  EXPECT_EQ(Trim(run->Row(23, 1, 40)), "");
}

TEST_F(BrowseTest, LanguageLettersKeepTheEntry) {
  struct Case {
    std::string keys;
    std::string highlighted;
    std::string box;
  };
  const Case cases[] = {
      {"h", "Holandsky", "Holandsky"},         {"n", "Nemecky", "Nemecky"},
      {"a", "Anglicky", "Anglicky"},           {"s", "Slovensky", "Slovensky"},
      {"jAnglicky\r", "Anglicky", "Anglicky"}, {"jN\r", "Nemecky", "Nemecky"},
      {"hjx\r", "Holandsky", "Holandsky"},  // no language: keep Dutch
      {"nj\r", "Nemecky", "Nemecky"},
  };
  for (const Case& c : cases) {
    // Start from "pes" (hond/Hund/pes/dog), then change the language.
    Run([&](ScriptedBackend& b) { b.Type("c4\r" + c.keys); });
    EXPECT_FALSE(end) << c.keys;
    EXPECT_EQ(RowText(11), "hond|Hund|pes|dog") << c.keys;
    EXPECT_EQ(Highlighted(), c.highlighted) << c.keys;
    EXPECT_EQ(Trim(run->Row(3, 5, 13)), c.box) << c.keys;
    EXPECT_EQ(Trim(run->Row(23, 1, 40)), "") << c.keys;
  }
  // The neighbours are those of the new language: Dutch appel boom hond huis kat.
  Run([](ScriptedBackend& b) { b.Type("c4\rh"); });
  EXPECT_EQ(RowText(9), "appel|Apfel|jablko|apple");
  EXPECT_EQ(RowText(13), "kat|Katze|macka|cat");
}

TEST_F(BrowseTest, LeftAndRightCycleAndThePositionGap) {
  // Right from Slovak selects English; Dutch, German and Slovak have no position yet, so the gap is
  // set: a second Right shows "Cakaj ..." and moves only the language number (to Dutch).
  Run([](ScriptedBackend& b) { b.Type("c4\r").Press(KeyName::Right).Press(KeyName::Right); });
  EXPECT_EQ(Highlighted(), "Anglicky");
  EXPECT_EQ(RowText(11), "hond|Hund|pes|dog");
  EXPECT_EQ(Trim(run->Row(23, 1, 40)), "Cakaj ...");
  // A typed key clears the gap (and moves on to the next English entry, house); the next Right
  // goes from Dutch on to German.
  Run([](ScriptedBackend& b) {
    b.Type("c4\r").Press(KeyName::Right).Press(KeyName::Right).Type(" ").Press(KeyName::Right);
  });
  EXPECT_EQ(Highlighted(), "Nemecky");
  EXPECT_EQ(RowText(11), "huis|Haus|dom|house");
  EXPECT_EQ(Trim(run->Row(23, 1, 40)), "");
  // Left: Slovak, German, Dutch, then English (from Dutch, 1 becomes 4).
  Run([](ScriptedBackend& b) {
    b.Type("c4\r").Press(KeyName::Left).Press(KeyName::Left).Press(KeyName::Left, ModCtrl);
  });
  EXPECT_EQ(Highlighted(), "Anglicky");
  EXPECT_EQ(RowText(11), "hond|Hund|pes|dog");
  // Right from English selects Dutch once every language has a position.
  Run([](ScriptedBackend& b) {
    b.Type("c4\rhns").Press(KeyName::Right).Type(" ").Press(KeyName::Up).Press(KeyName::Right);
  });
  EXPECT_EQ(Highlighted(), "Holandsky");
  EXPECT_EQ(RowText(11), "hond|Hund|pes|dog");
}

TEST_F(BrowseTest, MiddleRowOverflowsOntoTheFrameAndAsksForARedraw) {
  const std::vector<Entry> entries = {
      {"aaaa", "aaaa", "aaaa", "aaaa"},
      {"abcdefghijklmnopqrst", "bb", "bb", "abcdefghijklmnopqr"},  // 20 Dutch, 18 English letters
      {"cc", "cc", "cc", "abcdefghijklmnopq"},                     // 17 English letters
  };
  Run([](ScriptedBackend& b) { b.Type(" "); }, entries);
  EXPECT_EQ(run->Row(11, 2, 21), "abcdefghijklmnopqrst");  // over the column line at 21
  EXPECT_EQ(run->Row(11, 62, 79), "abcdefghijklmnopqr");   // over the right border at 79
  EXPECT_EQ(run->Row(10, 21, 21), "│");
  // The next key first redraws the whole screen, then moves on.
  Run([](ScriptedBackend& b) { b.Type("  "); }, entries);
  EXPECT_EQ(run->Row(10, 2, 21), "abcdefghijklmnopqrs│");
  EXPECT_EQ(run->Row(10, 62, 79), "abcdefghijklmnopq║");
  EXPECT_EQ(Slovak(11), "cc");
  EXPECT_EQ(run->Row(11, 62, 79), "abcdefghijklmnopq║");  // 17 letters do not overflow
  // Space redraws, shows the next entry and moves one further; Down redraws and shows the next.
  Run([](ScriptedBackend& b) { b.Type("c2\r").Press(KeyName::Down); }, entries);
  EXPECT_EQ(Slovak(11), "cc");
  std::vector<Entry> five = entries;
  five.push_back({"dd", "dd", "dd", "dd"});
  five.push_back({"ee", "ee", "ee", "ee"});
  Run([](ScriptedBackend& b) { b.Type("c2\r "); }, five);
  EXPECT_EQ(Slovak(11), "dd");
}

TEST_F(BrowseTest, KeysAreTakenAtAnOverflowingLastEntry) {
  // The last entry overflows again after every redraw; the waiting key must still be taken.
  const std::vector<Entry> one = {{"appel", "Apfel", "jablkojablkojablkoab", "apple"}};
  Run([](ScriptedBackend& b) { b.Type("qa"); }, one);
  ASSERT_TRUE(end);
  EXPECT_EQ(end->status, 0);
  const std::vector<Entry> two = {{"aa", "aa", "aa", "aa"}, {"bb", "bb", "bb", "abcdefghijklmnopqrst"}};
  Run([](ScriptedBackend& b) { b.Type("   ").Press(KeyName::Down).Type(" qa"); }, two);
  ASSERT_TRUE(end);
  EXPECT_EQ(end->status, 0);
}

TEST_F(BrowseTest, RepeatedHotkeyPressesCountOnceWhileTheirHandlerRuns) {
  // F10 three times, the second and third while the question waits: one press is held, so the
  // question comes twice, and "x" then moves to the next entry.
  Run([](ScriptedBackend& b) { b.Press(KeyName::F10).Press(KeyName::F10).Press(KeyName::F10).Type("nnx"); });
  EXPECT_FALSE(end);
  EXPECT_EQ(Slovak(11), "jablko");
  // Up twice while a line is typed: served once, after Enter (it shows with the next pass).
  Run([](ScriptedBackend& b) { b.Type("c").Press(KeyName::Up).Press(KeyName::Up).Type("5\r "); });
  EXPECT_EQ(Slovak(11), "pes");  // position 5, then one Up and the next key: position 4
}

TEST_F(BrowseTest, HelpAndQuitConfirmation) {
  Run([](ScriptedBackend& b) { b.Press(KeyName::F1); });
  EXPECT_EQ(run->Row(23, 1, 18), "No help available.");
  EXPECT_EQ(run->screen().at(23, 1).fg, 1);
  EXPECT_EQ(run->screen().at(23, 1).bg, 2);
  Run([](ScriptedBackend& b) { b.Press(KeyName::F1).Type("h"); });
  EXPECT_EQ(Trim(run->Row(23, 1, 40)), "");  // a language change clears it

  // F10 answered "n": the screen stays blank until the next key, which brings back only the rows.
  Run([](ScriptedBackend& b) { b.Press(KeyName::F10).Type("n"); });
  EXPECT_FALSE(end);
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(Trim(run->Row(row)), "") << row;
  Run([](ScriptedBackend& b) { b.Press(KeyName::F10).Type("n "); });
  EXPECT_EQ(Column(), "- dom jablko macka pes");
  EXPECT_EQ(Trim(run->Row(25)), "");
  EXPECT_EQ(Trim(run->Row(8)), "");
  // "q" answered "n": cleared, and the next entry's rows are drawn at once.
  Run([](ScriptedBackend& b) { b.Type("qn"); });
  EXPECT_EQ(Column(), "- dom jablko macka pes");
  EXPECT_EQ(Trim(run->Row(1)), "");
  // At the question, F10 is held and asks again after "n".
  Run([](ScriptedBackend& b) { b.Press(KeyName::F10).Press(KeyName::F10).Type("n"); });
  EXPECT_EQ(run->Row(1, 1, 29), "Skutocne chces koncit (a/n) ?");
}

TEST_F(BrowseTest, ConfirmedQuitClosesTheFilesAndEnds) {
  struct Case {
    std::function<void(ScriptedBackend&)> script;
    const char* what;
  };
  const Case cases[] = {
      {[](ScriptedBackend& b) { b.Type("qa"); }, "q a"},
      {[](ScriptedBackend& b) { b.Type("eN"); }, "e N"},
      {[](ScriptedBackend& b) { b.Type("q\r"); }, "q Enter"},
      {[](ScriptedBackend& b) { b.Press(KeyName::F10, ModShift).Type("a"); }, "Shift+F10 a"},
      {[](ScriptedBackend& b) { b.Type("v").Press(KeyName::F10).Type("pes\r").Type("x"); },
       "F10 while typing"},
      {[](ScriptedBackend& b) { b.Type("pnaa\rbb\r").Press(KeyName::F10).Type("cc\ra"); },
       "F10 in the middle of a new entry"},
  };
  for (const Case& c : cases) {
    Run(c.script);
    ASSERT_TRUE(end) << c.what;
    EXPECT_EQ(end->status, 0) << c.what;
    EXPECT_FALSE(run->files.IsOpen(1)) << c.what;
    EXPECT_FALSE(run->files.IsOpen(11)) << c.what;
    // Every file keeps its old length: no half entry stays.
    for (int file = 1; file <= 8; ++file)
      EXPECT_EQ(dir.Read(std::string(DataFiles::FileName(file))).size(), Seven.size() * (file <= 4 ? 20 : 25))
          << c.what << " " << DataFiles::FileName(file);
    for (int row = 1; row <= 25; ++row) EXPECT_EQ(Trim(run->Row(row)), "") << c.what << " row " << row;
  }
}

TEST_F(BrowseTest, ErrorReportThenFatalEndOnASecondFailure) {
  testing::WriteDictionary(dir, Seven);
  // Slovak position 2 points to record 0: drawing the table there fails.
  std::string index = dir.Read("slo.abc");
  index.replace(25 + 20, 5, "     ");
  auto runDamaged = [&](const std::string& keys) {
    dir.Write("slo.abc", index);
    run = std::make_unique<ProgramRun>(dir);
    run->backend.Type("x" + keys);
    end = run->Run();
  };
  runDamaged("");
  EXPECT_FALSE(end);
  std::string screen = run->Text();
  EXPECT_NE(screen.find("Chyba c. 63 "), std::string::npos) << screen;
  EXPECT_NE(screen.find("slo.abc, record 2: no record number"), std::string::npos) << screen;
  // The key after the report redraws the main screen one entry on, which fails again: fatal.
  runDamaged("q");
  ASSERT_TRUE(end);
  EXPECT_NE(end->status, 0);
  EXPECT_NE(end->message.find("63"), std::string::npos);
  EXPECT_NE(run->Text().find("Error 63 "), std::string::npos) << run->Text();
  EXPECT_FALSE(run->files.IsOpen(1));
}

TEST_F(BrowseTest, EmptyDictionaryWorks) {
  Run(
      [](ScriptedBackend& b) {
        b.Type(" c3\rvabc\rhjn\r")
            .Press(KeyName::Down)
            .Press(KeyName::Up)
            .Press(KeyName::Left)
            .Press(KeyName::Right);
        b.Type("a").Press(KeyName::F1).Type("c0.5\r");
      },
      {});
  EXPECT_FALSE(end);
  std::string screen = run->Text();
  EXPECT_EQ(screen.find("Chyba"), std::string::npos) << screen;
  EXPECT_EQ(Column(), "- - - - -");
  EXPECT_EQ(Highlighted(), "Anglicky");
}

TEST_F(BrowseTest, CutOffRecordAtTheEndOfTheDutchFileIsNoEntry) {
  struct Case {
    std::string keys;
    std::string column;
  };
  const Case cases[] = {
      {"c6\r", "pes slnko strom voda -"},
      {"c7\r", "slnko strom voda - -"},
      {"c9\r", "slnko strom voda - -"},
      {"c7\r  ", "slnko strom voda - -"},
  };
  for (const char* stray : {"x", "0123456789", "0123456789abcde"}) {  // 7.05, 7.5, 7.75 records
    for (const Case& c : cases) {
      SCOPED_TRACE(c.keys + " after " + stray);
      testing::WriteDictionary(dir, Seven);
      dir.Write("hol.ned", dir.Read("hol.ned") + stray);
      run = std::make_unique<ProgramRun>(dir);
      run->backend.Type("x" + c.keys);
      end = run->Run();
      EXPECT_FALSE(end);
      EXPECT_EQ(run->Text().find("Chyba"), std::string::npos) << run->Text();
      EXPECT_EQ(Column(), c.column);
    }
  }
}

TEST_F(BrowseTest, DamagedIndexNeverReadsOutsideTheFile) {
  // A short index and garbage in number fields: positions past the end read as zeros (record 0:
  // reported), and a huge number reads as a record past the end (blank words).
  testing::WriteDictionary(dir, Seven);
  std::string index = dir.Read("slo.abc");
  index.replace(20, 5, " 9999");
  index.replace(25 + 20, 5, "\xff\x01zz9");
  dir.Write("slo.abc", index);
  run = std::make_unique<ProgramRun>(dir);
  run->backend.Type("x");
  end = run->Run();
  EXPECT_FALSE(end);
  EXPECT_EQ(RowText(11), "|||");  // record 9999 lies past the end of every word file
  EXPECT_NE(run->Text().find("Chyba c. 63 "), std::string::npos) << run->Text();
}

}  // namespace
}  // namespace verbina

namespace verbina {
namespace {

// Counts the record reads and writes of the data files, passing every step on to the console.
struct CountingHooks : StepHooks {
  explicit CountingHooks(TextConsole& c) : console(c) {}
  void Step() override {
    ++steps;
    console.Step();
  }
  [[noreturn]] void Fail(int code, const std::string& detail) override { console.Fail(code, detail); }
  TextConsole& console;
  int steps = 0;
};

TEST(ResultTable, OnePassReadsAtMost25Records) {
  testing::TempDir dir;
  testing::WriteDictionary(dir, Seven);
  ScriptedBackend backend;
  TextConsole console(backend);
  console.SetTextMode();
  console.HideKeyLine();
  CountingHooks hooks(console);
  DataFiles files(hooks, dir.path());
  files.OpenDataFiles();
  Session s(console, files);
  s.LanguageLetter = "s";
  for (double position : {1.0, 4.0, 7.0}) {
    s.BrowsePosition = position;
    hooks.steps = 0;
    DrawResultTable(s);
    EXPECT_LE(hooks.steps, 25) << position;
  }
  EXPECT_EQ(hooks.steps, 15);  // at the last entry: three rows of one index and four word records
}

}  // namespace
}  // namespace verbina

namespace verbina {
namespace {

// Fails the first record access of a word search once, as a file system failure would.
struct SearchFailsOnceHooks : StepHooks {
  explicit SearchFailsOnceHooks(TextConsole& c) : console(c) {}
  void Step() override {
    if (!failed && console.screen().Row(23, 1, 9) == "Cakaj ...") {
      failed = true;
      console.Fail(51);
    }
    console.Step();
  }
  [[noreturn]] void Fail(int code, const std::string& detail) override { console.Fail(code, detail); }
  TextConsole& console;
  bool failed = false;
};

TEST(ErrorReport, FirstFailureIsSurvivedAndTheProgramGoesOn) {
  testing::TempDir dir;
  testing::WriteDictionary(dir, Seven);
  ScriptedBackend backend;
  TextConsole console(backend);
  SearchFailsOnceHooks hooks(console);
  DataFiles files(hooks, dir.path());
  std::string reportText;  // the screen at the first wait that shows the report
  backend.onWait = [&](const Screen& screen) {
    std::string text;
    for (int row = 1; row <= Screen::Rows; ++row) text += Utf8Text(screen.Row(row)) + "\n";
    if (reportText.empty() && text.find("Chyba") != std::string::npos) reportText = text;
  };
  backend.Type("xvpes\r").Type(" ").Type("vmacka\r");
  try {
    RunProgram(console, files);
    FAIL() << "the program ended";
  } catch (const ScriptedBackend::ScriptEnded&) {
  }
  EXPECT_NE(reportText.find("Chyba c. 51 "), std::string::npos) << reportText;
  // After the report the main screen is back and works: a second search finds its word.
  EXPECT_EQ(Utf8Text(console.screen().Row(25, 1, 15)), "  Vyhladávanie ");
  EXPECT_EQ(Trim(Utf8Text(console.screen().Row(11, 42, 60))), "macka");
  EXPECT_TRUE(files.IsOpen(1));
}

}  // namespace
}  // namespace verbina
