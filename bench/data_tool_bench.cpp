// verbina-data over a 9,999-entry folder: lookup and check as the commands run them (output
// included; a word that nothing matches with the near words suggested for it), against the bare read of the
// eight word and index files; import of 9,999 entries; and the four dictionaries exported in both formats
// (goal: under 300 ms).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>

#include "data_tool/commands.h"
#include "data_tool/export.h"
#include "data_tool/sources.h"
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
  Folder() {
    std::vector<EntryWords> entries;
    for (int i = 1; i <= Entries; ++i) {
      char words[4][24];
      std::snprintf(words[0], sizeof words[0], "woord%05d", i);
      std::snprintf(words[1], sizeof words[1], "Wort%05d", i);
      std::snprintf(words[2], sizeof words[2], "slovo%05d", i);
      std::snprintf(words[3], sizeof words[3], "word%05d", i);
      entries.push_back({words[0], words[1], words[2], words[3]});
    }
    data::Sources tables;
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
  testing::TempDir dirFolder, sourcesFolder, targetFolder;
  const std::string dir = dirFolder.path(), sources = sourcesFolder.path(), target = targetFolder.path();
};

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

void Lookup(benchmark::State& state, const std::string& word, int expected) {
  for (auto _ : state) {
    std::ostringstream out, err;
    if (data::Lookup(Shared().dir, word, 0, false, out, err) != expected)
      state.SkipWithError("unexpected status");
    benchmark::DoNotOptimize(out.str());
  }
}

void BM_LookupTenPrefixMatches(benchmark::State& state) { Lookup(state, "Wort0500", data::ExitOk); }
void BM_LookupNothingFound(benchmark::State& state) { Lookup(state, "zzz", data::ExitProblems); }
void BM_LookupEveryEntry(benchmark::State& state) { Lookup(state, "w", data::ExitOk); }
// Two letters swapped: one word is one apart, some 40 are two apart.
void BM_LookupNothingFoundSuggestions(benchmark::State& state) {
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
    if (data::Import(Shared().target, Shared().sources, false, false, out, err) != data::ExitOk)
      state.SkipWithError(err.str().c_str());
  }
}

void BM_ExportStardictAndDictd(benchmark::State& state) {
  testing::TempDir stardict, dictd;
  for (auto _ : state) {
    std::ostringstream out, err;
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
BENCHMARK(BM_ExportStardictAndDictd)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace verbina
