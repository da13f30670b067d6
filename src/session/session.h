#pragma once

#include <array>
#include <cmath>
#include <string>

#include "console/text_console.h"
#include "store/files.h"
#include "store/language.h"
#include "store/step_hooks.h"

namespace verbina {

enum class CursorKey { None, Move, CycleLanguage };

// The data files' hooks on the console: record accesses are step boundaries, and their
// failures go to the console's failure handler.
class ConsoleHooks : public StepHooks {
 public:
  explicit ConsoleHooks(TextConsole& console) : console_(console) {}
  void Step() override { console_.Step(); }
  [[noreturn]] void Fail(int code, const std::string& detail) override { console_.Fail(code, detail); }

 private:
  TextConsole& console_;
};

// The console, the data files and the state that all parts of the program share for one run.
struct Session {
  Session(TextConsole& console, DataFiles& files) : Console(console), Files(files) {}

  TextConsole& Console;
  DataFiles& Files;

  // The current language, held three ways that other parts may change separately.
  LanguageId LanguageNumber{};  // none (0) until the start sets it
  std::string LanguageLetter;   // "h", "n", "s", "a"
  std::string LanguageName;     // " Holandsky ", " Nemecky ", " Slovensky ", " Anglicky "

  double BrowsePosition = 1;         // index position of the middle table row
  std::array<long, 5> RowRecords{};  // record numbers of table rows 9 to 13
  long CurrentRecord() const { return RowRecords[2]; }

  std::string CommandKey;
  CursorKey CursorKeyPending = CursorKey::None;
  bool RedrawPending = false;

  std::array<double, 4> IndexPosition{};  // per language, the last position found for CurrentRecord
  bool PositionGap = false;

  double VerbListPosition = 1;

  bool MainLoopRunning = false;  // until then a failure ends the program after its report

  // How words of the current language are typed in the search and language boxes.
  Letters TypedLetters() const {
    const Language* language = LanguageOfLetter(LanguageLetter);
    return language && language->id == Slovak ? Letters::Plain : Letters::AsTyped;
  }

  double RecordCount() const { return Files.RecordCount(); }
  // The last position a table row can show: a cut-off record at the end of hol.ned is no entry.
  double LastPosition() const { return std::floor(Files.RecordCount()); }
};

}  // namespace verbina
