#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/step_hooks.h"

namespace verbina {

// File numbers of the eleven data files.
enum FileNumber : int {
  HolNed = 1,
  NemNed,
  SloNed,
  AngNed,  // word files, one per language
  HolAbc,
  NemAbc,
  SloAbc,
  AngAbc,  // index files
  HolGrm,
  NemGrm,
  AngGrm,  // verb files
};
constexpr int DataFileCount = 11;

// Failure codes of file operations.
constexpr int BadRecordNumber = 63;
constexpr int AccessDenied = 75;
constexpr int TooManyFiles = 67;
constexpr int OutOfMemory = 7;
constexpr int FileSystemFailure = 51;

// The eleven fixed-record data files. Every record access is one positioned read or write
// of one record on the file's descriptor; nothing is cached beyond one buffer per file.
class DataFiles {
 public:
  DataFiles(StepHooks& hooks, std::string directory = ".");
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
  // Flushes and closes files 1 to 11 in that order. Safe to call more than once.
  void CloseDataFiles();

  // Field access on the file's buffer; fields are numbered from 1 in record order.
  void SetField(int file, int field, std::string_view text);  // cut or blank-padded
  std::string Field(int file, int field) const;               // all its characters
  // The same without a copy; valid until the file's buffer next changes.
  std::string_view FieldView(int file, int field) const;
  int FieldCount(int file) const;
  int FieldWidth(int file, int field) const;

  // The record number held by a number field: leading blanks (tab, line feed) skipped, then digits.
  static long NumberFieldValue(std::string_view field);
  // The text stored in a number field for a record number: a blank and the digits.
  static std::string NumberFieldText(long number);

  // The failure code for a system error number (errno).
  static int FailureCode(int error);

  // Records that hold at least one byte of the file now (a cut-off last record counts). Past
  // them every record reads as zero bytes, so a scan for a word or a record number may stop there.
  double StoredRecords(int file);

  // Reads index record n and returns the record number in its number field; a field that
  // holds none fails with 63, naming the index record ("slo.abc, record 2: no record number").
  long ReadRecordNumber(int indexFile, double n);

  double RecordCount = 0;           // length of hol.ned / 20, not rounded
  std::array<long, 3> VerbCount{};  // whole records of hol.grm, nem.grm, ang.grm
  long VerbCountOf(int file) const { return VerbCount[static_cast<std::size_t>(file - HolGrm)]; }

  // What the last failure was about (file name and system message), for the error report.
  const std::string& LastFailure() const { return lastFailure_; }
  bool IsOpen(int file) const;

 private:
  std::string PathOf(int file) const;
  std::int64_t RecordOffset(int file, double n);
  [[noreturn]] void FailWith(int code, std::string what);
  [[noreturn]] void FailSystem(std::string what, int error);

  StepHooks& hooks_;
  std::string directory_;
  std::array<int, DataFileCount> fds_;
  std::array<std::vector<char>, DataFileCount> buffers_;
  std::string lastFailure_;
};

}  // namespace verbina
