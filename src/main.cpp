#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <utility>

#include "console/terminal/terminal_backend.h"
#include "console/text_console.h"
#include "folder/program_folder.h"
#include "session/session.h"
#include "shell/shell.h"
#include "store/files.h"
#include "store/folder_lock.h"

namespace {

constexpr char Usage[] = "Usage: verbina [FOLDER]\n       verbina --help | --version\n";

constexpr char Help[] =
    "Verbina: a four-language dictionary (Dutch, German, Slovak, English) for an 80x25 terminal.\n"
    "\n"
    "It works on the eleven dictionary files (hol.ned ... ang.grm) of FOLDER, creating missing ones\n"
    "empty; 'verbina .' works in the current folder. Without FOLDER it opens your dictionary:\n"
    "$VERBINA_DIR when set, else ${XDG_DATA_HOME:-$HOME/.local/share}/verbina. When that folder is\n"
    "missing or holds none of the eleven files, it is created and filled with the shipped\n"
    "dictionary first (as 'verbina-data init' does: nothing is overwritten), found in share/verbina\n"
    "of the install prefix or of the build folder beside the program.\n"
    "\n"
    "It needs a terminal of at least 80x25 and a UTF-8 locale. On the main screen: v search,\n"
    "c go to a position, j or h/n/s/a language, p write words, g grammar, e or q or F10 quit, the\n"
    "arrow keys browse and change the language. 'man verbina' tells more.\n"
    "\n"
    "  --help     show this text\n"
    "  --version  show the version\n"
    "\n"
    "Exit status: 0 after quitting, 2 when it cannot start (a usage error, no terminal, a folder\n"
    "it cannot use).\n";

}  // namespace

int main(int argc, char** argv) {
  using namespace verbina;
  std::optional<std::string> folder;
  bool options = true;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (options && argc == 2 && argument == "--help") {
      std::fputs(Usage, stdout);
      std::fputs("\n", stdout);
      std::fputs(Help, stdout);
      return 0;
    }
    if (options && argc == 2 && argument == "--version") {
      std::fputs("verbina " VERBINA_VERSION "\n", stdout);
      return 0;
    }
    if (options && argument == "--") {
      options = false;
    } else if ((options && argument.starts_with("-")) || argument.empty()) {
      std::fprintf(stderr, "verbina: unknown argument '%s'\n%s", argument.c_str(), Usage);
      return 2;
    } else if (folder) {
      std::fprintf(stderr, "verbina: one folder at most\n%s", Usage);
      return 2;
    } else {
      folder = argument;
    }
  }
  if (!TerminalBackend::StdioIsTerminal()) {
    std::fputs("verbina: needs a terminal (standard input and output must be a tty)\n", stderr);
    return 2;
  }
  if (std::string problem = TerminalBackend::TerminalTypeProblem(); !problem.empty()) {
    std::fprintf(stderr, "verbina: %s\n", problem.c_str());
    return 2;
  }
  // The folder is settled and checked before the terminal is touched.
  folder::SettledFolder settled;
  try {
    settled = folder::SettleFolder(folder);
  } catch (const std::exception& failed) {
    std::fprintf(stderr, "verbina: %s\n", failed.what());
    return 2;
  }
  if (!settled.note.empty()) std::fprintf(stderr, "verbina: %s\n", settled.note.c_str());
  // One writer per folder: a second one is refused before the terminal is touched.
  FolderLock lock;
  if (const std::string refusal = lock.Take(settled.path); !refusal.empty()) {
    std::fprintf(stderr, "verbina: %s\n", refusal.c_str());
    return 2;
  }
  ProgramEnd end;
  try {
    TerminalBackend terminal;
    TextConsole console(terminal);
    ConsoleHooks hooks(console);
    DataFiles files(hooks, settled.path);
    files.HoldLock(std::move(lock));
    end = RunProgram(console, files);
    terminal.Restore();
  } catch (const ProgramEnd& failed) {  // the terminal could not be taken over
    end = failed;
  }
  if (!end.message.empty()) std::fprintf(stderr, "verbina: %s\n", end.message.c_str());
  return end.status;
}
