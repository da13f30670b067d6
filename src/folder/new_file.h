#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

#include "store/record_file.h"

namespace verbina::folder {

// Creates or truncates a file, writes the bytes and flushes them to the disk.
void WriteSyncedFile(const std::string& path, std::string_view bytes);
void RenameFile(const std::string& from, const std::string& to, FileSystem& fileSystem = PosixFileSystem());

// The permissions of a file created new: 0644 less the umask.
mode_t CreatedMode();

// A file created new in the folder where it is to end up, under a unique temporary name
// (TemporaryPattern of its name: ".hol.ned.verbina-XXXXXX"), never through a symbolic link, and
// locked while it is written so that no other run takes it for a leftover. Removed at the end
// unless it was put in place or kept. Its name is made unique directly (mkstemp); it is written,
// renamed, linked and removed on the file system given.
class NewFile {
 public:
  NewFile(const std::string& folder, std::string_view name, FileSystem& fileSystem = PosixFileSystem());
  ~NewFile();
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;

  // Writes all the bytes, sets the permissions and flushes the file.
  void Write(std::string_view bytes, mode_t mode = CreatedMode());
  const std::string& Path() const { return path_; }
  std::string Name() const;
  // Renamed over `to`; it is in place from now on.
  void RenameOver(const std::string& to);
  // Put in place as `to` only where nothing has that name (not even a symbolic link): false
  // when something does.
  bool PlaceNew(const std::string& to);
  // Left where it is: a journal names it.
  void Keep();

 private:
  void Close();
  FileSystem& fileSystem_;
  std::string path_;
  int fd_ = -1;
  bool done_ = false;
};

// A folder of the tool's own for files that are built before they are put in place: made new
// (mkdtemp, only the owner may enter it) inside the folder where they end up, under a temporary
// name (TemporaryPattern), and locked while it lives; removed with all it holds at the end.
class WorkFolder {
 public:
  explicit WorkFolder(const std::string& folder);
  ~WorkFolder();
  WorkFolder(const WorkFolder&) = delete;
  WorkFolder& operator=(const WorkFolder&) = delete;
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
  int fd_ = -1;
};
// Removes the work folders that killed runs left in a folder (those no process holds).
int RemoveLeftoverWorkFolders(const std::string& folder);

}  // namespace verbina::folder
