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
// there are no alternatives; then it is not written). Every headword is found by its exact
// spelling: a reader looks a word up among the synonyms first, without case ("ß" as "ss"), so an
// alternative that matches another article's headword so is left out of NAME.syn ("schon", the
// plain spelling of "schön", leads to the article "schon" alone).
struct StardictFiles {
  std::string ifo, idx, dict, syn;
  long words = 0, synonyms = 0;
};
StardictFiles MakeStardict(const LanguageArticles& articles, const DictionaryInfo& info);

}  // namespace verbina::data
