#pragma once

#include <string>
#include <string_view>

#include "data_tool/articles.h"

namespace verbina::data {

// What the info fields of an exported dictionary say besides its words.
struct DictionaryInfo {
  std::string bookName;     // "Verbina Dutch → German, Slovak, English"
  std::string description;  // one line
  std::string date;         // "2026-01-31"
};

// The StarDict comparison of headwords: ASCII letters without case (other bytes as they are),
// and where that gives equal, byte by byte.
bool StardictLess(std::string_view a, std::string_view b);

// The files of one StarDict dictionary: NAME.ifo, NAME.idx, NAME.dict and NAME.syn (empty when
// there are no alternatives; then it is not written).
struct StardictFiles {
  std::string ifo, idx, dict, syn;
  long words = 0, synonyms = 0;
};
StardictFiles MakeStardict(const LanguageArticles& articles, const DictionaryInfo& info);

}  // namespace verbina::data
