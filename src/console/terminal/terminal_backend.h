#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "console/backend.h"
#include "console/poll_pacer.h"

namespace verbina {

// The real terminal: draws the screen model with ncursesw and decodes the bytes typed on
// standard input. Only one can be alive at a time. A terminal smaller than 80x25 shows a notice
// and holds the program inside Poll/Wait until it is big enough; keys typed meanwhile are kept.
// SIGTERM, SIGHUP, SIGQUIT, SIGUSR1 and every other signal that would end the process and is no
// fault of the program (and a lost terminal) end the program by throwing ProgramEnd{128 + signal};
// SIGXFSZ is ignored while the terminal is taken (from CatchEndSignals on, when that comes first),
// so that writes over the size limit fail.
class TerminalBackend : public Backend {
 public:
  // True when standard input and standard output are both terminals.
  static bool StdioIsTerminal();
  // Why the terminal type in TERM cannot be used (unknown, unset, no cursor addressing); empty
  // when it can. Touches nothing on the terminal.
  static std::string TerminalTypeProblem();
  // Catches the signals that end the program the orderly way, and ignores SIGXFSZ, from now on
  // rather than from the terminal's start: for the work before it (the seeding of the folder),
  // which then runs to its end. Such a signal is kept: EndSignal answers it (0 for none), and the
  // terminal's first poll ends the program with it. The terminal gives the old actions back.
  static void CatchEndSignals();
  static int EndSignal();

  // Takes over the terminal. Throws ProgramEnd{2, message} when the terminal type is unusable.
  TerminalBackend();
  ~TerminalBackend() override;  // calls Restore()
  TerminalBackend(const TerminalBackend&) = delete;
  TerminalBackend& operator=(const TerminalBackend&) = delete;

  // Gives the terminal back as it was; idempotent, and also run at exit and on std::terminate.
  void Restore();

  void Poll(const Screen& screen, std::vector<Key>& out) override;
  void Wait(const Screen& screen, std::int64_t deadlineMicros, std::vector<Key>& out) override;
  std::int64_t NowMicros() override;  // steady clock, microseconds

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  PollPacer pacer_;  // when Poll looks at the terminal
};

}  // namespace verbina
