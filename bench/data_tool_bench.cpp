// verbina-data over a 9,999-entry folder: lookup and check as the commands run them (output
// included; a word that nothing matches with the near words suggested for it), against the bare
// read of the eight word and index files; import of 9,999 entries; update and merge into folders
// of as many (goal: within twice the import); and the four dictionaries exported in both formats
// (goal: under 300 ms).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "data_tool/commands.h"
#include "data_tool/export.h"
#include "data_tool/merge.h"
#include "data_tool/sources.h"
#include "folder/base.h"
#include "folder/folder.h"
#include "folder/new_file.h"
#include "store/dictionary_build.h"
#include "store/files.h"
#include "store/formats.h"
#include "support/temp_folder.h"

namespace verbina {
namespace {

constexpr int Entries = 9'999;

// A folder of 9,999 entries and 150 verbs per verb file, and its source tables.
struct Folder {
  // The tables are built in memory first and both folders are written from them, so dir and
  // sources hold the same dictionary. target is left empty for the import to write to.
  Folder() {
    std::vector<EntryWords> entries;
    for (int i = 1; i <= Entries; ++i) {
      char words[4][24];
      // Zero padding to five digits gives every number the same width, so a prefix picks a known
      // set of words and byte order is number order.
      std::snprintf(words[0], sizeof words[0], "woord%05d", i);
      std::snprintf(words[1], sizeof words[1], "Wort%05d", i);
      std::snprintf(words[2], sizeof words[2], "slovo%05d", i);
      std::snprintf(words[3], sizeof words[3], "word%05d", i);
      entries.push_back({words[0], words[1], words[2], words[3]});
    }
    tables.Rows(data::Table::Entries).assign(entries.begin(), entries.end());
    for (int i = 1; i <= 150; ++i) {
      const std::string verb = "verb" + std::to_string(i);
      tables.Rows(data::Table::VerbsNl).push_back({verb, "a", "b", "c"});
      tables.Rows(data::Table::VerbsDe).push_back({verb, "a", "b", "c"});
      tables.Rows(data::Table::VerbsEn).push_back({verb, "a", "b", ""});
    }
    const auto files = data::DataFilesOf(tables);
    for (int file = 1; file <= DataFileCount; ++file)
      folder::WriteSyncedFile(PathIn(dir, DataFiles::FileName(file)), files[FileSlot(file)]);
    for (data::Table table : data::Tables)
      folder::WriteSyncedFile(PathIn(sources, data::TableLayoutOf(table).fileName),
                              data::TableText(table, tables.Rows(table)));
  }
  data::Sources tables;
  // The folders are declared before the strings because members are initialised in this order and
  // each string reads its folder's path().
  testing::TempDir dirFolder, sourcesFolder, targetFolder;
  const std::string dir = dirFolder.path(), sources = sourcesFolder.path(), target = targetFolder.path();
};

// Built at the first call and kept for the whole run. The update and merge benchmarks change
// folders of their own, so that the lookups still find these entries.
Folder& Shared() {
  static Folder folder;
  return folder;
}

void BM_BareReadOfTheEightFiles(benchmark::State& state) {
  for (auto _ : state) {
    std::size_t bytes = 0;
    for (int file = HolNed; file <= AngAbc; ++file)
      bytes += folder::ReadFile(PathIn(Shared().dir, DataFiles::FileName(file))).size();
    benchmark::DoNotOptimize(bytes);
  }
}

// Comparing the status makes a lookup that took another path fail instead of being timed as the
// expected case.
void Lookup(benchmark::State& state, const std::string& word, int expected) {
  for (auto _ : state) {
    std::ostringstream out, err;
    if (data::Lookup(Shared().dir, word, 0, false, out, err) != expected)
      state.SkipWithError("unexpected status");
    benchmark::DoNotOptimize(out.str());
  }
}

// The prefix fits Wort05000 to Wort05009, hence ten.
void BM_LookupTenPrefixMatches(benchmark::State& state) { Lookup(state, "Wort0500", data::ExitOk); }
void BM_LookupNothingFound(benchmark::State& state) { Lookup(state, "zzz", data::ExitProblems); }
void BM_LookupEveryEntry(benchmark::State& state) { Lookup(state, "w", data::ExitOk); }
// Two letters swapped: one word is one apart, some 40 are two apart.
void BM_LookupNothingFoundSuggestions(benchmark::State& state) {
  // woord05000 is the word one swap away; a changed digit on top of it, as in woord05001, makes
  // two. Suggestions are not matches, so the status expected is still ExitProblems.
  Lookup(state, "woodr05000", data::ExitProblems);
}

void BM_Check(benchmark::State& state) {
  for (auto _ : state) {
    std::ostringstream out, err;
    if (data::Check(Shared().dir, false, out, err) != data::ExitOk) state.SkipWithError(out.str().c_str());
  }
}

void BM_Import(benchmark::State& state) {
  for (auto _ : state) {
    std::ostringstream out, err;
    // Nothing empties target between iterations: the very first import finds an empty folder, each
    // later one the files of the import before it.
    if (data::Import(Shared().target, Shared().sources, false, false, out, err) != data::ExitOk)
      state.SkipWithError(err.str().c_str());
  }
}

// A folder's files by name, put back before each run of a writer (backups gone).
struct Pristine {
  // Keeps the bytes of the folder's files as they are at construction, so that Restore needs no
  // second folder to copy from.
  explicit Pristine(const std::string& folder) : folder(folder) {
    for (const auto& entry : std::filesystem::directory_iterator(folder))
      files.emplace_back(entry.path().filename(), folder::ReadFile(entry.path()));
  }
  void Restore() const {
    // Everything is removed first, because writing the kept files alone would leave behind files
    // that a writer added.
    for (const auto& entry : std::filesystem::directory_iterator(folder))
      std::filesystem::remove(entry.path());
    for (const auto& [name, bytes] : files) folder::WriteSyncedFile(PathIn(folder, name), bytes);
  }
  std::string folder;
  std::vector<std::pair<std::string, std::string>> files;
};

void WriteFolder(const std::string& folder, const data::Sources& sources) {
  const auto files = data::DataFilesOf(sources);
  for (int file = 1; file <= DataFileCount; ++file)
    folder::WriteSyncedFile(PathIn(folder, DataFiles::FileName(file)), files[FileSlot(file)]);
  folder::WriteSyncedFile(PathIn(folder, "slo.utf"), data::SpellingFileOf(sources));
}

// An update of 9,999 entries: the folder holds 9,900 shipped ones (every 200th overwritten) and 99
// of the user's; the newer shipped dictionary changes every 100th (50 conflicts), removes 99 others
// and adds 30, and changes a verb of each table.
struct UpdateCase {
  // old is the dictionary that both sides started from; mine, the user's, and fresh, the newer
  // shipped one, are copies of it that are changed separately. Only mine and fresh are written as
  // dictionaries; old survives as the hashes in the base.
  UpdateCase() {
    data::Sources old;
    const std::vector<data::Row>& all = Shared().tables.Rows(data::Table::Entries);
    old.tables = Shared().tables.tables;
    old.Rows(data::Table::Entries).assign(all.begin(), all.begin() + 9'900);
    data::Sources mine = old, fresh = old;
    std::vector<data::Row>& own = mine.Rows(data::Table::Entries);
    // Indexes 99, 299 up to 9,899 are 50 entries. fresh changes these too, in column 3 instead of
    // 1, which makes them the conflicts; its other 49 changes, at 199 up to 9,799, meet an entry
    // that the user left alone.
    for (std::size_t n = 99; n < own.size(); n += 200) own[n][1] += "x";
    own.insert(own.end(), all.begin() + 9'900, all.end());
    std::vector<data::Row>& rows = fresh.Rows(data::Table::Entries);
    rows.clear();
    for (std::size_t n = 0; n < 9'900; ++n) {
      // Drops 49, 149 up to 9,849, which is 99 entries. The user has changed none of them, since
      // those indexes end in 99.
      if (n % 100 == 49) continue;
      rows.push_back(all[n]);
      if (n % 100 == 99) rows.back()[3] += "s";
      // Adds after 0, 330 up to 9,570, which is 30 entries. Multiples of 330 end in 0, so neither
      // of the two conditions above holds for the same n.
      if (n % 330 == 0) rows.push_back({"nieuw" + std::to_string(n), "neu", "novy", "new"});
    }
    for (data::Table table : {data::Table::VerbsNl, data::Table::VerbsDe, data::Table::VerbsEn})
      fresh.Rows(table)[7][1] = "z";
    WriteFolder(dir, mine);
    folder::Base base;
    // Hashing old, not mine, is what lets a difference be put down to the user or to the newer
    // dictionary. The base is indexed by position in data::Tables, not by the table's value.
    for (std::size_t t = 0; t < data::Tables.size(); ++t)
      base.tables[t] = data::HashesOf(data::Tables[t], data::RecordsOf(old, data::Tables[t]));
    folder::WriteSyncedFile(PathIn(dir, folder::BaseFileName), folder::BaseText(base));
    WriteFolder(shipped, fresh);
  }
  testing::TempDir dirFolder, shippedFolder;
  const std::string dir = dirFolder.path(), shipped = shippedFolder.path();
};

void BM_UpdateOf9999Entries(benchmark::State& state) {
  static const UpdateCase update;
  const Pristine pristine(update.dir);
  for (auto _ : state) {
    // An update leaves dir changed, so the folder is put back before each one, outside the
    // measured time.
    state.PauseTiming();
    pristine.Restore();
    state.ResumeTiming();
    std::ostringstream out, err;
    if (data::Update(update.dir, update.shipped, false, out, err) != data::ExitOk)
      state.SkipWithError(err.str().c_str());
  }
}

// A merge of the 9,999 entries of the tables into a folder of the first 9,000 of them.
void BM_MergeOf9999Entries(benchmark::State& state) {
  static const testing::TempDir dir;
  static const bool written = [] {
    // Cuts a copy, because the shared tables have to keep all 9,999 entries. The merge then finds
    // 9,000 entries present and 999 to add.
    data::Sources first = Shared().tables;
    first.Rows(data::Table::Entries).resize(9'000);
    WriteFolder(dir.path(), first);
    return true;
  }();
  benchmark::DoNotOptimize(written);
  const Pristine pristine(dir.path());
  for (auto _ : state) {
    state.PauseTiming();
    pristine.Restore();
    state.ResumeTiming();
    std::ostringstream out, err;
    if (data::Merge(dir.path(), Shared().sources, false, out, err) != data::ExitOk)
      state.SkipWithError(err.str().c_str());
  }
}

void BM_ExportStardictAndDictd(benchmark::State& state) {
  testing::TempDir stardict, dictd;
  for (auto _ : state) {
    std::ostringstream out, err;
    // Both formats are written in one iteration, so the time reported is the sum of the two.
    for (const auto& [format, target] : {std::pair(data::ExportFormat::Stardict, &stardict.path()),
                                         std::pair(data::ExportFormat::Dictd, &dictd.path())}) {
      if (data::ExportDictionaries(Shared().dir, *target, {format, {}, false, "2026-01-31"}, out, err) !=
          data::ExitOk)
        state.SkipWithError(err.str().c_str());
    }
  }
}

BENCHMARK(BM_BareReadOfTheEightFiles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LookupTenPrefixMatches)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LookupNothingFound)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LookupEveryEntry)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LookupNothingFoundSuggestions)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Check)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Import)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdateOf9999Entries)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MergeOf9999Entries)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportStardictAndDictd)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace verbina
