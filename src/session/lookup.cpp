#include "session/lookup.h"

#include <algorithm>
#include <string>

#include "session/languages.h"
#include "store/index_scan.h"

namespace verbina {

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
    int index = IndexFile(language);
    con.MoveCursor(23, 1);
    con.SetColours(9, 2);
    con.WriteText("Cakaj ...");
    con.EndLine();
    found = ScanForWord(files, index, searchWord, s.RecordCount());
  } else {
    con.SetColours(9, 2);
  }

  con.MoveCursor(23, 1);
  if (found > 0) {
    con.SetColours(15, 1);
    con.WriteText(std::string(37, ' '));
    con.EndLine();
    s.BrowsePosition = found - 1;
    return;
  }
  con.WriteText("nenasiel som ...");
  con.EndLine();
  s.BrowsePosition -= 1;
  s.RedrawPending = false;
  con.Pause(0.4);
}

double FindIndexPosition(Session& s, int language) {
  DataFiles& files = s.Files;
  int index = IndexFile(language);
  double found = ScanForRecord(files, index, s.CurrentRecord(), s.RecordCount());
  if (found > 0) s.IndexPosition[static_cast<std::size_t>(language - 1)] = found;
  if (language == 4 && std::any_of(s.IndexPosition.begin(), s.IndexPosition.end(),
                                   [](double position) { return position == 0; }))
    s.PositionGap = true;
  return found;
}

}  // namespace verbina
