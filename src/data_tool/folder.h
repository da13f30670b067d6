#pragma once

#include <sys/types.h>

#include <array>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "store/folder_image.h"
#include "store/formats.h"

namespace verbina::data {

// A failure that ends a command with one line of explanation.
class ToolError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Another writer holds the folder: the command is refused before it changes anything.
class FolderInUse : public ToolError {
 public:
  using ToolError::ToolError;
};

// ToolError unless the folder exists.
void RequireFolder(const std::string& folder);
// Creates the folder and its parents when missing.
void MakeFolder(const std::string& folder);

// Reads the eleven files of an existing folder (ToolError when a file is there but unreadable).
FolderImage ReadFolder(const std::string& folder);

// The whole file (ToolError when it cannot be read).
std::string ReadFile(const std::string& path);

// Creates or truncates a file, writes the bytes and flushes them to the disk.
void WriteSyncedFile(const std::string& path, std::string_view bytes);
// Writes the bytes beside the file, flushes them and renames them over it: the file holds either
// its old or its new bytes, never a part. Keeps the old file's permissions.
void ReplaceFile(const std::string& path, std::string_view bytes);
void RenameFile(const std::string& from, const std::string& to);
// Flushes a folder's entries (after files were created or renamed in it).
void SyncFolder(const std::string& folder);

// The permissions of a file created new: 0644 less the umask.
mode_t CreatedMode();

// A file created new in the folder where it is to end up, under a unique temporary name
// (TemporaryPattern of its name: ".hol.ned.verbina-XXXXXX"), never through a symbolic link, and
// locked while it is written so that no other run takes it for a leftover. Removed at the end
// unless it was put in place or kept.
class NewFile {
 public:
  NewFile(const std::string& folder, std::string_view name);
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

// True when the folder lacks the file: there is none, or an empty regular file.
bool Lacks(const std::string& path);

// The user's dictionary folder: $VERBINA_DIR when set, else ${XDG_DATA_HOME:-$HOME/.local/share}/verbina
// (an XDG_DATA_HOME that is not an absolute path is ignored); nullopt when neither is set nor HOME.
std::optional<std::string> UserFolder();
// The user's folder, the default of every command; ToolError when there is none.
std::string DefaultFolder();

}  // namespace verbina::data
