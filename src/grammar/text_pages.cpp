#include <string>
#include <string_view>

#include "grammar/content.h"
#include "grammar/grammar.h"
#include "session/screen_layout.h"

namespace verbina {

namespace {

constexpr int PageWidth = 79;
// Blank lines that scroll everything printed on rows 1 to 24 out of view.
constexpr int ScrollOffLines = 23;
constexpr int EmptyPageLines = 24;

const std::string Blanks(PageWidth, ' ');
const std::string ClosingPrompt = [] {
  std::string prompt = "Press any key to return to main menu ...";
  prompt.resize(PageWidth, ' ');
  return prompt;
}();

void PrintLine(TextConsole& con, std::string_view line) {
  con.WriteText(line);
  con.EndLine();
}

void PrintBlock(TextConsole& con, const ContentBlock& block) {
  for (const std::string& line : block.lines) PrintLine(con, line);
}

// Block i (from 0) of a content file, or none when the file has fewer.
const ContentBlock* BlockOf(std::string_view file, std::size_t i) {
  const std::vector<ContentBlock>& blocks = Content(file).blocks;
  return i < blocks.size() ? &blocks[i] : nullptr;
}

std::string WaitForTypedKey(TextConsole& con) {
  con.WaitUntilKeyWaiting();
  return con.ReadKey();
}

// The prompt, a key into CommandKey, then blank lines in white on blue until rows 1 to 24 are
// blank; row 25 never scrolls.
void ClosingStep(Session& s) {
  TextConsole& con = s.Console;
  PrintLine(con, ClosingPrompt);
  s.CommandKey = WaitForTypedKey(con);
  con.SetColours(White, Blue);
  for (int i = 0; i < ScrollOffLines; ++i) PrintLine(con, Blanks);
}

}  // namespace

void PronunciationPages(Session& s) {
  TextConsole& con = s.Console;
  con.SetColours(LightGrey, Blue);
  con.MoveCursor(1, 1);
  if (s.LanguageLetter == "h") {
    const std::vector<ContentBlock>& blocks = Content(PronunciationNl).blocks;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
      if (i > 0) s.CommandKey = WaitForTypedKey(con);
      PrintBlock(con, blocks[i]);
    }
  } else if (s.LanguageLetter == "n") {
    if (const ContentBlock* block = BlockOf(PronunciationDe, 0)) PrintBlock(con, *block);
  } else if (s.LanguageLetter == "a") {
    ShowMessage(con, "V anglictine sa kazde slovo vyslovuje inak.");
    con.SetColours(White, Blue);
    return;
  }
  ClosingStep(s);
}

void GrammarPages(Session& s) {
  TextConsole& con = s.Console;
  con.MoveCursor(1, 1);
  con.SetColours(LightGrey, Blue);
  if (s.LanguageLetter == "h") {
    ShowMessage(con, "Holandsku gramatiku nemam. Pozri casovanie slovies.");
  } else if (s.LanguageLetter == "n") {
    const std::vector<ContentBlock>& blocks = Content(GrammarDe).blocks;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
      if (i > 0) WaitForTypedKey(con);  // the key is not kept
      PrintBlock(con, blocks[i]);
    }
  } else if (s.LanguageLetter == "a") {
    for (int i = 0; i < EmptyPageLines; ++i) PrintLine(con, Blanks);
  }
  ClosingStep(s);
}

}  // namespace verbina
