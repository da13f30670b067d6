#pragma once

#include "session/session.h"

namespace verbina {

// Finds the index position of CurrentRecord in the index of a language and keeps it in
// IndexPosition. Returns the position found, 0 when no index record holds CurrentRecord (then
// IndexPosition keeps its earlier value).
double FindIndexPosition(Session& s, LanguageId language);

}  // namespace verbina
