/*
 * Builds the contents of a StarDict dictionary in memory as byte strings and leaves writing them
 * to the caller. MakeStardict sorts the articles, fills the index and the texts in one pass, then
 * adds the synonyms, which point at places in that sorted index. The info fields come last because
 * they need the finished counts and sizes. Sorting folds only ASCII letters, while the check for
 * hidden headwords uses a wider fold, so the two cannot be exchanged.
 */
#include "data_tool/export_stardict.h"

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <unordered_map>

#include "cp437/cp437_text.h"
#include "data_tool/text.h"

namespace verbina::data {

namespace {

unsigned char LowerAscii(char c) {
  const auto b = static_cast<unsigned char>(c);
  return b >= 'A' && b <= 'Z' ? static_cast<unsigned char>(b - 'A' + 'a') : b;
}

// Bytes are compared unsigned, so those past ASCII sort after all letters. A word sorts before a
// longer one that begins with it. The final byte comparison puts "Turkey" before "turkey", and the
// result is 0 only for identical words.
int StardictCompare(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned char x = LowerAscii(a[i]), y = LowerAscii(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  return a.compare(b);
}

// A word as a reader's synonym lookup matches it: its letters' case folded as Unicode folds it
// ("ß" as "ss", "µ" as "μ"). Covers the letters of code page 437 and those of spelled Slovak words.
std::string FoldedCase(std::string_view utf8) {
  return EachCharacter(utf8, [](std::string& out, char32_t ch) {
    if (ch == U'ß') {
      out += "ss";
    } else {
      AppendUtf8(out, ch == U'µ' ? U'μ' : SmallLetter(ch));
    }
  });
}

// Each cast keeps the low eight bits of the shifted value: 258 becomes the bytes 0, 0, 1, 2.
void AppendBigEndian(std::string& out, std::uint32_t value) {
  out += static_cast<char>(value >> 24);
  out += static_cast<char>(value >> 16);
  out += static_cast<char>(value >> 8);
  out += static_cast<char>(value);
}

// The text of an info field: one line.
std::string OneLine(std::string text) {
  // A line break inside a value would begin a new line in the .ifo file and be read as another
  // field.
  std::replace(text.begin(), text.end(), '\n', ' ');
  return text;
}

}  // namespace

bool StardictLess(std::string_view a, std::string_view b) { return StardictCompare(a, b) < 0; }

StardictFiles MakeStardict(const LanguageArticles& articles, const DictionaryInfo& info) {
  StardictFiles files;
  const std::vector<Article>& list = articles.articles;
  std::vector<std::uint32_t> order(list.size());
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(), [&list](std::uint32_t a, std::uint32_t b) {
    return StardictLess(list[a].headword, list[b].headword);
  });

  std::size_t textBytes = 0;
  for (const Article& article : list) textBytes += article.text.size();
  files.dict.reserve(textBytes);
  files.idx.reserve(list.size() * 32);
  // The inverse of order: where each article lands in the index. For the headwords c, a, b, order
  // is 1, 2, 0 and position is 2, 0, 1.
  std::vector<std::uint32_t> position(list.size());
  for (std::uint32_t at = 0; at < order.size(); ++at) {
    const Article& article = list[order[at]];
    position[order[at]] = at;
    files.idx += article.headword;
    files.idx += '\0';
    // The offset is the size of the texts so far, so it must be taken before this text is
    // appended. After a first text of 10 bytes, a second of 5 gets offset 10 and size 5. Both are
    // 32-bit fields.
    AppendBigEndian(files.idx, static_cast<std::uint32_t>(files.dict.size()));
    AppendBigEndian(files.idx, static_cast<std::uint32_t>(article.text.size()));
    files.dict += article.text;
  }
  files.words = static_cast<long>(list.size());

  // A reader answers a synonym before a headword, and matches synonyms without case: one that
  // matches another article's headword so would hide it ("schon" of "schön" hiding "schon").
  std::unordered_multimap<std::string, std::size_t> headwords;
  // A multimap, because headwords that differ only in case share one folded key.
  for (std::size_t a = 0; a < list.size(); ++a) headwords.emplace(FoldedCase(list[a].headword), a);
  // A match with the word's own article does not count, since the synonym leads there anyway.
  const auto hides = [&headwords](const std::string& word, std::size_t own) {
    const auto [from, to] = headwords.equal_range(FoldedCase(word));
    return std::any_of(from, to, [own](const auto& headword) { return headword.second != own; });
  };
  // The views point into the articles' own strings, which must stay unchanged until .syn is
  // written.
  std::vector<std::pair<std::string_view, std::uint32_t>> synonyms;
  for (std::size_t a = 0; a < list.size(); ++a)
    for (const std::string& word : list[a].alternatives)
      if (!hides(word, a)) synonyms.emplace_back(word, position[a]);
  // The index position breaks ties, so a word that leads to several articles has a fixed order.
  std::sort(synonyms.begin(), synonyms.end(), [](const auto& x, const auto& y) {
    const int order = StardictCompare(x.first, y.first);
    return order != 0 ? order < 0 : x.second < y.second;
  });
  for (const auto& [word, target] : synonyms) {
    files.syn += word;
    files.syn += '\0';
    // The target is the article's place in the sorted index, not its place in the input list.
    AppendBigEndian(files.syn, target);
  }
  files.synonyms = static_cast<long>(synonyms.size());

  files.ifo = "StarDict's dict ifo file\nversion=2.4.2\n";
  files.ifo += "bookname=" + OneLine(info.bookName) + '\n';
  files.ifo += "wordcount=" + std::to_string(files.words) + '\n';
  if (files.synonyms > 0) files.ifo += "synwordcount=" + std::to_string(files.synonyms) + '\n';
  // Must equal the exact size of the .idx file, so nothing may be added to it after this.
  files.ifo += "idxfilesize=" + std::to_string(files.idx.size()) + '\n';
  files.ifo += "author=Verbina\n";
  files.ifo += "description=" + OneLine(info.description) + '\n';
  files.ifo += "date=" + OneLine(info.date) + '\n';
  // Declares that every article is plain text, which is why the texts in .dict carry no type byte
  // of their own.
  files.ifo += "sametypesequence=m\n";
  return files;
}

}  // namespace verbina::data
