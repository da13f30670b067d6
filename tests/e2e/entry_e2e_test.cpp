#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "e2e/process.h"
#include "e2e/program_steps.h"
#include "e2e/test_files.h"
#include "e2e/tmux_session.h"
#include "store/formats.h"
#include "support/problems.h"

namespace verbina::e2e {
namespace {

TEST(EntryE2E, AddWordsWithDiacriticsAndFindThemAfterTheSort) {
  TmuxSession session;
  WriteEntries(session.Directory());
  ASSERT_NO_FATAL_FAILURE(StartAtMainScreen(session));
  ASSERT_TRUE(session.WaitUntil(TextAt(11, 42, "dom")));

  session.Type("p");
  ASSERT_TRUE(session.WaitUntil(TextAt(23, 1, "Chces to slovo prepisat, ci napisat nove ? (P/N)")));
  session.Type("n");
  // Typed as UTF-8: German ä is stored as its code page 437 byte; Slovak is stored in plain
  // letters, ú (which code page 437 has) and ý (which it lacks) alike.
  for (const char* word : {"meisje", "Mädchen", "útulný", "girl"}) {
    session.Type(word);
    session.Press("Enter");
  }
  ASSERT_TRUE(session.WaitUntil(TextAt(12, 62, "girl")));
  session.Type("v");  // not "a": the indexes are sorted, then the search runs
  session.Type("utulny");
  session.Press("Enter");
  ScreenShot found;
  ASSERT_TRUE(session.WaitUntil([](const ScreenShot& s) { return s.TextAt(11, 42, "utulny"); }, found));
  EXPECT_TRUE(found.TextAt(11, 22, "Mädchen")) << found;
  QuitFromMainScreen(session);

  EXPECT_EQ(session.ReadFile("nem.ned").substr(60), WordFieldBytes("M\x84"
                                                                   "dchen"));
  EXPECT_EQ(session.ReadFile("slo.ned").substr(60), WordFieldBytes("utulny"));
  for (const char* name : {"hol.ned", "nem.ned", "slo.ned", "ang.ned"})
    EXPECT_EQ(session.ReadFile(name).size(), 80u) << name;
  // The Slovak index: dom, macka, slnko, utulny.
  EXPECT_EQ(session.ReadFile("slo.abc").substr(75), IndexRecordBytes("utulny", 4));
  std::string problems;
  for (const std::string& problem : testing::Problems(session.Directory())) problems += problem + "\n";
  EXPECT_EQ(problems, "");

  // The Slovak word as typed is in the spelling file, and the data tool shows it.
  EXPECT_EQ(session.ReadFile("slo.utf"), "4\tútulný\n");
  const ProcessResult looked =
      RunProcess({VERBINA_DATA_BINARY, "lookup", "-d", session.Directory(), "--lang", "s", "utulny"});
  EXPECT_EQ(looked.status, 0) << looked.err;
  EXPECT_EQ(looked.out,
            "Dutch   German   Slovak  English\n"
            "meisje  Mädchen  útulný  girl\n");
}

}  // namespace
}  // namespace verbina::e2e
