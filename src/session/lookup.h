#pragma once

#include "session/session.h"

namespace verbina {

// Reads a word in the search box and leaves BrowsePosition one below the first index entry
// of the current language that begins with it.
void WordSearch(Session& s);

// Finds the index position of CurrentRecord in the index of language 1 to 4 and keeps it in
// IndexPosition. Returns the position found, 0 when no index record holds CurrentRecord (then
// IndexPosition keeps its earlier value).
double FindIndexPosition(Session& s, int language);

}  // namespace verbina
