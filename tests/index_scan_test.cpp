#include "store/index_scan.h"

#include <gtest/gtest.h>

#include <string>

#include "support/dictionary.h"

namespace verbina {
namespace {

struct CountingHooks : StepHooks {
  void Step() override { ++steps; }
  [[noreturn]] void Fail(int code, const std::string&) override { throw code; }
  int steps = 0;
};

TEST(IndexScan, StopsAtTheEndOfAShortIndexWithTheSameResult) {
  // Three index records, the last one cut off, while the count says a million entries.
  testing::TempDir dir;
  dir.Write("nem.abc", testing::IndexRecord("Haus", 2) + testing::IndexRecord("hausen", 1) + "Hut");
  CountingHooks hooks;
  DataFiles files(hooks, dir.path());
  files.OpenDataFiles();
  const double count = 1e6;
  struct Case {
    std::string typed;
    double position;
  };
  for (const Case& c : {Case{"haus", 1}, Case{"hause", 2}, Case{"hu", 3}, Case{"hx", 0}, Case{"Haus", 0}}) {
    SCOPED_TRACE(c.typed);
    hooks.steps = 0;
    EXPECT_EQ(ScanForWord(files, NemAbc, c.typed, count), c.position);
    EXPECT_LE(hooks.steps, 4);  // the length and the three stored records, not a million reads
  }
  hooks.steps = 0;
  EXPECT_EQ(ScanForRecord(files, NemAbc, 1, count), 2);
  EXPECT_EQ(ScanForRecord(files, NemAbc, 3, count), 0);
  EXPECT_LE(hooks.steps, 8);
  // The count still bounds the scan when the file holds more.
  EXPECT_EQ(ScanForWord(files, NemAbc, "hause", 1), 0);
  EXPECT_EQ(ScanForWord(files, NemAbc, std::string(21, 'h'), count), 0);
}

}  // namespace
}  // namespace verbina
