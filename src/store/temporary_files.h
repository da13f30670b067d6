#pragma once

#include <string>
#include <string_view>

#include "store/record_file.h"

namespace verbina {

// Files that the tool creates get a unique temporary name in the folder where they end up:
// ".<name>.verbina-XXXXXX" (the pattern for mkstemp). Such a name is recognised as a leftover.
// The store keeps this rule because the journal names such files and opening the data files
// removes the leftovers; the folder library (src/folder) creates them.
std::string TemporaryPattern(std::string_view name);
bool IsTemporaryName(std::string_view name);
// Removes the leftovers of killed runs in a folder: regular files with a temporary name that no
// process is writing (their creator holds a lock on them while it writes), removed on fileSystem.
// Answers how many.
int RemoveLeftovers(const std::string& folder, FileSystem& fileSystem = PosixFileSystem());

// Writes the bytes whole into a new file under a temporary name of `name` in the folder (created
// new, never through a link, locked while it is written) and flushes it, on fileSystem. It gets
// the permissions of the file `name` there, or 0644 less the umask. Answers 0 or an error number;
// `made` receives its name (in the folder). A file that could not be written whole is removed.
int WriteTemporaryFile(const std::string& folder, std::string_view name, std::string_view bytes,
                       std::string& made, FileSystem& fileSystem = PosixFileSystem());

}  // namespace verbina
