/*
 * Passes file calls on to PosixFileSystem and, at calls a test has chosen, returns an error or
 * kills the process instead. Each call goes first through Enter, which counts it and hands back a
 * due fault, then through Apply, which acts on it; 0 from Apply lets the real call run. Open wraps
 * the real file in a FaultyFile that works on the counters of its FaultyFileSystem, so that object
 * must outlive the files it opened. Reads, writes and flushes have further counters and triggers,
 * which only calls that got past Apply reach.
 */
#include "support/faulty_files.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace verbina::testing {

namespace {

[[noreturn]] void Kill() {
  ::kill(::getpid(), SIGKILL);
  ::_exit(137);  // SIGKILL cannot be caught: not reached
}

}  // namespace

void FaultyFileSystem::Arm(long n, std::optional<Call> kind, Fault fault) {
  callKind_ = kind;
  // The target is an absolute count: with 5 calls made so far, n = 2 sets 7. There is one slot, so
  // arming again replaces the fault set before.
  callAt_ = (kind ? Count(*kind) : calls) + n;
  callFault_ = fault;
}

FaultyFileSystem::Fault FaultyFileSystem::Enter(Call kind) {
  ++calls;
  const long count = ++counts_[static_cast<std::size_t>(kind)];
  // With a kind set, the target is compared with that kind's own count, otherwise with the count
  // of all calls.
  if (callAt_ == 0 || (callKind_ && *callKind_ != kind) || (callKind_ ? count : calls) != callAt_) return {};
  callAt_ = 0;  // once
  return callFault_;
}

template <typename StorePart>
int FaultyFileSystem::Apply(const Fault& fault, StorePart storePart) {
  // The part has to be stored before Kill, which does not return. Without a fault nothing is
  // stored here, since the caller then makes the whole write itself.
  if ((fault.kill || fault.error != 0) && fault.part) storePart();
  if (fault.kill) Kill();
  return fault.error;
}

class FaultyFile : public RecordFile {
 public:
  FaultyFile(FaultyFileSystem& owner, std::unique_ptr<RecordFile> real)
      : owner_(owner), real_(std::move(real)) {}

  int ReadAt(std::int64_t offset, char* data, std::size_t size, std::size_t& got) override {
    got = 0;
    if (const int error = owner_.Apply(owner_.Enter(Call::Read), [] {})) return error;
    if (++owner_.reads == owner_.failReadAt_) return owner_.readError_;
    return real_->ReadAt(offset, data, size, got);
  }
  int WriteAt(std::int64_t offset, const char* data, std::size_t size) override {
    auto storePart = [&] {
      // Rounded up: 5 bytes leave 3, and 1 byte leaves 1.
      if (size > 0) real_->WriteAt(offset, data, (size + 1) / 2);
    };
    if (const int error = owner_.Apply(owner_.Enter(Call::Write), storePart)) return error;
    ++owner_.writes;
    // Writes and flushes form one sequence: after 2 writes and 1 flush, KillAt(1) sets 4 and fires
    // at whichever comes next. A kill is tested before the write errors, so it wins when both are
    // due.
    if (owner_.writes + owner_.syncs == owner_.killAt_) {
      if (owner_.killFault_ == WriteFault::PartStored) storePart();
      Kill();
    }
    if (owner_.writes == owner_.failWriteAt_ ||
        (owner_.failAllLater_ && owner_.writes > owner_.failWriteAt_)) {
      if (owner_.writeFault_ == WriteFault::PartStored) storePart();
      return owner_.writeError_;
    }
    return real_->WriteAt(offset, data, size);
  }
  int Length(std::int64_t& length) override {
    if (const int error = owner_.Apply(owner_.Enter(Call::Length), [] {})) return error;
    return real_->Length(length);
  }
  int Truncate(std::int64_t length) override {
    if (const int error = owner_.Apply(owner_.Enter(Call::Truncate), [] {})) return error;
    return real_->Truncate(length);
  }
  int Sync() override {
    if (const int error = owner_.Apply(owner_.Enter(Call::Sync), [] {})) return error;
    if (++owner_.syncs + owner_.writes == owner_.killAt_) Kill();
    return real_->Sync();
  }

 private:
  FaultyFileSystem& owner_;
  std::unique_ptr<RecordFile> real_;
};

std::unique_ptr<RecordFile> FaultyFileSystem::Open(const std::string& path, int& error) {
  if ((error = Apply(Enter(Call::Open), [] {})) != 0) return nullptr;
  std::unique_ptr<RecordFile> real = PosixFileSystem().Open(path, error);
  if (!real) return nullptr;
  return std::make_unique<FaultyFile>(*this, std::move(real));
}

int FaultyFileSystem::WriteFile(const std::string& path, std::string_view bytes, WriteMode mode) {
  auto storePart = [&] { PosixFileSystem().WriteFile(path, bytes.substr(0, (bytes.size() + 1) / 2), mode); };
  if (const int error = Apply(Enter(Call::WriteFile), storePart)) return error;
  return PosixFileSystem().WriteFile(path, bytes, mode);
}

int FaultyFileSystem::Rename(const std::string& from, const std::string& to) {
  if (const int error = Apply(Enter(Call::Rename), [] {})) return error;
  return PosixFileSystem().Rename(from, to);
}

int FaultyFileSystem::Link(const std::string& from, const std::string& to) {
  if (const int error = Apply(Enter(Call::Link), [] {})) return error;
  return PosixFileSystem().Link(from, to);
}

int FaultyFileSystem::Remove(const std::string& path) {
  if (const int error = Apply(Enter(Call::Remove), [] {})) return error;
  return PosixFileSystem().Remove(path);
}

int FaultyFileSystem::SyncFolder(const std::string& folder) {
  if (const int error = Apply(Enter(Call::SyncFolder), [] {})) return error;
  return PosixFileSystem().SyncFolder(folder);
}

bool KilledAtCall(long n, const std::function<void(FileSystem&)>& run) {
  const pid_t child = ::fork();
  if (child < 0) return false;
  // The child ends through _exit, so exit handlers and buffered output inherited from the parent
  // are not run or written a second time. An exception also ends it with status 0, which the
  // parent reports as not killed.
  if (child == 0) {
    FaultyFileSystem faulty;
    faulty.KillAtCall(n);
    try {
      run(faulty);
    } catch (...) {
    }
    ::_exit(0);
  }
  int status = 0;
  return ::waitpid(child, &status, 0) == child && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

}  // namespace verbina::testing
