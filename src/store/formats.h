#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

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

// The folder's base (folder/base.h), a text file that the tool's writers switch with the data
// files: the store knows its name only for the journal's renames.
inline constexpr std::string_view BaseFileName = "verbina.base";

// The place of a data file in an array of one element per file: files[FileSlot(HolNed)] is
// files[0].
constexpr std::size_t FileSlot(int file) { return static_cast<std::size_t>(file - 1); }

// Failure codes of file operations.
constexpr int BadRecordNumber = 63;
constexpr int AccessDenied = 75;
constexpr int TooManyFiles = 67;
constexpr int OutOfMemory = 7;
constexpr int FileSystemFailure = 51;

// Name, record length and field widths of one data file.
struct FileLayout {
  std::string_view name;
  int recordLength;
  int fieldCount;
  std::array<int, 4> widths;
};

inline constexpr std::array<FileLayout, DataFileCount> FileLayouts{{
    {"hol.ned", 20, 1, {20}},
    {"nem.ned", 20, 1, {20}},
    {"slo.ned", 20, 1, {20}},
    {"ang.ned", 20, 1, {20}},
    {"hol.abc", 25, 2, {20, 5}},
    {"nem.abc", 25, 2, {20, 5}},
    {"slo.abc", 25, 2, {20, 5}},
    {"ang.abc", 25, 2, {20, 5}},
    {"hol.grm", 48, 4, {12, 12, 12, 12}},
    {"nem.grm", 46, 4, {12, 12, 8, 14}},
    {"ang.grm", 30, 3, {10, 10, 10}},
}};

constexpr bool ValidFile(int file) { return file >= 1 && file <= DataFileCount; }
// The layout of file 1 to 11.
constexpr const FileLayout& LayoutOf(int file) { return FileLayouts[FileSlot(file)]; }
// The name of file 1 to 11 ("hol.ned").
inline std::string DataFileName(int file) { return std::string(LayoutOf(file).name); }
constexpr bool ValidField(int file, int field) {
  return ValidFile(file) && field >= 1 && field <= LayoutOf(file).fieldCount;
}
// Where field 1 to fieldCount starts in a record, and its width.
constexpr int FieldOffset(int file, int field) {
  int offset = 0;
  for (int i = 1; i < field; ++i) offset += LayoutOf(file).widths[static_cast<std::size_t>(i - 1)];
  return offset;
}
constexpr int FieldWidth(int file, int field) {
  return ValidField(file, field) ? LayoutOf(file).widths[static_cast<std::size_t>(field - 1)] : 0;
}

// The word file and the index file of language 1 (Dutch) to 4 (English).
constexpr int WordFile(int language) { return HolNed + language - 1; }
constexpr int IndexFile(int language) { return HolAbc + language - 1; }

constexpr std::size_t WordWidth = 20;  // the word field of word and index records
constexpr std::size_t IndexRecordLength = 25;
constexpr long MaxRecordNumber = 9999;  // the largest that the 5-character number field holds
static_assert(LayoutOf(HolAbc).recordLength == IndexRecordLength && FieldWidth(HolNed, 1) == WordWidth);

// The word of a language that a new entry was given none in: "─" (code 196).
inline constexpr std::string_view EmptyWordMark = "\xc4";

// A field as stored: the text cut to the width or padded with blanks.
std::string FieldBytes(std::string_view text, std::size_t width);
// A record of the file as stored: its fields in order, each cut or padded; missing ones blank.
std::string RecordBytes(int file, std::span<const std::string> fields);
std::string WordFieldBytes(std::string_view word);
std::string IndexRecordBytes(std::string_view word, long record);

// The number field. Written as a blank and the digits ("12" is " 12", padded by the field).
std::string NumberFieldText(long number);
// Read: leading blanks (tab, line feed) skipped, then the digits; 0 when there are none.
long NumberFieldValue(std::string_view field);
// As the program writes it: a blank, digits without a leading zero, blanks.
bool WellFormedNumberField(std::string_view field);

// Views of a file's bytes: the whole records it holds (a cut-off last one does not count),
// record n (from 1) of them, empty past them, and field 1 to fieldCount of a record.
long WholeRecords(std::string_view bytes, int file);
std::string_view RecordIn(std::string_view bytes, int file, long n);
std::string_view FieldIn(std::string_view record, int file, int field);

// The index order: the 20-byte word field as stored, padding included, with only A to Z folded
// to a to z, compared byte by byte as unsigned codes. Equal keys keep their order (stable).
char FoldAtoZ(char c);
bool IndexKeyLess(std::string_view wordFieldA, std::string_view wordFieldB);

}  // namespace verbina
