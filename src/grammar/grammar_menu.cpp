#include <array>
#include <string>
#include <string_view>

#include "cp437/cp437_text.h"
#include "grammar/grammar.h"
#include "session/screen_layout.h"
#include "store/formats.h"

namespace verbina {

namespace {

const std::string MenuBar = " Casovanie slovies        Vyslovnost            Gramatika               Exit   ";
const std::string Arrows = "\x18\x19";

// A line of the verb table, columns 1 to 79, with the inner separators in columns 21, 41 and 60.
std::string FrameLine(std::string_view left, std::string_view fill, std::string_view separator,
                      std::string_view right) {
  std::string line = Cp437Text(left);
  for (int col = 2; col < 79; ++col)
    line += Cp437Text(col == 21 || col == 41 || col == 60 ? separator : fill);
  return line + Cp437Text(right);
}

const std::string FrameTop = FrameLine("╔", "═", "╤", "╗");
const std::string FrameRow = FrameLine("║", " ", "│", "║");
const std::string FrameBottom = FrameLine("╚", "═", "╧", "╝");

constexpr int FirstListRow = 7;
constexpr int MiddleListRow = 9;
constexpr int LastListRow = 11;

// The verb list of a grammar language: its file, the heading of table column 2 and the screen
// column of each field.
struct VerbList {
  std::string_view letter;
  int file;
  std::string_view heading;  // empty: none
  std::array<int, 4> columns;
};

constexpr VerbList VerbLists[] = {
    {"h", HolGrm, " Minuly cas ", {3, 23, 43, 63}},
    {"n", NemGrm, " 2. os j.c. ", {3, 23, 43, 63}},
    {"a", AngGrm, "", {3, 43, 63, 0}},
};

const VerbList* VerbListOf(const std::string& letter) {
  for (const VerbList& list : VerbLists)
    if (letter == list.letter) return &list;
  return nullptr;
}

bool IsGrammarLanguage(const std::string& letter) { return VerbListOf(letter) != nullptr; }

void WriteLine(TextConsole& con, int row, int col, std::string_view text) {
  con.MoveCursor(row, col);
  con.WriteText(text);
  con.EndLine();
}

// "h", "n" or "a" becomes the current language by letter, number and name.
void ChooseGrammarLanguage(Session& s, const std::string& letter) {
  const Language& language = *LanguageOfLetter(letter);
  s.LanguageLetter = letter;
  s.LanguageNumber = language.id;
  s.LanguageName = language.name;
}

// Slovak has no grammar: ask for another language in the language box.
void AskForLanguage(Session& s) {
  TextConsole& con = s.Console;
  ShowMessage(con, Green, Blue, "Slovensku gramatiku nemam. Vyber si iny jazyk: (H/N/A)");
  MoveToLanguageBox(con);
  std::string item = con.ReadItem();
  s.LanguageLetter = item.empty() ? std::string() : std::string(1, FoldAtoZ(item[0]));
  if (IsGrammarLanguage(s.LanguageLetter)) ChooseGrammarLanguage(s, s.LanguageLetter);
  con.SetColours(White, Blue);
}

void DrawMenuBar(TextConsole& con) {
  con.SetColours(Cyan, Blue);
  WriteLine(con, 25, 2, MenuBar);
  con.SetColours(Blue, Blue);
  WriteLine(con, 24, 1, std::string(Screen::Cols, ' '));
  con.SetColours(LightRed, Blue);
  WriteLine(con, 25, 3, "C");
  WriteLine(con, 25, 28, "V");
  WriteLine(con, 25, 50, "G");
  WriteLine(con, 25, 70, "F10 E");
  WriteLine(con, 25, 63, Arrows);
}

// Rows 2 to 12: the language box, the empty verb table, the language and the headings.
void DrawFrame(Session& s) {
  TextConsole& con = s.Console;
  con.SetColours(Brown, LightGrey);
  DrawLanguageBox(con);
  con.MoveCursor(6, 1);
  con.WriteText(FrameTop);
  con.EndLine();
  for (int row = FirstListRow; row <= LastListRow; ++row) {
    con.WriteText(FrameRow);
    con.EndLine();
  }
  con.WriteText(FrameBottom);
  con.EndLine();
  WriteLine(con, 3, 4, s.LanguageName);
  con.SetColours(Magenta, Cyan);
  WriteLine(con, 6, 5, " Neurcitok ");
  WriteLine(con, 6, 46, " Minuly cas ");
  WriteLine(con, 6, 61, Cp437Text(" Prícastie minulé "));
  con.SetColours(Red, LightGrey);
  WriteLine(con, 5, 20, " Zoznam nepravidelnych (a silnych) slovies ");
}

// The five rows around VerbListPosition, each field as stored; rows without a verb are empty.
void DrawVerbRows(Session& s, const VerbList& list, long count) {
  TextConsole& con = s.Console;
  DataFiles& files = s.Files;
  const long middle = static_cast<long>(s.VerbListPosition);
  for (int row = FirstListRow; row <= LastListRow; ++row) {
    long record = middle + (row - MiddleListRow);
    if (record < 1 || record > count) {
      con.SetColours(Brown, LightGrey);
      WriteLine(con, row, 1, FrameRow);
      continue;
    }
    files.ReadRecord(list.file, static_cast<double>(record));
    con.SetColours(Red, LightGrey);
    for (int field = 1; field <= files.FieldCount(list.file); ++field)
      WriteLine(con, row, list.columns[static_cast<std::size_t>(field - 1)], files.Field(list.file, field));
  }
}

// The key the list acts on: a typed key, or, for Up and Down, what their handler left.
void WaitForListKey(Session& s) {
  TextConsole& con = s.Console;
  for (;;) {
    if (con.KeyWaiting()) {
      s.CommandKey = con.ReadKey();
      return;
    }
    if (s.CursorKeyPending == CursorKey::Move) {
      s.CursorKeyPending = CursorKey::None;
      return;
    }
    con.WaitForInput();
  }
}

enum class Outcome { Leave, Redraw };

// Steps through the list until a command redraws the screen or leaves it. A language without a
// verb list has no rows: the first key that is no command leaves.
Outcome RunVerbList(Session& s, const VerbList* list, long count) {
  TextConsole& con = s.Console;
  for (;;) {
    if (list) {
      if (s.VerbListPosition < 1) s.VerbListPosition = 1;
      if (s.VerbListPosition > static_cast<double>(count)) s.VerbListPosition = static_cast<double>(count);
      if (!list->heading.empty()) {
        con.SetColours(Magenta, Cyan);
        WriteLine(con, 6, 27, list->heading);
      }
      DrawVerbRows(s, *list, count);
    }
    WaitForListKey(s);
    const std::string& key = s.CommandKey;
    if (key == "e") {
      s.CommandKey = " ";
      return Outcome::Leave;
    }
    if (key == "c") {
      ConjugationTables(s);
      return Outcome::Redraw;
    }
    if (key == "g") {
      GrammarPages(s);
      return Outcome::Redraw;
    }
    if (key == "v") {
      PronunciationPages(s);
      return Outcome::Redraw;
    }
    if (IsGrammarLanguage(key)) {
      ChooseGrammarLanguage(s, key);
      return Outcome::Redraw;
    }
    if (!list) return Outcome::Leave;
    s.VerbListPosition += 1;
  }
}

// Brings the current language back in line on the way out, however the grammar reference ends:
// a letter the main screen cannot show (from the Slovak question) gives way to the language that
// was current before, and the number follows the letter (Left and Right change only the number).
class LanguageSettler {
 public:
  explicit LanguageSettler(Session& s) : s_(s), before_(s.LanguageLetter) {}
  ~LanguageSettler() {
    const Language* language = LanguageOfLetter(s_.LanguageLetter);
    if (!language) language = LanguageOfLetter(before_);
    if (!language && IsLanguageId(s_.LanguageNumber)) language = &LanguageOf(s_.LanguageNumber);
    if (!language) language = &LanguageOf(Slovak);
    s_.LanguageLetter = language->letter;
    s_.LanguageNumber = language->id;
    s_.LanguageName = language->name;
  }
  LanguageSettler(const LanguageSettler&) = delete;
  LanguageSettler& operator=(const LanguageSettler&) = delete;

 private:
  Session& s_;
  std::string before_;
};

}  // namespace

void GrammarReference(Session& s) {
  TextConsole& con = s.Console;
  LanguageSettler settler(s);
  if (s.LanguageLetter == "s") AskForLanguage(s);
  con.ClearScreen();
  DrawMenuBar(con);
  for (;;) {
    DrawFrame(s);
    const VerbList* list = VerbListOf(s.LanguageLetter);
    s.VerbListPosition = 1;
    long count = list ? s.Files.VerbCountOf(list->file) : 0;
    if (list && count == 0) break;
    if (RunVerbList(s, list, count) == Outcome::Leave) break;
  }
  con.SetColours(White, Blue);
}

}  // namespace verbina
