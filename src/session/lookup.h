#pragma once

#include "session/session.h"

namespace verbina {

// Finds the index position of CurrentRecord in the index of language 1 to 4 and keeps it in
// IndexPosition. Returns the position found, 0 when no index record holds CurrentRecord (then
// IndexPosition keeps its earlier value).
double FindIndexPosition(Session& s, int language);

}  // namespace verbina
