#include <cstdio>
#include <string>

#include "console/terminal/terminal_backend.h"
#include "console/text_console.h"
#include "session/session.h"
#include "shell/shell.h"
#include "store/files.h"

int main() {
  using namespace verbina;
  if (!TerminalBackend::StdioIsTerminal()) {
    std::fputs("verbina: needs a terminal (standard input and output must be a tty)\n", stderr);
    return 2;
  }
  if (std::string problem = TerminalBackend::TerminalTypeProblem(); !problem.empty()) {
    std::fprintf(stderr, "verbina: %s\n", problem.c_str());
    return 2;
  }
  ProgramEnd end;
  try {
    TerminalBackend terminal;
    TextConsole console(terminal);
    ConsoleHooks hooks(console);
    DataFiles files(hooks);
    end = RunProgram(console, files);
    terminal.Restore();
  } catch (const ProgramEnd& failed) {  // the terminal could not be taken over
    end = failed;
  }
  if (!end.message.empty()) std::fprintf(stderr, "verbina: %s\n", end.message.c_str());
  return end.status;
}
