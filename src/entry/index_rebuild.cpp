#include <algorithm>
#include <array>
#include <string_view>

#include "entry/entry.h"
#include "session/screen_layout.h"

namespace verbina {

namespace {

// The files in the order they are sorted.
constexpr int SortOrder[] = {NemAbc, HolAbc, SloAbc, AngAbc};

using IndexBytes = std::array<char, IndexRecordLength>;

IndexBytes ReadIndexRecord(DataFiles& files, int file, double n) {
  files.ReadRecord(file, n);
  IndexBytes bytes;
  std::string_view record = files.RecordView(file);
  std::copy(record.begin(), record.end(), bytes.begin());
  return bytes;
}

std::string_view View(const IndexBytes& bytes) { return std::string_view(bytes.data(), bytes.size()); }

// True when a's key sorts after b's: the word fields alone decide.
bool SortsAfter(const IndexBytes& a, const IndexBytes& b) {
  return IndexKeyLess(View(b).substr(0, WordWidth), View(a).substr(0, WordWidth));
}

// Writes `first` at firstPos, then `second` at secondPos, as one step: no hotkey or signal is
// served between the two writes, and when one of them fails both records get their old bytes
// back before the failure is reported, so the index keeps each of its records once.
void Exchange(Session& s, int file, double firstPos, const IndexBytes& first, double secondPos,
              const IndexBytes& second) {
  DataFiles& files = s.Files;
  TextConsole::EventHold hold(s.Console);
  DataFiles::Change change(files);
  change.KeepRecord(file, firstPos, View(second));  // what each position held before
  change.KeepRecord(file, secondPos, View(first));
  files.SetRecord(file, View(first));
  files.WriteRecord(file, firstPos);
  files.SetRecord(file, View(second));
  files.WriteRecord(file, secondPos);
  change.Commit();
}

void SortIndex(Session& s, int file) {
  TextConsole& con = s.Console;
  DataFiles& files = s.Files;
  double lo = 2;
  // Positions 1 to the entry count; an index shorter than that (a damaged one) is sorted as far
  // as it holds records, so that no zero bytes from past its end are moved into it.
  double hi = std::min(s.LastPosition(), files.StoredRecords(file));
  for (;;) {
    con.RestartMicroTimer();
    long swaps = 0;
    for (double i = lo; i <= hi; ++i) {
      IndexBytes left = ReadIndexRecord(files, file, i - 1);
      IndexBytes right = ReadIndexRecord(files, file, i);
      if (SortsAfter(left, right)) {
        Exchange(s, file, i - 1, right, i, left);
        ++swaps;
      }
    }
    hi -= 1;
    MoveToMessageRow(con);
    if (file == NemAbc) con.SetColours(Green, Blue);
    con.WriteNumber(swaps);
    con.NextZone();
    con.WriteNumber(con.ReadMicroTimer());
    con.EndLine();

    con.RestartMicroTimer();
    swaps = 0;
    for (double i = hi; i >= lo; --i) {
      IndexBytes right = ReadIndexRecord(files, file, i);
      IndexBytes left = ReadIndexRecord(files, file, i - 1);
      if (SortsAfter(left, right)) {
        Exchange(s, file, i, left, i - 1, right);
        ++swaps;
      }
    }
    lo += 1;
    MoveToMessageRow(con);
    con.WriteNumber(swaps);
    con.WriteNumber(con.ReadMicroTimer());
    con.EndLine();
    // Only the backward pass decides: when it exchanged nothing, the file is sorted.
    if (swaps == 0) return;
  }
}

}  // namespace

void RebuildIndexes(Session& s) {
  DataFiles::IndexSort sort(s.Files);
  for (int file : SortOrder) SortIndex(s, file);
  sort.Done();
}

}  // namespace verbina
