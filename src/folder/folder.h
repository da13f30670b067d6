#pragma once

// The dictionary folder of verbina and verbina-data: which folder, and who creates, switches and
// backs up which of its files (docs/data_files.md has the whole table).
// - the folder: MakeFolder; the program's own folder is settled and seeded by SettleFolder
//   (program_folder.h), with Init (init.h) copying the shipped files in;
// - the eleven data files: created empty and written record by record by DataFiles (store); put in
//   place whole by SwitchFiles (writers.h), for import, repair, update, merge and Init;
// - slo.utf, the spelling file (store/spelling.h): put in place whole by SwitchFiles (import,
//   repair, update, merge, and Init with the word files), replaced whole within an entry's change by
//   DataFiles::Change::ReplaceFile (store);
// - verbina.base, the folder's base (base.h): put in place by SwitchFiles, for Init with the
//   files it copies, never over a base the folder has, and for update with the files it changes;
//   import, repair and merge leave it; read whole by check and update, its first lines only by the program
//   (EndOfRunNotes, program_folder.h);
// - NAME.bak, NAME.N.bak: KeepBackup and LinkBackup (writers.h: repair, update, merge), never over
//   an older one;
// - .verbina.lock: FolderLock (store), which locks the folder as well, taken by DataFiles and by
//   LockForWriting (writers.h);
// - .verbina.journal: written by DataFiles for a change and by SwitchFiles for its renames,
//   finished and removed by RecoverFolder (store/journal.h);
// - .NAME.verbina-XXXXXX: NewFile and WorkFolder (new_file.h) while a file or a work folder is
//   on its way into place. The rule of these names and the removal of leftover files
//   (store/temporary_files.h) stay in the store, which needs them to read a journal and to open
//   the data files; RemoveLeftoverWorkFolders is here. The store knows nothing of this library.
// Every file call goes through the store's FileSystem or posix_io.h; the writers take the
// FileSystem to use (the real one by default).

#include <optional>
#include <string>

#include "folder/tool_error.h"
#include "store/folder_image.h"

namespace verbina::folder {

// ToolError unless the folder exists.
void RequireFolder(const std::string& folder);
// Creates the folder and its parents when missing.
void MakeFolder(const std::string& folder);

// Reads the eleven files of an existing folder (ToolError when a file is there but unreadable).
FolderImage ReadFolder(const std::string& folder);
// ToolError when a file of the image is there but could not be read ("PATH: not a regular file").
void RequireReadable(const FolderImage& image, int file);

// The whole file (ToolError when it cannot be read).
std::string ReadFile(const std::string& path);

// True when the folder lacks the file: there is none, or an empty regular file.
bool Lacks(const std::string& path);

// The user's dictionary folder: $VERBINA_DIR when set, else ${XDG_DATA_HOME:-$HOME/.local/share}/verbina
// (an XDG_DATA_HOME that is not an absolute path is ignored); nullopt when neither is set nor HOME.
std::optional<std::string> UserFolder();
// The user's folder, the default of every command; ToolError when there is none.
std::string DefaultFolder();

}  // namespace verbina::folder
