#pragma once

#include <cerrno>
#include <memory>
#include <string>

#include "store/record_file.h"

namespace verbina::testing {

// What a failing write leaves: nothing of its bytes, or their first half (at least one byte),
// as a disk that fills up in the middle of a write does.
enum class WriteFault { NothingStored, PartStored };

// The real file system, except that the Nth write (or read) from now on fails with an error,
// once. Counts every write and read so that a test can fail each one in turn.
class FaultyFileSystem : public FileSystem {
 public:
  std::unique_ptr<RecordFile> Open(const std::string& path, int& error) override;

  void FailWrite(long n, int error = ENOSPC, WriteFault fault = WriteFault::NothingStored) {
    failWriteAt_ = writes + n;
    writeError_ = error;
    writeFault_ = fault;
  }
  void FailRead(long n, int error = EIO) {
    failReadAt_ = reads + n;
    readError_ = error;
  }

  long writes = 0;
  long reads = 0;

 private:
  friend class FaultyFile;
  long failWriteAt_ = 0;
  int writeError_ = 0;
  WriteFault writeFault_ = WriteFault::NothingStored;
  long failReadAt_ = 0;
  int readError_ = 0;
};

}  // namespace verbina::testing
