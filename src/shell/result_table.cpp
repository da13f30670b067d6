/*
 * Draws the five rows of the result table around BrowsePosition, which stands in the middle row.
 * The index of the current language turns positions into record numbers, kept in RowRecords, and
 * these fetch the four words of each entry. Rows outside the dictionary are drawn as empty frame
 * rows.
 */
#include <cmath>

#include "session/screen_layout.h"
#include "shell/frame_texts.h"
#include "shell/shell.h"

namespace verbina {

namespace {

// How much of a word a cell shows; the middle row may overflow onto the frame.
std::size_t ShownLength(const std::string& word, LanguageId language, bool middle, bool& overflow) {
  std::size_t normal = language == English ? 17 : 19;
  if (!middle || word.size() < 20) return normal;
  // Unsigned, so that code page 437 letters from 128 up compare as greater than a blank.
  auto byte = [&word](std::size_t i) { return static_cast<unsigned char>(word[i]); };
  if (language != English) {
    if (byte(19) > ' ') {
      overflow = true;
      return 20;
    }
    return normal;
  }
  for (std::size_t i = 17; i < 20; ++i) {
    if (byte(i) == ' ') continue;
    if (byte(i) > ' ') {
      overflow = true;
      return 18;
    }
    break;
  }
  return normal;
}

}  // namespace

void DrawResultTable(Session& s) {
  TextConsole& con = s.Console;
  DataFiles& files = s.Files;
  double p = s.BrowsePosition;
  double n = s.LastPosition();

  // At position 1 of 3 this gives no, no, yes, yes, yes: the two rows above the middle stay empty.
  bool exists[5] = {p > 2, p > 1, true, n > p, n - 1 > p};
  if (n < 1) {
    for (bool& e : exists) e = false;  // an empty dictionary has no entry to show
  }

  // Without a current language, RowRecords keeps the record numbers of the previous drawing.
  if (const Language* language = LanguageOfLetter(s.LanguageLetter)) {
    int index = IndexFile(language->id);
    for (int row = 0; row < 5; ++row) {
      if (!exists[row]) continue;
      s.RowRecords[static_cast<std::size_t>(row)] = files.ReadRecordNumber(index, p + row - 2);
    }
  }

  con.SetColours(Red, LightGrey);
  for (int row = 0; row < 5; ++row) {
    int screenRow = 9 + row;
    if (!exists[row]) {
      con.MoveCursor(screenRow, 1);
      con.SetColours(Brown, LightGrey);
      con.WriteText(TableRow);
      con.SetColours(Red, LightGrey);
      continue;
    }
    long record = s.RowRecords[static_cast<std::size_t>(row)];
    std::string words[5];  // by language number
    for (LanguageId l : {Dutch, German, Slovak, English}) {
      files.ReadRecord(WordFile(l), static_cast<double>(record));
      words[l] = files.Field(WordFile(l), 1);
    }
    for (LanguageId l : {Dutch, German, Slovak, English}) {
      bool overflow = false;
      std::size_t shown = ShownLength(words[l], l, row == 2, overflow);
      // The overflow covers part of the frame, which is not redrawn here; the flag makes TakeKey
      // ask for a full redraw.
      if (overflow) s.RedrawPending = true;
      con.MoveCursor(screenRow, CellColumns[l]);
      con.WriteText(std::string_view(words[l]).substr(0, shown));
      con.EndLine();
    }
  }
  con.SetColours(White, Blue);
}

}  // namespace verbina
