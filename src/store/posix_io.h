#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace verbina {

// The one module that calls the system for files: the store, the folder library and the tool open,
// read, write, flush, rename, link and remove files through these, or through the FileSystem of
// record_file.h, which is built on them and which a test can stand in for. Each answers 0 or the
// error number (errno) unless it says otherwise; a call that a signal interrupts is retried.

// "folder/name"; the name alone for an empty folder.
std::string PathIn(std::string_view folder, std::string_view name);

// open(2) with O_CLOEXEC: the descriptor, or -1 with errno set.
int OpenRetrying(const std::string& path, int flags, mode_t mode = 0);
// The same for a regular file, opened without waiting (a FIFO is refused, not waited for): the
// descriptor, or -1 with errno set (EINVAL for something that is not a regular file).
int OpenRegularFile(const std::string& path, int flags, mode_t mode = 0);
// close(2), not retried: the descriptor is released even when close reports an error.
int CloseDescriptor(int fd);

// Writes all the bytes at the descriptor's position, or at an offset (ENOSPC when a write makes no
// progress: the disk is full).
int WriteAllTo(int fd, std::string_view bytes);
int WriteAllAt(int fd, std::int64_t offset, const char* data, std::size_t size);
// Reads up to size bytes at offset; got is less than size only at the end of the file.
int ReadAllAt(int fd, std::int64_t offset, char* data, std::size_t size, std::size_t& got);
int TruncateDescriptor(int fd, std::int64_t length);
int ChangeMode(int fd, mode_t mode);
// Flushes what was written to the file to the disk.
int SyncDescriptor(int fd);

// How a whole file is written; never through a symbolic link.
enum class WriteMode {
  CreateNew,  // the file is created: EEXIST when the name is taken
  Replace,    // created, or what is there cut to nothing first
};
// Writes a whole file (0644 less the umask when it is created) and flushes it; not its folder.
int WriteWholeFile(const std::string& path, std::string_view bytes, WriteMode mode);

// Flushes a file that is not open.
int SyncFile(const std::string& path);
// Flushes a folder's entries, after files were created, renamed or removed in it (where the file
// system cannot flush a folder, there is nothing to do: 0).
int SyncFolder(const std::string& folder);
int RenamePath(const std::string& from, const std::string& to);  // rename(2): `to` is replaced
int LinkPath(const std::string& from, const std::string& to);    // link(2): EEXIST when `to` is taken
int RemovePath(const std::string& path);                         // unlink(2)
int RemoveEmptyFolder(const std::string& path);                  // rmdir(2)

// flock(2).
int LockDescriptor(int fd, int operation);
// mkostemp(3) with O_CLOEXEC: the trailing XXXXXX of the pattern become a name that was free, and
// the file is created under it; the descriptor, or -1 with errno set.
int CreateUniqueFile(std::string& pattern);
// mkdtemp(3): the same for a folder that only its owner may enter.
int CreateUniqueFolder(std::string& pattern);

// Reads one file whole: 0, or the error number (ENOENT missing, EINVAL not a regular file,
// EISDIR a folder).
int ReadWholeFile(const std::string& path, std::string& bytes);
// The same for at most `limit` bytes of the file; length receives the file's length.
int ReadFileStart(const std::string& path, std::size_t limit, std::string& bytes, long long& length);

}  // namespace verbina
