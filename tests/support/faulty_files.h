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
// once, or every write from the Nth on (a disk that stays full); or the process is killed at
// the Nth write or flush (for a forked child). Counts every write, read and flush so that a test
// can fail or kill at each one in turn.
class FaultyFileSystem : public FileSystem {
 public:
  std::unique_ptr<RecordFile> Open(const std::string& path, int& error) override;

  void FailWrite(long n, int error = ENOSPC, WriteFault fault = WriteFault::NothingStored) {
    failWriteAt_ = writes + n;
    writeError_ = error;
    writeFault_ = fault;
  }
  void FailWritesFrom(long n, int error = ENOSPC) {
    FailWrite(n, error);
    failAllLater_ = true;
  }
  void FailRead(long n, int error = EIO) {
    failReadAt_ = reads + n;
    readError_ = error;
  }
  // SIGKILL at the Nth write or flush from now on, before it takes place (PartStored: after the
  // first half of a write).
  void KillAt(long n, WriteFault fault = WriteFault::NothingStored) {
    killAt_ = writes + syncs + n;
    killFault_ = fault;
  }

  long writes = 0;
  long reads = 0;
  long syncs = 0;

 private:
  friend class FaultyFile;
  long failWriteAt_ = 0;
  int writeError_ = 0;
  WriteFault writeFault_ = WriteFault::NothingStored;
  bool failAllLater_ = false;
  long failReadAt_ = 0;
  int readError_ = 0;
  long killAt_ = 0;
  WriteFault killFault_ = WriteFault::NothingStored;
};

}  // namespace verbina::testing
