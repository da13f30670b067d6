/*
 * Carries out the hotkeys that Startup registers, and ends activities on quitting or failure. The
 * cursor handlers draw nothing: they shift positions in the session and set CursorKeyPending,
 * which the main loop's Wait turns into its next step. ConfirmQuit throws ProgramEnd for
 * RunProgram unless the answer is "n"; ReportError throws either that or AbandonActivity, which
 * the main loop catches.
 */
#include <string>

#include "session/screen_layout.h"
#include "shell/shell.h"

namespace verbina {

// Goes back two because Dispatch adds one before the table is drawn: position 10 becomes 8 and
// then 9.
void OnCursorUp(Session& s) {
  s.BrowsePosition -= 2;
  s.VerbListPosition -= 2;
  s.CommandKey = " ";
  s.CursorKeyPending = CursorKey::Move;
}

void OnCursorDown(Session& s) {
  s.CursorKeyPending = CursorKey::Move;
  s.CommandKey = " ";
}

void OnCursorLeft(Session& s) {
  s.LanguageNumber = PreviousLanguage(s.LanguageNumber);
  s.BrowsePosition -= 1;
  s.CursorKeyPending = CursorKey::CycleLanguage;
  s.CommandKey = " ";
}

void OnCursorRight(Session& s) {
  s.LanguageNumber = NextLanguage(s.LanguageNumber);
  s.BrowsePosition -= 1;
  s.CursorKeyPending = CursorKey::CycleLanguage;
  s.CommandKey = " ";
}

void ShowNoHelp(Session& s) {
  TextConsole& con = s.Console;
  ShowMessage(con, Blue, Green, "No help available.");
  con.SetColours(White, Blue);
}

void ConfirmQuit(Session& s) {
  TextConsole& con = s.Console;
  con.ClearScreen();
  con.WriteText("Skutocne chces koncit (a/n) ?");
  con.EndLine();
  // ReadKey gives an empty string when no key waits, and everything but "n" quits, so the wait has
  // to come first.
  con.WaitUntilKeyWaiting();
  s.CommandKey = con.ReadKey();
  if (s.CommandKey == "n") {
    con.ClearScreen();
    return;
  }
  s.Files.CloseDataFiles();
  con.ClearScreen();
  throw ProgramEnd{0, ""};
}

void ReportError(Session& s, int code, const std::string& detail) {
  TextConsole& con = s.Console;
  con.WriteText("Chyba c.");
  con.WriteNumber(code);
  con.EndLine();
  // What failed, on the next line: the file and record, or the system's reason.
  if (!detail.empty()) {
    con.WriteText(detail.substr(0, 79));
    con.EndLine();
  }
  con.WaitUntilKeyWaiting();
  if (!s.MainLoopRunning) {
    // Nothing to go back to before the main loop runs: end cleanly instead.
    s.Files.CloseDataFiles();
    throw ProgramEnd{1, "Chyba c. " + std::to_string(code) + (detail.empty() ? "" : ": " + detail)};
  }
  throw AbandonActivity{};
}

}  // namespace verbina
