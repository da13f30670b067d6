/*
 * Fills rows 15 to 23 with the irregular-verb tables of the session's language, one content block
 * at a time, with a typed key after each. The language letter picks the content file, and other
 * letters get a notice or only the wait.
 */
#include <string>
#include <vector>

#include "grammar/content.h"
#include "grammar/grammar.h"

namespace verbina {

namespace {

constexpr int TableTop = 15;
constexpr int TableBottom = 23;

const std::string EnglishNotice = "Nemam" + std::string(49, ' ');

void BlankTableArea(TextConsole& con) {
  for (int row = TableTop; row <= TableBottom; ++row) {
    con.MoveCursor(row, 1);
    con.WriteText(std::string(Screen::Cols, ' '));
  }
}

// Waits for a typed key and throws it away; hotkeys are served meanwhile.
void DiscardTypedKey(TextConsole& con) {
  con.WaitUntilKeyWaiting();
  con.ReadKey();
}

}  // namespace

void ConjugationTables(Session& s) {
  TextConsole& con = s.Console;
  con.SetColours(LightGrey, Blue);
  const std::vector<ContentBlock>* tables = nullptr;
  if (s.LanguageLetter == "h") tables = &Content(ConjugationNl).blocks;
  if (s.LanguageLetter == "n") tables = &Content(ConjugationDe).blocks;

  if (tables) {
    // A content file that yields no blocks makes this return at once, without waiting for a key.
    for (const ContentBlock& table : *tables) {
      BlankTableArea(con);
      con.MoveCursor(TableTop, 1);
      for (const std::string& line : table.lines) {
        con.WriteText(line);
        con.EndLine();
      }
      // The last table waits too, so it stays readable before the caller redraws.
      DiscardTypedKey(con);
    }
  } else if (s.LanguageLetter == "a") {
    BlankTableArea(con);
    con.MoveCursor(TableBottom, 1);
    con.WriteText(EnglishNotice);
    con.EndLine();
    DiscardTypedKey(con);
  } else {
    // Nothing is drawn for other letters, but one key is still used up.
    DiscardTypedKey(con);
  }
}

}  // namespace verbina
