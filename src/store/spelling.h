#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace verbina {

// The spelling file of a folder: the Slovak words as written, with the letters that code page 437
// lacks (č, ť, ý ...), beside the plain words that slo.ned stores. UTF-8 text, one line per
// spelled word: the record number in decimal (1 to 9999, no leading zero), a tab, the word, a line
// feed; the lines in record order, each record at most once. A line counts for its record only
// while the record's stored word is the plain form of the spelling (SpellingFits); otherwise it
// is stale and the stored word stands. It is replaced whole, never written in place.
inline constexpr std::string_view SpellingFileName = "slo.utf";
// Far more than 9,999 lines of the longest words take; a longer file is not read.
constexpr std::size_t MaxSpellingFileBytes = 1u << 20;
// A spelling has as many characters as its plain word has bytes: at most a word field's 20.
constexpr std::size_t MaxSpelledCharacters = 20;

// The plain form of a spelled Slovak word as word entry and import store it: each letter with
// diacritics as its base letter (č → c, á → a), every other character as its code page 437 code.
// None when a character has neither, or is a control code.
std::optional<std::string> SlovakPlain(std::string_view utf8);

// True when the stored word field (trailing blanks do not count) is the plain form of the spelling.
bool SpellingFits(std::string_view spelled, std::string_view storedField);

// What a word typed or imported as `utf8` and stored as `storedField` is spelled: the text (at
// most its first 20 characters, trailing blanks dropped) when it fits the stored word and says
// more than it; empty when the stored word says it all or the text does not fit it.
std::string SpellingOf(std::string_view utf8, std::string_view storedField);

struct SpellingLine {
  long record = 0;
  std::string word;  // UTF-8
  long line = 0;     // where it stands in the file read
};

// Something wrong with the spelling file: its line (0: the file as a whole), the record it names
// (0: none) and what, in UTF-8.
struct SpellingProblem {
  long line = 0;
  long record = 0;
  std::string what;
};
// "slo.utf, line 3: ..." or "slo.utf: ...".
std::string DescribeSpellingProblem(const SpellingProblem& problem);

// The lines of a spelling file that are well formed and in order; the others are problems.
struct SpellingFile {
  std::vector<SpellingLine> lines;
  std::vector<SpellingProblem> problems;
  long lineCount = 0;  // lines of the file, good or not
  bool present = false;
};
SpellingFile ParseSpellingFile(std::string_view text);
// The spelling file of a folder: none when it is missing; one that is longer than
// MaxSpellingFileBytes, not a regular file or unreadable is a problem with no lines.
SpellingFile ReadSpellingFile(const std::string& folder);

// The file's text for lines in record order.
std::string SpellingFileText(const std::vector<SpellingLine>& lines);

// The problems of a spelling file against the folder's slo.ned bytes and its entry count: those of
// its lines, lines that name a record past the last entry, and stale lines.
std::vector<SpellingProblem> CheckSpellings(const SpellingFile& file, std::string_view sloNed, long count);
// The lines that count: well formed, of an entry, and fitting its stored word.
std::vector<SpellingLine> ValidSpellings(const SpellingFile& file, std::string_view sloNed, long count);

// The valid spellings of a folder by record.
class Spellings {
 public:
  Spellings() = default;
  Spellings(const SpellingFile& file, std::string_view sloNed, long count);
  // Record n's spelled word; empty when it has none.
  std::string_view Of(long record) const;
  std::size_t Count() const { return count_; }

 private:
  std::vector<std::string> words_;  // record n at n - 1
  std::size_t count_ = 0;
};

// The text of a spelling file with record `record` spelled `spelled` (empty: not spelled): its
// line replaced, added in record order or taken out. Every other line stays as it is, a damaged
// one too. None when the text does not change.
std::optional<std::string> SpellingFileWith(std::string_view text, long record, std::string_view spelled);
// The same for the folder's spelling file as it is now; none also when it cannot be read or is
// longer than a spelling file can be (such a file is ignored and left alone).
std::optional<std::string> FolderSpellingWith(const std::string& folder, long record,
                                              std::string_view spelled);

}  // namespace verbina
