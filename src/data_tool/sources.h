#pragma once

#include <array>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "folder/tool_error.h"
#include "store/dictionary_build.h"
#include "store/folder_image.h"
#include "store/language.h"
#include "store/spelling.h"

namespace verbina::data {

// The four source tables: entries.tsv and the irregular verbs of Dutch, German and English.
enum class Table { Entries, VerbsNl, VerbsDe, VerbsEn };
constexpr std::array<Table, 4> Tables = {Table::Entries, Table::VerbsNl, Table::VerbsDe, Table::VerbsEn};

struct TableLayout {
  std::string_view fileName;
  std::array<std::string_view, 4> columns;  // the header's names of the word columns
  int wordColumns;                          // 4, or 3 for English verbs
  bool topic;                               // a topic column may follow the words
  std::array<int, 4> widths;                // the stored field widths
  std::array<LanguageId, 4> languages;      // the language of each column
  int dataFile;                             // the data file the rows become; 0 for the entries
};
const TableLayout& TableLayoutOf(Table table);

// One row as stored: its words in code page 437, without padding.
using Row = std::array<std::string, 4>;

// The rows of the four tables, in table order, and the Slovak word of each entry as written where
// it says more than the stored plain word (UTF-8; empty where it does not, or none at all).
struct Sources {
  std::array<std::vector<Row>, 4> tables;
  std::vector<std::string> spellings;
  std::vector<Row>& Rows(Table table) { return tables[static_cast<std::size_t>(table)]; }
  const std::vector<Row>& Rows(Table table) const { return tables[static_cast<std::size_t>(table)]; }
};

// Something wrong in a source file, where it stands: "data/entries.tsv:7:2: ..." (line 0 or
// column 0 when the whole file or the whole line is meant).
struct SourceNote {
  std::string file;
  long line = 0;
  int column = 0;
  std::string text;
};
std::string Describe(const SourceNote& note);

struct SourceReading {
  Sources sources;
  std::vector<SourceNote> refused;   // what keeps the import from going on
  std::vector<SourceNote> changed;   // with fix: what was cut, transliterated, filled or dropped
  std::vector<SourceNote> warnings;  // imported as they stand: repeated rows
};

// Reads the four tables of a folder; each file is named in the notes. With fix, whatever can be
// mended is mended and listed in `changed`; the rest is refused.
SourceReading ReadSources(const std::string& folder, bool fix);

// A cell that starts with a double quote is quoted: it ends with one, "" inside stands for one,
// and the text between is the word exactly as stored: blanks at its start, an empty word, and in
// Slovak its letters with diacritics are kept. The stored form of one word of a language, or the
// reasons it has none. Slovak letters with diacritics become their plain letters (not in a quoted cell); in
// the other languages a character that code page 437 lacks is a problem that fix transliterates where it can.
// A control code (the glyphs of codes 1 to 31 and 127 included) is a problem fix cannot mend.
struct WordConversion {
  std::string stored;
  std::vector<std::string> problems;  // each with what fix does about it, when it can
  std::vector<std::string> fixes;     // as many as problems; empty text where fix cannot help
};
WordConversion ConvertWord(std::string_view utf8, LanguageId language, int width, bool quoted = false);

// A stored word as a cell of the table of that language, quoted where the plain form would not
// read back to the same bytes.
std::string CellText(std::string_view stored, LanguageId language);

// The eleven data files of the sources, in file order, and their spelling file.
std::array<std::string, DataFileCount> DataFilesOf(const Sources& sources);
std::string SpellingFileOf(const Sources& sources);

// The rows held by a folder's word and verb files (the indexes play no part), with the valid
// spellings. ToolError when the word files disagree on their count or a word or verb file ends in
// a cut-off record.
Sources SourcesOf(const FolderImage& files, const Spellings& spellings = {});

// A folder's spelling file, its problems against the word files read, and the spellings that
// count.
struct FolderSpellings {
  SpellingFile file;
  std::vector<SpellingProblem> problems;
  Spellings valid;
};
FolderSpellings ReadSpellings(const FolderImage& files);
// Names on err each spelling problem of a command that leaves those lines out.
void NoteLeftOut(const std::vector<SpellingProblem>& problems, std::string_view command, std::ostream& err);

// A table as a source file: the header (without topic), then one line per row, UTF-8, each cell
// as CellText gives it; a spelled Slovak word as written, where its cell needs no quotes.
std::string TableText(Table table, const std::vector<Row>& rows,
                      const std::vector<std::string>& spellings = {});

}  // namespace verbina::data
