#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "store/posix_io.h"

namespace verbina {

// The bytes of one open data file: positioned reads and writes. Every call answers with an
// error number (errno), 0 for success.
class RecordFile {
 public:
  virtual ~RecordFile() = default;
  // Reads up to size bytes at offset; got is less than size only at the end of the file.
  virtual int ReadAt(std::int64_t offset, char* data, std::size_t size, std::size_t& got) = 0;
  // Writes all size bytes at offset, extending the file when needed.
  virtual int WriteAt(std::int64_t offset, const char* data, std::size_t size) = 0;
  virtual int Length(std::int64_t& length) = 0;
  virtual int Truncate(std::int64_t length) = 0;
  // Flushes what was written to the disk.
  virtual int Sync() = 0;
};

// Where the files of a dictionary folder are opened, written, renamed and removed: the real file
// system, or a test's stand-in that fails or stops on cue. Every change of a folder's files goes
// through it: the data files' records (DataFiles), the journal (journal.h), the creation of the
// lock file (FolderLock), the removal of leftovers, and the folder library's new files, switch
// of files, backups and seeding. Beside it, through posix_io.h or the standard library: the locks
// and the holder's id in the lock file (flock needs a real descriptor), the unique names of new files and
// work folders (mkstemp, mkdtemp) and their permissions, the creation of a folder and the removal of a work
// folder with what it holds, the reading of whole files, and the listings and probes that change nothing.
// Every call answers with an error number (errno), 0 for success.
class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // Opens a regular file for reading and writing, creating it empty when it is missing.
  // Something that is not a regular file (a FIFO, a device, a directory) is refused with EINVAL.
  virtual std::unique_ptr<RecordFile> Open(const std::string& path, int& error) = 0;
  // Writes a whole file and flushes it (WriteWholeFile of posix_io.h); its folder is not flushed.
  virtual int WriteFile(const std::string& path, std::string_view bytes, WriteMode mode) = 0;
  // The file gets the name `to`, in place of what has it.
  virtual int Rename(const std::string& from, const std::string& to) = 0;
  // A second name for the file, never in place of anything (EEXIST).
  virtual int Link(const std::string& from, const std::string& to) = 0;
  virtual int Remove(const std::string& path) = 0;
  // Flushes a folder's entries: the files created, renamed or removed in it stay so.
  virtual int SyncFolder(const std::string& folder) = 0;
};

// The real one: one pread or pwrite per call on a file descriptor, no cache.
FileSystem& PosixFileSystem();

}  // namespace verbina
