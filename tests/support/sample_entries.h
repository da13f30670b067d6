#pragma once

#include <array>
#include <string>
#include <vector>

namespace verbina::testing {

// Seven entries (Dutch, German, Slovak, English) in plain ASCII, so that UTF-8 and code page 437
// hold the same bytes. Slovak order: dom jablko macka pes slnko strom voda; German: Apfel Baum
// Haus Hund Katze Sonne Wasser; English: apple cat dog house sun tree water.
inline const std::vector<std::array<std::string, 4>> SevenEntries = {
    {"huis", "Haus", "dom", "house"},      {"boom", "Baum", "strom", "tree"},
    {"kat", "Katze", "macka", "cat"},      {"hond", "Hund", "pes", "dog"},
    {"appel", "Apfel", "jablko", "apple"}, {"water", "Wasser", "voda", "water"},
    {"zon", "Sonne", "slnko", "sun"},
};

}  // namespace verbina::testing
