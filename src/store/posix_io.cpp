/*
 * Wraps the system's file calls so that callers get an error number, or a descriptor with errno
 * set, and need not handle interrupted or partial transfers. The whole-file functions are built
 * from the small ones: open, transfer everything, flush, close, with the first error kept.
 * Descriptors opened inside them are closed before they answer, while those from the open and
 * create functions belong to the caller. Flushing a file and flushing its folder are separate
 * steps, so a caller that needs a new name to last must do both.
 */
#include "store/posix_io.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace verbina {

std::string PathIn(std::string_view folder, std::string_view name) {
  if (folder.empty()) return std::string(name);
  std::string path(folder);
  // A slash is added only where the folder lacks one: "a" and "a/" both give "a/name".
  if (path.back() != '/') path += '/';
  return path += name;
}

int OpenRetrying(const std::string& path, int flags, mode_t mode) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

int OpenRegularFile(const std::string& path, int flags, mode_t mode) {
  // The type is checked on the open descriptor, not on the path, so the file checked is the file
  // used even if the name changes hands in between. O_NONBLOCK keeps the open from hanging on a
  // FIFO before that check.
  const int fd = OpenRetrying(path, flags | O_NONBLOCK, mode);
  if (fd < 0) return -1;
  struct stat info;
  const int problem = ::fstat(fd, &info) != 0 ? errno : S_ISREG(info.st_mode) ? 0 : EINVAL;
  if (problem != 0) {
    ::close(fd);
    // close may overwrite errno, so the reason for the refusal is put back after it.
    errno = problem;
    return -1;
  }
  // The flag was needed only for the open, so it is cleared again unless the caller asked for it.
  // A failure to clear it is not reported.
  if ((flags & O_NONBLOCK) == 0) {
    const int now = ::fcntl(fd, F_GETFL);
    if (now >= 0) ::fcntl(fd, F_SETFL, now & ~O_NONBLOCK);
  }
  return fd;
}

// EINTR counts as closed. Calling close again could hit a descriptor that another thread has since
// been given under the same number.
int CloseDescriptor(int fd) { return ::close(fd) == 0 || errno == EINTR ? 0 : errno; }

namespace {

// Writes all `size` bytes by `write`, which writes from the byte it is given on: 0 or the error
// number (ENOSPC when a write makes no progress).
template <typename Write>
int WriteAll(std::size_t size, Write write) {
  std::size_t done = 0;
  while (done < size) {
    // A write may take fewer bytes than asked: of 100 bytes it may take 60, and the next turn then
    // starts at byte 60 and asks for 40.
    const ssize_t n = write(done);
    if (n < 0) {
      // An interrupted call that answers -1 wrote nothing, so the same position is tried again.
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return ENOSPC;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

}  // namespace

int WriteAllTo(int fd, std::string_view bytes) {
  return WriteAll(bytes.size(),
                  [&](std::size_t done) { return ::write(fd, bytes.data() + done, bytes.size() - done); });
}

int WriteAllAt(int fd, std::int64_t offset, const char* data, std::size_t size) {
  return WriteAll(size, [&](std::size_t done) {
    return ::pwrite(fd, data + done, size - done, static_cast<off_t>(offset) + static_cast<off_t>(done));
  });
}

int ReadAllAt(int fd, std::int64_t offset, char* data, std::size_t size, std::size_t& got) {
  got = 0;
  while (got < size) {
    const ssize_t n =
        ::pread(fd, data + got, size - got, static_cast<off_t>(offset) + static_cast<off_t>(got));
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) break;  // end of file
    got += static_cast<std::size_t>(n);
  }
  return 0;
}

int TruncateDescriptor(int fd, std::int64_t length) {
  while (::ftruncate(fd, static_cast<off_t>(length)) != 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

int ChangeMode(int fd, mode_t mode) { return ::fchmod(fd, mode) == 0 ? 0 : errno; }

int SyncDescriptor(int fd) { return ::fsync(fd) == 0 ? 0 : errno; }

int WriteWholeFile(const std::string& path, std::string_view bytes, WriteMode mode) {
  // O_EXCL makes the open fail when the name exists; O_TRUNC empties what is there. O_NOFOLLOW
  // below refuses a symbolic link as the last part of the path in both modes.
  const int how = mode == WriteMode::CreateNew ? O_EXCL : O_TRUNC;
  const int fd = OpenRetrying(path, O_WRONLY | O_CREAT | O_NOFOLLOW | how, 0644);
  if (fd < 0) return errno;
  int error = WriteAllTo(fd, bytes);
  // The flush is skipped after a failed write, but the close is not. The earlier error is the one
  // answered, and the file is left under its name either way.
  if (error == 0) error = SyncDescriptor(fd);
  const int closed = CloseDescriptor(fd);
  return error != 0 ? error : closed;
}

int SyncFile(const std::string& path) {
  const int fd = OpenRetrying(path, O_RDONLY);
  if (fd < 0) return errno;
  const int error = SyncDescriptor(fd);
  ::close(fd);
  return error;
}

int SyncFolder(const std::string& folder) {
  // An empty folder name means the current one, as in PathIn, which then answers the bare name.
  const int fd = OpenRetrying(folder.empty() ? "." : folder, O_RDONLY | O_DIRECTORY);
  if (fd < 0) return errno;
  const int error = SyncDescriptor(fd);
  ::close(fd);
  // EINVAL is how fsync says that this kind of file cannot be flushed, so it counts as done.
  return error == EINVAL ? 0 : error;
}

int RenamePath(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

int LinkPath(const std::string& from, const std::string& to) {
  return ::link(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

int RemovePath(const std::string& path) { return ::unlink(path.c_str()) == 0 ? 0 : errno; }

int RemoveEmptyFolder(const std::string& path) { return ::rmdir(path.c_str()) == 0 ? 0 : errno; }

int LockDescriptor(int fd, int operation) {
  int result;
  do {
    // Only an interruption is retried. With LOCK_NB in operation, a lock held elsewhere comes back
    // at once as EWOULDBLOCK.
    result = ::flock(fd, operation);
  } while (result != 0 && errno == EINTR);
  return result == 0 ? 0 : errno;
}

int CreateUniqueFile(std::string& pattern) {
  int fd;
  do {
    fd = ::mkostemp(pattern.data(), O_CLOEXEC);  // O_EXCL: a name that exists is never used
  } while (fd < 0 && errno == EINTR);
  return fd;
}

int CreateUniqueFolder(std::string& pattern) { return ::mkdtemp(pattern.data()) != nullptr ? 0 : errno; }

int ReadWholeFile(const std::string& path, std::string& bytes) {
  long long length = 0;
  // The largest size_t serves as no limit, and the length is dropped because bytes.size() tells
  // the same.
  return ReadFileStart(path, static_cast<std::size_t>(-1), bytes, length);
}

int ReadFileStart(const std::string& path, std::size_t limit, std::string& bytes, long long& length) {
  bytes.clear();
  length = 0;
  // O_NONBLOCK: opening a FIFO must not wait for a writer; it is refused below anyway.
  const int fd = OpenRetrying(path, O_RDONLY | O_NONBLOCK);
  if (fd < 0) {
    const int error = errno;
    // Something that is no regular file is named so even when it cannot be opened (a socket).
    struct stat info;
    if (error != ENOENT && ::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
      return S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
    return error;
  }
  struct stat info;
  int error = 0;
  if (::fstat(fd, &info) != 0) {
    error = errno;
  } else if (!S_ISREG(info.st_mode)) {
    error = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
  } else {
    const auto size = static_cast<unsigned long long>(info.st_size);
    // The size from fstat is only a first guess for the buffer; the loop below reads until the end
    // or the limit, whatever that size was.
    bytes.resize(static_cast<std::size_t>(std::min<unsigned long long>(size, limit)));
    std::size_t got = 0;
    for (;;) {
      // A full buffer is not yet the end. For a 100-byte file the first read may fill all 100
      // bytes; the buffer then grows and one more read must answer 0 before the loop ends.
      if (got == bytes.size()) {
        if (got >= limit) break;
        bytes.resize(std::min(limit, bytes.size() + 4096));  // grew since fstat
      }
      const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
      if (n < 0) {
        if (errno == EINTR) continue;
        error = errno;
        break;
      }
      if (n == 0) break;
      got += static_cast<std::size_t>(n);
    }
    // Cuts off the unused part of the buffer; after an error nothing that was read is handed out.
    bytes.resize(error == 0 ? got : 0);
    if (error == 0) length = static_cast<long long>(got);
    // Stopped at the limit: the length is the file's, which the limit did not reach.
    struct stat now;
    // With a limit of 1000 and a file of 5000 bytes, bytes holds 1000 and length says 5000, which
    // is how callers notice that a file is too large.
    if (error == 0 && got >= limit && ::fstat(fd, &now) == 0 && now.st_size > length) length = now.st_size;
  }
  ::close(fd);
  return error;
}

}  // namespace verbina
