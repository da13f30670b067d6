#pragma once

#include <array>
#include <string>
#include <vector>

namespace verbina {

// The words of one entry in code page 437: Dutch, German, Slovak, English.
using EntryWords = std::array<std::string, 4>;

// The bytes of the four word files and the four index files (in file order, hol.ned to ang.abc)
// of a dictionary of these entries, record n being entry n; each index in the index order, equal
// keys in entry order, as a rebuild leaves it. Words are cut or padded to the field.
std::array<std::string, 8> BuildWordAndIndexFiles(const std::vector<EntryWords>& entries);

}  // namespace verbina
