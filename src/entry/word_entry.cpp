#include <string>

#include "entry/entry.h"
#include "session/lookup.h"
#include "session/screen_layout.h"
#include "store/spelling.h"

namespace verbina {

namespace {

enum class EntryMode { Overwrite, NewEntry };

const std::string Question = "Chces to slovo prepisat, ci napisat nove ? (P/N)";
const std::string Sorting = "Usporiadam si to podla abecedy. Cakaj cca 15 s  ";
const std::string Blank48(48, ' ');
const std::string DictionaryFull = "Slovnik je plny: 9999 slov, nove nezapisem.";
const std::string NothingToOverwrite = "Slovnik je prazdny: nie je co prepisat.";

std::string ReadWord(TextConsole& con, LanguageId language) {
  con.MoveCursor(12, CellColumns[language]);
  con.SetColours(Green, Blue);
  return con.ReadLine({}, language == Slovak ? Letters::Plain : Letters::AsTyped);
}

// The Slovak word as typed goes into the spelling file with the change that stores it plain.
void KeepSpelling(const TextConsole& con, DataFiles& files, DataFiles::Change& change,
                  const std::string& word, double record) {
  const std::string spelled = SpellingOf(con.LineAsTyped(), WordFieldBytes(word));
  if (auto text = FolderSpellingWith(files.Directory(), static_cast<long>(record), spelled))
    change.ReplaceFile(std::string(SpellingFileName), std::move(*text));
}

// A language's word record, and its index record at position (none when position is 0).
void WriteWordAndIndex(DataFiles& files, LanguageId language, const std::string& word, double record,
                       double position) {
  files.SetField(WordFile(language), 1, word);
  files.WriteRecord(WordFile(language), record);
  if (position < 1) return;
  files.SetField(IndexFile(language), 1, word);
  files.SetField(IndexFile(language), 2, NumberFieldText(static_cast<long>(record)));
  files.WriteRecord(IndexFile(language), position);
}

// A new entry at the end of all eight files. When a write fails, or the program ends before the
// fourth word is written, the files are cut back to their old length: no half entry stays.
void WriteNewEntry(Session& s) {
  TextConsole& con = s.Console;
  DataFiles& files = s.Files;
  const double target = s.LastPosition() + 1;  // a cut-off record at the end is replaced
  if (target > MaxRecordNumber) {
    ShowMessage(con, Green, Blue, DictionaryFull);
    return;
  }
  DataFiles::Change change(files);
  for (LanguageId language : {Dutch, German, Slovak, English}) {
    change.KeepLength(WordFile(language));
    change.KeepLength(IndexFile(language));
  }
  for (LanguageId language : {Dutch, German, Slovak, English}) {
    std::string word = ReadWord(con, language);
    if (word.empty()) word = EmptyWordMark;
    if (language == Slovak) KeepSpelling(con, files, change, word, target);
    WriteWordAndIndex(files, language, word, target, target);
  }
  change.Commit(target);
}

// New words for the current entry; an empty line leaves its language alone. Each language's two
// records are written together or, when a write fails, not at all.
void OverwriteEntry(Session& s) {
  TextConsole& con = s.Console;
  DataFiles& files = s.Files;
  const double target = static_cast<double>(s.CurrentRecord());
  if (target < 1) {
    ShowMessage(con, Green, Blue, NothingToOverwrite);
    return;
  }
  for (LanguageId language : {Dutch, German, Slovak, English}) {
    std::string word = ReadWord(con, language);
    if (word.empty()) continue;
    // An index without a record for the entry is damaged already; writing at a stale position
    // would destroy another entry's index record, so only the word file is written then.
    const double position = FindIndexPosition(s, language);
    files.ReadRecord(WordFile(language), target);
    const std::string oldWord(files.RecordView(WordFile(language)));
    std::string oldIndex;
    if (position > 0) {
      files.ReadRecord(IndexFile(language), position);
      oldIndex = std::string(files.RecordView(IndexFile(language)));
    }
    DataFiles::Change change(files);
    change.KeepRecord(WordFile(language), target, oldWord);
    if (position > 0) change.KeepRecord(IndexFile(language), position, oldIndex);
    if (language == Slovak) KeepSpelling(con, files, change, word, target);
    WriteWordAndIndex(files, language, word, target, position);
    change.Commit();
  }
}

}  // namespace

void WordEntry(Session& s) {
  TextConsole& con = s.Console;
  for (;;) {
    ShowMessage(con, Blue, Green, Question);
    con.WaitUntilKeyWaiting();
    ShowMessage(con, Green, Blue, Blank48);
    const EntryMode mode = con.ReadKey() == "p" ? EntryMode::Overwrite : EntryMode::NewEntry;
    if (mode == EntryMode::NewEntry) {
      WriteNewEntry(s);
    } else {
      OverwriteEntry(s);
    }
    con.WaitUntilKeyWaiting();
    s.CommandKey = con.ReadKey();
    if (s.CommandKey != "a") break;
  }
  s.RedrawPending = true;
  ShowMessage(con, Green, Blue, Sorting);
  RebuildIndexes(s);
  ShowMessage(con, Green, Blue, Blank48);
}

}  // namespace verbina
