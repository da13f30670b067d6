#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "store/folder_lock.h"
#include "store/formats.h"
#include "store/journal.h"
#include "store/record_file.h"
#include "store/step_hooks.h"

namespace verbina {

// The eleven fixed-record data files. Every record access is one positioned read or write
// of one record; nothing is cached beyond one buffer per file.
//
// While they are open the folder's writer lock is held, so that no other writer changes them. A
// change (Change, IndexSort) is recorded in the folder's journal before its first write and the
// journal is removed once its files are flushed; opening the files first recovers what a killed
// writer left unfinished.
class DataFiles {
 public:
  DataFiles(StepHooks& hooks, std::string directory = ".", FileSystem& fileSystem = PosixFileSystem());
  ~DataFiles();
  DataFiles(const DataFiles&) = delete;
  DataFiles& operator=(const DataFiles&) = delete;

  static std::string_view FileName(int file);
  static int RecordLength(int file);

  // Takes the folder's writer lock unless one is held (refused with 75 when another writer holds
  // it), recovers an unfinished change of a killed writer (see Recovered), removes the leftovers
  // of a killed tool run, then opens files 1 to 11 (creating missing ones empty), lays out their
  // fields and counts them.
  void OpenDataFiles();
  // A lock on the folder taken beforehand (before the terminal is touched), held from now on.
  void HoldLock(FolderLock lock) { lock_ = std::move(lock); }
  // What the last OpenDataFiles recovered.
  const Recovery& Recovered() const { return recovered_; }
  // Reads record n (rounded to a whole number) into the file's buffer; bytes past the end read as 0.
  void ReadRecord(int file, double n);
  // Writes the file's buffer as record n (rounded to a whole number).
  void WriteRecord(int file, double n);
  // Takes back an unfinished change (see Change), finishes what a failed undo or an unfinished
  // sort left in the journal where it can, flushes and closes files 1 to 11 in that order and
  // releases the lock. Safe to call more than once.
  void CloseDataFiles();

  // A change of several records that is made whole or not at all. What it keeps is put back
  // (latest first) when a record access fails while it is open, before the failure is
  // reported; when the files are closed; and when it ends without Commit. One at a time: opening
  // a second while one is open throws std::logic_error. What it keeps goes into the journal
  // before its first write, so that a kill or a power cut is undone at the next start; when
  // the undo itself fails, the failure's detail says so and the journal stays. Inside an
  // IndexSort the sort's journal covers it: no journal of its own, no flush.
  class Change {
   public:
    explicit Change(DataFiles& files);
    ~Change();
    Change(const Change&) = delete;
    Change& operator=(const Change&) = delete;

    // The file is cut back to its present length. Kept before the change's first write.
    void KeepLength(int file);
    // Record n gets these bytes back (what it holds now); they must be one whole record. What a
    // record beyond the file's end adds is taken back by keeping the file's length as well.
    void KeepRecord(int file, double n, std::string_view bytes);
    // The folder's file `name` (not one of the eleven: the spelling file) gets these bytes whole
    // when the change commits, and keeps its own when the change is undone or killed. At the
    // commit, once the records are flushed, a copy of the old file is written beside it and the
    // journal renames the copy back until the change stands; then the new bytes, written beside
    // it, are renamed over it. May be called at any time while the change is open.
    void ReplaceFile(std::string name, std::string bytes);
    // The change stands: its files are flushed and its journal removed. A record count above
    // RecordCount becomes RecordCount: an entry that the change appends counts from here on.
    void Commit(double recordCount = 0);

   private:
    friend class DataFiles;
    void Keep(JournalStep step);
    // The files of ReplaceFile put in place, under the journal when it has begun.
    void ReplaceFiles();
    // False when a write of the undo failed: the journal then stays.
    bool RollBack() noexcept;
    // The files of what it keeps, in order.
    std::vector<int> KeptFiles() const;

    DataFiles& files_;
    std::vector<JournalStep> steps_;
    std::vector<std::pair<std::string, std::string>> replacements_;  // name, new bytes
    std::vector<std::pair<std::string, std::string>> backups_;       // copy of the old file, name
    bool open_ = true;
    bool journaled_ = true;  // false inside an IndexSort
    bool journalStarted_ = false;
    bool written_ = false;
  };

  // The sort of the indexes, journaled once. A committed change of an index leaves the journal
  // saying that the indexes are to be sorted (or, when a sort's first write comes first, the sort
  // says so then), so that the next start rebuilds the indexes from the word files should the
  // run stop before the sort is done. Done flushes the indexes and removes the journal; a sort
  // left unfinished keeps it, and closing the files rebuilds the indexes where it can.
  class IndexSort {
   public:
    explicit IndexSort(DataFiles& files);
    ~IndexSort();
    IndexSort(const IndexSort&) = delete;
    IndexSort& operator=(const IndexSort&) = delete;
    void Done();

   private:
    DataFiles& files_;
  };

  // Field access on the file's buffer; fields are numbered from 1 in record order.
  void SetField(int file, int field, std::string_view text);  // cut or blank-padded
  std::string Field(int file, int field) const;               // all its characters
  // The same without a copy; valid until the file's buffer next changes.
  std::string_view FieldView(int file, int field) const;
  // The whole record buffer.
  std::string_view RecordView(int file) const;
  void SetRecord(int file, std::string_view bytes);  // cut or blank-padded to the record length
  int FieldCount(int file) const { return ValidFile(file) ? LayoutOf(file).fieldCount : 0; }
  int FieldWidth(int file, int field) const { return verbina::FieldWidth(file, field); }

  // The failure code for a system error number (errno) of a read or write.
  static int FailureCode(int error);
  // The failure code for a system error number of an open.
  static int OpenFailureCode(int error);

  // Records that hold at least one byte of the file now (a cut-off last record counts). Past
  // them every record reads as zero bytes, so a scan for a word or a record number may stop there.
  double StoredRecords(int file);

  // Reads index record n and returns the record number in its number field; a field that
  // holds none fails with 63, naming the index record ("slo.abc, record 2: no record number").
  long ReadRecordNumber(int indexFile, double n);

  // Length of hol.ned / 20, not rounded; raised by a change that appends an entry.
  double RecordCount() const { return recordCount_; }
  std::array<long, 3> VerbCount{};  // whole records of hol.grm, nem.grm, ang.grm
  long VerbCountOf(int file) const { return VerbCount[static_cast<std::size_t>(file - HolGrm)]; }

  bool IsOpen(int file) const;
  const std::string& Directory() const { return directory_; }

 private:
  std::int64_t RecordOffset(int file, double n);
  std::int64_t LengthOf(int file);
  [[noreturn]] void FailWith(int code, const std::string& what);
  [[noreturn]] void FailSystem(const std::string& what, int error);
  // Before a write: the journal of the open change or sort, when it is not written yet.
  void JournalBeforeWrite();
  // The journal of a change: its steps, and the sort that is owed after its undo.
  std::vector<JournalStep> ChangeJournal(const Change& change) const;
  // A journal left by a failed undo is recovered before the next change.
  void RecoverPending();
  // The journal once a change stands or is undone: a sort still owed, or none.
  int SettleJournal();
  void CloseFiles() noexcept;
  // Flushes the files; the first error, with the file's name in what.
  int SyncFiles(const std::vector<int>& files, std::string& what);

  StepHooks& hooks_;
  double recordCount_ = 0;
  Change* change_ = nullptr;  // the open change
  bool sorting_ = false;      // an IndexSort is open
  // The journal says that the indexes are to be sorted: a committed change of an index, or a sort
  // that has begun, until a sort is done.
  bool sortOwed_ = false;
  bool journalPending_ = false;  // a failed undo left the journal
  FolderLock lock_;
  Recovery recovered_;
  std::string directory_;
  FileSystem& fileSystem_;
  std::array<std::unique_ptr<RecordFile>, DataFileCount> files_;
  std::array<std::vector<char>, DataFileCount> buffers_;
};

}  // namespace verbina
