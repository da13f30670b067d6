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
// files hold whole records. A missing or unreadable file is named and taken as empty.
std::vector<DictionaryProblem> CheckDictionary(const FolderImage& image);

// "slo.abc, record 3: ..." or "nem.grm: ...".
std::string DescribeProblem(const DictionaryProblem& problem);

}  // namespace verbina
