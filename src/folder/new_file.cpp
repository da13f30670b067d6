/*
 * Builds files and work folders under temporary names inside the folder they are meant for, and
 * moves finished files into place by rename or hard link. A NewFile is constructed, written, and
 * then ended by RenameOver, PlaceNew or Keep; success sets done_, and without it the destructor
 * removes the temporary file. The lock on an open descriptor tells a name in use from a leftover:
 * RemoveLeftoverWorkFolders passes over a folder whose lock is held.
 */
#include "folder/new_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

#include "folder/tool_error.h"
#include "store/posix_io.h"
#include "store/temporary_files.h"

namespace verbina::folder {

namespace fs = std::filesystem;

void WriteSyncedFile(const std::string& path, std::string_view bytes) {
  ThrowOnError(WriteWholeFile(path, bytes, WriteMode::Replace), path);
}

mode_t CreatedMode() {
  // The umask can only be read by setting it, so it is set for a moment and put back. A mask of
  // 027 gives 0644 & ~027 = 0640.
  const mode_t mask = ::umask(022);
  ::umask(mask);
  return 0644 & ~mask;
}

NewFile::NewFile(const std::string& folder, std::string_view name, FileSystem& fileSystem)
    : fileSystem_(fileSystem) {
  std::string pattern = PathIn(folder, TemporaryPattern(name));
  // The call fills in the pattern's last letters, so path_ is taken from it only afterwards.
  fd_ = CreateUniqueFile(pattern);
  if (fd_ < 0) throw ToolError(SystemError("cannot create a file in " + folder, errno));
  path_ = pattern;
  // The result is not looked at: failing to get the lock does not stop the writing.
  LockDescriptor(fd_, LOCK_EX | LOCK_NB);
}

NewFile::~NewFile() {
  Close();
  if (!done_) fileSystem_.Remove(path_);
}

void NewFile::Close() {
  if (fd_ >= 0) CloseDescriptor(fd_);
  fd_ = -1;
}

std::string NewFile::Name() const { return fs::path(path_).filename().string(); }

void NewFile::Write(std::string_view bytes, mode_t mode) {
  int error = 0;
  // The bytes go through a second handle while fd_ keeps the lock. Open must set error when it
  // returns null, as the Sync below relies on it; the mode is set first, so that the flush follows
  // it.
  const std::unique_ptr<RecordFile> file = fileSystem_.Open(path_, error);
  if (file) error = file->WriteAt(0, bytes.data(), bytes.size());
  if (error == 0) error = ChangeMode(fd_, mode);
  if (error == 0) error = file->Sync();
  ThrowOnError(error, path_);
}

void NewFile::RenameOver(const std::string& to) {
  RenameFile(path_, to, fileSystem_);
  done_ = true;
  Close();
}

bool NewFile::PlaceNew(const std::string& to) {
  const int error = fileSystem_.Link(path_, to);
  if (error == 0) {
    fileSystem_.Remove(path_);
    done_ = true;
    Close();
    return true;
  }
  // The temporary file stays and done_ is still false, so the caller may try again with another
  // name, as PlaceBackup (writers.cpp) does.
  if (error == EEXIST) return false;
  if (error != EPERM && error != ENOTSUP && error != EXDEV && error != EMLINK)
    throw ToolError(SystemError(to, error));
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
  ThrowOnError(CreateUniqueFolder(pattern), folder);
  path_ = pattern;
  fd_ = OpenRetrying(path_, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
  const int error = fd_ < 0 ? errno : LockDescriptor(fd_, LOCK_EX);
  if (error != 0) {
    if (fd_ >= 0) CloseDescriptor(fd_);
    // The destructor does not run when a constructor throws, so the folder is removed by hand.
    RemoveEmptyFolder(path_);
    throw ToolError(SystemError(path_, error));
  }
}

// The contents go before the lock does, so that another run's clean-up does not take the folder
// for a leftover meanwhile.
WorkFolder::~WorkFolder() {
  std::error_code ignored;
  fs::remove_all(path_, ignored);  // never follows a symbolic link inside it
  CloseDescriptor(fd_);
}

int RemoveLeftoverWorkFolders(const std::string& folder) {
  std::error_code error;
  // The names are collected first, so that nothing is removed while the folder is being listed.
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder.empty() ? "." : folder, error))
    if (IsTemporaryName(entry.path().filename().string())) names.push_back(entry.path().string());
  int removed = 0;
  for (const std::string& path : names) {
    const int fd = OpenRetrying(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
    if (fd < 0) continue;  // a file, a symbolic link: not a work folder
    if (LockDescriptor(fd, LOCK_EX | LOCK_NB) == 0) {
      std::error_code ignored;
      if (fs::remove_all(path, ignored) > 0) ++removed;
    }
    CloseDescriptor(fd);
  }
  return removed;
}

void RenameFile(const std::string& from, const std::string& to, FileSystem& fileSystem) {
  ThrowOnError(fileSystem.Rename(from, to), "cannot rename " + from + " to " + to);
}

}  // namespace verbina::folder
