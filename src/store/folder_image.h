#pragma once

#include <array>
#include <string>
#include <string_view>

#include "store/formats.h"
#include "store/posix_io.h"

namespace verbina {

// The most records of a data file that are read: one more than a dictionary can hold, so that a
// longer file is seen to be longer. The rest of such a file is not read.
constexpr long ReadRecordLimit = MaxRecordNumber + 1;

// The eleven data files of a folder as they were read: each file's bytes, or why there are none.
struct FolderImage {
  std::string folder;
  // Empty for a file that was not read; at most ReadRecordLimit records of a longer file.
  std::array<std::string, DataFileCount> bytes;
  std::array<long long, DataFileCount> lengths{};  // the length of each file read, in bytes
  // 0: read. ENOENT: missing. EINVAL: not a regular file (EISDIR: a folder). Else: the error
  // number of opening or reading it.
  std::array<int, DataFileCount> errors{};

  const std::string& operator[](int file) const { return bytes[FileSlot(file)]; }
  int Error(int file) const { return errors[FileSlot(file)]; }
  bool Present(int file) const { return Error(file) == 0; }
  long long Length(int file) const { return lengths[FileSlot(file)]; }
  // False for a file longer than ReadRecordLimit records, of which only those were read.
  bool ReadWhole(int file) const { return Length(file) == static_cast<long long>((*this)[file].size()); }
  // The whole records of the file, read or not.
  long long StoredRecords(int file) const { return Length(file) / LayoutOf(file).recordLength; }
  bool Missing(int file) const;
  bool NotRegular(int file) const;
  std::string Path(int file) const { return PathIn(folder, LayoutOf(file).name); }
  // Record n (from 1) of the whole records the file holds; empty past them.
  std::string_view Record(int file, long n) const { return RecordIn((*this)[file], file, n); }
  long WholeRecords(int file) const { return verbina::WholeRecords((*this)[file], file); }
};

// Reads the eleven files of a folder, each whole or its first ReadRecordLimit records. Creates
// nothing and changes nothing: a missing file or one that cannot be read is noted in errors. The
// folder itself is not checked.
FolderImage ReadFolderImage(const std::string& folder);

}  // namespace verbina
