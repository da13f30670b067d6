#include "data_tool/lookup.h"

#include <algorithm>
#include <cstdint>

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

// A folded form without its marks: no slash, no " -n-" at the end.
std::string Unmarked(std::string_view folded) {
  std::string form;
  for (char c : Trimmed(folded))
    if (c != '/') form += c;
  constexpr std::string_view Neuter = " -n-";
  if (form.size() > Neuter.size() && form.ends_with(Neuter)) form.resize(form.size() - Neuter.size());
  return std::string(Trimmed(form));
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

std::string FoldedCp437(std::string_view cp437) {
  std::string out;
  for (char c : cp437) {
    const auto code = static_cast<std::uint8_t>(c);
    AppendFolded(out, code >= 32 && code < 127 ? code : Cp437ToUnicode(code));
  }
  return out;
}

}  // namespace

std::vector<std::string> LookupForms(std::string_view cp437Word) {
  std::vector<std::string> forms = {Unmarked(FoldedCp437(cp437Word))};
  const WordForms word = TakeApart(cp437Word);
  if (word.forms.size() > 1)
    for (const std::string& form : word.forms) forms.push_back(FoldedUtf8(form));
  std::erase_if(forms, [](const std::string& form) { return form.empty(); });
  return forms;
}

std::string LookupKey(std::string_view utf8Word) { return Unmarked(FoldedUtf8(utf8Word)); }

std::string WrittenKey(std::string_view utf8Word) { return Unmarked(SmallLetters(utf8Word)); }

namespace {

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
    const std::size_t at = static_cast<std::size_t>(record - 1) * WordWidth;
    bool found = false;
    LookupHit best{record, false, std::string()};
    for (int l = 1; l <= 4; ++l) {
      if (language != 0 && l != language) continue;
      const std::string_view words = wordFiles[static_cast<std::size_t>(l - 1)];
      if (at >= words.size()) continue;
      const std::string_view field = words.substr(at, WordWidth);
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
        if ((language != 0 && l != language) || at >= wordFiles[static_cast<std::size_t>(l - 1)].size())
          continue;
        const std::string_view spelled = l == Slovak ? spellings.Of(record) : std::string_view();
        const std::string_view field = wordFiles[static_cast<std::size_t>(l - 1)].substr(at, WordWidth);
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

}  // namespace verbina::data
