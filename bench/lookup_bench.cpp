// Scans over a 9,999-entry index: the word search that finds nothing and the position search for
// the last record, against the same number of bare one-record preads.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "bench_backend.h"
#include "console/scripted_backend.h"
#include "console/text_console.h"
#include "session/lookup.h"
#include "session/session.h"
#include "shell/shell.h"
#include "store/dictionary_build.h"
#include "store/files.h"
#include "store/formats.h"
#include "support/session_rig.h"
#include "support/temp_folder.h"

namespace verbina {
namespace {

constexpr int Entries = 9'999;

struct Dictionary {
  // Every language gets the same word, generated in ascending order, so entry i is also record i
  // of each index.
  Dictionary() {
    std::vector<EntryWords> entries;
    for (int i = 1; i <= Entries; ++i) {
      char word[16];
      std::snprintf(word, sizeof word, "slovo%05d", i);
      entries.push_back({word, word, word, word});
    }
    std::array<std::string, 8> files = BuildWordAndIndexFiles(entries);
    for (int file = HolNed; file <= AngAbc; ++file) Write(DataFiles::FileName(file), files[FileSlot(file)]);
  }
  void Write(std::string_view name, const std::string& bytes) {
    FILE* f = std::fopen((dir + "/" + std::string(name)).c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  // dir reads folder.path() while it is initialised, so folder has to be declared first.
  testing::TempDir folder;
  const std::string dir = folder.path();
};

Dictionary& Shared() {
  static Dictionary dictionary;
  return dictionary;
}

struct Program : testing::SessionRig<BenchBackend> {
  Program() : SessionRig(Shared().dir) {
    session.LanguageLetter = "s";
    session.LanguageNumber = Slovak;
  }
};

void BM_BarePread(benchmark::State& state) {
  int fd =
      open((Shared().dir + "/" + std::string(DataFiles::FileName(SloAbc))).c_str(), O_RDONLY | O_CLOEXEC);
  char record[25];
  for (auto _ : state) {
    // Index records are 25 bytes and numbered from 1, so record 9,999 is read at 9,998 * 25 =
    // 249,950. One system call a record gives the floor for the two scans below.
    for (int k = 1; k <= Entries; ++k)
      benchmark::DoNotOptimize(pread(fd, record, sizeof record, static_cast<off_t>(k - 1) * 25));
  }
  close(fd);
  // Counts records, so that the rates of the three benchmarks compare per record.
  state.SetItemsProcessed(state.iterations() * Entries);
}

void BM_WordSearchNotFound(benchmark::State& state) {
  Program p;
  for (auto _ : state) {
    // The search takes its word from the scripted keys, so each iteration queues them anew. No
    // word begins with z, so the scan finds nothing to stop at.
    p.backend.Type("zzz\r");
    WordSearch(p.session);
  }
  state.SetItemsProcessed(state.iterations() * Entries);
}

void BM_FindIndexPositionOfLastRecord(benchmark::State& state) {
  Program p;
  // Slot 2 belongs to Slovak. Its words are in ascending order, so entry 9,999 sits at position
  // 9,999, behind every other record.
  p.session.RowRecords[2] = Entries;
  for (auto _ : state) FindIndexPosition(p.session, Slovak);
  // Checked once after the loop, outside the timing, since each iteration repeats the same search.
  if (p.session.IndexPosition[2] != Entries) state.SkipWithError("position not found");
  state.SetItemsProcessed(state.iterations() * Entries);
}

BENCHMARK(BM_BarePread)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WordSearchNotFound)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindIndexPositionOfLastRecord)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace verbina
