#include "store/record_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace verbina {

namespace {

class PosixFile : public RecordFile {
 public:
  explicit PosixFile(int fd) : fd_(fd) {}
  ~PosixFile() override {
    ::fsync(fd_);
    ::close(fd_);  // not retried: the descriptor is released even when close reports an error
  }
  PosixFile(const PosixFile&) = delete;
  PosixFile& operator=(const PosixFile&) = delete;

  int ReadAt(std::int64_t offset, char* data, std::size_t size, std::size_t& got) override {
    got = 0;
    while (got < size) {
      ssize_t n = ::pread(fd_, data + got, size - got, static_cast<off_t>(offset) + static_cast<off_t>(got));
      if (n < 0) {
        if (errno == EINTR) continue;
        return errno;
      }
      if (n == 0) break;  // end of file
      got += static_cast<std::size_t>(n);
    }
    return 0;
  }

  int WriteAt(std::int64_t offset, const char* data, std::size_t size) override {
    std::size_t done = 0;
    while (done < size) {
      ssize_t n =
          ::pwrite(fd_, data + done, size - done, static_cast<off_t>(offset) + static_cast<off_t>(done));
      if (n < 0) {
        if (errno == EINTR) continue;
        return errno;
      }
      if (n == 0) return ENOSPC;  // no progress: the disk is full
      done += static_cast<std::size_t>(n);
    }
    return 0;
  }

  int Length(std::int64_t& length) override {
    struct stat info;
    if (::fstat(fd_, &info) != 0) return errno;
    length = info.st_size;
    return 0;
  }

  int Truncate(std::int64_t length) override {
    while (::ftruncate(fd_, static_cast<off_t>(length)) != 0) {
      if (errno != EINTR) return errno;
    }
    return 0;
  }

  int Sync() override { return ::fsync(fd_) == 0 ? 0 : errno; }

 private:
  int fd_;
};

class Posix : public FileSystem {
 public:
  std::unique_ptr<RecordFile> Open(const std::string& path, int& error) override {
    int fd;
    do {
      // O_NONBLOCK: opening a FIFO must not wait for a writer; it is refused below anyway.
      fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0644);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
      error = errno;
      return nullptr;
    }
    struct stat info;
    const int problem = ::fstat(fd, &info) != 0 ? errno : S_ISREG(info.st_mode) ? 0 : EINVAL;
    if (problem != 0) {
      ::close(fd);
      error = problem;
      return nullptr;
    }
    int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    error = 0;
    return std::make_unique<PosixFile>(fd);
  }
};

}  // namespace

FileSystem& PosixFileSystem() {
  static Posix posix;
  return posix;
}

}  // namespace verbina
