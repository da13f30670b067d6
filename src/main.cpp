#include <cstdio>

#include "console/terminal/terminal_backend.h"
#include "console/text_console.h"
#include "shell/shell.h"
#include "store/files.h"

int main() {
  using namespace verbina;
  if (!TerminalBackend::StdioIsTerminal()) {
    std::fputs("verbina: needs a terminal (standard input and output must be a tty)\n", stderr);
    return 2;
  }
  ProgramEnd end;
  {
    TerminalBackend terminal;
    TextConsole console(terminal);
    DataFiles files(console);
    end = RunProgram(console, files);
    terminal.Restore();
  }
  if (!end.message.empty()) std::fprintf(stderr, "verbina: %s\n", end.message.c_str());
  return end.status;
}
