#pragma once

#include <string>

#include "data_tool/articles.h"
#include "data_tool/export_stardict.h"
#include "data_tool/process.h"

namespace verbina::data {

// The input of dictfmt -p for one database: the info text, then each article with its headword
// and the words that lead to it, its lines indented.
std::string DictfmtInput(const LanguageArticles& articles, const std::string& infoText);

// Builds NAME.index and NAME.dict of one dictd database in `folder` with dictfmt, which sorts the
// index in the order the server searches it. Several builds run side by side: Start them all,
// then Finish each. ToolError when dictfmt is missing or fails.
class DictdBuild {
 public:
  void Start(const std::string& folder, const std::string& name, const LanguageArticles& articles,
             const DictionaryInfo& info);
  // The headwords of the index (the database's own entries included).
  long Finish();

 private:
  std::string base_, log_;
  ChildProgram dictfmt_;
};

}  // namespace verbina::data
