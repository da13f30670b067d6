#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "console/terminal/terminal_backend.h"
#include "console/text_console.h"
#include "folder/program_folder.h"
#include "session/session.h"
#include "shell/arguments.h"
#include "shell/shell.h"
#include "store/files.h"
#include "store/folder_lock.h"

int main(int argc, char** argv) {
  using namespace verbina;
  const Arguments arguments = ParseArguments(argc, argv);
  if (arguments.exit) {
    std::fputs(arguments.exit->out.c_str(), stdout);
    std::fputs(arguments.exit->err.c_str(), stderr);
    return arguments.exit->status;
  }
  const std::optional<std::string>& folder = arguments.folder;
  if (!TerminalBackend::StdioIsTerminal()) {
    std::fputs("verbina: needs a terminal (standard input and output must be a tty)\n", stderr);
    return 2;
  }
  if (std::string problem = TerminalBackend::TerminalTypeProblem(); !problem.empty()) {
    std::fprintf(stderr, "verbina: %s\n", problem.c_str());
    return 2;
  }
  // The folder is settled and checked before the terminal is touched. A signal that ends the
  // program the orderly way is kept meanwhile, and a write over the file size limit fails: the
  // seeding of a new folder is never cut off part way by either.
  TerminalBackend::CatchEndSignals();
  folder::SettledFolder settled;
  try {
    settled = folder::SettleFolder(folder);
  } catch (const std::exception& failed) {
    std::fprintf(stderr, "verbina: %s\n", failed.what());
    return 2;
  }
  if (!settled.note.empty()) std::fprintf(stderr, "verbina: %s\n", settled.note.c_str());
  const std::vector<std::string> notes = folder::EndOfRunNotes(settled);
  // One writer per folder: a second one is refused before the terminal is touched.
  FolderLock lock;
  if (const std::string refusal = lock.Take(settled.path); !refusal.empty()) {
    std::fprintf(stderr, "verbina: %s\n", refusal.c_str());
    return 2;
  }
  if (const int signal = TerminalBackend::EndSignal(); signal != 0) return 128 + signal;
  ProgramEnd end;
  try {
    TerminalBackend terminal;
    TextConsole console(terminal);
    ConsoleHooks hooks(console);
    DataFiles files(hooks, settled.path);
    files.HoldLock(std::move(lock));
    end = RunProgram(console, files);
    terminal.Restore();
    for (const std::string& note : notes) std::fprintf(stderr, "verbina: %s\n", note.c_str());
  } catch (const ProgramEnd& failed) {  // the terminal could not be taken over
    end = failed;
  }
  if (!end.message.empty()) std::fprintf(stderr, "verbina: %s\n", end.message.c_str());
  return end.status;
}
