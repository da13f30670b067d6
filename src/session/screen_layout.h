#pragma once

#include <string_view>

#include "console/text_console.h"

namespace verbina {

// Places on the screen that the shell, word entry and the grammar reference share.

// Row 23, the message row; messages start at column 1.
constexpr int MessageRow = 23;
// The first column of the table cell of language 1 to 4, where word entry reads its words too.
inline constexpr int CellColumns[5] = {0, 2, 22, 42, 62};

void MoveToMessageRow(TextConsole& con);
// Writes text from column 1 of the message row and ends the line: in the colours set, or in fg
// on bg.
void ShowMessage(TextConsole& con, std::string_view text);
void ShowMessage(TextConsole& con, int fg, int bg, std::string_view text);

// The frame of the language box, rows 2 to 4 from column 3, in the colours set.
void DrawLanguageBox(TextConsole& con);
// The cursor on the word of the language box, in its colours (red on light grey).
void MoveToLanguageBox(TextConsole& con);

}  // namespace verbina
