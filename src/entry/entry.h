#pragma once

#include "session/session.h"

namespace verbina {

// Word entry: adds an entry or overwrites the current one in all four languages, one entry after
// another while the closing key is "a"; then sorts the indexes and leaves the closing key in
// CommandKey for the main loop, with RedrawPending set.
void WordEntry(Session& s);

// Sorts the four index files again, in place (German, Dutch, Slovak, English), showing the
// progress of every pass on row 23.
void RebuildIndexes(Session& s);

}  // namespace verbina
