/*
 * Runs a program in a tmux server of its own, types into it and reads back what its terminal
 * shows. Start creates the pane with a small shell that runs the program and leaves its exit
 * status in a file. Type and Press then send keys, Screen and StyledScreen capture the pane, and
 * WaitUntil and WaitForExit poll until something happens or time runs out. Each tmux call goes
 * through Tmux, which finds the server by the session's socket name. Start has to succeed before
 * keys or captures make sense, and the destructor stops the server.
 */
#include "e2e/tmux_session.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <utility>

#include "e2e/utf8.h"

namespace verbina::e2e {
namespace {

// Turns a failed call into an exception carrying tmux's error text, so that lost keys show up at
// once and not as a later timeout.
void Check(const ProcessResult& r, const char* what) {
  if (r.status != 0) throw std::runtime_error(std::string("tmux ") + what + " failed: " + r.err);
}

// Start directories are expanded as formats by tmux.
std::string FormatEscape(const std::string& text) {
  std::string out;
  for (char c : text) {
    out += c;
    // tmux reads "##" as a plain "#", so a folder "a#b" is passed as "a##b".
    if (c == '#') out += '#';
  }
  return out;
}

// Cuts the end only. tmux closes its answers with a line end, which would spoil comparisons such
// as the one with "0 1".
std::string Trim(std::string text) {
  text.erase(text.find_last_not_of(" \n\r\t") + 1);
  return text;
}

// Brings a captured line to exactly Width characters, as ScreenShot expects. Characters are
// counted and not bytes: "čaj" gets Width - 3 blanks although it has four bytes.
std::string Pad(const std::string& line) {
  constexpr auto width = static_cast<std::size_t>(TmuxSession::Width);
  std::vector<std::string> chars = Utf8Chars(line);
  std::string out;
  for (std::size_t i = 0; i < chars.size() && i < width; ++i) out += chars[i];
  if (chars.size() < width) out.append(width - chars.size(), ' ');
  return out;
}

// The process id separates test programs running side by side, the counter the sessions within
// one, and the random part guards against a socket left by an earlier process with the same id.
std::string UniqueSocketName() {
  static std::atomic<int> counter{0};
  std::random_device random;
  std::ostringstream name;
  name << "verbina-e2e-" << ::getpid() << "-" << counter++ << "-" << std::hex << (random() & 0xFFFFFF);
  return name.str();
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

}  // namespace

// `directory_` is made from `private_`, so `private_` has to be initialised first.
TmuxSession::TmuxSession() : directory_(private_.path() + "/folder"), socket_(UniqueSocketName()) {
  std::filesystem::create_directory(directory_);
}

TmuxSession::TmuxSession(std::string directory)
    : directory_(std::move(directory)), socket_(UniqueSocketName()) {
  // The folder may already exist, with files from an earlier session; they are kept.
  std::filesystem::create_directories(directory_);
}

TmuxSession::~TmuxSession() {
  // An exception must not leave a destructor, so a failure to stop the server is dropped.
  try {
    if (started_) Tmux({"kill-server"});
  } catch (...) {
  }
  if (!socketPath_.empty()) ::unlink(socketPath_.c_str());  // tmux leaves its socket behind
}

void TmuxSession::CopyIn(const std::string& source, std::string name) {
  if (name.empty()) name = std::filesystem::path(source).filename().string();
  std::filesystem::copy_file(source, Path(name), std::filesystem::copy_options::overwrite_existing);
}

void TmuxSession::WriteFile(const std::string& name, std::string_view bytes) {
  std::ofstream out(Path(name), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + Path(name));
}

std::string TmuxSession::ReadFile(const std::string& name) const {
  // A file that cannot be opened reads as empty; use Exists to tell the two apart.
  std::ifstream in(Path(name), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool TmuxSession::Exists(const std::string& name) const { return std::filesystem::exists(Path(name)); }

// The inner shell takes the status path as $1, shifts it away and runs the remaining words as the
// command, between two `stty -g` records for TerminalRestoreProblems. It writes the status to a
// ".tmp" file and renames it, so ExitStatus cannot meet a half-written number. Then it becomes a
// long sleep, which keeps the pane and its last screen readable after the program has ended.
void TmuxSession::Start(const std::vector<std::string>& command) {
  if (started_) throw std::logic_error("TmuxSession already started");
  if (command.empty()) throw std::invalid_argument("TmuxSession::Start: empty command");
  std::vector<std::string> args;
  // Joins several tmux commands into one call, so the options already hold when new-session
  // creates the pane.
  auto add = [&args](std::initializer_list<std::string> words) {
    if (!args.empty()) args.emplace_back(";");  // tmux command separator
    args.insert(args.end(), words);
  };
  add({"set-option", "-g", "status", "off"});
  add({"set-option", "-g", "remain-on-exit", "on"});
  add({"set-option", "-g", "default-terminal", "xterm-256color"});
  add({"new-session", "-d", "-s", "verbina", "-x", std::to_string(Width), "-y", std::to_string(Height)});
  // Escaped twice: first for the format expansion of start directories, then for the argument
  // parsing of tmux.
  args.insert(args.end(), {"-c", ArgEscape(FormatEscape(directory_))});
  args.insert(args.end(), {"-e", "TERM=xterm-256color", "-e", "LANG=C.UTF-8", "-e", "LC_ALL=C.UTF-8", "--"});
  // With more than one argument tmux execs the command itself, without a shell of its own. The
  // small shell here records the exit status: tmux's own pane_dead_status is not reliable (its
  // server at times never reaps the pane's process while clients keep connecting).
  args.insert(args.end(),
              {"/bin/sh", "-c",
               "s=$1; shift; stty -g >\"$s.stty-before\" 2>/dev/null; \"$@\"; r=$?; "
               "stty -g >\"$s.stty-after\" 2>/dev/null; echo $r >\"$s.tmp\"; mv \"$s.tmp\" \"$s\"; "
               "exec sleep 3600",
               "verbina-e2e", ArgEscape(StatusPath())});
  // COLUMNS and LINES would override the pane's real size in a program that heeds them.
  args.insert(args.end(), {"env", "-u", "COLUMNS", "-u", "LINES", "TERM=xterm-256color", "LANG=C.UTF-8",
                           "LC_ALL=C.UTF-8"});
  for (const auto& word : command) args.push_back(ArgEscape(word));
  // Escaping is off because the separators added above must stay bare; the words that need it were
  // escaped one by one.
  ProcessResult r = Tmux(args, /*escape=*/false);
  if (r.status != 0) throw std::runtime_error("tmux new-session failed: " + r.err);
  // Set only once the session exists, since the destructor and ExitStatus rely on it.
  started_ = true;
  // Asked now, because the destructor needs the path when the server can no longer answer.
  socketPath_ = Trim(Tmux({"display-message", "-p", "#{socket_path}"}).out);
}

void TmuxSession::Type(std::string_view text) {
  if (text.empty()) return;
  // With -l the text is typed literally, so "Enter" would be five letters here, while Press sends
  // the key of that name. The "--" allows text that begins with a dash.
  Check(Tmux({"send-keys", "-t", Target(), "-l", "--", std::string(text)}), "send-keys -l");
}

void TmuxSession::Press(std::string_view key, int times) {
  std::vector<std::string> args = {"send-keys", "-t", Target(), "--"};
  for (int i = 0; i < times; ++i) args.emplace_back(key);
  Check(Tmux(args), "send-keys");
}

ScreenShot TmuxSession::Screen() const {
  // -N keeps trailing blanks. The status is not checked: a capture without output becomes a blank
  // screen, and WaitUntil simply polls on.
  ProcessResult r = Tmux({"capture-pane", "-p", "-N", "-t", Target()});
  std::vector<std::string> rows;
  std::istringstream lines(r.out);
  std::string line;
  while (rows.size() < static_cast<std::size_t>(Height) && std::getline(lines, line))
    rows.push_back(Pad(line));
  while (rows.size() < static_cast<std::size_t>(Height)) rows.push_back(std::string(Width, ' '));
  return ScreenShot(std::move(rows), Width);
}

std::vector<std::vector<StyledCell>> TmuxSession::StyledScreen() const {
  ProcessResult r = Tmux({"capture-pane", "-p", "-N", "-e", "-t", Target()});
  std::vector<std::vector<StyledCell>> rows;
  std::istringstream lines(r.out);
  std::string line;
  // One pen for the whole screen, declared outside the loop, since tmux does not repeat colours at
  // the start of a line.
  StyledCell pen;
  while (rows.size() < static_cast<std::size_t>(Height) && std::getline(lines, line))
    rows.push_back(ParseStyledLine(line, Width, pen));
  while (rows.size() < static_cast<std::size_t>(Height))
    rows.push_back(std::vector<StyledCell>(static_cast<std::size_t>(Width)));
  return rows;
}

std::string TmuxSession::RawStyledScreen() const {
  return Tmux({"capture-pane", "-p", "-N", "-e", "-t", Target()}).out;
}

::testing::AssertionResult TmuxSession::WaitUntil(const ScreenCondition& condition,
                                                  std::chrono::milliseconds timeout) const {
  ScreenShot last;
  return WaitUntil(condition, last, timeout);
}

::testing::AssertionResult TmuxSession::WaitUntil(const ScreenCondition& condition, ScreenShot& last,
                                                  std::chrono::milliseconds timeout) const {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // Captures and tests before looking at the clock, so the condition is tried at least once,
    // even with a timeout of zero. `last` ends up holding the shot that matched or the final one.
    last = Screen();
    if (condition.holds(last)) return ::testing::AssertionSuccess();
    if (std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(PollInterval);
  }
  ::testing::AssertionResult failure = ::testing::AssertionFailure();
  failure << "waited " << timeout.count() << " ms for " << condition.what;
  // A program that has already ended often explains why the screen never came.
  if (std::optional<int> status = ExitStatus()) failure << "; the program has ended with status " << *status;
  return failure << "; the screen:" << last.Dump();
}

ScreenCondition RowContains(int row, std::string text) {
  // The description is built first, because the capture below moves `text` away.
  std::string what = "row " + std::to_string(row) + " to contain " + Quoted(text);
  return {[row, text = std::move(text)](const ScreenShot& s) { return s.RowContains(row, text); },
          std::move(what)};
}

ScreenCondition RowEquals(int row, std::string text) {
  // TrimmedRow has no trailing blanks, so an expected "abc " could otherwise never match.
  text.erase(text.find_last_not_of(' ') + 1);
  std::string what = "row " + std::to_string(row) + " to be " + Quoted(text);
  return {[row, text = std::move(text)](const ScreenShot& s) { return s.TrimmedRow(row) == text; },
          std::move(what)};
}

ScreenCondition TextAt(int row, int col, std::string text) {
  std::string what = Quoted(text) + " at row " + std::to_string(row) + ", column " + std::to_string(col);
  return {[row, col, text = std::move(text)](const ScreenShot& s) { return s.TextAt(row, col, text); },
          std::move(what)};
}

ScreenCondition OnScreen(std::string text) {
  std::string what = Quoted(text) + " on the screen";
  return {[text = std::move(text)](const ScreenShot& s) { return s.Contains(text); }, std::move(what)};
}

bool TmuxSession::Running() const {
  // The recorded status comes first: the pane's shell lives on as a sleep after the program has
  // ended, so the pane alone would still look alive.
  if (!started_ || ExitStatus()) return false;
  ProcessResult r = Tmux({"display-message", "-p", "-t", Target(), "#{pane_dead}"});
  return r.status == 0 && Trim(r.out) == "0";
}

std::optional<int> TmuxSession::ExitStatus() const {
  if (!started_) return std::nullopt;
  std::ifstream in(StatusPath());
  int status = 0;
  // A file that is missing means that no status has been recorded yet.
  if (!(in >> status)) return std::nullopt;
  return status;
}

std::string TmuxSession::TerminalRestoreProblems() const {
  std::string problems;
  auto slurp = [](const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  };
  std::string before = slurp(StatusPath() + ".stty-before"), after = slurp(StatusPath() + ".stty-after");
  // An empty first record means that stty gave nothing to compare, which counts as a problem even
  // if both are equal.
  if (before.empty() || before != after)
    problems += "terminal modes differ: '" + before + "' / '" + after + "'; ";
  // tmux may still be reading the program's last output when its status is written.
  std::string flags;
  auto deadline = std::chrono::steady_clock::now() + DefaultTimeout;
  do {
    flags = Trim(Tmux({"display-message", "-p", "-t", Target(), "#{alternate_on} #{cursor_flag}"}).out);
    // "0 1" means that the alternate screen is off and the cursor is visible.
    if (flags == "0 1") break;
    std::this_thread::sleep_for(PollInterval);
  } while (std::chrono::steady_clock::now() < deadline);
  if (flags != "0 1") problems += "alternate screen / cursor flags: " + flags;
  return problems;
}

int TmuxSession::ProgramPid() const {
  std::string shell = Trim(Tmux({"display-message", "-p", "-t", Target(), "#{pane_pid}"}).out);
  // The pane's process is the small shell, so the program is looked up as its first child. `env`
  // replaces itself with the program and keeps the process id. Without a child, or without this
  // /proc file, the result is -1.
  std::ifstream in("/proc/" + shell + "/task/" + shell + "/children");
  int pid = -1;
  if (!(in >> pid)) return -1;
  return pid;
}

std::optional<int> TmuxSession::WaitForExit(std::chrono::milliseconds timeout) const {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // Read before the deadline is tested, so a status written during the last sleep still counts.
    if (auto status = ExitStatus()) return status;
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(PollInterval);
  }
}

ProcessResult TmuxSession::Tmux(std::vector<std::string> args, bool escape) const {
  // -L picks this session's own server and -f /dev/null keeps the user's tmux settings out; -u
  // makes tmux treat the terminal as UTF-8.
  std::vector<std::string> argv = {"tmux", "-u", "-L", socket_, "-f", "/dev/null"};
  for (auto& a : args) argv.push_back(escape ? ArgEscape(a) : std::move(a));
  ProcessOptions options;
  options.set = {{"LANG", "C.UTF-8"}, {"LC_ALL", "C.UTF-8"}};
  // tmux sets these in its panes; without them, tests started from inside tmux do not refer to the
  // outer session.
  options.unset = {"TMUX", "TMUX_PANE"};
  return RunProcess(std::move(argv), options);
}

std::string TmuxSession::ArgEscape(std::string arg) {
  // tmux takes a ";" at the end of an argument for a command separator, so "semi;" is passed as
  // "semi\;". One in the middle needs no change.
  if (!arg.empty() && arg.back() == ';') {
    arg.pop_back();
    arg += "\\;";
  }
  return arg;
}

}  // namespace verbina::e2e
