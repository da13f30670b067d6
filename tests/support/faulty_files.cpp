#include "support/faulty_files.h"

#include <signal.h>
#include <unistd.h>

namespace verbina::testing {

class FaultyFile : public RecordFile {
 public:
  FaultyFile(FaultyFileSystem& owner, std::unique_ptr<RecordFile> real)
      : owner_(owner), real_(std::move(real)) {}

  int ReadAt(std::int64_t offset, char* data, std::size_t size, std::size_t& got) override {
    if (++owner_.reads == owner_.failReadAt_) {
      got = 0;
      return owner_.readError_;
    }
    return real_->ReadAt(offset, data, size, got);
  }
  int WriteAt(std::int64_t offset, const char* data, std::size_t size) override {
    ++owner_.writes;
    if (owner_.writes + owner_.syncs == owner_.killAt_) {
      if (owner_.killFault_ == WriteFault::PartStored && size > 0)
        real_->WriteAt(offset, data, (size + 1) / 2);
      ::kill(::getpid(), SIGKILL);
    }
    if (owner_.writes == owner_.failWriteAt_ ||
        (owner_.failAllLater_ && owner_.writes > owner_.failWriteAt_)) {
      if (owner_.writeFault_ == WriteFault::PartStored && size > 0)
        real_->WriteAt(offset, data, (size + 1) / 2);
      return owner_.writeError_;
    }
    return real_->WriteAt(offset, data, size);
  }
  int Length(std::int64_t& length) override { return real_->Length(length); }
  int Truncate(std::int64_t length) override { return real_->Truncate(length); }
  int Sync() override {
    if (++owner_.syncs + owner_.writes == owner_.killAt_) ::kill(::getpid(), SIGKILL);
    return real_->Sync();
  }

 private:
  FaultyFileSystem& owner_;
  std::unique_ptr<RecordFile> real_;
};

std::unique_ptr<RecordFile> FaultyFileSystem::Open(const std::string& path, int& error) {
  std::unique_ptr<RecordFile> real = PosixFileSystem().Open(path, error);
  if (!real) return nullptr;
  return std::make_unique<FaultyFile>(*this, std::move(real));
}

}  // namespace verbina::testing
