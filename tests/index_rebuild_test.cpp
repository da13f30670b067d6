#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cp437/cp437_text.h"
#include "entry/entry.h"
#include "store/dictionary_build.h"
#include "support/dictionary.h"
#include "support/faulty_files.h"
#include "support/problems.h"
#include "support/session_rig.h"

namespace verbina {
namespace {

using testing::TempDir;

// The in-place sort of the indexes alone on a console, over counted files.
// The file system comes first: it outlives the files opened on it.
struct CountedFiles {
  testing::FaultyFileSystem counted;
};
struct RebuildBench : CountedFiles, testing::SessionRig<> {
  explicit RebuildBench(const TempDir& dir) : SessionRig(dir.path(), counted), s(session) {}
  Session& s;
};

// Word files of these words (the same word in all four languages, UTF-8) and index files that
// list the records in the given order.
void WriteFiles(const TempDir& dir, const std::vector<std::string>& words, const std::vector<long>& order) {
  std::string wordFile, indexFile;
  for (const std::string& w : words) wordFile += testing::WordField(w);
  for (long record : order)
    indexFile += testing::IndexRecord(words[static_cast<std::size_t>(record - 1)], record);
  for (int l = 1; l <= 4; ++l) {
    dir.Write(std::string(DataFiles::FileName(WordFile(l))), wordFile);
    dir.Write(std::string(DataFiles::FileName(IndexFile(l))), indexFile);
  }
}

// What a plain stable sort of the index records gives.
std::string StableSorted(const std::string& index) {
  std::vector<std::string> records;
  for (std::size_t i = 0; i + 25 <= index.size(); i += 25) records.push_back(index.substr(i, 25));
  std::stable_sort(records.begin(), records.end(), [](const std::string& a, const std::string& b) {
    return IndexKeyLess(std::string_view(a).substr(0, 20), std::string_view(b).substr(0, 20));
  });
  std::string sorted;
  for (const std::string& r : records) sorted += r;
  return sorted;
}

TEST(IndexRebuild, SortsEveryIndexAsAStableSortWould) {
  struct Case {
    std::string what;
    std::vector<std::string> words;
    std::vector<long> order;   // index order before the sort
    std::vector<long> sorted;  // the record order after it, where the case spells it out
  };
  const Case cases[] = {
      {"already sorted", {"dom", "jablko", "macka", "pes"}, {1, 2, 3, 4}, {}},
      {"a new smallest word at the end", {"dom", "jablko", "macka", "pes", "auto"}, {1, 2, 3, 4, 5}, {}},
      {"an overwritten word moving to the end", {"zebra", "jablko", "macka", "pes"}, {1, 2, 3, 4}, {}},
      {"an overwritten word moving to the start", {"dom", "jablko", "macka", "aaa"}, {1, 2, 3, 4}, {}},
      {"equal keys differing in case keep their order", {"Haus", "haus", "apfel", "HAUS"}, {2, 1, 3, 4}, {}},
      {"accented capitals are not folded",
       {"Ärger", "zebra", "ärger", "apfel", "Zebra"},
       {1, 2, 3, 4, 5},
       {}},
      {"Z folds to z, after the other letters",
       {"zon", "Zebra", "apfel", "Zz", "zA", "y"},
       {1, 2, 3, 4, 5, 6},
       {3, 6, 5, 2, 1, 4}},
      {"a short index keeps its length", {"d", "c", "b", "a"}, {1, 2, 3}, {}},
      {"a prefix sorts before the longer word", {"hausen", "haus", "hau"}, {1, 2, 3}, {}},
      {"reversed", {"f", "e", "d", "c", "b", "a"}, {1, 2, 3, 4, 5, 6}, {}},
      {"one entry", {"dom"}, {1}, {}},
      {"no entry", {}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    WriteFiles(dir, c.words, c.order);
    const std::string before = dir.Read("nem.abc");
    {
      RebuildBench bench(dir);
      RebuildIndexes(bench.s);
      if (c.words.size() < 2) {
        EXPECT_EQ(bench.counted.reads, 0);  // nothing to compare
      }
      if (c.what == "already sorted") {
        EXPECT_EQ(bench.counted.writes, 0);
        EXPECT_EQ(bench.counted.reads, 4 * (2 * 3 + 2 * 2));  // one cycle per file
      }
    }
    for (const char* name : {"hol.abc", "nem.abc", "slo.abc", "ang.abc"})
      EXPECT_EQ(dir.Read(name), StableSorted(before));
    if (!c.sorted.empty()) {
      std::string expected;
      for (long record : c.sorted)
        expected += testing::IndexRecord(c.words[static_cast<std::size_t>(record - 1)], record);
      EXPECT_EQ(dir.Read("nem.abc"), expected);
    }
    if (c.order.size() < c.words.size()) continue;  // check names the short index, as it should
    std::string problems;
    for (const std::string& problem : testing::Problems(dir.path())) problems += problem + "\n";
    EXPECT_EQ(problems, "");
  }
}

TEST(IndexRebuild, ProgressLinesOnRow23) {
  // German first: its forward line sets green on blue; each line overwrites only as far as it
  // reaches, so the start of the sort message and of longer lines stays behind it.
  TempDir dir;
  WriteFiles(dir, {"c", "b", "a"}, {1, 2, 3});
  RebuildBench bench(dir);
  bench.console.SetColours(Red, LightGrey);
  bench.console.MoveCursor(23, 1);
  bench.console.WriteText("Usporiadam si to podla abecedy. Cakaj cca 15 s  ");
  RebuildIndexes(bench.s);
  const Screen& screen = bench.console.screen();
  // The last line is English's second backward pass: a swap count of 0, then the timer reading.
  EXPECT_EQ(screen.Row(23, 1, 3), " 0 ");
  EXPECT_TRUE(std::isdigit(screen.at(23, 5).ch)) << screen.Row(23, 1, 48);
  // The forward line's timer reading stands at the second print zone, column 15.
  EXPECT_EQ(screen.at(23, 15).ch, ' ');
  EXPECT_TRUE(std::isdigit(screen.at(23, 16).ch)) << screen.Row(23, 1, 48);
  EXPECT_EQ(screen.Row(23, 33, 48), "Cakaj cca 15 s  ");  // the message beyond the longest line
  EXPECT_EQ(screen.at(23, 1).fg, 2);
  EXPECT_EQ(screen.at(23, 1).bg, 1);
  EXPECT_EQ(screen.at(23, 40).fg, 4);  // untouched by the progress lines

  // No entry or one entry: nothing is read, and every file still writes its two lines.
  TempDir one;
  WriteFiles(one, {"dom"}, {1});
  RebuildBench single(one);
  single.console.MoveCursor(23, 1);
  single.console.WriteText(std::string(20, 'x'));
  RebuildIndexes(single.s);
  EXPECT_EQ(single.counted.reads, 0);
  EXPECT_EQ(single.console.screen().Row(23, 1, 3), " 0 ");
  EXPECT_EQ(single.console.screen().at(23, 15).ch, ' ');  // the forward line's zone blanks
}

TEST(IndexRebuild, NoHotkeyOrSignalBetweenTheTwoWritesOfAnExchange) {
  // A Down press and F10 arriving while the sort runs are served between exchanges only: count
  // the step boundaries that lie between the two writes of an exchange.
  TempDir dir;
  WriteFiles(dir, {"d", "c", "b", "a"}, {1, 2, 3, 4});
  RebuildBench bench(dir);
  int served = 0;
  long writesAtServe = -1;
  bool split = false;
  bench.console.SetHotkeyHandler(EventKey::Down, [&] {
    ++served;
    if (bench.counted.writes % 2 != 0) split = true;  // an odd count: inside an exchange
    writesAtServe = bench.counted.writes;
  });
  bench.console.EnableHotkey(EventKey::Down);
  for (int steps = 1; steps < 60; steps += 3) bench.backend.PressAfterSteps(Key::Named(KeyName::Down), 3);
  RebuildIndexes(bench.s);
  EXPECT_GT(served, 0);
  EXPECT_GE(writesAtServe, 0);
  EXPECT_FALSE(split);
}

}  // namespace
}  // namespace verbina
