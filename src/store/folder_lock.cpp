#include "store/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>

#include "store/posix_io.h"

namespace verbina {

namespace {

// The lock file is never opened through a symbolic link, and never waits (a FIFO planted there).
int OpenLockFile(const std::string& path, int flags) {
  return OpenRetrying(path, flags | O_NOFOLLOW | O_NONBLOCK, 0644);
}

// The process id written at the start of the lock file; -1 when it holds none: no digits there,
// 0, or more digits than a long holds.
long HolderPid(int fd) {
  char text[32];
  const ssize_t n = ::pread(fd, text, sizeof text, 0);
  if (n <= 0 || text[0] < '0' || text[0] > '9') return -1;
  long pid = 0;
  const auto [end, error] = std::from_chars(text, text + n, pid);
  // Digits up to the end of what was read may go on beyond it.
  if (error != std::errc() || end == text + sizeof text || pid <= 0) return -1;
  return pid;
}

// The holder's id when someone holds a lock on the lock file now (-1: not known), else 0.
long LockFileHolder(const std::string& folder) {
  const int fd = OpenLockFile(PathIn(folder, LockFileName), O_RDONLY);
  if (fd < 0) return 0;  // no lock file: no writer ever ran here, or it cannot be read
  long pid = 0;
  if (LockDescriptor(fd, LOCK_SH | LOCK_NB) == EWOULDBLOCK) pid = HolderPid(fd);
  CloseDescriptor(fd);
  return pid;
}

int OpenFolder(const std::string& folder) {
  return OpenRetrying(folder.empty() ? "." : folder, O_RDONLY | O_DIRECTORY);
}

// Whether the descriptor's file is the regular file now at the path, not reached through a link.
bool IsFileAt(int fd, const std::string& path) {
  struct stat held, named;
  return ::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &named) == 0 && S_ISREG(named.st_mode) &&
         held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

// Times the lock file is opened and locked before a writer gives up on one that keeps being
// removed or replaced.
constexpr int LockFileAttempts = 5;

}  // namespace

std::string FolderShown(const std::string& folder) {
  std::error_code error;
  std::filesystem::path path = std::filesystem::absolute(folder.empty() ? "." : folder, error);
  if (error) return folder;
  path = path.lexically_normal();
  std::string shown = path.string();
  if (shown.size() > 1 && shown.back() == '/') shown.pop_back();
  return shown;
}

std::string FolderInUseText(const std::string& folder, long pid) {
  return FolderShown(folder) + " is in use by " +
         (pid > 0 ? "process " + std::to_string(pid) : std::string("another process")) +
         " (another verbina or verbina-data writes to it)";
}

FolderLock& FolderLock::operator=(FolderLock&& other) noexcept {
  if (this != &other) {
    Release();
    folderFd_ = other.folderFd_;
    fd_ = other.fd_;
    other.folderFd_ = other.fd_ = -1;
  }
  return *this;
}

std::string FolderLock::Take(const std::string& folder, FileSystem& fileSystem) {
  Release();
  const std::string cannot = "cannot lock " + FolderShown(folder) + ": ";
  // The folder first: a writer that holds it is found even when its lock file is gone. Where that
  // cannot be (a folder that may not be read, a file system that cannot lock one), the lock file
  // alone holds; a folder that cannot be opened at all is named by the lock file's failure.
  folderFd_ = OpenFolder(folder);
  if (folderFd_ < 0 && (errno == EMFILE || errno == ENFILE || errno == ENOMEM))
    return cannot + std::strerror(errno);
  if (folderFd_ >= 0) {
    if (const int error = LockDescriptor(folderFd_, LOCK_EX | LOCK_NB); error == EWOULDBLOCK) {
      Release();
      return FolderInUseText(folder, LockFileHolder(folder));
    } else if (error != 0) {
      Release();
    }
  }
  const std::string path = PathIn(folder, LockFileName);
  for (int attempt = 0; attempt < LockFileAttempts; ++attempt) {
    int fd = OpenLockFile(path, O_RDWR);
    int error = fd < 0 ? errno : 0;
    if (error == ENOENT) {
      // Created once, empty (EEXIST: another writer was first), then opened as one that was there.
      error = fileSystem.WriteFile(path, "", WriteMode::CreateNew);
      if (error == 0 || error == EEXIST) {
        fd = OpenLockFile(path, O_RDWR);
        error = fd < 0 ? errno : 0;
        if (error == ENOENT) continue;  // removed at once
      }
    }
    if (error != 0) {
      Release();
      return cannot + std::string(LockFileName) + ": " +
             (error == ELOOP ? "a symbolic link" : std::strerror(error));
    }
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
      CloseDescriptor(fd);
      Release();
      return cannot + std::string(LockFileName) + " is not a regular file";
    }
    if ((error = LockDescriptor(fd, LOCK_EX | LOCK_NB)) != 0) {
      const long pid = error == EWOULDBLOCK ? HolderPid(fd) : 0;
      CloseDescriptor(fd);
      Release();
      if (error == EWOULDBLOCK) return FolderInUseText(folder, pid);
      return cannot + std::strerror(error);
    }
    if (!IsFileAt(fd, path)) {  // removed or replaced before it was locked: this one names no one
      CloseDescriptor(fd);
      continue;
    }
    // Not flushed: the id only names the holder to a refused writer. Should it not be written, the
    // lock holds without it, and a refused writer names no process.
    const std::string pid = std::to_string(::getpid()) + "\n";
    if (TruncateDescriptor(fd, 0) == 0) WriteAllAt(fd, 0, pid.data(), pid.size());
    fd_ = fd;
    return {};
  }
  Release();
  return cannot + std::string(LockFileName) + " was removed or replaced each time it was locked";
}

void FolderLock::Release() noexcept {
  // The locks go with the descriptors; the files stay.
  if (fd_ >= 0) CloseDescriptor(fd_);
  if (folderFd_ >= 0) CloseDescriptor(folderFd_);
  fd_ = folderFd_ = -1;
}

long FolderWriter(const std::string& folder) {
  if (const long pid = LockFileHolder(folder)) return pid;
  // Its lock file removed or replaced, a writer still holds the folder.
  const int fd = OpenFolder(folder);
  if (fd < 0) return 0;
  const bool held = LockDescriptor(fd, LOCK_SH | LOCK_NB) == EWOULDBLOCK;
  CloseDescriptor(fd);
  return held ? -1 : 0;
}

}  // namespace verbina
