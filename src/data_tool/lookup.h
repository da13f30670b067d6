#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "store/spelling.h"

namespace verbina::data {

// A character written with plain letters: a letter with diacritics as its base letter (č → c,
// Ä → A), ß as "ss", æ as "ae", œ as "oe", ĳ as "ij"; anything else as it is (UTF-8).
void AppendPlain(std::string& out, char32_t ch);

// The forms by which a stored word is found, folded: the word without its marks (" -n-" after a
// neuter noun, the slash of a separable verb), and each of its written forms ("kauwgom, kauwgum",
// as TakeApart finds them).
std::vector<std::string> LookupForms(std::string_view cp437Word);
// The form a typed word is looked up by: folded, its marks and outer blanks dropped.
std::string LookupKey(std::string_view utf8Word);

// The form a typed word is written as: in small letters with its diacritics, its marks and outer
// blanks dropped ("byť" stays "byť", where LookupKey makes it "byt").
std::string WrittenKey(std::string_view utf8Word);

struct LookupHit {
  long record;  // from 1
  bool exact;   // an exact match, else one that begins with the word
  std::string form;
  bool written = false;  // exact, and a form as written (diacritics included) is the written key
};

// The entries of the four word files (Dutch to English) among the first `count` records whose
// word in the language (1 to 4; 0: any) matches the key: exact matches first (those written as
// the written key before the others), then those that begin with it, each group in the order of
// the matching forms, then of the records. A Slovak word is written as its spelling, where it has
// one.
std::vector<LookupHit> FindEntries(const std::array<std::string_view, 4>& wordFiles, long count,
                                   std::string_view key, int language, const Spellings& spellings = {},
                                   std::string_view writtenKey = {});

}  // namespace verbina::data
