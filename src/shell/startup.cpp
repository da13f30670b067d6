/*
 * Runs the program from its first screen to its end. RunProgram owns the session and turns a
 * thrown ProgramEnd into its result; Startup sets up the console, opens the data files, shows the
 * title and main screen and enters the main loop, which it leaves only by an exception.
 * DrawMainScreen draws the fixed parts and an empty table, and DrawResultTable fills in the words
 * afterwards.
 */
#include <string>

#include "cp437/cp437_text.h"
#include "session/screen_layout.h"
#include "shell/frame_texts.h"
#include "shell/shell.h"

namespace verbina {

namespace {

// The project's version on the title, from column 60 of row 24. It must end before column 80: a
// write there would wrap and scroll the title up.
constexpr char TitleVersion[] = "Verbina v " VERBINA_VERSION " ";
// The 1 taken from sizeof is the closing zero byte; columns 60 to 79 leave room for 20 characters.
static_assert(sizeof TitleVersion - 1 <= 79 - 60 + 1, "the version is too long for the title screen");

// The title waits as long as 200,000 polls of 15 microseconds each: about 3 s.
constexpr int TitlePolls = 200'000;
constexpr std::int64_t TitlePollMicros = 15;

const std::string MenuBar =
    Cp437Text(" Vyhladávanie    Písanie    Gramatika        Jazyk    pohyb           Exit ");
const std::string Arrows = "\x18\x19\x1b\x1a";

const std::string SearchBox[] = {
    Cp437Text("╔══════ Vyhladanie ═════╗"),
    Cp437Text("║                       ║"),
    Cp437Text("╚═══════════════════════╝"),
};

}  // namespace

void Startup(Session& s) {
  TextConsole& con = s.Console;
  con.SetTextMode();
  con.SetColours(White, Blue);
  // This handler and those below hold a reference to the session, so they must be detached before
  // it is destroyed; RunProgram sees to that.
  con.SetFailureHandler([&s](int code, const std::string& detail) { ReportError(s, code, detail); });
  con.SetCloseHook([&s] { s.Files.CloseDataFiles(); });

  con.SetHotkeyHandler(EventKey::Down, [&s] { OnCursorDown(s); });
  con.SetHotkeyHandler(EventKey::Right, [&s] { OnCursorRight(s); });
  con.SetHotkeyHandler(EventKey::Left, [&s] { OnCursorLeft(s); });
  con.SetHotkeyHandler(EventKey::Up, [&s] { OnCursorUp(s); });
  con.SetHotkeyHandler(EventKey::F10, [&s] { ConfirmQuit(s); });
  con.SetHotkeyHandler(EventKey::F1, [&s] { ShowNoHelp(s); });
  for (EventKey key :
       {EventKey::Down, EventKey::Right, EventKey::Left, EventKey::Up, EventKey::F10, EventKey::F1})
    con.EnableHotkey(key);

  con.HideKeyLine();
  con.ClearScreen();
  // Has to come before ShowRecovery, which reports what this opening recovered.
  s.Files.OpenDataFiles();
  s.LanguageNumber = Slovak;
  ShowTitle(s);
  // DrawMainScreen writes the name into the language box and over the highlighted heading, so it
  // must be set before that call.
  s.LanguageName = LanguageOf(Slovak).name;
  s.LanguageLetter = LanguageOf(Slovak).letter;
  DrawMainScreen(s);
  ShowRecovery(s);
  s.BrowsePosition = 1;
  MainLoop(s);
}

void ShowRecovery(Session& s) {
  const Recovery& done = s.Files.Recovered();
  if (!done.Any()) return;
  // What the start did with a change that a killed run left unfinished, once, on row 23.
  std::string text = "Obnova po preruseni:";
  if (done.entryTakenOut) text += " nedokoncene nove slovo zrusene;";
  if (done.overwriteUndone) text += " nedokoncene prepisanie vratene;";
  if (done.indexesRebuilt) text += " abeceda znovu usporiadana;";
  if (done.filesSwitched) text += " vymena suborov dokoncena;";
  // Each part ends in a semicolon, and the last one becomes the full stop.
  text.back() = '.';
  // One screen row holds 80 characters. The first two parts together already make 20 + 32 + 32 =
  // 84, so the end of a long report is cut off.
  ShowMessage(s.Console, Green, Blue, text.substr(0, 80));
  s.Console.SetColours(White, Blue);
}

void ShowTitle(Session& s) {
  TextConsole& con = s.Console;
  con.ClearScreen();
  con.SetColours(LightGrey, Blue);
  con.MoveCursor(5, 1);
  for (const char* line :
       {" Nederlands-Duits-Slowaaks-Engels woordenboek",
        " Niederländisch-Deutsch-Slowakisch-Englisch Wörterbuch",
        " Holandsko-Nemecko-Slovensko-Anglicky slovnik", " Dutch-German-Slovak-English dictonary"}) {
    // Converted because these lines may hold letters such as "ä", which take one byte in code page
    // 437 but two in UTF-8.
    con.WriteText(Cp437Text(line));
    con.EndLine();
  }
  con.MoveCursor(21, 1);
  con.WriteText("Ak najdete v slovniku chyby, alebo vam niektore slova chybaju (a viete ich ");
  con.EndLine();
  con.WriteText("aspon v 2 jazykoch, oznamte nam to.");
  con.EndLine();
  con.MoveCursor(24, 60);
  con.WriteText(TitleVersion);
  con.EndLine();

  // The polls are not made one by one: the wait blocks until a key or the time they would take.
  const std::int64_t deadline = con.NowMicros() + TitlePolls * TitlePollMicros;
  while (con.ReadKey().empty() && con.NowMicros() < deadline) con.WaitForInput(deadline);
  // Takes one more key if one is waiting; left there, it would become a command in the main loop.
  con.ReadKey();
}

void DrawMainScreen(Session& s) {
  TextConsole& con = s.Console;
  con.ClearScreen();
  con.SetColours(White, Blue);
  con.ClearScreen();

  con.MoveCursor(25, 2);
  con.SetColours(Cyan, Blue);
  con.WriteText(MenuBar);
  con.EndLine();

  con.MoveCursor(24, 1);
  con.SetColours(Blue, Blue);
  con.WriteText(std::string(80, ' '));
  con.EndLine();

  con.SetColours(LightRed, Blue);
  struct Mark {
    int col;
    std::string text;
  };
  // The marks recolour letters of the menu bar or fill its gaps, so their columns depend on its
  // text, which starts at column 2. The "G" of "Gramatika" is at offset 28, thus column 30; the
  // "J" of "HNSA J" falls on column 42 + 5 = 47, where "Jazyk" begins.
  for (const Mark& mark :
       {Mark{3, "V"}, Mark{30, "G"}, Mark{42, "HNSA J"}, Mark{68, "F10 E"}, Mark{62, Arrows}}) {
    con.MoveCursor(25, mark.col);
    con.WriteText(mark.text);
    con.EndLine();
  }

  con.SetColours(Brown, LightGrey);
  DrawLanguageBox(con);
  for (int i = 0; i < 3; ++i) {
    con.MoveCursor(2 + i, 38);
    con.WriteText(SearchBox[i]);
    con.EndLine();
  }
  con.MoveCursor(8, 1);
  con.WriteText(TableTop);
  con.EndLine();
  // These are screen rows 9 to 13, the same ones that DrawResultTable fills as 9 + row.
  for (int i = 0; i < 5; ++i) {
    con.WriteText(TableRow);
    con.EndLine();
  }
  con.WriteText(TableBottom);
  con.EndLine();

  con.SetColours(Magenta, Cyan);
  for (const Language& language : Languages) {
    con.MoveCursor(8, language.headerColumn);
    con.WriteText(language.name);
  }

  con.MoveCursor(3, 4);
  con.SetColours(Red, LightGrey);
  con.WriteText(s.LanguageName);

  // Comes after the loop over all headings, which would otherwise paint over the highlight.
  if (IsLanguageId(s.LanguageNumber)) {
    con.MoveCursor(8, LanguageOf(s.LanguageNumber).headerColumn);
    con.SetColours(Cyan, Magenta);
    con.WriteText(s.LanguageName);
  }
}

ProgramEnd RunProgram(TextConsole& console, DataFiles& files) {
  Session s(console, files);
  // Declared after the session and therefore destroyed before it, so the handlers are gone while
  // the session they refer to still exists, also when an exception other than ProgramEnd passes
  // through.
  struct Detach {
    TextConsole& console;
    ~Detach() { console.DetachHandlers(); }
  } detach{console};
  try {
    Startup(s);
  } catch (const ProgramEnd& end) {
    // ConfirmQuit and ReportError have already closed the files when they throw, so CloseDataFiles
    // must accept a second call.
    files.CloseDataFiles();
    return end;
  }
  return ProgramEnd{};  // not reached: the main loop never returns
}

}  // namespace verbina
