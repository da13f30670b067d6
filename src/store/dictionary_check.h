#pragma once

#include <string>
#include <vector>

#include "store/folder_image.h"

namespace verbina {

// One thing wrong with a dictionary folder: the file, the record (0: the file as a whole) and
// what is wrong, in words.
struct DictionaryProblem {
  std::string file;
  long record = 0;
  std::string what;
};

// Checks the eleven files of a folder against the invariants the program relies on: every file is
// there; the word and index files hold the same number of whole records (hol.ned's); each index
// holds every record number once in a well-formed number field, with the word of that record, in
// the index order (equal words in any order, as edits and the stable sort leave them); the verb
// files hold whole records; no file holds more records than a dictionary can (MaxRecordNumber),
// and no word or verb record holds a byte that a table cannot carry (UncarriedBytes). A missing or
// unreadable file is named and taken as empty.
std::vector<DictionaryProblem> CheckDictionary(const FolderImage& image);

// The word and verb records that hold a byte no table can carry and the line editor never takes:
// a zero byte or another control code (1 to 31, 127). One problem per record, at its first such
// byte.
std::vector<DictionaryProblem> UncarriedBytes(const FolderImage& image);

// "slo.abc, record 3: ..." or "nem.grm: ...".
std::string DescribeProblem(const DictionaryProblem& problem);

}  // namespace verbina
