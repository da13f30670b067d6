/*
 * Drives the program in a tmux session through its German grammar screens and back, checking text
 * by row and column. The test writes a small dictionary and verb file, goes from the main screen
 * to the verb list, and opens tables, pronunciation and grammar pages from there. The waits
 * between keys matter: they prove that a screen has been drawn before the next key or check relies
 * on it.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "e2e/program_steps.h"
#include "e2e/test_files.h"
#include "e2e/tmux_session.h"
#include "store/formats.h"

namespace verbina::e2e {
namespace {

// In German order these are Baum, Haus, Katze, so Haus is the middle entry, the one expected on
// row 11 at the end.
const std::vector<std::array<std::string, 4>> Entries = {
    {"huis", "Haus", "dom", "house"},
    {"boom", "Baum", "strom", "tree"},
    {"kat", "Katze", "macka", "cat"},
};

// nem.grm records: infinitive (12), 2nd person present (12), past (8), participle (14), in code
// page 437 (0x84 is ä).
std::string GermanVerbFile() {
  // A hex escape takes in every hex digit that follows; the h ends it here. Before a letter from a
  // to f the literal would have to be split.
  const std::vector<std::array<std::string, 4>> verbs = {
      {"fahren", "f\x84hrst", "fuhr", "gefahren"},
      {"geben", "gibst", "gab", "gegeben"},
  };
  std::string bytes;
  for (const auto& verb : verbs) bytes += RecordBytes(NemGrm, verb);
  return bytes;
}

TEST(GrammarE2E, GermanTablesAndPagesThenBackToTheMainScreen) {
  TmuxSession session;
  WriteDictionary(session.Directory(), Entries);
  // Must be in the folder before the start, since the list is checked against these two verbs.
  session.WriteFile("nem.grm", GermanVerbFile());
  ASSERT_NO_FATAL_FAILURE(StartAtMainScreen(session));
  session.Type("n");
  ASSERT_TRUE(session.WaitUntil(TextAt(3, 5, "Nemecky")));

  session.Type("g");
  ScreenShot list;
  ASSERT_TRUE(session.WaitUntil(
      [](const ScreenShot& s) { return s.TextAt(9, 3, "fahren") && s.RowContains(25, "Exit"); }, list));
  EXPECT_TRUE(list.TextAt(25, 3, "Casovanie slovies")) << list;
  EXPECT_TRUE(list.TextAt(6, 27, " 2. os j.c. ")) << list;
  EXPECT_TRUE(list.TextAt(6, 61, " Prícastie minulé ")) << list;
  EXPECT_TRUE(list.TextAt(9, 23, "fährst")) << list;
  EXPECT_TRUE(list.TextAt(10, 3, "geben")) << list;

  // The eleven tables, one per key, below the list.
  session.Type("c");
  for (const char* verb : {"haben", "kommen", "können", "dürfen", "mögen", "müssen", "sein", "sollen",
                           "werden", "wollen", "wissen"}) {
    // The heading on row 15 is the same for each table, so the verb on row 16 is what shows that
    // the key brought the next one.
    ASSERT_TRUE(session.WaitUntil(TextAt(16, 5, verb)));
    ASSERT_TRUE(session.WaitUntil(TextAt(15, 5, "Sloveso")));
    session.Type(" ");
  }

  // Pronunciation: one block and the prompt.
  session.Type("v");
  ASSERT_TRUE(session.WaitUntil(TextAt(23, 1, "Press any key to return to main menu ...")));
  session.Type(" ");
  ASSERT_TRUE(session.WaitUntil([](const ScreenShot& s) {
    return s.TextAt(9, 3, "fahren") && s.TrimmedRow(1).empty() && s.TrimmedRow(23).empty();
  }));

  // Grammar: six blocks; the fourth starts with its heading on row 1, the fifth holds the passive.
  session.Type("g");
  ASSERT_TRUE(session.WaitUntil(OnScreen("pad")));
  // Three keys lead from the first block to the fourth; the next two single keys reach the fifth
  // and the sixth, which carries the prompt.
  session.Type("   ");
  ScreenShot verbs;
  ASSERT_TRUE(session.WaitUntil(TextAt(1, 1, " Slovesa:"), verbs));
  session.Type(" ");
  ASSERT_TRUE(session.WaitUntil(OnScreen(" Trpny rod")));
  session.Type(" ");
  ASSERT_TRUE(session.WaitUntil(TextAt(23, 1, "Press any key to return to main menu ...")));
  session.Type(" ");
  ASSERT_TRUE(session.WaitUntil(
      [](const ScreenShot& s) { return s.TextAt(9, 3, "fahren") && s.TrimmedRow(1).empty(); }));

  // Back to the main screen in German, at the same position.
  session.Type("e");
  ScreenShot main;
  ASSERT_TRUE(session.WaitUntil(
      [](const ScreenShot& s) { return s.RowContains(25, "Vyhladávanie") && s.TextAt(11, 22, "Haus"); },
      main));
  EXPECT_TRUE(main.TextAt(3, 5, "Nemecky")) << main;

  QuitFromMainScreen(session);
}

}  // namespace
}  // namespace verbina::e2e
