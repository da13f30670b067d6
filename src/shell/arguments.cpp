/*
 * Turns the command line into either an optional folder or a finished early exit, with its status
 * and the texts for standard output and standard error. Nothing is printed here; the caller writes
 * the texts and ends with the status.
 */
#include "shell/arguments.h"

namespace verbina {

namespace {

constexpr char Usage[] = "Usage: verbina [FOLDER]\n       verbina --help | --version\n";

// ParseArguments puts Usage and an empty line in front, so the usage lines are not repeated here.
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

Arguments UsageError(const std::string& line) {
  // The folder is left unset and standard output empty, even if a folder was already read.
  return {{}, EarlyExit{2, "", "verbina: " + line + "\n" + Usage}};
}

}  // namespace

Arguments ParseArguments(int argc, const char* const* argv) {
  Arguments arguments;
  bool options = true;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    // Accepted only as the sole argument: "verbina --help x" falls through and is refused as
    // unknown argument '--help'.
    if (options && argc == 2 && argument == "--help")
      return {{}, EarlyExit{0, std::string(Usage) + "\n" + Help, ""}};
    if (options && argc == 2 && argument == "--version")
      return {{}, EarlyExit{0, "verbina " VERBINA_VERSION "\n", ""}};
    if (options && argument == "--") {
      // Later arguments are taken as folder names even with a leading dash, so "verbina -- --"
      // selects a folder named "--".
      options = false;
    } else if ((options && argument.starts_with("-")) || argument.empty()) {
      // An empty argument is refused even after "--", so it never counts as a folder.
      return UsageError("unknown argument '" + argument + "'");
    } else if (arguments.folder) {
      return UsageError("one folder at most");
    } else {
      arguments.folder = argument;
    }
  }
  return arguments;
}

}  // namespace verbina
