#include <cctype>
#include <cmath>
#include <optional>
#include <string>

#include "entry/entry.h"
#include "grammar/grammar.h"
#include "session/lookup.h"
#include "session/screen_layout.h"
#include "shell/shell.h"

namespace verbina {

namespace {

enum class Next { PassStart, Wait, TakeKey, Dispatch, FullRedraw };

bool IsLanguageLetter(const std::string& key) { return LanguageOfLetter(key) != nullptr; }

// What the loop remembers between its steps.
struct LoopState {
  Next next = Next::PassStart;
  // Where the last full redraw for a waiting key started, while that key still waits.
  std::optional<double> redrawnFor;
};

void PassStart(Session& s) {
  if (s.BrowsePosition < 1) s.BrowsePosition = 1;
  if (s.BrowsePosition > s.LastPosition()) s.BrowsePosition = s.LastPosition();
  DrawResultTable(s);
  s.CursorKeyPending = CursorKey::None;
}

Next Wait(Session& s, LoopState& loop) {
  TextConsole& con = s.Console;
  for (;;) {
    if (s.CursorKeyPending == CursorKey::Move) {
      s.CursorKeyPending = CursorKey::None;
      return Next::TakeKey;
    }
    if (s.CursorKeyPending == CursorKey::CycleLanguage) {
      s.CursorKeyPending = CursorKey::None;
      s.CommandKey =
          IsLanguageId(s.LanguageNumber) ? std::string(LanguageOf(s.LanguageNumber).letter) : std::string();
      return Next::Dispatch;
    }
    if (con.KeyWaiting()) return Next::TakeKey;
    loop.redrawnFor.reset();  // the key that comes now has not seen a redraw
    con.WaitForInput();
  }
}

Next TakeKey(Session& s, LoopState& loop) {
  // A waiting key gets one full redraw. When the redraw brings the table back to the same entry
  // (the last one, which overflows again), the key is taken: redrawing again would never end.
  if (s.RedrawPending && loop.redrawnFor != s.BrowsePosition) {
    loop.redrawnFor = s.BrowsePosition;
    s.RedrawPending = false;
    return Next::FullRedraw;
  }
  loop.redrawnFor.reset();
  s.PositionGap = false;
  s.CommandKey = s.Console.ReadKey();
  return Next::Dispatch;
}

// The language letter typed after "j": its first character, A to Z folded. A letter that names
// no language keeps the current one.
std::string TypedLanguageLetter(Session& s, const std::string& item) {
  std::string letter;
  if (!item.empty()) letter.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(item[0]))));
  if (IsLanguageLetter(letter)) return letter;
  if (IsLanguageLetter(s.LanguageLetter)) return s.LanguageLetter;
  return IsLanguageId(s.LanguageNumber) ? std::string(LanguageOf(s.LanguageNumber).letter) : std::string("s");
}

Next Dispatch(Session& s) {
  TextConsole& con = s.Console;
  if (s.CommandKey == "j") {
    MoveToLanguageBox(con);
    s.LanguageLetter = TypedLanguageLetter(s, con.ReadItem({}, s.TypedLetters()));
    SelectLanguage(s);
  } else {
    if (IsLanguageLetter(s.CommandKey)) {
      ShowMessage(con, LightBlue, Green, "Cakaj ...");
      con.SetColours(White, Blue);
    }
    if (!s.PositionGap && IsLanguageLetter(s.CommandKey)) {
      s.LanguageLetter = s.CommandKey;
      s.LanguageNumber = LanguageOfLetter(s.CommandKey)->id;
      SelectLanguage(s);
    }
  }
  if (s.CommandKey == "p") WordEntry(s);  // the key that ended the entry goes through the rest
  if (s.CommandKey == "c") GoToIndexNumber(s);
  if (s.CommandKey == "v") WordSearch(s);
  if (s.CommandKey == "g") {
    GrammarReference(s);
    s.BrowsePosition -= 1;  // the redraw shows the same position number again
    return Next::FullRedraw;
  }
  if (s.CommandKey == "e" || s.CommandKey == "q") ConfirmQuit(s);
  if (s.CommandKey == "v") {
    s.CommandKey.clear();
    return Next::TakeKey;
  }
  if (s.BrowsePosition != s.LastPosition()) s.BrowsePosition += 1;
  return Next::PassStart;
}

void FullRedraw(Session& s) {
  DrawMainScreen(s);
  s.BrowsePosition += 1;
}

}  // namespace

void SelectLanguage(Session& s) {
  TextConsole& con = s.Console;
  con.SetColours(Magenta, Cyan);
  for (const Language& language : Languages) {
    con.MoveCursor(8, language.headerColumn);
    con.WriteText(language.name);
  }
  if (const Language* language = LanguageOfLetter(s.LanguageLetter)) {
    MoveToLanguageBox(con);
    con.WriteText(language->boxWord);
    s.LanguageName = language->name;
    s.LanguageNumber = language->id;
    FindIndexPosition(s, language->id);
    s.BrowsePosition = s.IndexPosition[static_cast<std::size_t>(language->id - 1)];
    con.MoveCursor(8, language->headerColumn);
    con.SetColours(Cyan, Magenta);
    con.WriteText(s.LanguageName);
  }
  con.SetColours(White, Blue);
  ShowMessage(con, std::string(36, ' '));
  s.BrowsePosition -= 1;
}

void GoToIndexNumber(Session& s) {
  TextConsole& con = s.Console;
  con.MoveCursor(5, 2);
  con.SetColours(LightBlue, LightGrey);
  double typed = con.ReadNumbers(1, "Cislo abc:")[0];
  // Whole positions only, so that no neighbouring row can become position 0.
  s.BrowsePosition = std::floor(typed + 0.5) - 1;
}

void MainLoop(Session& s) {
  s.MainLoopRunning = true;
  LoopState loop;
  Next& next = loop.next;
  for (;;) {
    try {
      switch (next) {
        case Next::PassStart:
          PassStart(s);
          next = Next::Wait;
          break;
        case Next::Wait: next = Wait(s, loop); break;
        case Next::TakeKey: next = TakeKey(s, loop); break;
        case Next::Dispatch: next = Dispatch(s); break;
        case Next::FullRedraw:
          FullRedraw(s);
          next = Next::PassStart;
          break;
      }
    } catch (const AbandonActivity&) {
      loop.redrawnFor.reset();
      next = Next::FullRedraw;
    }
  }
}

}  // namespace verbina
