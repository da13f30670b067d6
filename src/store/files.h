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
  // Cuts a file back to its first `records` whole records (or extends it with zero bytes).
  void TruncateRecords(int file, double records);
  // Takes back an unfinished change (see BeginUndo), then flushes and closes files 1 to 11 in
  // that order. Safe to call more than once.
  void CloseDataFiles();

  // Changes between BeginUndo and EndUndo are taken back when a record access in between fails:
  // before the failure is reported, the remembered records are written back (latest first) and
  // the remembered files cut back to their lengths, so that the files stay whole.
  void BeginUndo();
  void RememberLength(int file);                                    // cut back to its length now
  void RememberRecord(int file, double n, std::string_view bytes);  // record n written back as bytes
  void EndUndo();

  // Field access on the file's buffer; fields are numbered from 1 in record order.
  void SetField(int file, int field, std::string_view text);  // cut or blank-padded
  std::string Field(int file, int field) const;               // all its characters
  // The same without a copy; valid until the file's buffer next changes.
  std::string_view FieldView(int file, int field) const;
  // The whole record buffer.
  std::string_view RecordView(int file) const;
  void SetRecord(int file, std::string_view bytes);  // cut or blank-padded to the record length
  int FieldCount(int file) const;
  int FieldWidth(int file, int field) const;

  // The record number held by a number field: leading blanks (tab, line feed) skipped, then digits.
  static long NumberFieldValue(std::string_view field);
  // The text stored in a number field for a record number: a blank and the digits.
  static std::string NumberFieldText(long number);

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

  double RecordCount = 0;           // length of hol.ned / 20, not rounded
  std::array<long, 3> VerbCount{};  // whole records of hol.grm, nem.grm, ang.grm
  long VerbCountOf(int file) const { return VerbCount[static_cast<std::size_t>(file - HolGrm)]; }

  bool IsOpen(int file) const;

 private:
  std::string PathOf(int file) const;
  std::int64_t RecordOffset(int file, double n);
  std::int64_t LengthOf(int file);
  [[noreturn]] void FailWith(int code, const std::string& what);
  [[noreturn]] void FailSystem(const std::string& what, int error);

  void Undo() noexcept;

  struct UndoStep {
    int file;
    std::int64_t offset;  // where the bytes go back, or the length to cut back to
    std::string bytes;    // empty: cut back
  };

  StepHooks& hooks_;
  bool undoing_ = false;
  std::vector<UndoStep> undo_;
  std::string directory_;
  FileSystem& fileSystem_;
  std::array<std::unique_ptr<RecordFile>, DataFileCount> files_;
  std::array<std::vector<char>, DataFileCount> buffers_;
};

}  // namespace verbina
