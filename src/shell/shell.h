#pragma once

#include "console/program_end.h"
#include "session/session.h"

namespace verbina {

// Thrown by the error report: the failing activity is abandoned and the main loop redraws.
struct AbandonActivity {};

// The whole program on a console and its data files; returns how it ended.
ProgramEnd RunProgram(TextConsole& console, DataFiles& files);

// Start-up and main screen.
void Startup(Session& s);
void ShowTitle(Session& s);
void DrawMainScreen(Session& s);
// Says on row 23 what opening the data files recovered, if anything.
void ShowRecovery(Session& s);

// Main command loop.
[[noreturn]] void MainLoop(Session& s);
void SelectLanguage(Session& s);
void GoToIndexNumber(Session& s);
// Reads a word in the search box and leaves BrowsePosition one below the first index entry
// of the current language that begins with it.
void WordSearch(Session& s);

// Hotkeys, quitting and the error report.
void OnCursorUp(Session& s);
void OnCursorDown(Session& s);
void OnCursorLeft(Session& s);
void OnCursorRight(Session& s);
void ShowNoHelp(Session& s);
void ConfirmQuit(Session& s);
[[noreturn]] void ReportError(Session& s, int code, const std::string& detail);

// Result table.
void DrawResultTable(Session& s);

}  // namespace verbina
