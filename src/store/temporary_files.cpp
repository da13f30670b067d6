/*
 * Names, writes and clears away temporary files, with a lock on the open descriptor to tell a file
 * in progress from a leftover. The writer asks for the lock right after creating the file and
 * keeps the descriptor open until it is done; the cleanup removes a file after getting the same
 * lock without waiting.
 */
#include "store/temporary_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "store/posix_io.h"

namespace verbina {

namespace {

constexpr std::string_view TemporaryMark = ".verbina-";

}  // namespace

std::string TemporaryPattern(std::string_view name) {
  return "." + std::string(name) + std::string(TemporaryMark) + "XXXXXX";
}

bool IsTemporaryName(std::string_view name) {
  // The 6 stands for the X's of TemporaryPattern. With the mark's 9 characters that makes 15, so
  // the shortest name taken has 17, such as ".a.verbina-XXXXXX"; the length check also keeps the
  // substr start below from wrapping.
  const std::size_t suffix = TemporaryMark.size() + 6;
  if (name.size() < 2 + suffix || name[0] != '.' || name.find('/') != std::string_view::npos) return false;
  if (name.substr(name.size() - suffix, TemporaryMark.size()) != TemporaryMark) return false;
  return std::all_of(name.end() - 6, name.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  });
}

int RemoveLeftovers(const std::string& folder, FileSystem& fileSystem) {
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) return 0;
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(dir))
    if (IsTemporaryName(entry->d_name)) names.emplace_back(entry->d_name);
  ::closedir(dir);
  int removed = 0;
  for (const std::string& name : names) {
    const std::string path = PathIn(folder, name);
    // O_NONBLOCK keeps the open from waiting on a named pipe that bears such a name.
    const int fd = OpenRetrying(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) continue;  // a symbolic link or something else: not ours
    struct stat info;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && LockDescriptor(fd, LOCK_EX | LOCK_NB) == 0 &&
        fileSystem.Remove(path) == 0)
      ++removed;
    CloseDescriptor(fd);
  }
  return removed;
}

int WriteTemporaryFile(const std::string& folder, std::string_view name, std::string_view bytes,
                       std::string& made, FileSystem& fileSystem) {
  std::string path = PathIn(folder, TemporaryPattern(name));
  const int fd = CreateUniqueFile(path);  // O_EXCL: never an existing file or a link
  if (fd < 0) return errno;
  LockDescriptor(fd, LOCK_EX | LOCK_NB);  // no leftover while it is written
  struct stat old;
  mode_t mode = 0;
  if (::stat(PathIn(folder, name).c_str(), &old) == 0) {
    mode = old.st_mode & 07777;
  } else {
    // The umask can be read only by setting it, so it is put back at once; 0644 with a mask of 027
    // gives 0640.
    const mode_t mask = ::umask(077);
    ::umask(mask);
    mode = 0644 & ~mask;
  }
  int error = ChangeMode(fd, mode);
  if (error == 0) error = fileSystem.WriteFile(path, bytes, WriteMode::Replace);
  if (error != 0) fileSystem.Remove(path);
  CloseDescriptor(fd);
  // The random characters replace the X's one for one, so the pattern's length cuts the name off
  // the path.
  made = path.substr(path.size() - TemporaryPattern(name).size());
  return error;
}

}  // namespace verbina
