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

}  // namespace verbina
