#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "data_tool/word_marks.h"
#include "store/folder_image.h"
#include "store/language.h"
#include "store/spelling.h"

namespace verbina::data {

// "verbina-nl".
std::string DictionaryName(LanguageId language);
// "Verbina Dutch → German, Slovak, English".
std::string BookName(LanguageId language);

// The word said plainly in its language: "het huis", "het cadeau, het kado", "opbellen".
std::string SaidPlainly(const WordForms& word, LanguageId language);
// The other ways a form is typed: with plain letters ("Strasse" for "Straße", "caj" for "čaj"),
// and for German also with ae, oe, ue for ä, ö, ü ("Maedchen"). None for a form in plain ASCII.
std::vector<std::string> PlainSpellings(std::string_view utf8Form, LanguageId language);

// One article of a language's dictionary: a headword (the first written form of its entries),
// the other words that lead to it (the further written forms and the plain spellings of all of
// them), and the text: each entry (sense) with the word said plainly and the other languages.
struct Article {
  std::string headword;
  std::vector<std::string> alternatives;  // none the headword (in either case), no repeats
  std::string text;                       // UTF-8, lines separated by '\n', no final one
  int senses = 0;
};

// The articles of a language from the word files of a folder, in the order of their first
// entry: entries whose first written form is the same word (ASCII letters of either case)
// share one article. A word that would lead to several articles and is no headword ("dieta" to
// diéta and dieťa) is an article of its own after them, holding their texts. An entry without
// a word in the language, or without a word in any other, gives none.
struct LanguageArticles {
  std::vector<Article> articles;
  long entries = 0;  // the entries they hold
};
// A Slovak word with a spelling is taken as written.
LanguageArticles ArticlesOf(const FolderImage& files, LanguageId language, const Spellings& spellings = {});

}  // namespace verbina::data
