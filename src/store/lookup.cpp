/*
 * Searches the index files one record at a time, from record 1, and leaves the results in the
 * Session. WordSearch reads a typed word from the screen and moves BrowsePosition to the first
 * index word that begins with it. FindIndexPosition goes the other way, from the current record to
 * its place in one language's index. Both turn a language number from 1 into an index file by
 * counting on from HolAbc.
 */
#include "store/lookup.h"

#include <algorithm>
#include <string>

#include "store/languages.h"

namespace verbina {

namespace {

constexpr int WordWidth = 20;

char FoldAtoZ(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The index word begins with the typed word, its capitals A to Z folded; the typed word is exact.
bool BeginsWith(std::string_view indexWord, std::string_view typed) {
  // Without this check the loop below would read past the end of a shorter index word.
  if (typed.size() > indexWord.size()) return false;
  for (std::size_t i = 0; i < typed.size(); ++i)
    if (FoldAtoZ(indexWord[i]) != typed[i]) return false;
  return true;
}

}  // namespace

void WordSearch(Session& s) {
  TextConsole& con = s.Console;
  DataFiles& files = s.Files;

  con.MoveCursor(3, 40);
  con.SetColours(4, 7);
  con.WriteText(std::string(20, ' '));
  con.EndLine();
  con.MoveCursor(23, 1);
  con.SetColours(15, 1);
  con.WriteText(std::string(37, ' '));
  con.EndLine();
  con.MoveCursor(3, 40);
  con.SetColours(4, 7);
  std::string searchWord = con.ReadItem();
  if (searchWord.empty()) return;

  int language = LanguageOfLetter(s.LanguageLetter);
  double found = 0;
  if (language != 0) {
    int index = HolAbc + language - 1;
    con.MoveCursor(23, 1);
    con.SetColours(9, 2);
    con.WriteText("Cakaj ...");
    con.EndLine();
    // A word longer than the field can never match, so there is nothing to scan for.
    if (searchWord.size() <= WordWidth) {
      // The scan stops at the first match, so the lowest matching record wins. Typed "hu" finds
      // "Huis", but typed "Hu" does not, because only the index side is folded.
      for (double k = 1; k <= s.RecordCount(); ++k) {
        files.ReadRecord(index, k);
        if (BeginsWith(files.FieldView(index, 1), searchWord)) {
          found = k;
          break;
        }
      }
    }
  } else {
    con.SetColours(9, 2);
  }

  con.MoveCursor(23, 1);
  if (found > 0) {
    con.SetColours(15, 1);
    con.WriteText(std::string(37, ' '));
    con.EndLine();
    // The position is one less than the record found: a match in record 1 gives 0.
    s.BrowsePosition = found - 1;
    return;
  }
  con.WriteText("nenasiel som ...");
  con.EndLine();
  s.BrowsePosition -= 1;
  s.RedrawPending = false;
  con.Pause(0.4);
}

void FindIndexPosition(Session& s, int language) {
  DataFiles& files = s.Files;
  int index = HolAbc + language - 1;
  // When no index record carries this number, the language's slot in IndexPosition keeps its
  // former value.
  long wanted = s.CurrentRecord();
  for (double k = 1; k <= s.RecordCount(); ++k) {
    files.ReadRecord(index, k);
    if (DataFiles::NumberFieldValue(files.FieldView(index, 2)) == wanted) {
      s.IndexPosition[static_cast<std::size_t>(language - 1)] = k;
      break;
    }
  }
  // Gaps are looked for only on the call for language 4, so the other three must have been done by
  // then; a slot still at 0 counts as a gap.
  if (language == 4 && std::any_of(s.IndexPosition.begin(), s.IndexPosition.end(),
                                   [](double position) { return position == 0; }))
    s.PositionGap = true;
}

}  // namespace verbina
