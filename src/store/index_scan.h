#pragma once

#include <string_view>

#include "store/files.h"

namespace verbina {

// The first position, from 1 up to recordCount, of an index record whose word begins with typed:
// the index word's letters A to Z folded, the typed word compared exactly. 0 when none does.
double ScanForWord(DataFiles& files, int indexFile, std::string_view typed, double recordCount);

// The first position, from 1 up to recordCount, of an index record whose number field holds
// record. 0 when none does.
double ScanForRecord(DataFiles& files, int indexFile, long record, double recordCount);

}  // namespace verbina
