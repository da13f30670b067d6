#pragma once

#include <string>
#include <vector>

#include "store/dictionary_check.h"

namespace verbina::testing {

// What the check finds wrong with the folder's files, one text per problem.
inline std::vector<std::string> Problems(const std::string& folder) {
  std::vector<std::string> texts;
  for (const DictionaryProblem& problem : CheckDictionary(ReadFolderImage(folder)))
    texts.push_back(DescribeProblem(problem));
  return texts;
}

}  // namespace verbina::testing
