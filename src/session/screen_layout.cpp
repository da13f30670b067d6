/*
 * Draws the message row and the language box by fixed screen positions, leaving the colours and
 * cursor it sets in force for the caller's next output.
 */
#include "session/screen_layout.h"

#include <string>

#include "cp437/cp437_text.h"

namespace verbina {

namespace {

// Each line is 13 columns, leaving 11 inside the frame: room for " Slovensky " with its blanks.
const std::string LanguageBox[] = {
    Cp437Text("╔══ Jazyk ══╗"),
    Cp437Text("║           ║"),
    Cp437Text("╚═══════════╝"),
};

}  // namespace

void MoveToMessageRow(TextConsole& con) { con.MoveCursor(MessageRow, 1); }

void ShowMessage(TextConsole& con, std::string_view text) {
  MoveToMessageRow(con);
  con.WriteText(text);
  con.EndLine();
}

void ShowMessage(TextConsole& con, int fg, int bg, std::string_view text) {
  MoveToMessageRow(con);
  con.SetColours(fg, bg);
  con.WriteText(text);
  con.EndLine();
}

void DrawLanguageBox(TextConsole& con) {
  for (int i = 0; i < 3; ++i) {
    con.MoveCursor(2 + i, 3);
    con.WriteText(LanguageBox[i]);
    con.EndLine();
  }
}

void MoveToLanguageBox(TextConsole& con) {
  // The frame is in column 3 and a blank in column 4, so the word starts in column 5.
  con.MoveCursor(3, 5);
  con.SetColours(Red, LightGrey);
}

}  // namespace verbina
