#include "folder/new_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <vector>

#include "folder/tool_error.h"
#include "store/folder_image.h"
#include "store/journal.h"
#include "store/temporary_files.h"

namespace verbina::folder {

namespace fs = std::filesystem;

namespace {

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int Get() const { return fd_; }
  // Closes now and answers the error number of the close.
  int Close() {
    const int result = ::close(fd_);
    fd_ = -1;
    return result == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

void WriteAllTo(int fd, const std::string& path, std::string_view bytes) {
  if (const int error = verbina::WriteAllTo(fd, bytes)) throw ToolError(SystemError(path, error));
}

}  // namespace

void WriteSyncedFile(const std::string& path, std::string_view bytes) {
  Descriptor fd(OpenRetrying(path, O_WRONLY | O_CREAT | O_TRUNC, 0644));
  if (fd.Get() < 0) throw ToolError(SystemError(path, errno));
  WriteAllTo(fd.Get(), path, bytes);
  if (::fsync(fd.Get()) != 0) throw ToolError(SystemError(path, errno));
  if (const int error = fd.Close()) throw ToolError(SystemError(path, error));
}

mode_t CreatedMode() {
  const mode_t mask = ::umask(022);
  ::umask(mask);
  return 0644 & ~mask;
}

NewFile::NewFile(const std::string& folder, std::string_view name) {
  std::string pattern = PathIn(folder, TemporaryPattern(name));
  int fd;
  do {
    fd = ::mkostemp(pattern.data(), O_CLOEXEC);  // O_EXCL: a name that exists is never used
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) throw ToolError(SystemError("cannot create a file in " + folder, errno));
  fd_ = fd;
  path_ = pattern;
  ::flock(fd_, LOCK_EX | LOCK_NB);
}

NewFile::~NewFile() {
  Close();
  if (!done_) ::unlink(path_.c_str());
}

void NewFile::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

std::string NewFile::Name() const { return fs::path(path_).filename().string(); }

void NewFile::Write(std::string_view bytes, mode_t mode) {
  WriteAllTo(fd_, path_, bytes);
  if (::fchmod(fd_, mode) != 0) throw ToolError(SystemError(path_, errno));
  if (::fsync(fd_) != 0) throw ToolError(SystemError(path_, errno));
}

void NewFile::RenameOver(const std::string& to) {
  if (::rename(path_.c_str(), to.c_str()) != 0)
    throw ToolError(SystemError("cannot rename " + path_ + " to " + to, errno));
  done_ = true;
  Close();
}

bool NewFile::PlaceNew(const std::string& to) {
  if (::link(path_.c_str(), to.c_str()) == 0) {
    ::unlink(path_.c_str());
    done_ = true;
    Close();
    return true;
  }
  if (errno == EEXIST) return false;
  if (errno != EPERM && errno != ENOTSUP && errno != EXDEV && errno != EMLINK)
    throw ToolError(SystemError(to, errno));
  // No hard links here: renamed only when the name is free; the check and the rename are not one
  // step, which only a file system without links leaves open.
  struct stat info;
  if (::lstat(to.c_str(), &info) == 0 || errno != ENOENT) return false;
  RenameOver(to);
  return true;
}

void NewFile::Keep() {
  done_ = true;
  Close();
}

WorkFolder::WorkFolder(const std::string& folder) {
  std::string pattern = PathIn(folder, TemporaryPattern("work"));
  if (::mkdtemp(pattern.data()) == nullptr) throw ToolError(SystemError(folder, errno));
  path_ = pattern;
  fd_ = OpenRetrying(path_, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
  if (fd_ < 0 || ::flock(fd_, LOCK_EX) != 0) {
    const int error = errno;
    if (fd_ >= 0) ::close(fd_);
    ::rmdir(path_.c_str());
    throw ToolError(SystemError(path_, error));
  }
}

WorkFolder::~WorkFolder() {
  std::error_code ignored;
  fs::remove_all(path_, ignored);  // never follows a symbolic link inside it
  ::close(fd_);
}

int RemoveLeftoverWorkFolders(const std::string& folder) {
  std::error_code error;
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder.empty() ? "." : folder, error))
    if (IsTemporaryName(entry.path().filename().string())) names.push_back(entry.path().string());
  int removed = 0;
  for (const std::string& path : names) {
    const int fd = OpenRetrying(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
    if (fd < 0) continue;  // a file, a symbolic link: not a work folder
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      std::error_code ignored;
      if (fs::remove_all(path, ignored) > 0) ++removed;
    }
    ::close(fd);
  }
  return removed;
}

void RenameFile(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) != 0)
    throw ToolError(SystemError("cannot rename " + from + " to " + to, errno));
}

void ReplaceFile(const std::string& path, std::string_view bytes) {
  const fs::path target(path);
  struct stat old;
  const bool existed = ::stat(path.c_str(), &old) == 0;
  NewFile file(target.parent_path().empty() ? std::string(".") : target.parent_path().string(),
               target.filename().string());
  file.Write(bytes, existed ? old.st_mode & 07777 : CreatedMode());
  file.RenameOver(path);
}

void SyncFolder(const std::string& folder) {
  if (const int error = verbina::SyncFolder(folder)) throw ToolError(SystemError(folder, error));
}

}  // namespace verbina::folder
