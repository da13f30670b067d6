/*
 * Keeps the spelling file, whose lines give a record number, a tab and a word in UTF-8, in step
 * with the plain words stored in slo.ned. Reading is tolerant: a bad line becomes a problem with
 * its line number and the rest is still used. A spelling counts only while its plain form equals
 * the stored word, and SpellingFits is the one test for this, used by the check, the filter, the
 * lookup table and the making of new spellings. Changes are made on the text itself, so lines that
 * do not parse survive an edit.
 */
#include "store/spelling.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>

#include "cp437/cp437.h"
#include "cp437/cp437_text.h"
#include "store/formats.h"
#include "store/posix_io.h"

namespace verbina {

namespace {

std::string_view WithoutTrailingBlanks(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// The record number at the start of a line: the digits before its tab; 0 when it has none.
long RecordOfLine(std::string_view line, std::size_t& tab) {
  // tab goes back to the caller as npos when there is none, which lets it tell a missing tab from
  // a bad number.
  tab = line.find('\t');
  if (tab == std::string_view::npos) return 0;
  long record = 0;
  const std::string_view digits = line.substr(0, tab);
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), record);
  // from_chars stops at the first character that is no digit, so "12a" is caught by comparing end
  // with the end of the digits. "007" is refused for its leading zero and "-5" by the range.
  if (error != std::errc() || end != digits.data() + digits.size() || digits.empty() || digits[0] == '0' ||
      record < 1 || record > MaxRecordNumber)
    return 0;
  return record;
}

// What is wrong with the word of a line; empty when nothing is.
std::string WordProblem(std::string_view word) {
  if (word.empty()) return "no spelled word after the tab";
  std::size_t i = 0, characters = 0;
  while (i < word.size()) {
    const std::size_t start = i;
    char32_t ch = 0;
    // NextUtf8 moves i on, so start keeps where the character began; the message counts bytes from
    // 1.
    if (!NextUtf8(word, i, ch)) return "not valid UTF-8 (byte " + std::to_string(start + 1) + " of the word)";
    ++characters;
    if (ch < 0x20 || ch == 0x7F) return "the word holds control code " + std::to_string(ch);
    // A character passes if it has a plain letter or a code in code page 437; only one with
    // neither is refused.
    if (BaseLetter(ch) == 0 && UnicodeToCp437(ch) < 0) {
      std::string shown;
      AppendUtf8(shown, ch);
      return "the word holds \"" + shown + "\", which has no plain letter in code page 437";
    }
  }
  // The limit counts characters, not bytes, as an accented letter takes two or more bytes in
  // UTF-8.
  if (characters > MaxSpelledCharacters)
    return "the word has " + std::to_string(characters) + " characters, at most " +
           std::to_string(MaxSpelledCharacters) + " fit";
  if (word.back() == ' ') return "the word ends in a blank";
  return {};
}

// Stored word bytes as a message shows them: UTF-8, trailing blanks dropped.
std::string ShownStored(std::string_view field) { return ShownUtf8(Utf8Text(WithoutTrailingBlanks(field))); }

// Record n's word field in slo.ned; empty past its whole records.
std::string_view StoredField(std::string_view sloNed, long record) {
  // record must be at least 1. Record 3 starts at 2 * WordWidth, and a last record that is cut
  // short counts as absent.
  const std::size_t at = static_cast<std::size_t>(record - 1) * WordWidth;
  return at + WordWidth <= sloNed.size() ? sloNed.substr(at, WordWidth) : std::string_view();
}

}  // namespace

std::optional<std::string> SlovakPlain(std::string_view utf8) {
  std::string plain;
  std::size_t i = 0;
  while (i < utf8.size()) {
    char32_t ch = 0;
    if (!NextUtf8(utf8, i, ch)) return std::nullopt;
    // The plain letter is tried first, so an accented letter loses its accent even where code page
    // 437 has a code for it.
    if (const char letter = BaseLetter(ch)) {
      plain += letter;
      continue;
    }
    const int code = UnicodeToCp437(ch);
    // The lower bound also catches the negative answer for a character that code page 437 lacks.
    // One such character makes the whole text have no plain form.
    if (code < 32 || code == 127) return std::nullopt;
    plain += static_cast<char>(code);
  }
  return plain;
}

bool SpellingFits(std::string_view spelled, std::string_view storedField) {
  const std::optional<std::string> plain = SlovakPlain(spelled);
  // Blanks are dropped from the stored side only, so a spelling with a blank at its end does not
  // fit. An empty plain form never fits, and so neither does an empty field.
  return plain && !plain->empty() && *plain == WithoutTrailingBlanks(storedField);
}

std::string SpellingOf(std::string_view utf8, std::string_view storedField) {
  std::size_t i = 0, characters = 0;
  // Cuts at a whole character, never inside a UTF-8 sequence of valid text. The answer of NextUtf8
  // is ignored here because SpellingFits refuses invalid text below.
  while (i < utf8.size() && characters < MaxSpelledCharacters) {
    char32_t ch = 0;
    NextUtf8(utf8, i, ch);
    ++characters;
  }
  const std::string_view spelled = WithoutTrailingBlanks(utf8.substr(0, i));
  // The answer is empty both when the spelling does not belong to the stored word and when it is
  // the same as the stored word, since a line for it would add nothing.
  if (!SpellingFits(spelled, storedField) || spelled == Utf8Text(WithoutTrailingBlanks(storedField)))
    return {};
  return std::string(spelled);
}

std::string DescribeSpellingProblem(const SpellingProblem& problem) {
  std::string text(SpellingFileName);
  if (problem.line > 0) text += ", line " + std::to_string(problem.line);
  return text + ": " + problem.what;
}

SpellingFile ParseSpellingFile(std::string_view text) {
  SpellingFile file;
  file.present = true;
  long line = 0;
  // These follow accepted lines only. With records 5, 3 and 7 in that order, 3 is reported and 7
  // is still accepted, because previous stayed at 5.
  long previous = 0, previousLine = 0;
  while (!text.empty()) {
    ++line;
    const std::size_t end = text.find('\n');
    const std::string_view row = text.substr(0, end);
    // A last line without a newline is taken as a line too, while a newline at the very end starts
    // no further one.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    std::size_t tab = 0;
    const long record = RecordOfLine(row, tab);
    auto problem = [&](std::string what) { file.problems.push_back({line, record, std::move(what)}); };
    if (record == 0) {
      problem(tab == std::string_view::npos
                  ? "no tab: a line is the record number, a tab and the spelled word"
                  : ShownUtf8(row.substr(0, tab)) + " is no record number (1 to 9999, no leading zero)");
      continue;
    }
    // The word begins after the first tab; a second tab stays in it and is refused by WordProblem
    // as control code 9.
    const std::string_view word = row.substr(tab + 1);
    if (std::string what = WordProblem(word); !what.empty()) {
      problem(std::move(what));
      continue;
    }
    if (record <= previous) {
      problem(record == previous ? "record " + std::to_string(record) + " is spelled at line " +
                                       std::to_string(previousLine) + " already"
                                 : "record " + std::to_string(record) + " after record " +
                                       std::to_string(previous) + ": the lines go in record order");
      continue;
    }
    previous = record;
    previousLine = line;
    file.lines.push_back({record, std::string(word), line});
  }
  file.lineCount = line;
  return file;
}

SpellingFile ReadSpellingFile(const std::string& folder) {
  std::string text;
  long long length = 0;
  // One byte more than allowed is asked for, so a file that is too large is noticed by its length
  // without being read whole.
  const int error = ReadFileStart(PathIn(folder, SpellingFileName), MaxSpellingFileBytes + 1, text, length);
  // A missing file is no problem: the answer has no lines and nothing to report.
  if (error == ENOENT) return {};
  SpellingFile file;
  file.present = true;
  if (error != 0) {
    file.problems.push_back({0, 0,
                             error == EINVAL || error == EISDIR
                                 ? "not a regular file"
                                 : "cannot be read: " + std::string(std::strerror(error))});
  } else if (length > static_cast<long long>(MaxSpellingFileBytes)) {
    file.problems.push_back({0, 0,
                             std::to_string(length) + " bytes, more than a spelling file can be (" +
                                 std::to_string(MaxSpellingFileBytes) + "); not read"});
  } else {
    file = ParseSpellingFile(text);
  }
  return file;
}

std::string SpellingFileText(const std::vector<SpellingLine>& lines) {
  std::string text;
  for (const SpellingLine& line : lines) text += std::to_string(line.record) + "\t" + line.word + "\n";
  return text;
}

std::vector<SpellingProblem> CheckSpellings(const SpellingFile& file, std::string_view sloNed, long count) {
  std::vector<SpellingProblem> problems = file.problems;
  for (const SpellingLine& spelled : file.lines) {
    // This comes before the comparison, so an entry past the end is reported as that and not as
    // stale too.
    if (spelled.record > count) {
      problems.push_back({spelled.line, spelled.record,
                          "record " + std::to_string(spelled.record) + " is past the last entry (" +
                              std::to_string(count) + ")"});
      continue;
    }
    const std::string_view stored = StoredField(sloNed, spelled.record);
    if (!SpellingFits(spelled.word, stored))
      problems.push_back({spelled.line, spelled.record,
                          "stale: record " + std::to_string(spelled.record) + " of slo.ned holds " +
                              ShownStored(stored) + ", which " + ShownUtf8(spelled.word) +
                              " does not spell"});
  }
  std::stable_sort(problems.begin(), problems.end(),
                   [](const SpellingProblem& a, const SpellingProblem& b) { return a.line < b.line; });
  return problems;
}

// Keeps the lines that CheckSpellings finds nothing wrong with, by the same two tests, and drops
// the others silently.
std::vector<SpellingLine> ValidSpellings(const SpellingFile& file, std::string_view sloNed, long count) {
  std::vector<SpellingLine> valid;
  for (const SpellingLine& line : file.lines)
    if (line.record <= count && SpellingFits(line.word, StoredField(sloNed, line.record)))
      valid.push_back(line);
  return valid;
}

Spellings::Spellings(const SpellingFile& file, std::string_view sloNed, long count) {
  for (const SpellingLine& line : file.lines) {
    if (line.record > count || !SpellingFits(line.word, StoredField(sloNed, line.record))) continue;
    // The table is sized at the first spelling that is valid, so it stays empty when there is
    // none. The test against count above keeps the index inside it.
    if (words_.empty()) words_.resize(static_cast<std::size_t>(count));
    words_[static_cast<std::size_t>(line.record - 1)] = line.word;
    ++count_;
  }
}

std::string_view Spellings::Of(long record) const {
  // A record outside the table and one without a spelling both answer empty. The view points into
  // the table and must not outlive this object.
  return record >= 1 && static_cast<std::size_t>(record) <= words_.size()
             ? std::string_view(words_[static_cast<std::size_t>(record - 1)])
             : std::string_view();
}

// Copies the text line by line, leaving out the record's old line and putting the new one in its
// place by number. With records 3 and 8 in the file, a spelling for 5 goes before 8; one for 8
// replaces that line. An empty spelling only takes the old line out.
std::optional<std::string> SpellingFileWith(std::string_view text, long record, std::string_view spelled) {
  const std::string_view original = text;
  std::string result;
  result.reserve(text.size() + spelled.size() + 8);
  const std::string added =
      spelled.empty() ? std::string() : std::to_string(record) + "\t" + std::string(spelled) + "\n";
  bool placed = added.empty();
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view row = text.substr(0, end == std::string_view::npos ? text.size() : end + 1);
    text.remove_prefix(row.size());
    std::size_t tab = 0;
    const long at = RecordOfLine(row, tab);
    // A line that does not parse has number 0, so it neither triggers the insertion nor matches
    // the record, and is copied where it stands.
    if (!placed && at >= record) {
      result += added;
      placed = true;
    }
    if (at == record) continue;
    result += row;
    // A last line without a newline gets one, or a line added after it would run on from it.
    if (!row.ends_with('\n')) result += '\n';
  }
  if (!placed) result += added;
  // No value means that the text would stay as it is, so there is nothing to write.
  if (result == original) return std::nullopt;
  return result;
}

std::optional<std::string> FolderSpellingWith(const std::string& folder, long record,
                                              std::string_view spelled) {
  std::string text;
  long long length = 0;
  const int error = ReadFileStart(PathIn(folder, SpellingFileName), MaxSpellingFileBytes + 1, text, length);
  // A missing file goes on as empty text, so the first spelling can create it. A file that cannot
  // be read or is too large also answers no value, the same as no change.
  if ((error != 0 && error != ENOENT) || length > static_cast<long long>(MaxSpellingFileBytes))
    return std::nullopt;
  return SpellingFileWith(text, record, spelled);
}

}  // namespace verbina
