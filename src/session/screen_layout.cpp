#include "session/screen_layout.h"

namespace verbina {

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

void MoveToLanguageBox(TextConsole& con) {
  con.MoveCursor(3, 5);
  con.SetColours(Red, LightGrey);
}

}  // namespace verbina
