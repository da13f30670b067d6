/*
 * Does the file work of the tool's commands on POSIX calls and turns their failures into ToolError
 * with the path and the system's reason. New contents go to a temporary name, are flushed and are
 * then renamed into place, so readers never meet half a file. The rename itself lasts through a
 * crash only once the folder is flushed too, which is left to the caller through SyncFolder. The
 * rest checks and creates folders, reads them, and picks the user's default one from the
 * environment.
 */
#include "data_tool/folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace verbina::data {

namespace fs = std::filesystem;

namespace {

std::string SystemError(const std::string& what, int error) { return what + ": " + std::strerror(error); }

// Owns one open file and closes it when an exception leaves the scope. Copying is barred because
// two owners would close the same number twice. A negative number, from a failed open, is held
// without effect.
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
    // Cleared even when the close fails: the number may already belong to another file, which the
    // destructor would then close.
    fd_ = -1;
    return result == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

// Starts again when a signal interrupts the open. O_CLOEXEC keeps the file from being inherited by
// programs the tool runs. On failure the result is negative and errno tells why.
int OpenRetrying(const std::string& path, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

}  // namespace

// stat follows symbolic links, so a link to a folder passes.
void RequireFolder(const std::string& folder) {
  struct stat info;
  if (::stat(folder.c_str(), &info) != 0) throw ToolError(SystemError(folder, errno));
  if (!S_ISDIR(info.st_mode)) throw ToolError(folder + ": not a folder");
}

void MakeFolder(const std::string& folder) {
  std::error_code error;
  // A folder that already exists is no error here.
  fs::create_directories(folder, error);
  if (error) throw ToolError(folder + ": cannot create the folder: " + error.message());
  RequireFolder(folder);
}

namespace {

// A file that cannot be read, as its ToolError says it.
std::string Unreadable(const std::string& path, int error) {
  return error == EINVAL ? path + ": not a regular file" : SystemError(path, error);
}

// ToolError for a file of the image that is there but could not be read.
void RequireReadable(const FolderImage& image, int file) {
  // A file is present, missing or neither; only the last is an error.
  if (!image.Present(file) && !image.Missing(file))
    throw ToolError(Unreadable(image.Path(file), image.Error(file)));
}

}  // namespace

std::string ReadFile(const std::string& path) {
  std::string bytes;
  if (const int error = ReadWholeFile(path, bytes)) throw ToolError(Unreadable(path, error));
  return bytes;
}

FolderImage ReadFolder(const std::string& folder) {
  RequireFolder(folder);
  FolderImage image = ReadFolderImage(folder);
  // Missing files pass, so a caller must expect an image with gaps. Files are numbered from 1.
  for (int file = 1; file <= DataFileCount; ++file) RequireReadable(image, file);
  return image;
}

void WriteSyncedFile(const std::string& path, std::string_view bytes) {
  // O_TRUNC drops the old contents at once, so a failure after this leaves a partial file;
  // ReplaceFile therefore hands in a temporary name. The mode applies only to a file created here.
  Descriptor fd(OpenRetrying(path, O_WRONLY | O_CREAT | O_TRUNC, 0644));
  if (fd.Get() < 0) throw ToolError(SystemError(path, errno));
  std::size_t done = 0;
  while (done < bytes.size()) {
    // A write may take only part: of 10000 bytes it may take 4096, and the next round offers the
    // remaining 5904.
    const ssize_t n = ::write(fd.Get(), bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw ToolError(SystemError(path, errno));
    }
    // Without this, a write that takes nothing would repeat forever; it is reported as a full
    // disk.
    if (n == 0) throw ToolError(SystemError(path, ENOSPC));
    done += static_cast<std::size_t>(n);
  }
  // Some write errors appear only at the flush or the close, so both are checked before the file
  // counts as written.
  if (::fsync(fd.Get()) != 0) throw ToolError(SystemError(path, errno));
  if (const int error = fd.Close()) throw ToolError(SystemError(path, error));
}

void RenameFile(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) != 0)
    throw ToolError(SystemError("cannot rename " + from + " to " + to, errno));
}

void LinkFile(const std::string& from, const std::string& to) {
  // link never replaces a name nor follows one: it is made at a fresh name, then renamed.
  for (int attempt = 0;; ++attempt) {
    // For "hol.ned" and process 1234 the first name tried is "hol.ned.1234.0".
    const std::string temporary = to + "." + std::to_string(::getpid()) + "." + std::to_string(attempt);
    if (::link(from.c_str(), temporary.c_str()) == 0) {
      try {
        RenameFile(temporary, to);
      } catch (...) {
        ::unlink(temporary.c_str());
        throw;
      }
      return;
    }
    // Only a name already in use is worth another try, and after 101 names that ends as well.
    if (errno != EEXIST || attempt == 100)
      throw ToolError(SystemError("cannot link " + from + " to " + to, errno));
  }
}

void ReplaceFile(const std::string& path, std::string_view bytes) {
  const fs::path target(path);
  // In the same folder, so that the rename stays within one file system: "d/hol.ned" is written as
  // "d/.hol.ned.new".
  const std::string temporary = (target.parent_path() / ("." + target.filename().string() + ".new")).string();
  struct stat old;
  const bool existed = ::stat(path.c_str(), &old) == 0;
  try {
    WriteSyncedFile(temporary, bytes);
    // Done before the rename, so the new file never appears under its final name with other
    // permissions.
    if (existed && ::chmod(temporary.c_str(), old.st_mode & 07777) != 0)
      throw ToolError(SystemError(temporary, errno));
    RenameFile(temporary, path);
  } catch (...) {
    ::unlink(temporary.c_str());
    throw;
  }
}

void SyncFolder(const std::string& folder) {
  Descriptor fd(OpenRetrying(folder, O_RDONLY | O_DIRECTORY));
  if (fd.Get() < 0) throw ToolError(SystemError(folder, errno));
  // Some file systems cannot flush a folder and answer EINVAL, which is accepted.
  if (::fsync(fd.Get()) != 0 && errno != EINVAL) throw ToolError(SystemError(folder, errno));
}

TempFolder::TempFolder(const std::string& folder) {
  fs::path full = fs::absolute(fs::path(folder)).lexically_normal();
  // A path of "." ends up here as well, since normalizing leaves it with a slash at the end.
  if (full.filename().empty()) full = full.parent_path();  // a trailing slash
  const std::string name = "." + full.filename().string() + ".verbina-XXXXXX";
  // Beside the folder first; inside it when the parent does not allow that, which needs the folder
  // to exist.
  for (const fs::path& place : {full.parent_path(), full}) {
    std::string pattern = (place / name).string();
    // mkdtemp replaces the X's in the string itself, so afterwards pattern holds the real name.
    if (::mkdtemp(pattern.data()) != nullptr) {
      path_ = pattern;
      return;
    }
  }
  throw ToolError(SystemError("cannot create a temporary folder beside " + folder, errno));
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  // The form with an error code, since a destructor must not throw; what cannot be removed stays.
  fs::remove_all(path_, ignored);
}

bool Lacks(const std::string& path) {
  struct stat info;
  // lstat does not follow links, so even a dangling link counts as there. So does a path that
  // fails for another reason, such as a forbidden folder.
  if (::lstat(path.c_str(), &info) != 0) return errno == ENOENT;
  return S_ISREG(info.st_mode) && info.st_size == 0;
}

std::optional<std::string> UserFolder() {
  const char* own = std::getenv("VERBINA_DIR");
  // An empty value counts as unset; any other is taken as it is, even a relative path.
  if (own != nullptr && *own != '\0') return std::string(own);
  const char* data = std::getenv("XDG_DATA_HOME");
  if (data != nullptr && *data == '/') return PathIn(data, "verbina");
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home == '\0') return std::nullopt;
  return PathIn(PathIn(home, ".local/share"), "verbina");
}

std::string DefaultFolder() {
  std::optional<std::string> folder = UserFolder();
  if (!folder) throw ToolError("HOME is not set: give the folder with -d DIR");
  return *folder;
}

}  // namespace verbina::data
