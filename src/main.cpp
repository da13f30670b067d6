#include <cstdio>
#include <string>
#include <utility>

#include "console/terminal/terminal_backend.h"
#include "console/text_console.h"
#include "session/session.h"
#include "shell/shell.h"
#include "store/files.h"
#include "store/folder_lock.h"

namespace {

constexpr char Usage[] = "Usage: verbina [--help | --version]\n";

constexpr char Help[] =
    "Verbina: a four-language dictionary (Dutch, German, Slovak, English) for an 80x25 terminal.\n"
    "\n"
    "It works on the eleven dictionary files in the current folder, creating missing ones empty;\n"
    "tools/run starts it in your dictionary folder. It needs a terminal of at least 80x25 and a\n"
    "UTF-8 locale. On the main screen: v search, c go to a position, j or h/n/s/a language,\n"
    "p write words, g grammar, e or q or F10 quit, the arrow keys browse and change the language.\n"
    "\n"
    "  --help     show this text\n"
    "  --version  show the version\n";

}  // namespace

int main(int argc, char** argv) {
  using namespace verbina;
  if (argc > 1) {
    const std::string argument = argv[1];
    if (argc == 2 && argument == "--help") {
      std::fputs(Usage, stdout);
      std::fputs("\n", stdout);
      std::fputs(Help, stdout);
      return 0;
    }
    if (argc == 2 && argument == "--version") {
      std::fputs("verbina 1.50\n", stdout);
      return 0;
    }
    std::fprintf(stderr, "verbina: unknown argument '%s'\n%s", argument.c_str(), Usage);
    return 2;
  }
  if (!TerminalBackend::StdioIsTerminal()) {
    std::fputs("verbina: needs a terminal (standard input and output must be a tty)\n", stderr);
    return 2;
  }
  if (std::string problem = TerminalBackend::TerminalTypeProblem(); !problem.empty()) {
    std::fprintf(stderr, "verbina: %s\n", problem.c_str());
    return 2;
  }
  // One writer per folder: a second one is refused before the terminal is touched.
  FolderLock lock;
  if (const std::string refusal = lock.Take("."); !refusal.empty()) {
    std::fprintf(stderr, "verbina: %s\n", refusal.c_str());
    return 2;
  }
  ProgramEnd end;
  try {
    TerminalBackend terminal;
    TextConsole console(terminal);
    ConsoleHooks hooks(console);
    DataFiles files(hooks);
    files.HoldLock(std::move(lock));
    end = RunProgram(console, files);
    terminal.Restore();
  } catch (const ProgramEnd& failed) {  // the terminal could not be taken over
    end = failed;
  }
  if (!end.message.empty()) std::fprintf(stderr, "verbina: %s\n", end.message.c_str());
  return end.status;
}
