#pragma once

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
// Gives the file a second name `to` (in the same folder), replacing what `to` named.
void LinkFile(const std::string& from, const std::string& to);
// Flushes a folder's entries (after files were created or renamed in it).
void SyncFolder(const std::string& folder);

// A fresh folder beside `folder` (in its parent, so that renames into it stay on one file
// system), or inside it where the parent is not writable. Removed with its files at the end.
class TempFolder {
 public:
  explicit TempFolder(const std::string& folder);
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// True when the folder lacks the file: there is none, or an empty regular file.
bool Lacks(const std::string& path);

// The user's dictionary folder: $VERBINA_DIR when set, else ${XDG_DATA_HOME:-$HOME/.local/share}/verbina
// (an XDG_DATA_HOME that is not an absolute path is ignored); nullopt when neither is set nor HOME.
std::optional<std::string> UserFolder();
// The user's folder, the default of every command; ToolError when there is none.
std::string DefaultFolder();

}  // namespace verbina::data
