#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace verbina {

// The words of one entry in code page 437: Dutch, German, Slovak, English.
using EntryWords = std::array<std::string, 4>;

// The bytes of the four word files and the four index files (in file order, hol.ned to ang.abc)
// of a dictionary of these entries, record n being entry n; each index in the index order, equal
// keys in entry order, as a rebuild leaves it. Words are cut or padded to the field.
std::array<std::string, 8> BuildWordAndIndexFiles(const std::vector<EntryWords>& entries);

// The four index files (hol.abc to ang.abc) that the four word files (hol.ned to ang.ned) call for,
// for `count` entries: record n of each word file is entry n, and a word a file lacks (it is
// shorter) reads as "─". The word files are the truth; repair and the recovery of an interrupted
// sort build the indexes so.
std::array<std::string, 4> IndexFilesOfWordFiles(const std::array<std::string_view, 4>& wordFiles,
                                                 long count);

}  // namespace verbina
