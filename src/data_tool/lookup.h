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

// The optimal string alignment distance of two texts (letters left out, added or changed, and two
// neighbours swapped, each counting one; a letter swapped is not changed again), or most + 1 when
// it is greater than most. Texts longer than MaxNearLength characters are never near.
inline constexpr std::size_t MaxNearLength = 62;
int NearDistance(std::u32string_view a, std::u32string_view b, int most);

// The words to suggest when nothing matches the key: the forms of the words in the language (1 to
// 4; 0: any) among the first `count` records whose folded forms are at most two apart from the key
// (NearDistance) and less than half its length (none for a key of one or two letters, one for
// three or four), nearest first; of equally near ones, those that share more first letters with
// the key first, then in the order of their folded forms, then of the records (Dutch to English
// within one). Each is shown as written: without its marks, a Slovak word as its spelling where it
// has one; a word that differs from one before it only in case is left out. At most
// MaxSuggestions.
inline constexpr std::size_t MaxSuggestions = 5;
std::vector<std::string> Suggestions(const std::array<std::string_view, 4>& wordFiles, long count,
                                     std::string_view key, int language, const Spellings& spellings = {});

}  // namespace verbina::data
