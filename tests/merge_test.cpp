// The rules of update and merge on a table in memory, case by case.
#include "data_tool/merge.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace verbina::data {
namespace {

// A record from its words separated by blanks ("-" for a blank word), with "|spelling" after.
Record R(const std::string& text) {
  Record record;
  const std::size_t bar = text.find('|');
  if (bar != std::string::npos) record.spelling = text.substr(bar + 1);
  std::istringstream words(text.substr(0, bar));
  std::string word;
  // Reading stops after four words or at the end of the text, so an English verb's three forms
  // leave the last word blank. A blank between words has to be written as "-", since >> skips
  // white space.
  for (std::size_t n = 0; n < 4 && words >> word; ++n) record.words[n] = word == "-" ? "" : word;
  return record;
}

std::vector<Record> Rs(const std::vector<std::string>& texts) {
  std::vector<Record> records;
  for (const std::string& text : texts) records.push_back(R(text));
  return records;
}

// Turns a record back into the notation that R reads, without the blanks at its end: the loop
// makes "be was been -" and the trailing " -" is then cut. A blank between words stays, as in "y1
// - y3 b4".
std::string Text(const Record& record) {
  std::string text;
  for (const std::string& word : record.words)
    text += (text.empty() ? "" : " ") + (word.empty() ? "-" : word);
  while (text.ends_with(" -")) text.resize(text.size() - 2);
  return record.spelling.empty() ? text : text + "|" + record.spelling;
}

std::vector<std::string> Texts(const std::vector<Record>& records) {
  std::vector<std::string> texts;
  for (const Record& record : records) texts.push_back(Text(record));
  return texts;
}

// "2 both changed: mine / theirs".
std::vector<std::string> Texts(const std::vector<Conflict>& conflicts) {
  // Indexed by the number of c.kind, so the texts have to keep the order of the enumerators.
  static constexpr const char* Kinds[] = {"both changed", "shipped removed", "same words shipped",
                                          "possible correction"};
  std::vector<std::string> texts;
  // The record number counts from 1 in the merged list, not in the folder: "k1 mine k3 k4" is
  // fourth in the folder but is reported as 3. A conflict without theirs, as when the shipped
  // record was removed, ends after mine.
  for (const Conflict& c : conflicts)
    texts.push_back(std::to_string(c.record) + " " + Kinds[static_cast<int>(c.kind)] + ": " + Text(c.mine) +
                    (c.theirs ? " / " + Text(*c.theirs) : ""));
  return texts;
}

// One call of UpdateTable: table, folder, base and shipped go in; result, counts and conflicts
// must come out. A base lines up by place with the first records of the folder, and folder records
// past its end are the user's own.
struct UpdateCase {
  const char* name;
  Table table;
  std::vector<std::string> folder;
  std::optional<std::vector<std::string>> base;  // the records whose hashes the base holds
  std::vector<std::string> shipped;
  std::vector<std::string> result;
  TableCounts counts;  // added, changed, removed, kept, conflicting
  std::vector<std::string> conflicts;
};

const std::vector<std::string> ABC = {"a1 a2 a3 a4", "b1 b2 b3 b4", "c1 c2 c3 c4"};

// Where both sides changed a record, the user's words stay in the result and the shipped ones are
// only reported: "b1 mine b3 b4" against a shipped "b1 b2 b3 new" gives 2 kept, 1 conflicting. If
// shipped still equals the base, or the user already has the new words, the record counts as kept.
const UpdateCase UpdateCases[] = {
    {"untouched", Table::Entries, ABC, ABC, ABC, ABC, {0, 0, 0, 3, 0}, {}},
    {"changed",
     Table::Entries,
     ABC,
     ABC,
     {"a1 a2 a3 a4", "b1 B2 b3 b4", "c1 c2 c3 c4"},
     {"a1 a2 a3 a4", "b1 B2 b3 b4", "c1 c2 c3 c4"},
     {0, 1, 0, 2, 0},
     {}},
    {"changed spelling only",
     Table::Entries,
     {"a1 a2 a3 a4|á3"},
     {{"a1 a2 a3 a4|á3"}},
     {"a1 a2 a3 a4|ä3"},
     {"a1 a2 a3 a4|ä3"},
     {0, 1, 0, 0, 0},
     {}},
    {"removed",
     Table::Entries,
     ABC,
     ABC,
     {"a1 a2 a3 a4", "c1 c2 c3 c4"},
     {"a1 a2 a3 a4", "c1 c2 c3 c4"},
     {0, 0, 1, 2, 0},
     {}},
    {"added",
     Table::Entries,
     ABC,
     ABC,
     {"a1 a2 a3 a4", "x1 x2 x3 x4", "b1 b2 b3 b4", "c1 c2 c3 c4"},
     {"a1 a2 a3 a4", "x1 x2 x3 x4", "b1 b2 b3 b4", "c1 c2 c3 c4"},
     {1, 0, 0, 3, 0},
     {}},
    {"overwritten, shipped the same",
     Table::Entries,
     {"a1 a2 a3 a4", "b1 mine b3 b4", "c1 c2 c3 c4"},
     ABC,
     ABC,
     {"a1 a2 a3 a4", "b1 mine b3 b4", "c1 c2 c3 c4"},
     {0, 0, 0, 3, 0},
     {}},
    {"overwritten and changed: a conflict",
     Table::Entries,
     {"a1 a2 a3 a4", "b1 mine b3 b4", "c1 c2 c3 c4"},
     ABC,
     {"a1 a2 a3 a4", "b1 b2 b3 new", "c1 c2 c3 c4"},
     {"a1 a2 a3 a4", "b1 mine b3 b4", "c1 c2 c3 c4"},
     {0, 0, 0, 2, 1},
     {"2 both changed: b1 mine b3 b4 / b1 b2 b3 new"}},
    {"overwritten to the new shipped words",
     Table::Entries,
     {"a1 a2 a3 a4", "b1 b2 b3 new", "c1 c2 c3 c4"},
     ABC,
     {"a1 a2 a3 a4", "b1 b2 b3 new", "c1 c2 c3 c4"},
     {"a1 a2 a3 a4", "b1 b2 b3 new", "c1 c2 c3 c4"},
     {0, 0, 0, 3, 0},
     {}},
    {"overwritten and removed: kept among the user's own",
     Table::Entries,
     {"a1 a2 a3 a4", "b1 mine b3 b4", "c1 c2 c3 c4", "u1 u2 u3 u4"},
     ABC,
     {"a1 a2 a3 a4", "c1 c2 c3 c4"},
     {"a1 a2 a3 a4", "c1 c2 c3 c4", "b1 mine b3 b4", "u1 u2 u3 u4"},
     {0, 0, 0, 3, 1},
     {"3 shipped removed: b1 mine b3 b4"}},
    {"the user's own after the shipped records",
     Table::Entries,
     {"a1 a2 a3 a4", "b1 b2 b3 b4", "u1 u2 u3 u4"},
     {{"a1 a2 a3 a4", "b1 b2 b3 b4"}},
     {"x1 x2 x3 x4", "a1 a2 a3 a4", "b1 b2 b3 b4"},
     {"x1 x2 x3 x4", "a1 a2 a3 a4", "b1 b2 b3 b4", "u1 u2 u3 u4"},
     {1, 0, 0, 3, 0},
     {}},
    {"shipped addition equal to the user's own: not twice",
     Table::Entries,
     {"a1 a2 a3 a4", "b1 b2 b3 b4", "u1 u2 u3 u4"},
     {{"a1 a2 a3 a4", "b1 b2 b3 b4"}},
     {"a1 a2 a3 a4", "u1 u2 u3 u4", "b1 b2 b3 b4"},
     {"a1 a2 a3 a4", "u1 u2 u3 u4", "b1 b2 b3 b4"},
     {0, 0, 0, 3, 0},
     {}},
    // As many removed as added between two matches: paired one for one, words or not.
    {"a run of as many: one for one",
     Table::Entries,
     ABC,
     ABC,
     {"a1 a2 a3 a4", "x1 x2 x3 x4", "c1 c2 c3 c4"},
     {"a1 a2 a3 a4", "x1 x2 x3 x4", "c1 c2 c3 c4"},
     {0, 1, 0, 2, 0},
     {}},
    // Two removed, three added: b pairs with the shipped record that shares two words with it.
    {"a run of unequal counts: paired by two shared words",
     Table::Entries,
     {"a1 a2 a3 a4", "b1 b2 b3 b4", "d1 d2 d3 d4", "c1 c2 c3 c4"},
     {{"a1 a2 a3 a4", "b1 b2 b3 b4", "d1 d2 d3 d4", "c1 c2 c3 c4"}},
     {"a1 a2 a3 a4", "x1 x2 x3 x4", "y1 b2 y3 b4", "z1 b2 b3 z4", "c1 c2 c3 c4"},
     {"a1 a2 a3 a4", "x1 x2 x3 x4", "y1 b2 y3 b4", "z1 b2 b3 z4", "c1 c2 c3 c4"},
     {2, 1, 1, 2, 0},
     {}},
    // The user's words count: the overwritten record pairs by them, and so conflicts.
    {"unequal counts, the user's words paired",
     Table::Entries,
     {"a1 a2 a3 a4", "b1 mine b3 mine", "d1 d2 d3 d4", "c1 c2 c3 c4"},
     {{"a1 a2 a3 a4", "b1 b2 b3 b4", "d1 d2 d3 d4", "c1 c2 c3 c4"}},
     {"a1 a2 a3 a4", "y1 b2 y3 b4", "z1 mine z3 mine", "q1 q2 q3 q4", "c1 c2 c3 c4"},
     {"a1 a2 a3 a4", "y1 b2 y3 b4", "b1 mine b3 mine", "q1 q2 q3 q4", "c1 c2 c3 c4"},
     {2, 0, 1, 2, 1},
     {"3 both changed: b1 mine b3 mine / z1 mine z3 mine"}},
    // A blank and "─" are no words to share.
    {"unequal counts, blanks shared are no words",
     Table::Entries,
     {"a1 a2 a3 a4", "b1 - \xc4 b4", "d1 d2 d3 d4", "c1 c2 c3 c4"},
     {{"a1 a2 a3 a4", "b1 - \xc4 b4", "d1 d2 d3 d4", "c1 c2 c3 c4"}},
     {"a1 a2 a3 a4", "x1 - \xc4 x4", "y1 - y3 b4", "z1 z2 z3 z4", "c1 c2 c3 c4"},
     {"a1 a2 a3 a4", "x1 - \xc4 x4", "y1 - y3 b4", "z1 z2 z3 z4", "c1 c2 c3 c4"},
     {3, 0, 2, 2, 0},
     {}},
    // A record moved in the shipped table is the same record: the user's words stay, no conflict.
    {"moved",
     Table::Entries,
     {"a1 mine a3 a4", "b1 b2 b3 b4", "c1 c2 c3 c4"},
     ABC,
     {"b1 b2 b3 b4", "c1 c2 c3 c4", "a1 a2 a3 a4"},
     {"b1 b2 b3 b4", "c1 c2 c3 c4", "a1 mine a3 a4"},
     {0, 0, 0, 3, 0},
     {}},
    {"a base record the folder lacks comes back",
     Table::Entries,
     {"a1 a2 a3 a4"},
     {{"a1 a2 a3 a4", "b1 b2 b3 b4"}},
     {"a1 a2 a3 a4", "b1 b2 b3 new"},
     {"a1 a2 a3 a4", "b1 b2 b3 new"},
     {1, 0, 0, 1, 0},
     {}},
    {"no base: equal counts as shipped, the rest as the user's",
     Table::Entries,
     {"a1 a2 a3 a4", "u1 u2 u3 u4", "a1 a2 a3 a4", "k1 mine k3 k4"},
     std::nullopt,
     {"x1 x2 x3 x4", "a1 a2 a3 a4", "k1 k2 k3 k4"},
     {"x1 x2 x3 x4", "a1 a2 a3 a4", "k1 mine k3 k4", "u1 u2 u3 u4", "a1 a2 a3 a4"},
     {1, 0, 0, 3, 1},
     {"3 same words shipped: k1 mine k3 k4 / k1 k2 k3 k4"}},
    {"no base: a verb's infinitive names it",
     Table::VerbsNl,
     {"gaan ging gingen gegaan", "zijn was waren geweest"},
     std::nullopt,
     {"zijn was waren geweest", "gaan gong gongen gegaan", "doen deed deden gedaan"},
     {"zijn was waren geweest", "gaan ging gingen gegaan", "doen deed deden gedaan"},
     {1, 0, 0, 1, 1},
     {"2 same words shipped: gaan ging gingen gegaan / gaan gong gongen gegaan"}},
    {"English verbs: three forms",
     Table::VerbsEn,
     {"be was been", "go went gone"},
     {{"be was been", "go went gone"}},
     {"be was,were been", "go went gone"},
     {"be was,were been", "go went gone"},
     {0, 1, 0, 1, 0},
     {}},
    {"overwritten verb and changed: a conflict",
     Table::VerbsDe,
     {"essen isst ass gegessen"},
     {{"essen isst aß gegessen"}},
     {"essen ißt aß gegessen"},
     {"essen isst ass gegessen"},
     {0, 0, 0, 0, 1},
     {"1 both changed: essen isst ass gegessen / essen ißt aß gegessen"}},
};

// A missing base stays std::nullopt instead of becoming an empty list of hashes, so that
// UpdateTable can tell "no base" from a base without records.
std::optional<std::vector<folder::RecordHash>> BaseOf(Table table,
                                                      const std::optional<std::vector<std::string>>& base) {
  if (!base) return std::nullopt;
  return HashesOf(table, Rs(*base));
}

TEST(UpdateTable, EachCase) {
  for (const UpdateCase& c : UpdateCases) {
    SCOPED_TRACE(c.name);
    const TableMerge merge = UpdateTable(c.table, Rs(c.folder), BaseOf(c.table, c.base), Rs(c.shipped));
    EXPECT_EQ(Texts(merge.records), c.result);
    EXPECT_EQ(merge.counts, c.counts)
        << merge.counts.added << " added, " << merge.counts.changed << " changed, " << merge.counts.removed
        << " removed, " << merge.counts.kept << " kept, " << merge.counts.conflicting << " conflicting";
    EXPECT_EQ(Texts(merge.conflicts), c.conflicts);
    EXPECT_TRUE(merge.overflow.empty());
    // Every record of the folder is counted once, and every one that comes out.
    const TableCounts& n = merge.counts;
    // Removed records count only in the folder's sum and added ones only in the result's; a
    // conflicting record stays and counts in both. With counts {2, 1, 1, 2, 0} the folder has 1 +
    // 1 + 2 = 4 records and the result 2 + 1 + 2 = 5.
    EXPECT_EQ(n.changed + n.removed + n.kept + n.conflicting, static_cast<long>(c.folder.size()));
    EXPECT_EQ(n.added + n.changed + n.kept + n.conflicting, static_cast<long>(merge.records.size()));

    // The next update from the same shipped table over the new base changes nothing.
    const TableMerge again =
        UpdateTable(c.table, merge.records, HashesOf(c.table, Rs(c.shipped)), Rs(c.shipped));
    EXPECT_EQ(again.records, merge.records);
    // A conflict is reported once. The new base equals the shipped table, so the user's words left
    // in place are now an overwrite of a record that shipped did not change, and count as kept.
    EXPECT_TRUE(again.conflicts.empty());
    EXPECT_EQ(again.counts.kept, static_cast<long>(merge.records.size()));
  }
}

// Records 1 to n: "w1 W1 s1 e1" ...
std::vector<Record> Numbered(std::size_t first, std::size_t last) {
  // Both ends are included: Numbered(9997, 10001) gives five records. The number stands in all
  // four words, so no two records share one.
  std::vector<Record> records;
  for (std::size_t n = first; n <= last; ++n) {
    const std::string k = std::to_string(n);
    records.push_back(R("w" + k + " W" + k + " s" + k + " e" + k));
  }
  return records;
}

// The folder has 9997 records from the base and one of the user's own; shipped adds 9998, 9999 and
// 10000, which makes 10001. Taking off the two that overflow leaves 9999, and the user's record is
// not among them.
TEST(UpdateTable, WhatWouldPassTheBoundIsTheLastShippedAdditions) {
  std::vector<Record> folderRecords = Numbered(1, 9997);
  // Copied before the user's record is appended, so that its hash is not in the base and it counts
  // as the user's own.
  const std::vector<Record> base = folderRecords;
  folderRecords.push_back(R("mine mine mine mine"));
  std::vector<Record> shipped = Numbered(1, 10000);
  const TableMerge merge =
      UpdateTable(Table::Entries, folderRecords, HashesOf(Table::Entries, base), shipped);
  // The merged list still holds the overflowing records; overflow names them as well.
  EXPECT_EQ(merge.records.size(), 10001u);
  EXPECT_EQ(Texts(merge.overflow),
            (std::vector<std::string>{"w9999 W9999 s9999 e9999", "w10000 W10000 s10000 e10000"}));
}

// MergeTable takes no base and only adds. In the first row y is added, a is skipped because the
// folder has it, x is added, and the second y is skipped because the first is already in.
TEST(MergeTable, EachCase) {
  const struct {
    const char* name;
    Table table;
    std::vector<std::string> folder, source, result;
    // In each row these three add up to the number of source records. For the Dutch and English
    // words, "b1 other b3 b4" conflicts, its repeat is skipped, and "b1 b2 b3 b4x" differs in the
    // English word and is added: 1, 1, 1.
    long added, skipped, conflicting;
    std::vector<std::string> conflicts;
  } cases[] = {
      {"appended once, in order",
       Table::Entries,
       {"a1 a2 a3 a4"},
       {"y1 y2 y3 y4", "a1 a2 a3 a4", "x1 x2 x3 x4", "y1 y2 y3 y4"},
       {"a1 a2 a3 a4", "y1 y2 y3 y4", "x1 x2 x3 x4"},
       2,
       2,
       0,
       {}},
      {"the same words, another spelling: skipped",
       Table::Entries,
       {"a1 a2 a3 a4|á3"},
       {"a1 a2 a3 a4|ä3"},
       {"a1 a2 a3 a4|á3"},
       0,
       1,
       0,
       {}},
      {"a spelling travels with its entry",
       Table::Entries,
       {"a1 a2 a3 a4"},
       {"b1 b2 b3 b4|b3ť"},
       {"a1 a2 a3 a4", "b1 b2 b3 b4|b3ť"},
       1,
       0,
       0,
       {}},
      {"the Dutch and English words of one of the folder's: a possible correction",
       Table::Entries,
       {"a1 a2 a3 a4", "b1 b2 b3 b4"},
       {"b1 other b3 b4", "b1 other b3 b4", "b1 b2 b3 b4x"},
       {"a1 a2 a3 a4", "b1 b2 b3 b4", "b1 b2 b3 b4x"},
       1,
       1,
       1,
       {"2 possible correction: b1 b2 b3 b4 / b1 other b3 b4"}},
      {"verbs by their infinitive",
       Table::VerbsDe,
       {"essen isst aß gegessen"},
       {"essen ißt aß gegessen", "sein bist war gewesen"},
       {"essen isst aß gegessen", "sein bist war gewesen"},
       1,
       0,
       1,
       {"1 possible correction: essen isst aß gegessen / essen ißt aß gegessen"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TableMerge merge = MergeTable(c.table, Rs(c.folder), Rs(c.source));
    EXPECT_EQ(Texts(merge.records), c.result);
    // Every folder record counts as kept, even one named in a conflict, whereas UpdateTable counts
    // such a record as conflicting instead. The conflicting count is of source records, so a
    // folder of two can give two kept and one conflicting.
    EXPECT_EQ(merge.counts,
              (TableCounts{c.added, 0, 0, static_cast<long>(c.folder.size()), c.conflicting, c.skipped}));
    EXPECT_EQ(Texts(merge.conflicts), c.conflicts);
    EXPECT_TRUE(merge.overflow.empty());
  }
  // 9997 and 9998 are in the folder already, so 9999, 10000 and 10001 are added. The first of them
  // brings the table to 9999 records; the other two pass the bound.
  const TableMerge over = MergeTable(Table::Entries, Numbered(1, 9998), Numbered(9997, 10001));
  EXPECT_EQ(Texts(over.overflow),
            (std::vector<std::string>{"w10000 W10000 s10000 e10000", "w10001 W10001 s10001 e10001"}));
}

// Against the table of lengths, on random lists of few values (many repeats); and on a list of one
// value repeated, which matches each by its rank.
TEST(CommonSubsequence, IsALongestOneInOrder) {
  // The second list copies the 1500 ones before the 2 goes in. The 2 then stands first in one list
  // and last in the other, so matching it would rule out every 1; the longest sequence is the ones
  // alone.
  std::vector<folder::RecordHash> same(1500, 1), other = same;
  same.insert(same.begin(), 2);
  other.push_back(2);
  EXPECT_EQ(CommonSubsequence(same, other).size(), 1500u);
  std::mt19937 random(7);
  for (int round = 0; round < 300; ++round) {
    std::vector<folder::RecordHash> a(random() % 30), b(random() % 30);
    const unsigned values = 1 + random() % 6;
    for (auto& x : a) x = random() % values;
    for (auto& x : b) x = random() % values;
    // Every third round puts the first half of a before b, so that the lists share at least that
    // run: with 9 values in a, the first 4.
    if (round % 3 == 0) b.insert(b.begin(), a.begin(), a.begin() + static_cast<long>(a.size() / 2));
    // Each cell holds the longest common length of a from i on and b from j on. The extra row and
    // column stay 0 for the empty ends, so the step below can read i + 1 and j + 1 unchecked.
    std::vector<std::vector<int>> length(a.size() + 1, std::vector<int>(b.size() + 1, 0));
    // Runs backwards, as each cell needs the ones after it. The test comes before the decrement,
    // so the unsigned index reaches 0 without wrapping.
    for (std::size_t i = a.size(); i-- > 0;)
      for (std::size_t j = b.size(); j-- > 0;)
        length[i][j] = a[i] == b[j] ? length[i + 1][j + 1] + 1 : std::max(length[i + 1][j], length[i][j + 1]);
    const auto matches = CommonSubsequence(a, b);
    // Only the length is compared, since two lists can have several longest sequences; the pairs
    // themselves are checked below.
    ASSERT_EQ(static_cast<int>(matches.size()), length[0][0]);
    for (std::size_t k = 0; k < matches.size(); ++k) {
      EXPECT_EQ(a[matches[k].first], b[matches[k].second]);
      if (k > 0) {
        // Both places must rise strictly, so no element is matched twice and no two matches cross.
        EXPECT_TRUE(matches[k - 1].first < matches[k].first && matches[k - 1].second < matches[k].second);
      }
    }
  }
}

}  // namespace
}  // namespace verbina::data
