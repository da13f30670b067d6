#include "data_tool/word_marks.h"

#include <algorithm>

#include "cp437/cp437_text.h"
#include "data_tool/text.h"
#include "store/formats.h"

namespace verbina::data {

namespace {

constexpr std::string_view Neuter = " -n-";

// The form without a " -n-" at its end; notes that it had one.
std::string_view WithoutNeuter(std::string_view form, bool& neuter) {
  if (form.size() > Neuter.size() && form.ends_with(Neuter)) {
    neuter = true;
    form = Trimmed(form.substr(0, form.size() - Neuter.size()));
  }
  return form;
}

}  // namespace

namespace {

// The marks are ASCII, so the word is taken apart the same in code page 437 and in UTF-8.
WordForms TakeApartWritten(std::string_view written, bool utf8) {
  WordForms word;
  const std::string_view none = utf8 ? std::string_view("\xE2\x94\x80") : EmptyWordMark;  // ─
  std::string_view text = Trimmed(written);
  if (text == none) return word;
  text = WithoutNeuter(text, word.neuter);
  std::string unmarked;
  for (char c : text)
    if (c != '/') unmarked += c;
  // ", " separates written forms, except within brackets.
  std::size_t start = 0, depth = 0;
  for (std::size_t i = 0; i <= unmarked.size(); ++i) {
    const bool end = i == unmarked.size();
    if (!end && unmarked[i] == '(') ++depth;
    if (!end && unmarked[i] == ')' && depth > 0) --depth;
    if (!end && !(depth == 0 && unmarked.compare(i, 2, ", ") == 0)) continue;
    const std::string_view form =
        WithoutNeuter(Trimmed(std::string_view(unmarked).substr(start, i - start)), word.neuter);
    if (!form.empty() && form != none) {
      std::string written = utf8 ? std::string(form) : Utf8Text(form);
      if (std::find(word.forms.begin(), word.forms.end(), written) == word.forms.end())
        word.forms.push_back(std::move(written));
    }
    start = i + 2;
    ++i;
  }
  return word;
}

}  // namespace

WordForms TakeApart(std::string_view cp437Word) { return TakeApartWritten(cp437Word, false); }

WordForms TakeApartUtf8(std::string_view utf8Word) { return TakeApartWritten(utf8Word, true); }

}  // namespace verbina::data
