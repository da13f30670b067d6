/*
 * Puts the RecordFile and FileSystem interfaces on top of the functions of posix_io. Opening a
 * path through the shared Posix object gives a PosixFile that owns its descriptor until it is
 * destroyed. The other calls pass straight through with their error numbers unchanged.
 */
#include "store/record_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

namespace verbina {

namespace {

class PosixFile : public RecordFile {
 public:
  explicit PosixFile(int fd) : fd_(fd) {}
  ~PosixFile() override {
    // A destructor cannot answer an error number, so a failure of this last flush is lost; a
    // caller that must know calls Sync before letting the file go.
    SyncDescriptor(fd_);
    CloseDescriptor(fd_);
  }
  // A copy would close the same descriptor a second time.
  PosixFile(const PosixFile&) = delete;
  PosixFile& operator=(const PosixFile&) = delete;

  int ReadAt(std::int64_t offset, char* data, std::size_t size, std::size_t& got) override {
    return ReadAllAt(fd_, offset, data, size, got);
  }
  int WriteAt(std::int64_t offset, const char* data, std::size_t size) override {
    return WriteAllAt(fd_, offset, data, size);
  }
  int Length(std::int64_t& length) override {
    struct stat info;
    if (::fstat(fd_, &info) != 0) return errno;
    length = info.st_size;
    return 0;
  }
  int Truncate(std::int64_t length) override { return TruncateDescriptor(fd_, length); }
  int Sync() override { return SyncDescriptor(fd_); }

 private:
  int fd_;
};

class Posix : public FileSystem {
 public:
  std::unique_ptr<RecordFile> Open(const std::string& path, int& error) override {
    const int fd = OpenRegularFile(path, O_RDWR | O_CREAT, 0644);
    error = fd < 0 ? errno : 0;
    return fd < 0 ? nullptr : std::make_unique<PosixFile>(fd);
  }
  int WriteFile(const std::string& path, std::string_view bytes, WriteMode mode) override {
    return WriteWholeFile(path, bytes, mode);
  }
  int Rename(const std::string& from, const std::string& to) override { return RenamePath(from, to); }
  int Link(const std::string& from, const std::string& to) override { return LinkPath(from, to); }
  int Remove(const std::string& path) override { return RemovePath(path); }
  // The qualified name is needed: a bare SyncFolder would find this member and call itself without
  // end.
  int SyncFolder(const std::string& folder) override { return verbina::SyncFolder(folder); }
};

}  // namespace

FileSystem& PosixFileSystem() {
  // Built at the first call and kept until the program ends, so the reference may be held.
  static Posix posix;
  return posix;
}

}  // namespace verbina
