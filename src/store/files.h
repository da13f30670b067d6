#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "store/formats.h"
#include "store/record_file.h"
#include "store/step_hooks.h"

namespace verbina {

// The eleven fixed-record data files. Every record access is one positioned read or write
// of one record; nothing is cached beyond one buffer per file.
class DataFiles {
 public:
  DataFiles(StepHooks& hooks, std::string directory = ".", FileSystem& fileSystem = PosixFileSystem());
  ~DataFiles();
  DataFiles(const DataFiles&) = delete;
  DataFiles& operator=(const DataFiles&) = delete;

  static std::string_view FileName(int file);
  static int RecordLength(int file);

  // Opens files 1 to 11 (creating missing ones empty), lays out their fields and counts them.
  void OpenDataFiles();
  // Reads record n (rounded to a whole number) into the file's buffer; bytes past the end read as 0.
  void ReadRecord(int file, double n);
  // Writes the file's buffer as record n (rounded to a whole number).
  void WriteRecord(int file, double n);
  // Takes back an unfinished change (see Change), then flushes and closes files 1 to 11 in that
  // order. Safe to call more than once.
  void CloseDataFiles();

  // A change of several records that is made whole or not at all. What it keeps is put back
  // (latest first) when a record access fails while it is open, before the failure is
  // reported; when the files are closed; and when it ends without Commit. One at a time: opening
  // a second while one is open throws std::logic_error.
  class Change {
   public:
    explicit Change(DataFiles& files);
    ~Change();
    Change(const Change&) = delete;
    Change& operator=(const Change&) = delete;

    // The file is cut back to its present length.
    void KeepLength(int file);
    // Record n gets these bytes back (what it holds now); they must be one whole record.
    void KeepRecord(int file, double n, std::string_view bytes);
    // The change stands. A record count above RecordCount becomes RecordCount: an entry that
    // the change appends counts from here on.
    void Commit(double recordCount = 0);

   private:
    friend class DataFiles;
    enum class Kind { Length, Record };
    struct Step {
      Kind kind;
      int file;
      std::int64_t offset;  // the length to cut back to, or where the bytes go back
      std::string bytes;
    };
    void RollBack() noexcept;

    DataFiles& files_;
    std::vector<Step> steps_;
    bool open_ = true;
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

 private:
  std::int64_t RecordOffset(int file, double n);
  std::int64_t LengthOf(int file);
  [[noreturn]] void FailWith(int code, const std::string& what);
  [[noreturn]] void FailSystem(const std::string& what, int error);

  StepHooks& hooks_;
  double recordCount_ = 0;
  Change* change_ = nullptr;  // the open change
  std::string directory_;
  FileSystem& fileSystem_;
  std::array<std::unique_ptr<RecordFile>, DataFileCount> files_;
  std::array<std::vector<char>, DataFileCount> buffers_;
};

}  // namespace verbina
