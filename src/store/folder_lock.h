#pragma once

#include <string>
#include <string_view>

#include "store/record_file.h"

namespace verbina {

// The lock file of a dictionary folder. It is created once by a writer and never replaced or
// removed by one; it names the holder to readers and to a refused writer.
inline constexpr std::string_view LockFileName = ".verbina.lock";

// The one writer's lock on a dictionary folder, held while this object holds it: an exclusive
// flock on the folder itself, which no removal or replacement of a file in it can take away, and
// one on its lock file, with the holder's process id written into the file. The lock file is
// locked only while it is the file at its name (a regular file, not a symbolic link). Where the
// file system cannot lock a folder, the lock file alone holds. Descriptors are not inherited by
// child processes.
class FolderLock {
 public:
  FolderLock() = default;
  ~FolderLock() { Release(); }
  FolderLock(FolderLock&& other) noexcept : folderFd_(other.folderFd_), fd_(other.fd_) {
    other.folderFd_ = other.fd_ = -1;
  }
  FolderLock& operator=(FolderLock&& other) noexcept;
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  // Takes the lock without waiting. Empty when it is taken; otherwise one line that says why not
  // and names the folder ("/home/ana/dict is in use by process 4321", or "by another process" when
  // the holder's lock file was removed or replaced). A second lock in the same process is refused
  // as well. A missing lock file is created on fileSystem; one that is removed or replaced while
  // it is being locked is locked again, a few times.
  std::string Take(const std::string& folder, FileSystem& fileSystem = PosixFileSystem());
  void Release() noexcept;
  bool Held() const { return fd_ >= 0; }

 private:
  int folderFd_ = -1;  // the folder, locked; -1 where it cannot be
  int fd_ = -1;        // the lock file, locked
};

// Whether a writer holds the folder's lock now: 0 when none does, the holder's process id when one
// does, -1 when one does whose id is not known (its lock file was removed or replaced). Neither
// waits nor creates anything.
long FolderWriter(const std::string& folder);

// "/home/ana/dict is in use by process 4321" (pid -1: "by another process").
std::string FolderInUseText(const std::string& folder, long pid);

// The folder as an absolute path, for messages.
std::string FolderShown(const std::string& folder);

}  // namespace verbina
