#include "console/terminal/terminal_backend.h"

#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <term.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <string>

#include "console/key_decoder.h"
#include "console/program_end.h"
#include "console/terminal/colour_map.h"
#include "console/terminal/glyph_fallback.h"
#include "console/terminal/small_notice.h"
#include "cp437/cp437.h"

namespace verbina {

namespace {

constexpr std::int64_t PresentMicros = 10'000;  // Poll shows a changed screen this often

// Set by the signal handler; a byte on the self-pipe wakes a blocked poll.
volatile sig_atomic_t g_endSignal = 0;
volatile sig_atomic_t g_resized = 0;
int g_wakeWrite = -1;

void OnSignal(int sig) {
  const int savedErrno = errno;
  if (sig == SIGWINCH) {
    g_resized = 1;
  } else {
    g_endSignal = sig;
  }
  if (g_wakeWrite >= 0) {
    const char byte = 0;
    if (write(g_wakeWrite, &byte, 1) < 0) {
      // The pipe is full: a wake-up is pending anyway.
    }
  }
  errno = savedErrno;
}

// Signals that end the program the orderly way, like SIGTERM: the handler notes the signal, and
// the next poll throws ProgramEnd{128 + signal}, so that an unfinished change is undone, the files
// are closed and the terminal is restored. They are every signal whose default ends the process
// and that is no fault of the program itself; SIGWINCH (a resize) is caught here as well.
std::vector<int> CaughtSignals() {
  std::vector<int> signals = {SIGTERM, SIGHUP,  SIGINT,    SIGWINCH, SIGQUIT, SIGUSR1,   SIGUSR2, SIGALRM,
                              SIGPIPE, SIGXCPU, SIGVTALRM, SIGPROF,  SIGIO,   SIGSTKFLT, SIGPWR};
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) signals.push_back(sig);
  return signals;
}

// The actions the program's own replace, put back when the terminal is given back. The program
// installs its own before it settles its folder (CatchEndSignals), the terminal at the latest.
struct SavedActions {
  bool caught = false;
  std::vector<int> signals;
  std::vector<struct sigaction> actions;
  struct sigaction fileSize {};
};
SavedActions g_saved;

void CatchSignals() {
  if (g_saved.caught) return;
  g_saved.caught = true;
  g_saved.signals = CaughtSignals();
  g_saved.actions.resize(g_saved.signals.size());
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a blocked poll returns
  for (std::size_t i = 0; i < g_saved.signals.size(); ++i)
    sigaction(g_saved.signals[i], &action, &g_saved.actions[i]);
  // A write beyond the file size limit then fails with EFBIG, which is reported and undone like
  // a full disk, instead of ending the program in the middle of an entry or of the seeding.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGXFSZ, &ignore, &g_saved.fileSize);
}

void ReleaseSignals() {
  if (!g_saved.caught) return;
  g_saved.caught = false;
  for (std::size_t i = 0; i < g_saved.signals.size(); ++i)
    sigaction(g_saved.signals[i], &g_saved.actions[i], nullptr);
  sigaction(SIGXFSZ, &g_saved.fileSize, nullptr);
}

// Faults of the program itself end it at once: the terminal is put back from the handler, then
// the signal is raised again with its default action. The next start recovers an unfinished change.
constexpr int FatalSignals[] = {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGSYS, SIGTRAP};

// What the fatal-signal handler writes back: the terminal modes from before the start and the
// terminal's own strings that leave the alternate screen and show the cursor.
termios g_savedModes{};
volatile sig_atomic_t g_haveSavedModes = 0;
char g_resetText[256] = {};
volatile sig_atomic_t g_resetLength = 0;

void OnFatalSignal(int sig) {
  // Only async-signal-safe calls from here on.
  if (g_resetLength > 0) {
    ssize_t ignored = write(STDOUT_FILENO, g_resetText, static_cast<std::size_t>(g_resetLength));
    (void)ignored;
  }
  if (g_haveSavedModes) tcsetattr(STDIN_FILENO, TCSANOW, &g_savedModes);  // never waits for output
  // The handler was installed with SA_RESETHAND and SA_NODEFER: this takes the default action.
  raise(sig);
}

void KeepResetText() {
  std::string text;
  for (const char* name : {"sgr0", "cnorm", "rmcup"}) {
    const char* cap = tigetstr(const_cast<char*>(name));
    if (cap != nullptr && cap != reinterpret_cast<char*>(-1)) text += cap;
  }
  if (text.size() >= sizeof g_resetText) text.clear();
  std::memcpy(g_resetText, text.data(), text.size());
  g_resetLength = static_cast<sig_atomic_t>(text.size());
}

TerminalBackend* g_active = nullptr;
std::terminate_handler g_previousTerminate = nullptr;
bool g_atExitInstalled = false;

void RestoreAtExit() {
  if (g_active != nullptr) g_active->Restore();
}

void RestoreOnTerminate() {
  const std::terminate_handler previous = g_previousTerminate;
  if (g_active != nullptr) g_active->Restore();
  if (previous != nullptr) previous();
  std::abort();
}

chtype AcsChar(AcsGlyph g) {
  switch (g) {
    case AcsGlyph::None: break;
    case AcsGlyph::HLine: return ACS_HLINE;
    case AcsGlyph::VLine: return ACS_VLINE;
    case AcsGlyph::ULCorner: return ACS_ULCORNER;
    case AcsGlyph::URCorner: return ACS_URCORNER;
    case AcsGlyph::LLCorner: return ACS_LLCORNER;
    case AcsGlyph::LRCorner: return ACS_LRCORNER;
    case AcsGlyph::LTee: return ACS_LTEE;
    case AcsGlyph::RTee: return ACS_RTEE;
    case AcsGlyph::TTee: return ACS_TTEE;
    case AcsGlyph::BTee: return ACS_BTEE;
    case AcsGlyph::Plus: return ACS_PLUS;
    case AcsGlyph::UArrow: return ACS_UARROW;
    case AcsGlyph::DArrow: return ACS_DARROW;
    case AcsGlyph::LArrow: return ACS_LARROW;
    case AcsGlyph::RArrow: return ACS_RARROW;
    case AcsGlyph::CkBoard: return ACS_CKBOARD;
    case AcsGlyph::Block: return ACS_BLOCK;
    case AcsGlyph::Bullet: return ACS_BULLET;
    case AcsGlyph::Diamond: return ACS_DIAMOND;
    case AcsGlyph::Degree: return ACS_DEGREE;
    case AcsGlyph::PlusMinus: return ACS_PLMINUS;
    case AcsGlyph::LessEqual: return ACS_LEQUAL;
    case AcsGlyph::GreaterEqual: return ACS_GEQUAL;
    case AcsGlyph::Pi: return ACS_PI;
    case AcsGlyph::Sterling: return ACS_STERLING;
  }
  return '?';
}

}  // namespace

struct TerminalBackend::Impl {
  struct Style {
    attr_t attrs = A_NORMAL;
    short pair = 0;
    bool ready = false;
  };

  SCREEN* term = nullptr;
  bool active = false;
  bool utf8 = true;
  ColourMode colourMode = ColourMode::None;
  KeyDecoder decoder;
  int wakeRead = -1;
  int wakeWrite = -1;
  std::array<struct sigaction, std::size(FatalSignals)> savedFatalActions{};
  bool inputLost = false;

  bool tooSmall = false;
  std::array<Cell, Screen::Rows * Screen::Cols> shown{};
  bool shownValid = false;
  std::uint64_t presentedVersion = 0;
  bool cursorShown = false;
  std::int64_t lastPresent = 0;

  std::array<Style, 32 * 16> styles{};
  std::array<short, 16 * 8> pairs{};  // (foreground, background) → colour pair, 0: none yet
  int nextPair = 1;

  void Start();
  void Stop();

  // Signals, input and the too-small hold: what every Poll check and Wait round does.
  void Service(const Screen& screen, std::vector<Key>& out);
  void HandleSignals();
  void ReadInput(std::vector<Key>& out);
  void FlushDecoder(std::vector<Key>& out);
  // Blocks until input, a signal or the clock reaching untilMicros (-1: no limit).
  void Block(std::int64_t untilMicros);
  void HoldWhileTooSmall(std::vector<Key>& out);

  void ApplySize();
  void ShowNotice();
  void Present(const Screen& screen);
  void Draw(int index, const Cell& cell);
  const Style& StyleOf(std::uint8_t fg, std::uint8_t bg);
  // The colour pair of PC colours pcFg (0-15) on pcBg (0-7), shown as terminal colours fg on bg.
  short PairFor(int pcFg, int pcBg, int fg, int bg);
};

void TerminalBackend::Impl::Start() {
  std::setlocale(LC_ALL, "");
  // Numbers are formatted and parsed the same whatever the user's locale.
  std::setlocale(LC_NUMERIC, "C");
  utf8 = IsUtf8Codeset(nl_langinfo(CODESET));
  decoder = KeyDecoder(utf8);

  int fds[2];
  if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) {
    throw ProgramEnd{1, std::string("pipe: ") + std::strerror(errno)};
  }
  wakeRead = fds[0];
  wakeWrite = fds[1];
  g_wakeWrite = wakeWrite;
  if (!g_saved.caught)
    g_endSignal = 0;  // one caught since CatchEndSignals ends the program at the first poll
  g_resized = 0;

  // Installed before ncurses starts, so that it leaves these signals to us.
  CatchSignals();
  if (tcgetattr(STDIN_FILENO, &g_savedModes) == 0) g_haveSavedModes = 1;
  g_resetLength = 0;
  struct sigaction fatal {};
  fatal.sa_handler = OnFatalSignal;
  sigemptyset(&fatal.sa_mask);
  fatal.sa_flags = SA_RESETHAND | SA_NODEFER;
  for (std::size_t i = 0; i < std::size(FatalSignals); ++i) {
    sigaction(FatalSignals[i], &fatal, &savedFatalActions[i]);
  }
  active = true;

  term = newterm(nullptr, stdout, stdin);
  if (term == nullptr) {
    const char* name = std::getenv("TERM");
    Stop();
    throw ProgramEnd{2, std::string("cannot use terminal type \"") + (name ? name : "") + "\""};
  }
  set_term(term);
  KeepResetText();
  raw();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  typeahead(-1);  // we read the input; ncurses must not cut updates short for it
  if (has_colors()) {
    start_color();
    colourMode = ChooseColourMode(COLORS, std::getenv("NO_COLOR"));
  }
  curs_set(0);
  leaveok(stdscr, TRUE);
  cursorShown = false;
  ApplySize();
}

void TerminalBackend::Impl::Stop() {
  if (!active) return;
  active = false;
  if (term != nullptr) {
    // Left blank, so that a terminal which keeps the alternate screen's lines when it changed
    // size (tmux does) brings none of them back into the restored screen.
    wattrset(stdscr, A_NORMAL);
    wbkgdset(stdscr, ' ');
    werase(stdscr);
    wrefresh(stdscr);
    curs_set(1);
    endwin();
    delscreen(term);
    term = nullptr;
  }
  std::fflush(stdout);
  ReleaseSignals();
  for (std::size_t i = 0; i < std::size(FatalSignals); ++i) {
    sigaction(FatalSignals[i], &savedFatalActions[i], nullptr);
  }
  g_haveSavedModes = 0;
  g_resetLength = 0;
  g_wakeWrite = -1;
  close(wakeRead);
  close(wakeWrite);
  wakeRead = wakeWrite = -1;
}

void TerminalBackend::Impl::Service(const Screen& screen, std::vector<Key>& out) {
  HandleSignals();
  ReadInput(out);
  FlushDecoder(out);
  if (tooSmall) {
    HoldWhileTooSmall(out);
    Present(screen);
  }
}

void TerminalBackend::Impl::HandleSignals() {
  if (g_endSignal == 0 && g_resized == 0) return;
  char buf[64];
  while (read(wakeRead, buf, sizeof buf) > 0) {
  }
  if (g_endSignal != 0) {
    const int sig = g_endSignal;
    g_endSignal = 0;  // thrown once, so that unwinding can go on using the console
    throw ProgramEnd{128 + sig, ""};
  }
  if (g_resized != 0) {
    g_resized = 0;
    ApplySize();
  }
}

void TerminalBackend::Impl::ReadInput(std::vector<Key>& out) {
  if (inputLost) return;
  std::uint8_t buf[4096];
  for (;;) {
    pollfd p{STDIN_FILENO, POLLIN, 0};
    const int ready = poll(&p, 1, 0);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return;
    if ((p.revents & POLLIN) == 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) == 0) return;
    const ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
    if (n > 0) {
      decoder.Feed(buf, static_cast<std::size_t>(n), PollPacer::NowMicros(), out);
      if (static_cast<std::size_t>(n) < sizeof buf) return;
      continue;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
    // End of file or an error: the terminal has gone away.
    inputLost = true;
    throw ProgramEnd{128 + SIGHUP, ""};
  }
}

void TerminalBackend::Impl::FlushDecoder(std::vector<Key>& out) {
  const std::int64_t deadline = decoder.Deadline();
  if (deadline < 0) return;
  const std::int64_t now = PollPacer::NowMicros();
  if (now >= deadline) decoder.Flush(now, out);
}

void TerminalBackend::Impl::Block(std::int64_t untilMicros) {
  pollfd fds[2] = {{inputLost ? -1 : STDIN_FILENO, POLLIN, 0}, {wakeRead, POLLIN, 0}};
  timespec timeout{};
  timespec* limit = nullptr;
  if (untilMicros >= 0) {
    const std::int64_t left = std::max<std::int64_t>(0, untilMicros - PollPacer::NowMicros());
    timeout.tv_sec = static_cast<time_t>(left / 1'000'000);
    timeout.tv_nsec = static_cast<long>(left % 1'000'000 * 1'000);
    limit = &timeout;
  }
  if (ppoll(fds, 2, limit, nullptr) > 0 && (fds[1].revents & POLLIN) != 0) {
    char buf[64];
    while (read(wakeRead, buf, sizeof buf) > 0) {
    }
  }
}

void TerminalBackend::Impl::HoldWhileTooSmall(std::vector<Key>& out) {
  while (tooSmall) {
    Block(decoder.Deadline());
    HandleSignals();
    ReadInput(out);
    FlushDecoder(out);
  }
}

void TerminalBackend::Impl::ApplySize() {
  int rows = LINES;
  int cols = COLS;
  winsize ws{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
    rows = ws.ws_row;
    cols = ws.ws_col;
  }
  if (rows != LINES || cols != COLS) resize_term(rows, cols);
  tooSmall = rows < Screen::Rows || cols < Screen::Cols;
  // The terminal may have moved or lost what it showed: repaint everything.
  shownValid = false;
  werase(stdscr);
  clearok(curscr, TRUE);
  if (tooSmall) ShowNotice();
}

void TerminalBackend::Impl::ShowNotice() {
  if (cursorShown) {
    curs_set(0);
    leaveok(stdscr, TRUE);
    cursorShown = false;
  }
  wattrset(stdscr, A_NORMAL);
  const std::vector<std::string> notice = SmallTerminalNotice(COLS, LINES);
  for (std::size_t i = 0; i < notice.size(); ++i)
    mvwaddstr(stdscr, static_cast<int>(i), 0, notice[i].c_str());
  wrefresh(stdscr);
}

void TerminalBackend::Impl::Present(const Screen& screen) {
  if (tooSmall) return;
  if (shownValid && screen.version == presentedVersion) return;
  for (int i = 0; i < Screen::Rows * Screen::Cols; ++i) {
    const Cell& cell = screen.cells[static_cast<std::size_t>(i)];
    Cell& last = shown[static_cast<std::size_t>(i)];
    if (shownValid && cell == last) continue;
    Draw(i, cell);
    last = cell;
  }
  shownValid = true;
  if (screen.cursorVisible != cursorShown) {
    cursorShown = screen.cursorVisible;
    curs_set(cursorShown ? 1 : 0);
    leaveok(stdscr, cursorShown ? FALSE : TRUE);
  }
  if (cursorShown) {
    wmove(stdscr, std::clamp(screen.cursorRow, 1, Screen::Rows) - 1,
          std::clamp(screen.cursorCol, 1, Screen::Cols) - 1);
  }
  wnoutrefresh(stdscr);
  doupdate();
  presentedVersion = screen.version;
  lastPresent = PollPacer::NowMicros();
}

void TerminalBackend::Impl::Draw(int index, const Cell& cell) {
  const Style& style = StyleOf(cell.fg, cell.bg);
  const char32_t ch = cell.ch == 0 ? U' ' : Cp437ToUnicode(cell.ch);
  wchar_t text[2] = {L' ', L'\0'};
  attr_t attrs = style.attrs;
  if (utf8) {
    text[0] = static_cast<wchar_t>(ch);
  } else {
    const NarrowGlyph glyph = NarrowFallback(ch);
    if (glyph.acs != AcsGlyph::None) {
      const chtype acs = AcsChar(glyph.acs);
      text[0] = static_cast<wchar_t>(acs & A_CHARTEXT);
      attrs |= acs & (A_ATTRIBUTES & ~A_COLOR);
    } else {
      text[0] = static_cast<wchar_t>(glyph.ascii);
    }
  }
  cchar_t cc{};
  setcchar(&cc, text, attrs, style.pair, nullptr);
  // Placed without moving the cursor, so that the bottom-right cell needs no care.
  mvwadd_wchnstr(stdscr, index / Screen::Cols, index % Screen::Cols, &cc, 1);
}

const TerminalBackend::Impl::Style& TerminalBackend::Impl::StyleOf(std::uint8_t fg, std::uint8_t bg) {
  Style& style = styles[static_cast<std::size_t>((fg & 31) * 16 + (bg & 15))];
  if (style.ready) return style;
  const TerminalStyle ts = MapPcColours(fg & 31, bg & 15, colourMode);
  style.attrs = A_NORMAL;
  if (ts.bold) style.attrs |= A_BOLD;
  if (ts.blink) style.attrs |= A_BLINK;
  if (ts.reverse) style.attrs |= A_REVERSE;
  style.pair = ts.fg >= 0 ? PairFor(fg & 15, bg & 7, ts.fg, ts.bg) : 0;
  style.ready = true;
  return style;
}

short TerminalBackend::Impl::PairFor(int pcFg, int pcBg, int fg, int bg) {
  short& pair = pairs[static_cast<std::size_t>(pcFg * 8 + pcBg)];
  if (pair != 0 || nextPair >= COLOR_PAIRS) return pair;  // out of pairs: the default colours
  const int number = nextPair++;
#if NCURSES_VERSION_MAJOR >= 6 && NCURSES_EXT_COLORS
  init_extended_pair(number, fg, bg);
#else
  init_pair(static_cast<short>(number), static_cast<short>(fg), static_cast<short>(bg));
#endif
  pair = static_cast<short>(number);
  return pair;
}

std::string TerminalBackend::TerminalTypeProblem() {
  const char* name = std::getenv("TERM");
  const std::string quoted = std::string("\"") + (name != nullptr ? name : "") + "\"";
  if (name == nullptr || *name == '\0') return "cannot use terminal type " + quoted + ": TERM is not set";
  int error = 0;
  if (setupterm(name, STDOUT_FILENO, &error) != OK) {
    return "cannot use terminal type " + quoted + ": not known here";
  }
  const char* move = tigetstr(const_cast<char*>("cup"));
  const bool canMove = move != nullptr && move != reinterpret_cast<char*>(-1);
  del_curterm(cur_term);
  if (!canMove) return "cannot use terminal type " + quoted + ": it cannot move the cursor";
  return {};
}

bool TerminalBackend::StdioIsTerminal() { return isatty(STDIN_FILENO) == 1 && isatty(STDOUT_FILENO) == 1; }

void TerminalBackend::CatchEndSignals() { CatchSignals(); }

int TerminalBackend::EndSignal() { return g_endSignal; }

TerminalBackend::TerminalBackend() : impl_(std::make_unique<Impl>()) {
  if (g_active != nullptr) throw std::logic_error("TerminalBackend: the terminal is already taken");
  impl_->Start();
  g_active = this;
  if (!g_atExitInstalled) {
    std::atexit(RestoreAtExit);
    g_atExitInstalled = true;
  }
  g_previousTerminate = std::set_terminate(RestoreOnTerminate);
}

TerminalBackend::~TerminalBackend() { Restore(); }

void TerminalBackend::Restore() {
  if (!impl_->active) return;
  if (g_active == this) {
    g_active = nullptr;
    std::set_terminate(g_previousTerminate);
    g_previousTerminate = nullptr;
  }
  impl_->Stop();
}

void TerminalBackend::Poll(const Screen& screen, std::vector<Key>& out) {
  std::int64_t now = 0;
  if (!pacer_.Due(now)) return;
  Impl& s = *impl_;
  if (!s.active) return;
  s.Service(screen, out);
  if (!s.shownValid || (screen.version != s.presentedVersion && now - s.lastPresent >= PresentMicros)) {
    s.Present(screen);
  }
}

void TerminalBackend::Wait(const Screen& screen, std::int64_t deadlineMicros, std::vector<Key>& out) {
  Impl& s = *impl_;
  if (!s.active) return;
  const std::size_t before = out.size();
  s.Service(screen, out);
  s.Present(screen);
  while (out.size() == before) {
    if (deadlineMicros >= 0 && PollPacer::NowMicros() >= deadlineMicros) break;
    std::int64_t until = deadlineMicros;
    const std::int64_t flushAt = s.decoder.Deadline();
    if (flushAt >= 0 && (until < 0 || flushAt < until)) until = flushAt;
    if (until < 0 && s.inputLost) throw ProgramEnd{128 + SIGHUP, ""};
    s.Block(until);
    s.Service(screen, out);
    s.Present(screen);  // after a resize
  }
  pacer_.Reset(PollPacer::NowMicros());
}

std::int64_t TerminalBackend::NowMicros() { return PollPacer::NowMicros(); }

}  // namespace verbina
