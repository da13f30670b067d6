#pragma once

#include <string>
#include <string_view>

#include "store/record_file.h"

namespace verbina {

// The lock file of a dictionary folder. It is created once and never replaced or removed, so that
// every writer locks the same file.
inline constexpr std::string_view LockFileName = ".verbina.lock";

// The one writer's lock on a dictionary folder: an exclusive flock on its lock file, held while
// this object holds it, with the holder's process id written into the file. Descriptors are not
// inherited by child processes.
class FolderLock {
 public:
  FolderLock() = default;
  ~FolderLock() { Release(); }
  FolderLock(FolderLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  FolderLock& operator=(FolderLock&& other) noexcept;
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  // Takes the lock without waiting. Empty when it is taken; otherwise one line that says why not
  // and names the folder ("/home/ana/dict is in use by process 4321"). A second lock in the same
  // process is refused as well. A missing lock file is created on fileSystem.
  std::string Take(const std::string& folder, FileSystem& fileSystem = PosixFileSystem());
  void Release() noexcept;
  bool Held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// Whether a writer holds the folder's lock now: 0 when none does, the holder's process id when one
// does, -1 when one does whose id is not known. Neither waits nor creates anything.
long FolderWriter(const std::string& folder);

// "/home/ana/dict is in use by process 4321" (pid -1: "by another process").
std::string FolderInUseText(const std::string& folder, long pid);

// The folder as an absolute path, for messages.
std::string FolderShown(const std::string& folder);

}  // namespace verbina
