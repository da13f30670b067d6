#include "store/folder_image.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace verbina {

std::string PathIn(std::string_view folder, std::string_view name) {
  if (folder.empty()) return std::string(name);
  std::string path(folder);
  if (path.back() != '/') path += '/';
  return path += name;
}

bool FolderImage::Missing(int file) const { return Error(file) == ENOENT; }

bool FolderImage::NotRegular(int file) const { return Error(file) == EINVAL || Error(file) == EISDIR; }

int OpenRetrying(const std::string& path, int flags, mode_t mode) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

int WriteAllTo(int fd, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return ENOSPC;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

int ReadWholeFile(const std::string& path, std::string& bytes) {
  long long length = 0;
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
    bytes.resize(static_cast<std::size_t>(std::min<unsigned long long>(size, limit)));
    std::size_t got = 0;
    for (;;) {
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
    bytes.resize(error == 0 ? got : 0);
    if (error == 0) length = static_cast<long long>(got);
    // Stopped at the limit: the length is the file's, which the limit did not reach.
    struct stat now;
    if (error == 0 && got >= limit && ::fstat(fd, &now) == 0 && now.st_size > length) length = now.st_size;
  }
  ::close(fd);
  return error;
}

FolderImage ReadFolderImage(const std::string& folder) {
  FolderImage image;
  image.folder = folder;
  for (int file = 1; file <= DataFileCount; ++file) {
    const auto at = static_cast<std::size_t>(file - 1);
    const auto limit = static_cast<std::size_t>(ReadRecordLimit * LayoutOf(file).recordLength);
    image.errors[at] = ReadFileStart(image.Path(file), limit, image.bytes[at], image.lengths[at]);
  }
  return image;
}

}  // namespace verbina
