/*
 * Reads a word in the search box and looks it up in the index of the current language. A hit sets
 * BrowsePosition one below the entry and a miss lowers it by one, since the main loop adds one
 * before it draws.
 */
#include <string>

#include "session/screen_layout.h"
#include "shell/shell.h"
#include "store/index_scan.h"

namespace verbina {

namespace {

const std::string Blank37(37, ' ');

}  // namespace

void WordSearch(Session& s) {
  TextConsole& con = s.Console;
  DataFiles& files = s.Files;

  con.MoveCursor(3, 40);
  con.SetColours(Red, LightGrey);
  con.WriteText(std::string(20, ' '));
  con.EndLine();
  ShowMessage(con, White, Blue, Blank37);
  con.MoveCursor(3, 40);
  con.SetColours(Red, LightGrey);
  std::string searchWord = con.ReadItem({}, s.TypedLetters());
  if (searchWord.empty()) return;

  const Language* language = LanguageOfLetter(s.LanguageLetter);
  double found = 0;
  if (language) {
    ShowMessage(con, LightBlue, Green, "Cakaj ...");
    found = ScanForWord(files, IndexFile(language->id), searchWord, s.RecordCount());
  } else {
    con.SetColours(LightBlue, Green);
  }

  if (found > 0) {
    ShowMessage(con, White, Blue, Blank37);
    s.BrowsePosition = found - 1;
    return;
  }
  ShowMessage(con, "nenasiel som ...");  // in the colours of the wait
  s.BrowsePosition -= 1;
  // A pending redraw would make TakeKey clear the screen, and the message with it, as its next
  // step.
  s.RedrawPending = false;
  con.Pause(0.4);
}

}  // namespace verbina
