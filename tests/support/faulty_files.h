#pragma once

#include <array>
#include <cerrno>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "store/record_file.h"

namespace verbina::testing {

// What a failing write leaves: nothing of its bytes, or their first half (at least one byte),
// as a disk that fills up in the middle of a write does.
enum class WriteFault { NothingStored, PartStored };

// The kinds of call a file system answers: those of an open file, then those of the file system.
enum class Call { Open, Read, Write, Length, Truncate, Sync, WriteFile, Rename, Link, Remove, SyncFolder };
constexpr std::size_t CallKinds = 11;

// The real file system, except that the Nth write (or read) of a data file from now on fails with
// an error, once, or every write from the Nth on (a disk that stays full); or the process is
// killed at the Nth write or flush (for a forked child). Counts every write, read and flush so that
// a test can fail or kill at each one in turn. The same for every call of any kind, or of one
// kind: FailCall and KillAtCall, over `calls` and Count.
class FaultyFileSystem : public FileSystem {
  // What a call is to do besides its own work.
  struct Fault {
    int error = 0;
    bool kill = false;
    bool part = false;  // store the first half of a write first
  };

 public:
  std::unique_ptr<RecordFile> Open(const std::string& path, int& error) override;
  int WriteFile(const std::string& path, std::string_view bytes, WriteMode mode) override;
  int Rename(const std::string& from, const std::string& to) override;
  int Link(const std::string& from, const std::string& to) override;
  int Remove(const std::string& path) override;
  int SyncFolder(const std::string& folder) override;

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

  // The Nth call from now on (of the kind, when one is given) fails with the error, once; a write
  // with PartStored stores the first half of its bytes first.
  void FailCall(long n, int error = EIO, std::optional<Call> kind = std::nullopt,
                WriteFault fault = WriteFault::NothingStored) {
    Arm(n, kind, {error, false, fault == WriteFault::PartStored});
  }
  // SIGKILL at the Nth call from now on (of the kind, when one is given), before it takes place
  // (PartStored: after the first half of a write).
  void KillAtCall(long n, std::optional<Call> kind = std::nullopt,
                  WriteFault fault = WriteFault::NothingStored) {
    Arm(n, kind, {0, true, fault == WriteFault::PartStored});
  }
  long Count(Call kind) const { return counts_[static_cast<std::size_t>(kind)]; }

  long writes = 0;
  long reads = 0;
  long syncs = 0;
  long calls = 0;  // of every kind

 private:
  friend class FaultyFile;
  void Arm(long n, std::optional<Call> kind, Fault fault);
  // Counts the call and answers what FailCall or KillAtCall make of it.
  Fault Enter(Call kind);
  // Kills the process or answers the error (0: the call goes ahead), storing part of a write first.
  template <typename StorePart>
  int Apply(const Fault& fault, StorePart storePart);

  long failWriteAt_ = 0;
  int writeError_ = 0;
  WriteFault writeFault_ = WriteFault::NothingStored;
  bool failAllLater_ = false;
  long failReadAt_ = 0;
  int readError_ = 0;
  long killAt_ = 0;
  WriteFault killFault_ = WriteFault::NothingStored;

  std::array<long, CallKinds> counts_{};
  long callAt_ = 0;  // 0: none armed
  std::optional<Call> callKind_;
  Fault callFault_;
};

// Runs `run` in a forked child on a FaultyFileSystem that kills it at its Nth call (KillAtCall);
// true when it was killed there, false when it ended first (its failures are caught).
bool KilledAtCall(long n, const std::function<void(FileSystem&)>& run);

}  // namespace verbina::testing
