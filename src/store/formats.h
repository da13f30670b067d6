#pragma once

#include <array>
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
constexpr const FileLayout& LayoutOf(int file) { return FileLayouts[static_cast<std::size_t>(file - 1)]; }

// The word file and the index file of language 1 (Dutch) to 4 (English).
constexpr int WordFile(int language) { return HolNed + language - 1; }
constexpr int IndexFile(int language) { return HolAbc + language - 1; }
// The verb file of Dutch, German or English; 0 for Slovak and anything else.
constexpr int VerbFile(int language) {
  return language == 1 ? HolGrm : language == 2 ? NemGrm : language == 4 ? AngGrm : 0;
}

constexpr std::size_t WordWidth = 20;   // the word field of word and index records
constexpr long MaxRecordNumber = 9999;  // the largest that the 5-character number field holds

// The index order: the 20-byte word field as stored, padding included, with only A to Z folded
// to a to z, compared byte by byte as unsigned codes. Equal keys keep their order (stable).
char FoldAtoZ(char c);
std::string IndexKey(std::string_view wordField);
bool IndexKeyLess(std::string_view wordFieldA, std::string_view wordFieldB);

}  // namespace verbina
