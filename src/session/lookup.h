#pragma once

#include "session/session.h"

namespace verbina {

// Reads a word in the search box and leaves BrowsePosition one below the first index entry
// of the current language that begins with it.
void WordSearch(Session& s);

// Finds the index position of CurrentRecord in the index of language 1 to 4.
void FindIndexPosition(Session& s, int language);

}  // namespace verbina
