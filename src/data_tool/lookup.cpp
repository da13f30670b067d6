#include "data_tool/lookup.h"

#include <algorithm>
#include <cstdint>
#include <tuple>

#include "cp437/cp437.h"
#include "data_tool/text.h"
#include "data_tool/word_marks.h"
#include "store/formats.h"
#include "store/language.h"

namespace verbina::data {

void AppendPlain(std::string& out, char32_t ch) {
  if (ch < 0x80) {
    out += static_cast<char>(ch);
  } else if (ch == U'ß') {
    out += "ss";
  } else if (ch == U'\u1E9E') {
    out += "SS";
  } else if (ch == U'æ') {
    out += "ae";
  } else if (ch == U'Æ') {
    out += "AE";
  } else if (ch == U'œ') {
    out += "oe";
  } else if (ch == U'Œ') {
    out += "OE";
  } else if (ch == U'\u0133') {
    out += "ij";
  } else if (ch == U'\u0132') {
    out += "IJ";
  } else if (const char letter = BaseLetter(ch)) {
    out += letter;
  } else {
    AppendUtf8(out, ch);
  }
}

namespace {

void AppendFolded(std::string& out, char32_t ch) {
  const std::size_t from = out.size();
  AppendPlain(out, ch);
  for (std::size_t i = from; i < out.size(); ++i) out[i] = FoldAtoZ(out[i]);
}

// A folded form without its marks, in place: no slash, no " -n-" at the end.
void Unmark(std::string& form) {
  const std::string_view trimmed = Trimmed(form);
  std::size_t kept = 0;
  for (char c : trimmed)  // never ahead of the character read
    if (c != '/') form[kept++] = c;
  form.resize(kept);
  constexpr std::string_view Neuter = " -n-";
  if (form.size() > Neuter.size() && form.ends_with(Neuter)) form.resize(form.size() - Neuter.size());
  const std::string_view again = Trimmed(form);
  const auto from = static_cast<std::size_t>(again.data() - form.data());
  const std::size_t length = again.size();
  form.erase(0, from);
  form.resize(length);
}

std::string Unmarked(std::string_view folded) {
  std::string form(folded);
  Unmark(form);
  return form;
}

// Text as lookup compares it: letters without diacritics and in small letters, ß as "ss",
// æ as "ae". Other characters stay (UTF-8).
std::string FoldedUtf8(std::string_view utf8) {
  std::string out;
  std::size_t i = 0;
  while (i < utf8.size()) {
    char32_t ch = 0;
    if (!NextUtf8(utf8, i, ch)) ch = U'\uFFFD';
    AppendFolded(out, ch);
  }
  return out;
}

// Each code page 437 byte folded.
const std::array<std::string, 256>& FoldedBytes() {
  static const std::array<std::string, 256> folded = [] {
    std::array<std::string, 256> table;
    for (int code = 0; code < 256; ++code)
      AppendFolded(table[static_cast<std::size_t>(code)],
                   code >= 32 && code < 127 ? static_cast<char32_t>(code)
                                            : Cp437ToUnicode(static_cast<std::uint8_t>(code)));
    return table;
  }();
  return folded;
}

// A stored word folded, its marks dropped, into `out` (whose room is kept from one word to the
// next).
void FoldUnmarked(std::string_view cp437, std::string& out) {
  const std::array<std::string, 256>& folded = FoldedBytes();
  out.clear();
  for (char c : Trimmed(cp437)) {  // a blank folds to a blank, and nothing else does
    const std::string& letters = folded[static_cast<std::uint8_t>(c)];
    if (letters.size() == 1)
      out += letters[0];
    else
      out += letters;
  }
  Unmark(out);
}

}  // namespace

std::vector<std::string> LookupForms(std::string_view cp437Word) {
  std::vector<std::string> forms(1);
  FoldUnmarked(cp437Word, forms[0]);
  const WordForms word = TakeApart(cp437Word);
  if (word.forms.size() > 1)
    for (const std::string& form : word.forms) forms.push_back(FoldedUtf8(form));
  std::erase_if(forms, [](const std::string& form) { return form.empty(); });
  return forms;
}

std::string LookupKey(std::string_view utf8Word) { return Unmarked(FoldedUtf8(utf8Word)); }

std::string WrittenKey(std::string_view utf8Word) { return Unmarked(SmallLetters(utf8Word)); }

namespace {

// Record n's word field in language l (1 to 4); empty past the end of its file.
std::string_view FieldOf(const std::array<std::string_view, 4>& wordFiles, long record, int l) {
  const std::string_view words = wordFiles[static_cast<std::size_t>(l - 1)];
  const std::size_t at = static_cast<std::size_t>(record - 1) * WordWidth;
  return at < words.size() ? words.substr(at, WordWidth) : std::string_view();
}

// True when a form of the word as written, in small letters, is the written key.
bool WrittenAs(const WordForms& word, std::string_view whole, std::string_view writtenKey) {
  if (WrittenKey(whole) == writtenKey) return true;
  return std::any_of(word.forms.begin(), word.forms.end(),
                     [writtenKey](const std::string& form) { return SmallLetters(form) == writtenKey; });
}

}  // namespace

std::vector<LookupHit> FindEntries(const std::array<std::string_view, 4>& wordFiles, long count,
                                   std::string_view key, int language, const Spellings& spellings,
                                   std::string_view writtenKey) {
  std::vector<LookupHit> hits;
  if (key.empty()) return hits;
  for (long record = 1; record <= count; ++record) {
    bool found = false;
    LookupHit best{record, false, std::string()};
    for (int l = 1; l <= 4; ++l) {
      if (language != 0 && l != language) continue;
      const std::string_view field = FieldOf(wordFiles, record, l);
      if (field.empty()) continue;
      // Most words share no first letter with the key: skip those before folding them.
      const std::string_view trimmed = Trimmed(field);
      if (!trimmed.empty() && static_cast<unsigned char>(trimmed[0]) < 0x80 && trimmed[0] != '/' &&
          static_cast<char>(FoldAtoZ(trimmed[0])) != key[0] && trimmed.find(',') == std::string_view::npos)
        continue;
      for (std::string& form : LookupForms(field)) {
        if (!form.starts_with(key)) continue;
        const bool exact = form.size() == key.size();
        if (!found || (exact && !best.exact) || (exact == best.exact && form < best.form)) {
          best.exact = exact;
          best.form = std::move(form);
          found = true;
        }
      }
    }
    if (found && best.exact && !writtenKey.empty()) {
      for (int l = 1; l <= 4 && !best.written; ++l) {
        const std::string_view field = FieldOf(wordFiles, record, l);
        if ((language != 0 && l != language) || field.empty()) continue;
        const std::string_view spelled = l == Slovak ? spellings.Of(record) : std::string_view();
        best.written = spelled.empty() ? WrittenAs(TakeApart(field), Utf8Text(field), writtenKey)
                                       : WrittenAs(TakeApartUtf8(spelled), spelled, writtenKey);
      }
    }
    if (found) hits.push_back(std::move(best));
  }
  std::stable_sort(hits.begin(), hits.end(), [](const LookupHit& a, const LookupHit& b) {
    if (a.exact != b.exact) return a.exact;
    if (a.written != b.written) return a.written;
    return a.form < b.form;
  });
  return hits;
}

int NearDistance(std::u32string_view a, std::u32string_view b, int most) {
  const int over = most + 1;
  if (a.size() > b.size()) std::swap(a, b);
  if (b.size() > MaxNearLength || b.size() - a.size() > static_cast<std::size_t>(most)) return over;
  const int m = static_cast<int>(a.size()), n = static_cast<int>(b.size());
  // Three rows of the table (the one before the last for a swap), each cell capped at `over`;
  // only the band of cells within `most` of the diagonal can hold less.
  std::array<int, MaxNearLength + 2> rows[3];
  int* before = rows[0].data();
  int* previous = rows[1].data();
  int* row = rows[2].data();
  for (int j = 0; j <= n; ++j) previous[j] = std::min(j, over);
  for (int i = 1; i <= m; ++i) {
    const int lo = std::max(1, i - most), hi = std::min(n, i + most);
    row[lo - 1] = lo == 1 ? std::min(i, over) : over;
    int best = row[lo - 1];
    for (int j = lo; j <= hi; ++j) {
      int cell =
          std::min({previous[j] + 1, row[j - 1] + 1, previous[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        cell = std::min(cell, before[j - 2] + 1);
      row[j] = std::min(cell, over);
      best = std::min(best, row[j]);
    }
    if (hi < n) row[hi + 1] = over;
    if (best > most) return over;
    std::swap(before, previous);
    std::swap(previous, row);
  }
  return previous[n];
}

namespace {

void DecodeUtf8(std::string_view utf8, std::u32string& out) {
  out.clear();
  std::size_t i = 0;
  while (i < utf8.size()) {
    char32_t ch = 0;
    if (!NextUtf8(utf8, i, ch)) ch = U'\uFFFD';
    out += ch;
  }
}

// The written form of a stored word that folds to the key, as the suggestion shows it.
std::string ShownForm(std::string_view field, std::string_view spelled, const std::string& key) {
  for (const WordForms& word : {spelled.empty() ? WordForms() : TakeApartUtf8(spelled), TakeApart(field)})
    for (const std::string& form : word.forms)
      if (LookupKey(form) == key) return form;
  return key;
}

}  // namespace

std::vector<std::string> Suggestions(const std::array<std::string_view, 4>& wordFiles, long count,
                                     std::string_view key, int language, const Spellings& spellings) {
  std::u32string target;
  DecodeUtf8(key, target);
  // A change of half the word or more suggests nothing.
  const int most = std::min(2, (static_cast<int>(target.size()) - 1) / 2);
  if (most < 1) return {};

  struct Near {
    int distance;
    std::size_t shared;  // first letters shared with the key
    std::string form;    // folded
    long record;
    int language;
  };
  std::vector<Near> near;  // in record order, Dutch to English within a record
  std::string folded;
  std::u32string form;
  auto consider = [&](const std::string& candidate, long record, int l) {
    DecodeUtf8(candidate, form);
    const std::size_t apart =
        form.size() > target.size() ? form.size() - target.size() : target.size() - form.size();
    if (apart > static_cast<std::size_t>(most)) return;
    const int distance = NearDistance(target, form, most);
    if (distance > most) return;
    std::size_t shared = 0;
    while (shared < form.size() && shared < target.size() && form[shared] == target[shared]) ++shared;
    near.push_back({distance, shared, candidate, record, l});
  };
  for (long record = 1; record <= count; ++record) {
    for (int l = 1; l <= 4; ++l) {
      if (language != 0 && l != language) continue;
      const std::string_view field = FieldOf(wordFiles, record, l);
      const std::string_view word = Trimmed(field);
      if (word.empty() || word == EmptyWordMark) continue;
      if (field.find(',') == std::string_view::npos) {
        // Folded, the word keeps all but its blanks, slashes and the "-n-" after a neuter noun,
        // and a byte past ASCII becomes at most two letters: most words are too long or too short
        // to be near.
        std::size_t shortest = 0, longest = word.size();
        for (char c : word) {
          if (c != ' ' && c != '/') ++shortest;
          if (static_cast<unsigned char>(c) >= 0x80) ++longest;
        }
        shortest = shortest > 3 ? shortest - 3 : 0;
        if (shortest > target.size() + static_cast<std::size_t>(most) ||
            longest + static_cast<std::size_t>(most) < target.size())
          continue;
        FoldUnmarked(field, folded);
        if (!folded.empty()) consider(folded, record, l);
        continue;
      }
      // A word of several written forms is suggested by each of them, not as a whole.
      const std::vector<std::string> forms = LookupForms(field);
      for (std::size_t f = forms.size() > 1 ? 1 : 0; f < forms.size(); ++f) consider(forms[f], record, l);
    }
  }

  std::stable_sort(near.begin(), near.end(), [](const Near& a, const Near& b) {
    return std::tie(a.distance, b.shared, a.form) < std::tie(b.distance, a.shared, b.form);
  });
  // Each word as written once, case aside: "diéta" and "dieťa" are two, "Turkey" and "turkey" one.
  std::vector<std::string> shown, written;
  for (const Near& candidate : near) {
    if (shown.size() == MaxSuggestions) break;
    const std::string_view spelled =
        candidate.language == Slovak ? spellings.Of(candidate.record) : std::string_view();
    std::string word =
        ShownForm(FieldOf(wordFiles, candidate.record, candidate.language), spelled, candidate.form);
    std::string small = SmallLetters(word);
    if (std::find(written.begin(), written.end(), small) != written.end()) continue;
    written.push_back(std::move(small));
    shown.push_back(std::move(word));
  }
  return shown;
}

}  // namespace verbina::data
