#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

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

// Where data files are opened: the real file system, or a test's stand-in that fails on cue.
class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // Opens a regular file for reading and writing, creating it empty when it is missing.
  // Something that is not a regular file (a FIFO, a device, a directory) is refused with EINVAL.
  virtual std::unique_ptr<RecordFile> Open(const std::string& path, int& error) = 0;
};

// The real one: one pread or pwrite per call on a file descriptor, no cache.
FileSystem& PosixFileSystem();

}  // namespace verbina
