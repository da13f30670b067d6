#include <gtest/gtest.h>
#include <sys/stat.h>

#include "cp437/cp437_text.h"
#include "support/dictionary.h"
#include "support/screen_spans.h"

namespace verbina {
namespace {

using testing::ProgramRun;
using testing::TempDir;

using testing::ExpectSpans;
using testing::Span;

TEST(Startup, TitleScreenWhileItWaits) {
  TempDir dir;
  ProgramRun run(dir);
  Screen title;
  bool first = true;
  run.backend.onWait = [&](const Screen& screen) {
    if (first) title = screen;
    first = false;
  };
  run.backend.Type("x");
  ASSERT_FALSE(run.Run());
  ExpectSpans(
      title, {
                 {4, 1, " Nederlands-Duits-Slowaaks-Engels woordenboek", 7, 1},
                 {5, 1, " Niederländisch-Deutsch-Slowakisch-Englisch Wörterbuch", 7, 1},
                 {6, 1, " Holandsko-Nemecko-Slovensko-Anglicky slovnik", 7, 1},
                 {7, 1, " Dutch-German-Slovak-English dictonary", 7, 1},
                 {20, 1, "Ak najdete v slovniku chyby, alebo vam niektore slova chybaju (a viete ich ", 7, 1},
                 {21, 1, "aspon v 2 jazykoch, oznamte nam to.", 7, 1},
                 {23, 60, "Verbina v 1.50 ", 7, 1},
             });
  EXPECT_EQ(title.Row(8), std::string(80, ' '));
  EXPECT_EQ(title.cursorRow, 24);
  EXPECT_EQ(title.cursorCol, 1);
}

TEST(Startup, MainScreenLayout) {
  TempDir dir;
  ProgramRun run(dir);
  run.backend.Type("x");
  ASSERT_FALSE(run.Run());
  const Screen& screen = run.screen();
  const std::string frameRow =
      "║                   │                   │                   │                 ║";
  ExpectSpans(
      screen,
      {
          {25, 4, "yhladávanie    Písanie    ", 3, 1},
          {25, 31, "ramatika   ", 3, 1},
          {25, 48, "azyk    pohyb ", 3, 1},
          {25, 66, "  ", 3, 1},
          {25, 73, "xit ", 3, 1},
          {2, 3, "╔══ Jazyk ══╗", 6, 7},
          {3, 3, "║", 6, 7},
          {3, 4, " Slovensky ", 4, 7},
          {3, 15, "║", 6, 7},
          {4, 3, "╚═══════════╝", 6, 7},
          {2, 38, "╔══════ Vyhladanie ═════╗", 6, 7},
          {3, 38, "║                       ║", 6, 7},
          {4, 38, "╚═══════════════════════╝", 6, 7},
          {8, 1, "╔═══", 6, 7},
          {8, 5, " Holandsky ", 5, 3},
          {8, 27, " Nemecky ", 5, 3},
          {8, 46, " Slovensky ", 3, 5},
          {8, 66, " Anglicky ", 5, 3},
          {8, 76, "═══╗", 6, 7},
          {9, 1, frameRow, 6, 7},
          {13, 1, frameRow, 6, 7},
          {14, 1, "╚═══════════════════╧═══════════════════╧═══════════════════╧═════════════════╝", 6, 7},
      });
  // The hotkey marks over the menu bar.
  struct Mark {
    int col;
    std::string text;
  };
  for (const Mark& mark :
       {Mark{3, "V"}, Mark{30, "G"}, Mark{42, "HNSA J"}, Mark{62, "↑↓←→"}, Mark{68, "F10 E"}}) {
    ExpectSpans(screen, {{25, mark.col, mark.text, 12, 1}});
  }
  EXPECT_EQ(run.Row(25), "  Vyhladávanie    Písanie    Gramatika   HNSA Jazyk    pohyb ↑↓←→  F10 Exit     ");
  // Everything else is blank on blue (some blanks came from scrolls in the colours then set);
  // column 80 of the frame rows is never written.
  for (int row : {1, 5, 6, 15, 23, 24}) {
    EXPECT_EQ(screen.Row(row), std::string(80, ' ')) << row;
    for (int col = 1; col <= 80; ++col) EXPECT_EQ(screen.at(row, col).bg, 1) << row << "," << col;
  }
  ExpectSpans(screen, {{11, 80, " ", 15, 1}});
}

TEST(Startup, TitleEndsByItselfAndTwoQuickKeysAreBothTaken) {
  {
    TempDir dir;
    ProgramRun run(dir);
    ASSERT_FALSE(run.Run());  // no key: the title ends after its polls
    EXPECT_EQ(run.Row(3, 4, 14), " Slovensky ");
    EXPECT_GE(run.backend.NowMicros(), 1'000'000 + 2'900'000);  // about three seconds of title
    // It blocks until then instead of polling: one wait for the title, one for the main loop.
    EXPECT_LE(run.backend.Waits(), 3);
  }
  {
    TempDir dir;
    ProgramRun run(dir);
    run.backend.TypeAtOnce("qq");  // neither reaches the main loop, which would ask to quit
    ASSERT_FALSE(run.Run());
    EXPECT_EQ(run.Row(3, 4, 14), " Slovensky ");
  }
}

TEST(Startup, F1DuringTitleLeavesItsMessage) {
  TempDir dir;
  ProgramRun run(dir);
  Screen title;
  int waits = 0;
  run.backend.onWait = [&](const Screen& screen) {
    if (++waits == 2) title = screen;
  };
  run.backend.Press(KeyName::F1).Type("x");
  ASSERT_FALSE(run.Run());
  ExpectSpans(title, {{23, 1, "No help available.", 1, 2}, {4, 1, " Nederlands", 7, 1}});
  EXPECT_EQ(Utf8Text(title.Row(23, 60, 74)), "Verbina v 1.50 ");
  EXPECT_NE(run.Row(23, 1, 18), "No help available.");  // the main screen replaced it
}

TEST(Startup, HotkeysDuringTitleThenTheTitleWaitGoesOn) {
  {
    // F10 answered "n": the question is cleared and the title still takes its key.
    TempDir dir;
    ProgramRun run(dir);
    run.backend.Press(KeyName::F10).Type("nx");
    ASSERT_FALSE(run.Run());
    EXPECT_EQ(run.Row(3, 4, 14), " Slovensky ");
    EXPECT_EQ(run.Row(25, 1, 15), "  Vyhladávanie ");
  }
  {
    // Right moves only the language number: Slovak stays current, but the first main screen
    // highlights its name in the English header column.
    TempDir dir;
    ProgramRun run(dir);
    run.backend.Press(KeyName::Right).Type("x");
    ASSERT_FALSE(run.Run());
    EXPECT_EQ(run.Row(3, 4, 14), " Slovensky ");
    ExpectSpans(run.screen(), {{8, 66, " Slovensky ", 3, 5}});
  }
}

TEST(Startup, CreatesMissingFilesAndEndsCleanlyWhenOneCannotBeOpened) {
  {
    TempDir dir;
    ProgramRun run(dir);
    ASSERT_FALSE(run.Run());
    for (const char* name : {"hol.ned", "nem.ned", "slo.ned", "ang.ned", "hol.abc", "nem.abc", "slo.abc",
                             "ang.abc", "hol.grm", "nem.grm", "ang.grm"})
      EXPECT_EQ(dir.Read(name), "") << name;
  }
  {
    TempDir dir;
    ASSERT_EQ(mkdir(dir.File("slo.abc").c_str(), 0755), 0);  // a data file that cannot be opened
    ProgramRun run(dir);
    run.backend.Type("x");
    std::optional<ProgramEnd> end = run.Run();
    ASSERT_TRUE(end);
    EXPECT_NE(end->status, 0);
    EXPECT_NE(end->message.find("75"), std::string::npos) << end->message;
    EXPECT_NE(run.Text().find("Chyba c. 75 "), std::string::npos) << run.Text();
  }
}

}  // namespace
}  // namespace verbina
