#pragma once

#include <sys/types.h>

#include <array>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "store/folder_lock.h"
#include "store/formats.h"
#include "store/record_file.h"
namespace verbina::folder {

// The writer's lock on a folder for a command of verbina-data, taken before anything in it changes
// (FolderInUse when another writer holds it); what a stopped writer left unfinished is recovered,
// and its leftovers removed, each said on err ("verbina-data COMMAND: recovered in ...").
FolderLock LockForWriting(const std::string& folder, std::string_view command, std::ostream& err,
                          FileSystem& fileSystem = PosixFileSystem());

// A reading command never waits: it says on err when a writer holds the folder, and reads on. True
// when one does.
bool NoteWriter(const std::string& folder, std::string_view command, std::ostream& err);

// Puts new bytes in place of data files (those given), of the spelling file and of the base
// (verbina.base, folder/base.h) when they are given: each is written new beside its file and
// flushed; then a journal names the renames, and they are made, the base's last. Stopped before
// the journal, the folder keeps its old files (the temporary ones are leftovers); after it, the
// next writer finishes the renames. The caller holds the folder's lock.
void SwitchFiles(const std::string& folder,
                 const std::array<std::optional<std::string>, DataFileCount>& files,
                 FileSystem& fileSystem = PosixFileSystem(),
                 const std::optional<std::string>& spelling = std::nullopt,
                 const std::optional<std::string>& base = std::nullopt);

// A backup of a data file, put in place under the first free name, NAME.bak or NAME.N.bak (N from
// 2): an existing backup is never overwritten. Each answers the name used. KeepBackup writes these
// bytes with these permissions; LinkBackup gives the file itself the backup's name as well, for a
// file that is not read into memory.
std::string KeepBackup(const std::string& folder, int file, std::string_view bytes, mode_t mode,
                       FileSystem& fileSystem = PosixFileSystem());
std::string LinkBackup(const std::string& folder, int file, FileSystem& fileSystem = PosixFileSystem());
// The same for a file of the folder by name (the spelling file).
std::string KeepBackup(const std::string& folder, const std::string& name, std::string_view bytes,
                       mode_t mode, FileSystem& fileSystem = PosixFileSystem());
std::string LinkBackup(const std::string& folder, const std::string& name,
                       FileSystem& fileSystem = PosixFileSystem());

}  // namespace verbina::folder
