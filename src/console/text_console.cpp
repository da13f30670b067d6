/*
 * Carries out text output, line input, pauses, timing and hotkeys on an in-memory screen, which
 * the Backend shows while it hands back the keys pressed. Calls such as WriteText, ReadLine and
 * Pause begin with Step, which polls the backend, lets Accept sort the keys into typed characters
 * and pending events, and then runs the handlers of those events. A handler can therefore run, and
 * use the console itself, at the start of such a call, but not in the middle of its output. A
 * refused argument goes to Fail, which does not return to its caller.
 */
#include "console/text_console.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "cp437/cp437.h"
#include "cp437/cp437_text.h"

namespace verbina {

namespace {

constexpr int ZoneStarts[] = {1, 15, 29, 43, 57};
// Not a zone start: NextZone ends the line when its search yields this column, which happens from
// column 57 on.
constexpr int LastZoneLimit = 71;
constexpr std::size_t LineLimit = 255;

// Sets event only when it returns true, so the result must be tested before event is read.
bool EventOf(const Key& key, EventKey& event) {
  switch (key.name) {
    case KeyName::F1: event = EventKey::F1; return true;
    case KeyName::F10: event = EventKey::F10; return true;
    case KeyName::Up: event = EventKey::Up; return true;
    case KeyName::Left: event = EventKey::Left; return true;
    case KeyName::Right: event = EventKey::Right; return true;
    case KeyName::Down: event = EventKey::Down; return true;
    default: return false;
  }
}

bool IsBlank(char c) { return c == ' '; }

// The longest beginning of text at pos that reads as a decimal number; 0 when there is none.
double ParseNumber(const std::string& text, std::size_t& pos) {
  // Works on a copy of pos, so that a lone sign or point consumes nothing: "-x" gives 0 and leaves
  // pos at the minus.
  std::size_t p = pos;
  bool negative = false;
  if (p < text.size() && (text[p] == '+' || text[p] == '-')) negative = text[p++] == '-';
  double value = 0;
  bool digits = false;
  while (p < text.size() && text[p] >= '0' && text[p] <= '9') {
    value = value * 10 + (text[p++] - '0');
    digits = true;
  }
  // Digits on one side of the point are enough: "5." gives 5 and ".5" gives 0.5. For "-2.75" the
  // value is 2 + 7 * 0.1 + 5 * 0.01, negated at the end.
  if (p < text.size() && text[p] == '.') {
    std::size_t q = p + 1;
    double scale = 0.1;
    double fraction = 0;
    bool fractionDigits = false;
    while (q < text.size() && text[q] >= '0' && text[q] <= '9') {
      fraction += (text[q++] - '0') * scale;
      scale /= 10;
      fractionDigits = true;
    }
    if (digits || fractionDigits) {
      value += fraction;
      digits = true;
      p = q;
    }
  }
  if (!digits) return 0;
  pos = p;
  return negative ? -value : value;
}

}  // namespace

// The timer starts here, so ReadMicroTimer has a starting point even before the first
// RestartMicroTimer.
TextConsole::TextConsole(Backend& backend) : backend_(backend) { timerStart_ = backend_.NowMicros(); }

// --- screen ---------------------------------------------------------------

void TextConsole::SetTextMode() {
  Step();
  // Set before the rows are blanked, because BlankRow fills with the current colours. Unlike
  // ClearScreen, this blanks the last row too.
  fg_ = LightGrey;
  bg_ = Black;
  for (int row = 1; row <= Screen::Rows; ++row) BlankRow(row);
  screen_.cursorRow = 1;
  screen_.cursorCol = 1;
  Touch();
}

void TextConsole::SetColours(int fg, int bg) {
  Step();
  // Both values are checked before either is stored, so a refused pair leaves the colours as they
  // were.
  if (fg < Black || fg > Blink + White || bg < Black || bg > White) Fail(BadConsoleArgument);
  fg_ = fg;
  bg_ = bg;
}

void TextConsole::MoveCursor(int row, int col) {
  Step();
  // The last row belongs to the key line and can be addressed only once HideKeyLine has been
  // called.
  int lastRow = keyLineHidden_ ? Screen::Rows : Screen::Rows - 1;
  if (row < 1 || row > lastRow || col < 1 || col > Screen::Cols) Fail(BadConsoleArgument);
  screen_.cursorRow = row;
  screen_.cursorCol = col;
  Touch();
}

void TextConsole::ClearScreen() {
  Step();
  int lastRow = keyLineHidden_ ? Screen::Rows : Screen::Rows - 1;
  for (int row = 1; row <= lastRow; ++row) BlankRow(row);
  screen_.cursorRow = 1;
  screen_.cursorCol = 1;
  Touch();
}

void TextConsole::HideKeyLine() {
  Step();
  // A repeated call must not wipe what has been written in the last row since the first one.
  if (keyLineHidden_) return;
  keyLineHidden_ = true;
  BlankRow(Screen::Rows);
  Touch();
}

void TextConsole::WriteText(std::string_view text) {
  Step();
  Write(text);
}

void TextConsole::WriteNumber(long long n) {
  Step();
  // A blank stands in for the sign of a number that is not negative: 12 is written as " 12 " and
  // -12 as "-12 ".
  std::string text = n < 0 ? "-" : " ";
  // Negated as unsigned, since the smallest long long has no positive counterpart and negating it
  // would overflow.
  unsigned long long magnitude =
      n < 0 ? 0ULL - static_cast<unsigned long long>(n) : static_cast<unsigned long long>(n);
  text += std::to_string(magnitude);
  text += ' ';
  // Keeps a number on one line. " 12 " takes four columns: from column 77 it ends in column 80 and
  // fits, from column 78 it would reach 81 and goes to the next line.
  if (screen_.cursorCol + static_cast<int>(text.size()) - 1 > Screen::Cols) LineEnd();
  Write(text);
}

void TextConsole::NextZone() {
  Step();
  int col = screen_.cursorCol;
  // The next start must lie beyond the cursor: column 15 leads to 29, not to itself. The columns
  // between are overwritten with blanks in the current colours.
  int next = LastZoneLimit;
  for (int start : ZoneStarts) {
    if (start > col) {
      next = start;
      break;
    }
  }
  if (next >= LastZoneLimit) {
    LineEnd();
    return;
  }
  while (screen_.cursorCol < next) Put(' ');
}

void TextConsole::EndLine() {
  Step();
  LineEnd();
}

// Put, Write and LineEnd never call Step, so no hotkey handler can move the cursor or change the
// colours halfway through a text.
void TextConsole::Put(std::uint8_t ch) {
  screen_.at(screen_.cursorRow, screen_.cursorCol) =
      Cell{ch, static_cast<std::uint8_t>(fg_), static_cast<std::uint8_t>(bg_)};
  Touch();
  // Wraps as soon as column 80 is filled, not at the next character, so the cursor column stays
  // between 1 and 80.
  if (++screen_.cursorCol > Screen::Cols) LineEnd();
}

void TextConsole::Write(std::string_view text) {
  for (char c : text) Put(static_cast<std::uint8_t>(c));
}

void TextConsole::LineEnd() {
  screen_.cursorCol = 1;
  // Text scrolls in rows 1 to 24 only. A line ended in row 24 or in row 25 scrolls them and
  // continues in row 24; row 25 stays as it is.
  if (screen_.cursorRow >= Screen::Rows - 1) {
    screen_.cursorRow = Screen::Rows - 1;
    ScrollUp();
  } else {
    ++screen_.cursorRow;
  }
  Touch();
}

void TextConsole::ScrollUp() {
  // Counted so that ReadLine can tell how far a character has moved up since its echo.
  ++scrolls_;
  for (int row = 1; row < Screen::Rows - 1; ++row)
    for (int col = 1; col <= Screen::Cols; ++col) screen_.at(row, col) = screen_.at(row + 1, col);
  BlankRow(Screen::Rows - 1);
}

// Does not mark the screen as changed; the caller has to call Touch.
void TextConsole::BlankRow(int row) {
  for (int col = 1; col <= Screen::Cols; ++col)
    screen_.at(row, col) = Cell{' ', static_cast<std::uint8_t>(fg_), static_cast<std::uint8_t>(bg_)};
}

// --- keyboard and events -------------------------------------------------

void TextConsole::Accept(const std::vector<Key>& keys) {
  for (const Key& key : keys) {
    EventKey event;
    // An event key that is not enabled is queued as an ordinary typed key.
    if (EventOf(key, event) && hotkeys_[static_cast<std::size_t>(event)].enabled) {
      // One pending press per event key: presses before its handler runs count once.
      if (std::find(pendingEvents_.begin(), pendingEvents_.end(), event) == pendingEvents_.end())
        pendingEvents_.push_back(event);
    } else if (typed_.size() < TypeAheadLimit) {
      typed_.push_back(key);
    }  // beyond the type-ahead buffer a key is dropped, as a full keyboard buffer drops it
  }
}

void TextConsole::Pump() {
  // The buffer is shared by all the methods that poll or wait, and the backend appends to it, so
  // it is emptied before each use. Accept has copied the keys out before a handler can run and
  // reuse it.
  incoming_.clear();
  backend_.Poll(screen_, incoming_);
  if (!incoming_.empty()) Accept(incoming_);
}

void TextConsole::Step() {
  // While a hold is on, the backend is not polled either, so keys stay unread and the screen is
  // not refreshed from here.
  if (holdDepth_ > 0) return;
  Pump();
  if (!pendingEvents_.empty()) ServeEvents();
}

void TextConsole::ServeEvents() {
  if (holdDepth_ > 0) return;
  // Goes by index because a handler that calls the console can add to or erase from the queue
  // while this loop runs.
  for (std::size_t i = 0; i < pendingEvents_.size();) {
    EventKey event = pendingEvents_[i];
    Hotkey& hotkey = hotkeys_[static_cast<std::size_t>(event)];
    if (hotkey.running) {
      ++i;  // held until its own handler has returned
      continue;
    }
    // Removed before the handler runs, so that a press during the run is queued anew and served
    // after it returns.
    pendingEvents_.erase(pendingEvents_.begin() + static_cast<std::ptrdiff_t>(i));
    if (!hotkey.handler) continue;
    // Clears the flag even when the handler throws; otherwise this key's later presses would be
    // held for good.
    struct Running {
      bool& flag;
      explicit Running(bool& f) : flag(f) { flag = true; }
      ~Running() { flag = false; }
    } running(hotkey.running);
    ++served_;
    hotkey.handler();
    i = 0;  // the handler may have served or queued others meanwhile
  }
}

// Blocks until a key is typed, without serving hotkeys: their presses stay pending until a later
// Step. ReadLine depends on this, as a handler that wrote to the screen would upset its echo
// positions.
Key TextConsole::NextTypedKey() {
  while (typed_.empty()) {
    incoming_.clear();
    backend_.Wait(screen_, -1, incoming_);
    Accept(incoming_);
  }
  Key key = typed_.front();
  typed_.pop_front();
  return key;
}

bool TextConsole::KeyWaiting() {
  Step();
  return !typed_.empty();
}

std::string TextConsole::ReadKey() {
  Step();
  if (typed_.empty()) return {};
  Key key = typed_.front();
  typed_.pop_front();
  return KeyText(key);
}

// Can return without a key, at the deadline or after a hotkey, so callers loop and test again. A
// hotkey that ends the wait is only queued here; its handler runs in the caller's next Step, as in
// WaitUntilKeyWaiting.
void TextConsole::WaitForInput(std::int64_t deadlineMicros) {
  Step();
  if (!typed_.empty()) return;
  if (served_ != servedBeforeWait_) {
    // A hotkey ran since the last wait: its caller's loop must look at what it changed first.
    servedBeforeWait_ = served_;
    return;
  }
  if (deadlineMicros >= 0 && backend_.NowMicros() >= deadlineMicros) return;
  incoming_.clear();
  backend_.Wait(screen_, deadlineMicros, incoming_);
  Accept(incoming_);
}

void TextConsole::WaitUntilKeyWaiting() {
  while (!KeyWaiting()) WaitForInput();
}

std::string TextConsole::ReadLine(std::string_view prompt, Letters letters) {
  Step();
  Write(prompt);
  std::string line;
  // Where each character was echoed, and how many scrolls had happened by then: a character
  // echoed in column 80 of row 25 stays there while the cursor wraps to row 24.
  struct Echo {
    int row, col;
    long scrolls;
  };
  // Holds one entry for each character of line, as typed does; the three grow and shrink together.
  std::vector<Echo> echoes;
  std::u32string typed;  // the characters as typed
  screen_.cursorVisible = true;
  Touch();
  auto rubOut = [this, &line, &echoes, &typed] {
    line.pop_back();
    typed.pop_back();
    // A character echoed in row 24, column 80 after 3 scrolls wraps at once and makes the fourth,
    // so it is now found in row 23.
    Echo echo = echoes.back();
    echoes.pop_back();
    // Rows 1 to 24 have scrolled up since; a line of 255 characters never scrolls off the top.
    if (echo.row < Screen::Rows) echo.row -= static_cast<int>(scrolls_ - echo.scrolls);
    screen_.cursorRow = std::max(1, echo.row);
    screen_.cursorCol = echo.col;
    screen_.at(screen_.cursorRow, screen_.cursorCol) =
        Cell{' ', static_cast<std::uint8_t>(fg_), static_cast<std::uint8_t>(bg_)};
    Touch();
  };
  for (;;) {
    Key key = NextTypedKey();
    if (key.name == KeyName::Enter) break;
    if (key.name == KeyName::Backspace) {
      if (!line.empty()) rubOut();
    } else if (key.name == KeyName::Esc) {
      while (!line.empty()) rubOut();
    } else if (key.name == KeyName::Char && !(key.mods & ModAlt) && key.code >= 32 && key.code != 127) {
      // Every code page 437 character from the blank up is taken, the letters of the dictionary's
      // languages included (the key decoder gives a letter that code page 437 lacks as its plain
      // letter); DEL and control codes are not.
      if (line.size() < LineLimit) {
        // The plain letter is both stored and echoed, while typed keeps the character as entered
        // for lineAsTyped_.
        const std::uint8_t code = letters == Letters::Plain ? PlainLetter(key.code) : key.code;
        line.push_back(static_cast<char>(code));
        typed.push_back(key.typed != 0 ? key.typed : Cp437ToUnicode(key.code));
        echoes.push_back({screen_.cursorRow, screen_.cursorCol, scrolls_});
        Put(code);
      }
    }
  }
  screen_.cursorVisible = false;
  LineEnd();
  lineAsTyped_.clear();
  for (char32_t ch : typed) AppendUtf8(lineAsTyped_, ch);
  return line;
}

std::string TextConsole::ReadItem(std::string_view prompt, Letters letters) {
  std::string line = ReadLine(prompt, letters);
  std::size_t pos = 0;
  while (pos < line.size() && IsBlank(line[pos])) ++pos;
  // Quotes protect commas and leading blanks: "a, b" in quotes gives a, b, without them just a. If
  // the closing quote is absent, the rest of the line is taken.
  if (pos < line.size() && line[pos] == '"') {
    std::size_t end = line.find('"', pos + 1);
    return line.substr(pos + 1, end == std::string::npos ? std::string::npos : end - pos - 1);
  }
  std::size_t end = line.find(',', pos);
  return line.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
}

std::vector<double> TextConsole::ReadNumbers(int count, std::string_view prompt) {
  std::string line = ReadLine(prompt);
  std::vector<double> numbers;
  std::size_t pos = 0;
  // Returns count numbers however short the line is, with 0 for those left out: "7,,3" read for
  // three gives 7, 0 and 3.
  for (int i = 0; i < count; ++i) {
    while (pos < line.size() && IsBlank(line[pos])) ++pos;
    numbers.push_back(ParseNumber(line, pos));
    while (pos < line.size() && IsBlank(line[pos])) ++pos;
    if (pos < line.size() && line[pos] == ',') ++pos;
  }
  return numbers;
}

// --- time ------------------------------------------------------------------

void TextConsole::Pause(double seconds) {
  Step();
  // Written as a negation so that a NaN returns here too.
  if (!(seconds > 0)) return;
  // Fixed once, so the time handlers take counts towards the pause: 0.25 seconds ends 250,000
  // microseconds from now. Typed keys wake the wait but do not shorten the pause; they stay
  // queued.
  std::int64_t deadline = backend_.NowMicros() + static_cast<std::int64_t>(std::llround(seconds * 1e6));
  for (;;) {
    Step();
    if (backend_.NowMicros() >= deadline) return;
    incoming_.clear();
    backend_.Wait(screen_, deadline, incoming_);
    Accept(incoming_);
  }
}

void TextConsole::RestartMicroTimer() {
  Step();
  // Read after Step, so that a handler served there is not counted in the time measured.
  timerStart_ = backend_.NowMicros();
}

long long TextConsole::ReadMicroTimer() {
  Step();
  return backend_.NowMicros() - timerStart_;
}

// --- hooks -------------------------------------------------------------------

void TextConsole::SetHotkeyHandler(EventKey key, std::function<void()> handler) {
  Step();
  hotkeys_[static_cast<std::size_t>(key)].handler = std::move(handler);
}

void TextConsole::EnableHotkey(EventKey key) {
  Step();
  hotkeys_[static_cast<std::size_t>(key)].enabled = true;
}

void TextConsole::SetFailureHandler(std::function<void(int, const std::string&)> handler) {
  Step();
  failureHandler_ = std::move(handler);
}

void TextConsole::SetCloseHook(std::function<void()> hook) { closeHook_ = std::move(hook); }

// Skips Step so that no handler runs while they are being removed. A later failure then goes
// straight to FatalReport.
void TextConsole::DetachHandlers() noexcept {
  for (Hotkey& hotkey : hotkeys_) hotkey = Hotkey{};
  pendingEvents_.clear();
  failureHandler_ = nullptr;
  closeHook_ = nullptr;
}

void TextConsole::Fail(int code, const std::string& detail) {
  // A failure inside the failure handler is reported at once instead of calling the handler again.
  if (failureEngaged_ || !failureHandler_) FatalReport(code, detail);
  failureEngaged_ = true;
  holdDepth_ = 0;  // the report must be able to serve hotkeys
  ++holdEpoch_;
  failureHandler_(code, detail);
  FatalReport(code, detail);  // a handler that returns cannot resume the failed step
}

void TextConsole::FatalReport(int code, const std::string& detail) {
  ++holdDepth_;  // nothing more is served
  fg_ = LightGrey;
  bg_ = Black;
  LineEnd();
  Write("Error");
  std::string number = " " + std::to_string(code) + " ";
  if (screen_.cursorCol + static_cast<int>(number.size()) - 1 > Screen::Cols) LineEnd();
  Write(number);
  // Runs before the throw, while the hold above keeps console calls made by the hook from serving
  // hotkeys.
  if (closeHook_) closeHook_();
  std::string message = "Error " + std::to_string(code);
  if (!detail.empty()) message += ": " + detail;
  throw ProgramEnd{1, message};
}

}  // namespace verbina
