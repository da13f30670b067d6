#pragma once

#include <sys/types.h>

#include <array>
#include <string>
#include <string_view>

#include "store/formats.h"

namespace verbina {

// "folder/name"; the name alone for an empty folder.
std::string PathIn(std::string_view folder, std::string_view name);

// The eleven data files of a folder as they were read: each file's bytes, or why there are none.
struct FolderImage {
  std::string folder;
  std::array<std::string, DataFileCount> bytes;  // empty for a file that was not read
  // 0: read. ENOENT: missing. EINVAL: not a regular file (EISDIR: a folder). Else: the error
  // number of opening or reading it.
  std::array<int, DataFileCount> errors{};

  const std::string& operator[](int file) const { return bytes[static_cast<std::size_t>(file - 1)]; }
  int Error(int file) const { return errors[static_cast<std::size_t>(file - 1)]; }
  bool Present(int file) const { return Error(file) == 0; }
  bool Missing(int file) const;
  bool NotRegular(int file) const;
  std::string Path(int file) const { return PathIn(folder, LayoutOf(file).name); }
  // Record n (from 1) of the whole records the file holds; empty past them.
  std::string_view Record(int file, long n) const { return RecordIn((*this)[file], file, n); }
  long WholeRecords(int file) const { return verbina::WholeRecords((*this)[file], file); }
};

// Reads the eleven files of a folder whole. Creates nothing and changes nothing: a missing file
// or one that cannot be read is noted in errors. The folder itself is not checked.
FolderImage ReadFolderImage(const std::string& folder);

// open(2) with O_CLOEXEC, retried when a signal interrupts it: the descriptor or -1 (errno set).
int OpenRetrying(const std::string& path, int flags, mode_t mode = 0);

// Writes all the bytes at the descriptor's position: 0, or the error number (ENOSPC when a write
// makes no progress).
int WriteAllTo(int fd, std::string_view bytes);

// Reads one file whole: 0, or the error number (ENOENT missing, EINVAL not a regular file,
// EISDIR a folder).
int ReadWholeFile(const std::string& path, std::string& bytes);

}  // namespace verbina
