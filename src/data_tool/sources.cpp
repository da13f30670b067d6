/*
 * Converts dictionary tables between tab-separated UTF-8 text and code page 437 records, in both
 * directions. Reading goes from ReadSources through ReadTable to ConvertWord for each filled cell
 * and gathers notes instead of stopping at the first problem; DataFilesOf and SpellingFileOf then
 * turn the rows into file contents. The way back is SourcesOf, which takes rows from a folder
 * image, and TableText, which writes them with CellText as the counterpart of ConvertWord. Layouts
 * steers both directions, and spellings run parallel to the entry rows by index.
 */
#include "data_tool/sources.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <utility>

#include "cp437/cp437.h"
#include "cp437/cp437_text.h"
#include "data_tool/text.h"
#include "store/files.h"
#include "store/formats.h"

namespace verbina::data {

namespace {

constexpr std::size_t MaxEntries = static_cast<std::size_t>(MaxRecordNumber);
// Far more than 9,999 rows of the longest cells take; a longer table is not read.
constexpr std::size_t MaxTableBytes = 64u << 20;

// The widths come from the layout of the data file itself, so a verb table cannot differ from the
// records it becomes.
constexpr std::array<int, 4> VerbWidths(int file) { return verbina::LayoutOf(file).widths; }

// The order must be that of the Table enumerators, because TableLayoutOf uses their values as
// indexes. English verbs fill three columns; the fourth slot is padding that loops bounded by
// wordColumns do not reach.
const std::array<TableLayout, 4> Layouts = {{
    {"entries.tsv",
     {"dutch", "german", "slovak", "english"},
     4,
     true,
     {20, 20, 20, 20},
     {Dutch, German, Slovak, English},
     0},
    {"verbs-nl.tsv",
     {"infinitive", "past_singular", "past_plural", "past_participle"},
     4,
     false,
     VerbWidths(HolGrm),
     {Dutch, Dutch, Dutch, Dutch},
     HolGrm},
    {"verbs-de.tsv",
     {"infinitive", "present_2sg", "past", "past_participle"},
     4,
     false,
     VerbWidths(NemGrm),
     {German, German, German, German},
     NemGrm},
    {"verbs-en.tsv",
     {"infinitive", "past", "past_participle", ""},
     3,
     false,
     VerbWidths(AngGrm),
     {English, English, English, {}},
     AngGrm},
}};

// Spellings in code page 437 of characters it lacks and that have no plain letter.
const std::map<char32_t, std::string_view>& Transliterations() {
  static const std::map<char32_t, std::string_view> table = {
      {U'\u2018', "'"},   {U'\u2019', "'"},   {U'\u201A', "'"},  {U'\u201B', "'"},  {U'\u2032', "'"},
      {U'\u201C', "\""},  {U'\u201D', "\""},  {U'\u201E', "\""}, {U'\u2033', "\""}, {U'\u2010', "-"},
      {U'\u2011', "-"},   {U'\u2012', "-"},   {U'\u2013', "-"},  {U'\u2014', "-"},  {U'\u2212', "-"},
      {U'\u2026', "..."}, {U'\u0152', "OE"},  {U'\u0153', "oe"}, {U'\u0132', "IJ"}, {U'\u0133', "ij"},
      {U'\u1E9E', "SS"},  {U'\u20AC', "EUR"}, {U'\u2009', " "},  {U'\u2007', " "},  {U'\u202F', " "},
  };
  return table;
}

std::string Quoted(std::string_view utf8) { return "\"" + std::string(utf8) + "\""; }

// A source field as a message shows it.
std::string Shown(std::string_view utf8) { return ShownUtf8(utf8); }

// Keeps empty parts, so n separators give n + 1 parts and an empty text gives one empty part:
// "a,,b" split at commas gives "a", "" and "b". The parts are views into the caller's text, which
// must outlive them.
std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find(separator, start);
    if (end == std::string_view::npos) {
      parts.push_back(text.substr(start));
      return parts;
    }
    parts.push_back(text.substr(start, end - start));
    start = end + 1;
  }
}

std::string LowerTrimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  std::string lower(text);
  for (char& c : lower) c = FoldAtoZ(c);
  return lower;
}

std::string HeaderText(const TableLayout& layout) {
  std::string text;
  for (int c = 0; c < layout.wordColumns; ++c) {
    if (c > 0) text += '\t';
    text += layout.columns[static_cast<std::size_t>(c)];
  }
  return text;
}

std::string ShownHeader(const TableLayout& layout) {
  std::string text;
  for (int c = 0; c < layout.wordColumns; ++c) {
    if (c > 0) text += "<TAB>";
    text += layout.columns[static_cast<std::size_t>(c)];
  }
  return Quoted(text);
}

// Accepts the column names in any letter case and with blanks around them, but only in the order
// of the layout. The entries table may have four names or five, the fifth being "topic".
bool HeaderFits(const TableLayout& layout, std::string_view line) {
  std::vector<std::string_view> names = Split(line, '\t');
  const std::size_t words = static_cast<std::size_t>(layout.wordColumns);
  if (names.size() != words && !(layout.topic && names.size() == words + 1)) return false;
  for (std::size_t c = 0; c < names.size(); ++c) {
    const std::string name = LowerTrimmed(names[c]);
    // The test of c comes first because a topic column has index 4, one past the end of
    // layout.columns.
    if (name != (c < words ? layout.columns[c] : std::string_view("topic"))) return false;
  }
  return true;
}

}  // namespace

const TableLayout& TableLayoutOf(Table table) { return Layouts[static_cast<std::size_t>(table)]; }

// A column is shown only together with a line, so the forms are "file:7:2: text", "file:7: text"
// and "file: text".
std::string Describe(const SourceNote& note) {
  std::string text = note.file;
  if (note.line > 0) {
    text += ":" + std::to_string(note.line);
    if (note.column > 0) text += ":" + std::to_string(note.column);
  }
  return text + ": " + note.text;
}

// Converts character by character and then trims, fills and cuts, in that order, since each step
// can create the case the next one handles. The stored form is always the mended one; it is for
// the caller to refuse the word when a problem has an empty fix. Problems and fixes are added in
// pairs, so equal indexes belong together.
WordConversion ConvertWord(std::string_view utf8, LanguageId language, int width, bool quoted) {
  WordConversion result;
  auto problem = [&result](std::string what, std::string fix) {
    result.problems.push_back(std::move(what));
    result.fixes.push_back(std::move(fix));
  };
  std::size_t i = 0;
  while (i < utf8.size()) {
    const std::size_t start = i;
    char32_t ch = 0;
    // After a broken sequence the rest is not examined. The empty fix makes ReadTable refuse the
    // row, so the partial word in stored is not used.
    if (!NextUtf8(utf8, i, ch)) {
      problem("is not valid UTF-8 (byte " + std::to_string(start + 1) + ")", "");
      return result;
    }
    // Comes before the code page lookup so that letters the code page does have, such as á, are
    // reduced to plain ones too. This is the normal form of a Slovak word and therefore no problem
    // to report.
    if (language == Slovak && !quoted) {
      if (const char letter = BaseLetter(ch)) {
        result.stored += letter;
        continue;
      }
    }
    if (const int code = UnicodeToCp437(ch); code >= 0) {
      // A character such as ☺ has a place in the code page, but its code, 1 in this case, is that
      // of a control character. The question mark only holds the position, so that the later
      // checks still see a word of the right length.
      if (code < 32 || code == 127) {
        problem("holds " + Quoted(std::string(utf8.substr(start, i - start))) + " (" + CodePointName(ch) +
                    "), the glyph of control code " + std::to_string(code) + ", which a word cannot hold",
                "");
        result.stored += '?';
        continue;
      }
      result.stored += static_cast<char>(code);
      continue;
    }
    const std::string character(utf8.substr(start, i - start));
    // A raw control character is named by its code point only, so that the message itself does not
    // contain it.
    const std::string what = "holds " + (ch < 0x20 || ch == 0x7F ? std::string() : Quoted(character) + " ") +
                             "(" + CodePointName(ch) + "), which code page 437 lacks";
    std::string spelling;
    if (const char letter = BaseLetter(ch)) {
      spelling = std::string(1, letter);
    } else if (auto it = Transliterations().find(ch); it != Transliterations().end()) {
      spelling = std::string(it->second);
    }
    // An empty spelling gives an empty fix, which means refusal even when fixing. A spelling can
    // be longer than the character it replaces: with one € written as EUR, a word of 20 characters
    // grows to 22, which is why the width is checked at the end.
    problem(what, spelling.empty() ? "" : "written as " + Quoted(spelling));
    result.stored += spelling.empty() ? "?" : spelling;
  }
  if (quoted) {
    // As stored: blanks and emptiness are the word's own.
  } else if (!result.stored.empty() && (result.stored.front() == ' ' || result.stored.back() == ' ')) {
    // For two blanks, "ab" and one blank, first is 2 and the last non-blank is at 3, so 3 - 2 + 1
    // = 2 characters are kept. A word of blanks alone becomes empty and goes on to the next check.
    const std::size_t first = result.stored.find_first_not_of(' ');
    result.stored = first == std::string::npos
                        ? std::string()
                        : result.stored.substr(first, result.stored.find_last_not_of(' ') - first + 1);
    problem("has blanks at its ends", "trimmed");
  }
  // Needs the trimming above, so that a cell of blanks also gets the mark. It then reports two
  // problems, the blanks and the emptiness.
  if (result.stored.empty() && !quoted) {
    problem("is empty", "filled with " + Quoted(Utf8Text(EmptyWordMark)));
    result.stored = EmptyWordMark;
  }
  // One stored byte is one character here, so size compares directly with the field width. Cutting
  // can expose a blank at the new end, which is dropped as well: at width 5, "abcd efg" becomes
  // "abcd " and then "abcd". Quoted words are cut too.
  if (result.stored.size() > static_cast<std::size_t>(width)) {
    const std::size_t length = result.stored.size();
    result.stored.resize(static_cast<std::size_t>(width));
    while (!result.stored.empty() && result.stored.back() == ' ') result.stored.pop_back();
    problem("has " + std::to_string(length) + " characters, at most " + std::to_string(width) + " fit",
            "cut to " + Quoted(Utf8Text(result.stored)));
  }
  return result;
}

std::string CellText(std::string_view stored, LanguageId language) {
  // Read back without quotes, an empty word would be filled with the mark, a leading blank
  // trimmed, and a leading double quote taken for the start of a quoted cell.
  bool quote = stored.empty() || stored.front() == ' ' || stored.front() == '"';
  // A byte that PlainLetter changes is a letter an unquoted Slovak cell would lose on reading.
  for (char c : stored)
    if (language == Slovak && PlainLetter(static_cast<std::uint8_t>(c)) != static_cast<std::uint8_t>(c))
      quote = true;
  const std::string utf8 = Utf8Text(stored);
  if (!quote) return utf8;
  // Quotes inside are doubled, as Unquoted expects: the stored word "a with one leading quote
  // becomes """a".
  std::string cell = "\"";
  for (char c : utf8) {
    cell += c;
    if (c == '"') cell += '"';
  }
  return cell + "\"";
}

namespace {

// The text of a quoted cell, without its quotes and with "" as one; false when the cell does not
// end in a lone closing quote.
bool Unquoted(std::string_view cell, std::string& text) {
  // The cell must not be a view into text, which is emptied here; ReadTable passes the field from
  // the line and not its copy.
  text.clear();
  if (cell.size() < 2 || cell.back() != '"') return false;
  const std::string_view inner = cell.substr(1, cell.size() - 2);
  for (std::size_t i = 0; i < inner.size(); ++i) {
    // The increment steps over the first quote of a pair, so the line below adds the second one
    // once. Inside the outer quotes, a""b gives a"b, while a"b or a quote left alone at the end
    // fails.
    if (inner[i] == '"' && (i + 1 == inner.size() || inner[++i] != '"')) return false;
    text += inner[i];
  }
  return true;
}

// Turns one table into rows. A refused row is left out but reading goes on, so a single run names
// the problems of the whole table; only a wrong header ends it early.
void ReadTable(Table table, std::string_view text, const std::string& file, bool fix,
               SourceReading& reading) {
  const TableLayout& layout = TableLayoutOf(table);
  std::vector<Row>& rows = reading.sources.Rows(table);
  // The refused list is shared by the tables read before this one, so the check at the end needs
  // this count to see whether this table added to it.
  const std::size_t refusedBefore = reading.refused.size();
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);  // a byte order mark
  std::vector<std::string_view> lines = Split(text, '\n');
  // Split gives an empty last part after a final line end. An empty file gives just that one part,
  // so removing it leaves no lines and leads to the message about a missing header.
  if (!lines.empty() && lines.back().empty()) lines.pop_back();  // the final line end
  for (std::string_view& line : lines)
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

  if (lines.empty() || !HeaderFits(layout, lines[0])) {
    reading.refused.push_back({file, 1, 0,
                               lines.empty()
                                   ? "no header row: the table starts with " + ShownHeader(layout)
                                   : "the header row must be " + ShownHeader(layout) +
                                         (layout.topic ? ", optionally followed by <TAB>topic" : "")});
    return;
  }
  // The topic column counts as permitted but is not stored, so entries may have five fields of
  // which four are used.
  const std::size_t maxColumns = static_cast<std::size_t>(layout.wordColumns) + (layout.topic ? 1 : 0);
  // Rows are compared as converted, so lines that differ only in Slovak diacritics count as the
  // same. A failed emplace keeps the first line number, so a third copy also refers to the first.
  std::map<Row, long> firstLine;  // each row's first line, for duplicates

  for (std::size_t n = 1; n < lines.size(); ++n) {
    const long line = static_cast<long>(n + 1);
    if (lines[n].empty()) continue;
    std::vector<std::string_view> fields = Split(lines[n], '\t');
    Row row;
    std::string spelled;
    bool refused = false;
    // Decides the fate of the row: a problem goes to changed only when fixing is on and a fix
    // exists. Any other problem refuses the row, though its remaining cells are still checked.
    auto note = [&](int column, const std::string& what, const std::string& fixText) {
      if (fix && !fixText.empty()) {
        reading.changed.push_back({file, line, column, what + "; " + fixText});
      } else {
        reading.refused.push_back({file, line, column, what});
        refused = true;
      }
    };
    for (int c = 0; c < layout.wordColumns; ++c) {
      const auto index = static_cast<std::size_t>(c);
      const std::string name(layout.columns[index]);
      if (index >= fields.size() || fields[index].empty()) {
        note(c + 1, name + (index >= fields.size() ? " is missing" : " is empty"),
             "filled with " + Quoted(Utf8Text(EmptyWordMark)));
        row[index] = EmptyWordMark;  // what word entry writes for a language left empty
        continue;
      }
      std::string text(fields[index]);
      // A cell of just two double quotes is not an empty field: it passes the check above and is
      // stored as an empty word, without the mark.
      const bool quoted = text.front() == '"';
      if (quoted && !Unquoted(fields[index], text)) {
        note(c + 1, name + " " + Shown(fields[index]) + " starts with a double quote but does not end in one",
             "");
        continue;
      }
      WordConversion word = ConvertWord(text, layout.languages[index], layout.widths[index], quoted);
      for (std::size_t p = 0; p < word.problems.size(); ++p)
        note(c + 1, name + " " + Shown(fields[index]) + " " + word.problems[p], word.fixes[p]);
      row[index] = std::move(word.stored);
      // Uses the text as written in the source, since the stored word has already lost its
      // diacritics. Quoted cells need no spelling, as they keep their letters in the stored word.
      if (table == Table::Entries && layout.languages[index] == Slovak && !quoted)
        spelled = SpellingOf(Trimmed(text), WordFieldBytes(row[index]));
    }
    // However many extra fields a line has, they make one note, placed at the first of them.
    if (fields.size() > maxColumns) {
      note(static_cast<int>(maxColumns) + 1,
           "an extra column: the table has " + std::to_string(maxColumns) +
               (maxColumns == 1 ? " column" : " columns"),
           "dropped");
    }
    if (refused) continue;
    // The program allows an entry twice, so a repeated row is imported and only named.
    if (auto [it, fresh] = firstLine.emplace(row, line); !fresh)
      reading.warnings.push_back({file, line, 1, "the same row as line " + std::to_string(it->second)});
    rows.push_back(std::move(row));
    if (!spelled.empty()) {
      // The list grows only when a row has a spelling, and resize leaves empty texts for the rows
      // between. With spellings in rows 1 and 4 of 6, it holds four elements, two of them empty,
      // so readers must check its size.
      reading.sources.spellings.resize(rows.size());
      reading.sources.spellings.back() = std::move(spelled);
    }
  }
  // Counts only when the table had no refusals of its own, so the limit is reported for a table
  // that is otherwise complete.
  if (table == Table::Entries && rows.size() > MaxEntries && reading.refused.size() == refusedBefore) {
    reading.refused.push_back({file, 0, 0,
                               std::to_string(rows.size()) + " entries, but a dictionary holds at most " +
                                   std::to_string(MaxEntries)});
  }
}

}  // namespace

// A table that cannot be read is noted and the others are still read, so the caller must look at
// refused before using the sources.
SourceReading ReadSources(const std::string& folder, bool fix) {
  SourceReading reading;
  for (Table table : Tables) {
    const std::string path = PathIn(folder, TableLayoutOf(table).fileName);
    std::string text;
    long long length = 0;
    if (const int error = ReadFileStart(path, MaxTableBytes + 1, text, length)) {
      reading.refused.push_back(
          {path, 0, 0,
           error == EINVAL ? "not a regular file" : std::string("cannot be read: ") + std::strerror(error)});
      continue;
    }
    if (length > static_cast<long long>(MaxTableBytes)) {
      reading.refused.push_back({path, 0, 0,
                                 std::to_string(length) +
                                     " bytes, more than a table of a dictionary can be (" +
                                     std::to_string(MaxTableBytes) + ")"});
      continue;
    }
    ReadTable(table, text, path, fix, reading);
  }
  return reading;
}

std::array<std::string, DataFileCount> DataFilesOf(const Sources& sources) {
  std::array<std::string, DataFileCount> files;
  std::vector<EntryWords> entries(sources.Rows(Table::Entries).begin(), sources.Rows(Table::Entries).end());
  std::array<std::string, 8> words = BuildWordAndIndexFiles(entries);
  // The word and index files take the first eight places; the verb files made below take the rest.
  std::move(words.begin(), words.end(), files.begin());
  for (Table table : {Table::VerbsNl, Table::VerbsDe, Table::VerbsEn}) {
    const TableLayout& layout = TableLayoutOf(table);
    // File numbers start at 1 and the array at 0.
    std::string& bytes = files[static_cast<std::size_t>(layout.dataFile - 1)];
    for (const Row& row : sources.Rows(table)) bytes += RecordBytes(layout.dataFile, row);
  }
  return files;
}

std::string SpellingFileOf(const Sources& sources) {
  std::vector<SpellingLine> lines;
  // Entry numbers start at 1, so the spelling at index 0 belongs to entry 1. Entries without one
  // get no line.
  for (std::size_t n = 0; n < sources.spellings.size(); ++n)
    if (!sources.spellings[n].empty()) lines.push_back({static_cast<long>(n + 1), sources.spellings[n]});
  return SpellingFileText(lines);
}

// Checks every file it will use before taking any rows, so a damaged folder ends in an exception
// and not in a partial result.
Sources SourcesOf(const FolderImage& files, const Spellings& spellings) {
  for (int file = 1; file <= DataFileCount; ++file) {
    // The indexes are skipped because BuildWordAndIndexFiles makes them anew from the words.
    if (file >= HolAbc && file <= AngAbc) continue;
    const std::size_t length = static_cast<std::size_t>(verbina::LayoutOf(file).recordLength);
    if (!files.ReadWhole(file))
      throw ToolError(std::string(verbina::LayoutOf(file).name) + " holds " +
                      std::to_string(files.StoredRecords(file)) +
                      " records, more than a dictionary can (check " + "names it)");
    if (files[file].size() % length != 0)
      throw ToolError(std::string(verbina::LayoutOf(file).name) +
                      " ends in a cut-off record (repair mends it)");
  }
  // Record n of each of the four word files belongs to entry n, so unequal counts would leave
  // entries without a word in some language.
  const long count = files.WholeRecords(HolNed);
  for (int file = NemNed; file <= AngNed; ++file) {
    if (files.WholeRecords(file) != count)
      throw ToolError(std::string(verbina::LayoutOf(file).name) + " holds " +
                      std::to_string(files.WholeRecords(file)) + " records, hol.ned " +
                      std::to_string(count) + " (repair mends it)");
  }
  Sources sources;
  std::vector<Row>& entries = sources.Rows(Table::Entries);
  entries.resize(static_cast<std::size_t>(count));
  for (long n = 1; n <= count; ++n)
    for (int l = 1; l <= 4; ++l)
      entries[static_cast<std::size_t>(n - 1)][static_cast<std::size_t>(l - 1)] =
          std::string(WithoutTrailingBlanks(files.Record(WordFile(l), n)));
  // Without spellings the list stays empty, which its readers take the same way as a list of empty
  // texts.
  if (spellings.Count() > 0) {
    sources.spellings.resize(static_cast<std::size_t>(count));
    for (long n = 1; n <= count; ++n) sources.spellings[static_cast<std::size_t>(n - 1)] = spellings.Of(n);
  }
  for (Table table : {Table::VerbsNl, Table::VerbsDe, Table::VerbsEn}) {
    const TableLayout& layout = TableLayoutOf(table);
    for (long n = 1; n <= files.WholeRecords(layout.dataFile); ++n) {
      const std::string_view record = files.Record(layout.dataFile, n);
      Row row;
      // For English verbs the fourth word stays empty, just as ReadTable leaves it.
      for (int c = 0; c < layout.wordColumns; ++c)
        row[static_cast<std::size_t>(c)] =
            std::string(WithoutTrailingBlanks(FieldIn(record, layout.dataFile, c + 1)));
      sources.Rows(table).push_back(std::move(row));
    }
  }
  return sources;
}

FolderSpellings ReadSpellings(const FolderImage& files) {
  FolderSpellings spellings;
  spellings.file = ReadSpellingFile(files.folder);
  // Both calls get the same file, Slovak words and count, so the problems listed and the spellings
  // kept are judged against the same data.
  spellings.problems = CheckSpellings(spellings.file, files[SloNed], files.WholeRecords(HolNed));
  spellings.valid = Spellings(spellings.file, files[SloNed], files.WholeRecords(HolNed));
  return spellings;
}

void NoteLeftOut(const std::vector<SpellingProblem>& problems, std::string_view command, std::ostream& err) {
  for (const SpellingProblem& problem : problems)
    err << "verbina-data " << command << ": " << DescribeSpellingProblem(problem)
        << " (left out: the stored word stands)\n";
}

// Writes a table that ReadTable can take in again. The spellings may be fewer than the rows or
// absent; those rows then show the stored word.
std::string TableText(Table table, const std::vector<Row>& rows, const std::vector<std::string>& spellings) {
  const TableLayout& layout = TableLayoutOf(table);
  std::string text = HeaderText(layout) + "\n";
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const Row& row = rows[r];
    for (int c = 0; c < layout.wordColumns; ++c) {
      if (c > 0) text += '\t';
      const std::string& stored = row[static_cast<std::size_t>(c)];
      const LanguageId language = layout.languages[static_cast<std::size_t>(c)];
      // A spelling fits its stored word, so unquoted it reads back to it, unless the word must be
      // quoted for a blank or a double quote at its start.
      if (table == Table::Entries && language == Slovak && r < spellings.size() && !spellings[r].empty() &&
          stored.front() != ' ' && stored.front() != '"') {
        text += spellings[r];
      } else {
        text += CellText(stored, language);
      }
    }
    text += '\n';
  }
  return text;
}

}  // namespace verbina::data
