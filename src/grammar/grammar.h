#pragma once

#include "session/session.h"

namespace verbina {

// The grammar reference ("g" on the main screen): the irregular-verb list of Dutch, German or
// English with its sub-screens. Returns on "e", at once when the verb file is empty, or, for a
// language without grammar, on the first key that is no command. On every way out the current
// language is one the main screen can show, held the same way by letter, number and name.
void GrammarReference(Session& s);

// The sub-screens, for the grammar language in LanguageLetter.
void ConjugationTables(Session& s);   // one table per typed key, on rows 15 to 23
void PronunciationPages(Session& s);  // blocks of notes scrolled up from the top
void GrammarPages(Session& s);

}  // namespace verbina
