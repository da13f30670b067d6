/*
 * Turns the four word files into the dictionary articles of one language. ArticlesOf takes every
 * record apart into its written forms, groups the entries by the first form in the chosen
 * language, and writes one article per group with the help of SaidPlainly and PlainSpellings.
 * JoinSharedSpellings runs last, since it has to know every headword before it can tell which
 * spellings are shared. Positions in the vectors count from 0, records in the files from 1.
 */
#include "data_tool/articles.h"

#include <algorithm>
#include <array>
#include <unordered_map>

#include "cp437/cp437_text.h"
#include "data_tool/lookup.h"
#include "data_tool/text.h"
#include "store/formats.h"

namespace verbina::data {

namespace {

// Headwords that differ only in the case of ASCII letters are one for StarDict and dictd.
std::string AsciiLower(std::string_view word) {
  std::string lower(word);
  for (char& c : lower) c = FoldAtoZ(c);
  return lower;
}

// A linear search keeps the words in the order they were added.
void AddOnce(std::vector<std::string>& words, std::string word) {
  if (std::find(words.begin(), words.end(), word) == words.end()) words.push_back(std::move(word));
}

// A reader answers a synonym with one of the articles it leads to: a word that leads to several
// ("dieta" to diéta and to dieťa) and is no headword becomes an article of its own that holds
// them all, in their order, and leads to them no more as a synonym.
void JoinSharedSpellings(std::vector<Article>& articles) {
  std::unordered_map<std::string, std::vector<std::size_t>> leadsTo;
  // The words in the order they were first met: the map has no order of its own, and the new
  // articles would otherwise come in an arbitrary one.
  std::vector<std::string> order;
  for (std::size_t a = 0; a < articles.size(); ++a)
    for (const std::string& word : articles[a].alternatives) {
      auto& targets = leadsTo[word];
      if (targets.empty()) order.push_back(word);
      // Positions, not pointers, because the push_back at the end of the second loop may move the
      // articles.
      targets.push_back(a);
    }
  std::unordered_map<std::string, bool> headwords;
  for (const Article& article : articles) headwords[AsciiLower(article.headword)] = true;
  for (const std::string& word : order) {
    const std::vector<std::size_t>& targets = leadsTo[word];
    // A word that is already a headword keeps its own article and stays an alternative of the
    // others.
    if (targets.size() < 2 || headwords.contains(AsciiLower(word))) continue;
    Article joined;
    joined.headword = word;
    for (std::size_t a : targets) {
      Article& target = articles[a];
      std::erase(target.alternatives, word);
      joined.text += (joined.text.empty() ? "" : "\n") + target.text;
      joined.senses += target.senses;
    }
    // Keeps a later spelling that differs only in the case of ASCII letters from getting a second
    // article.
    headwords[AsciiLower(word)] = true;
    articles.push_back(std::move(joined));
  }
}

}  // namespace

std::string DictionaryName(LanguageId language) {
  return "verbina-" + std::string(LanguageOf(language).code);
}

// The other languages follow in the order of the Languages table; the escaped bytes are the arrow
// in UTF-8.
std::string BookName(LanguageId language) {
  std::string name = "Verbina " + std::string(LanguageOf(language).englishName) + " \xE2\x86\x92 ";
  bool first = true;
  for (const Language& other : Languages) {
    if (other.id == language) continue;
    name += (first ? "" : ", ") + std::string(other.englishName);
    first = false;
  }
  return name;
}

std::string SaidPlainly(const WordForms& word, LanguageId language) {
  std::string text;
  for (const std::string& form : word.forms) {
    if (!text.empty()) text += ", ";
    // The article is repeated before each form, so two neuter forms read "het cadeau, het kado".
    if (word.neuter && language == Dutch) text += "het ";
    text += form;
  }
  return text;
}

std::vector<std::string> PlainSpellings(std::string_view utf8Form, LanguageId language) {
  std::vector<std::string> spellings;
  if (std::all_of(utf8Form.begin(), utf8Form.end(),
                  [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
    return spellings;
  // Two spellings are built side by side: "Mädchen" gives "Madchen" in plain and "Maedchen" in
  // umlauts. The second is used for German only.
  std::string plain, umlauts;
  std::size_t i = 0;
  while (i < utf8Form.size()) {
    char32_t ch = 0;
    // A malformed byte goes on as the replacement character, so the loop carries on with the byte
    // after it.
    if (!NextUtf8(utf8Form, i, ch)) ch = U'\uFFFD';
    AppendPlain(plain, ch);
    switch (ch) {
      case U'ä': umlauts += "ae"; break;
      case U'ö': umlauts += "oe"; break;
      case U'ü': umlauts += "ue"; break;
      case U'Ä': umlauts += "Ae"; break;
      case U'Ö': umlauts += "Oe"; break;
      case U'Ü': umlauts += "Ue"; break;
      default: AppendPlain(umlauts, ch);
    }
  }
  if (plain != utf8Form) spellings.push_back(plain);
  // Without an umlaut both spellings are the same, and "Straße" gives "Strasse" just once.
  if (language == German && umlauts != plain) spellings.push_back(umlauts);
  return spellings;
}

// language must be one of the four, as language - 1 is used as an index.
LanguageArticles ArticlesOf(const FolderImage& files, LanguageId language, const Spellings& spellings) {
  LanguageArticles result;
  // This one count serves all four languages: record n has to be the same entry in each word file.
  const long count = files.WholeRecords(HolNed);
  std::array<std::vector<WordForms>, 4> words;
  for (int l = 1; l <= 4; ++l) {
    auto& column = words[static_cast<std::size_t>(l - 1)];
    column.reserve(static_cast<std::size_t>(count));
    for (long n = 1; n <= count; ++n) {
      const std::string_view spelled = l == Slovak ? spellings.Of(n) : std::string_view();
      // A Slovak spelling is UTF-8 already and replaces the stored word; without one the record
      // itself is taken.
      column.push_back(spelled.empty() ? TakeApart(files.Record(WordFile(l), n)) : TakeApartUtf8(spelled));
    }
  }
  struct Group {
    std::vector<long> entries;  // from 0
  };
  std::vector<Group> groups;
  std::unordered_map<std::string, std::size_t> groupOf;
  const auto& own = words[static_cast<std::size_t>(language - 1)];
  for (long n = 0; n < count; ++n) {
    const WordForms& word = own[static_cast<std::size_t>(n)];
    if (word.forms.empty()) continue;
    bool translated = false;
    for (int l = 1; l <= 4; ++l)
      translated =
          translated || (l != language &&
                         !words[static_cast<std::size_t>(l - 1)][static_cast<std::size_t>(n)].forms.empty());
    if (!translated) continue;
    // The value offered is the position the next group will get. It is stored only for a new word;
    // otherwise at points to the group that exists.
    const auto [at, added] = groupOf.try_emplace(AsciiLower(word.forms.front()), groups.size());
    if (added) groups.emplace_back();
    groups[at->second].entries.push_back(n);
    ++result.entries;
  }

  result.articles.reserve(groups.size());
  for (const Group& group : groups) {
    Article article;
    const auto& first = own[static_cast<std::size_t>(group.entries.front())];
    // The headword keeps the case of the first entry; later entries may differ from it in ASCII
    // case.
    article.headword = first.forms.front();
    article.senses = static_cast<int>(group.entries.size());
    const bool numbered = group.entries.size() > 1;
    int sense = 0;
    for (long n : group.entries) {
      const WordForms& word = own[static_cast<std::size_t>(n)];
      for (std::size_t f = 0; f < word.forms.size(); ++f) {
        // The first form is left out, being the headword itself but for case; its plain spellings
        // are still added.
        if (f > 0) AddOnce(article.alternatives, word.forms[f]);
        for (std::string& plain : PlainSpellings(word.forms[f], language))
          AddOnce(article.alternatives, std::move(plain));
      }
      if (!article.text.empty()) article.text += '\n';
      if (numbered) article.text += std::to_string(++sense) + ". ";
      article.text += SaidPlainly(word, language);
      // Three blanks put the translations under the word after "1. ". A single entry has no number
      // and no indent: "het huis", then "de: Haus / en: house" on the next line.
      article.text += numbered ? "\n   " : "\n";
      bool firstOther = true;
      for (const Language& l : Languages) {
        const WordForms& other = words[static_cast<std::size_t>(l.id - 1)][static_cast<std::size_t>(n)];
        if (l.id == language || other.forms.empty()) continue;
        if (!firstOther) article.text += " / ";
        firstOther = false;
        article.text += l.code;
        article.text += ": ";
        article.text += SaidPlainly(other, l.id);
      }
    }
    const std::string headword = AsciiLower(article.headword);
    // Done once all entries are in, since a form or plain spelling of a later entry can equal the
    // headword.
    std::erase_if(article.alternatives,
                  [&headword](const std::string& word) { return AsciiLower(word) == headword; });
    result.articles.push_back(std::move(article));
  }
  JoinSharedSpellings(result.articles);
  return result;
}

}  // namespace verbina::data
