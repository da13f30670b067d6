#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace verbina::data {

// A stored word taken apart from its marks: the written forms of "a, b" (UTF-8, without the
// slash of a separable verb and the " -n-" of a Dutch neuter noun), and whether it had " -n-".
// A ", " within brackets separates nothing: "feel (well, ill)" is one form. Lookup and the
// dictionary exports both find words by these forms.
struct WordForms {
  std::vector<std::string> forms;  // empty for no word ("─" or blanks)
  bool neuter = false;
};
WordForms TakeApart(std::string_view cp437Word);
// The same for a word written in UTF-8 (a spelled Slovak word).
WordForms TakeApartUtf8(std::string_view utf8Word);

}  // namespace verbina::data
