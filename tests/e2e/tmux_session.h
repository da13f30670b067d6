#pragma once

// Drives a program in a detached tmux server of its own, so that end-to-end tests see a real
// 80x25 terminal: keys go in with send-keys, the screen comes back with capture-pane.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <ostream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace verbina::e2e {

using namespace std::chrono_literals;

// Generous, for sanitizer builds on a busy machine.
inline constexpr std::chrono::milliseconds DefaultTimeout = 10s;
inline constexpr std::chrono::milliseconds PollInterval = 50ms;

// ---------------------------------------------------------------------------------------------
// Running a child process.

struct ProcessResult {
  int status = -1;  // exit code, or 128 + signal number when killed by a signal
  std::string out;
  std::string err;
};

struct ProcessOptions {
  std::string directory;                                 // working directory; empty: unchanged
  std::string stdinPath = "/dev/null";                   // standard input comes from this file
  std::vector<std::pair<std::string, std::string>> set;  // environment variables to set
  std::vector<std::string> unset;                        // environment variables to remove
  bool newSession = true;                                // setsid(): no controlling terminal
};

namespace detail {

// Finds a program on PATH the way execvp would, before forking.
inline std::string FindProgram(const std::string& name) {
  if (name.find('/') != std::string::npos) return name;
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
  std::size_t start = 0;
  while (start <= dirs.size()) {
    std::size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string dir = dirs.substr(start, end - start);
    std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  throw std::runtime_error("program not found on PATH: " + name);
}

inline std::vector<std::string> ChildEnvironment(const ProcessOptions& options) {
  auto overridden = [&](std::string_view entry) {
    std::string_view key = entry.substr(0, entry.find('='));
    for (const auto& name : options.unset)
      if (key == name) return true;
    for (const auto& [name, value] : options.set)
      if (key == name) return true;
    return false;
  };
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e)
    if (!overridden(*e)) env.emplace_back(*e);
  for (const auto& [name, value] : options.set) env.push_back(name + "=" + value);
  return env;
}

inline std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> result;
  for (auto& s : strings) result.push_back(s.data());
  result.push_back(nullptr);
  return result;
}

}  // namespace detail

// Runs argv (no shell involved) and collects its output.
inline ProcessResult RunProcess(std::vector<std::string> argv, const ProcessOptions& options = {}) {
  if (argv.empty()) throw std::invalid_argument("RunProcess: empty argv");
  std::string program = detail::FindProgram(argv[0]);
  std::vector<std::string> env = detail::ChildEnvironment(options);
  std::vector<char*> argvPointers = detail::Pointers(argv);
  std::vector<char*> envPointers = detail::Pointers(env);

  int outPipe[2];
  int errPipe[2];
  if (::pipe2(outPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  if (::pipe2(errPipe, O_CLOEXEC) != 0) {
    ::close(outPipe[0]);
    ::close(outPipe[1]);
    throw std::runtime_error("pipe failed");
  }

  pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    // Child: only async-signal-safe calls from here on. Signal masks survive exec; start clean.
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    if (options.newSession) ::setsid();
    int in = ::open(options.stdinPath.c_str(), O_RDONLY);
    if (in < 0) ::_exit(126);
    ::dup2(in, 0);
    ::dup2(outPipe[1], 1);
    ::dup2(errPipe[1], 2);
    if (!options.directory.empty() && ::chdir(options.directory.c_str()) != 0) ::_exit(126);
    ::execve(program.c_str(), argvPointers.data(), envPointers.data());
    ::_exit(127);
  }
  ::close(outPipe[1]);
  ::close(errPipe[1]);

  ProcessResult result;
  pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int openPipes = 2;
  while (openPipes > 0) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      for (auto& fd : fds)
        if (fd.fd >= 0) ::close(fd.fd);
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --openPipes;
      }
    }
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.status = 128 + WTERMSIG(status);
  return result;
}

// ---------------------------------------------------------------------------------------------
// Screens.

// Splits UTF-8 text into characters (one string per code point; every one is one column wide
// for the text these tests meet).
inline std::vector<std::string> Utf8Chars(std::string_view text) {
  std::vector<std::string> chars;
  for (std::size_t i = 0; i < text.size();) {
    auto byte = static_cast<unsigned char>(text[i]);
    std::size_t len = byte < 0x80         ? 1
                      : (byte >> 5) == 6  ? 2
                      : (byte >> 4) == 14 ? 3
                      : (byte >> 3) == 30 ? 4
                                          : 1;
    std::size_t j = i + 1;
    while (j < text.size() && j < i + len && (static_cast<unsigned char>(text[j]) & 0xC0) == 0x80) ++j;
    chars.emplace_back(text.substr(i, j - i));
    i = j;
  }
  return chars;
}

inline std::size_t Utf8Length(std::string_view text) { return Utf8Chars(text).size(); }

// The text of the terminal at one moment. Rows and columns are 1-based; every row holds exactly
// `width` characters (blank-padded).
class ScreenShot {
 public:
  ScreenShot() = default;
  ScreenShot(std::vector<std::string> rows, int width) : rows_(std::move(rows)), width_(width) {}

  int Rows() const { return static_cast<int>(rows_.size()); }
  int Width() const { return width_; }

  // The whole row, blank-padded to the width; an empty string for a row outside the screen.
  std::string Row(int row) const {
    if (row < 1 || row > Rows()) return {};
    return rows_[static_cast<std::size_t>(row - 1)];
  }
  // Characters first..last of a row (columns are characters, not bytes).
  std::string Columns(int row, int first, int last) const {
    std::vector<std::string> chars = Utf8Chars(Row(row));
    std::string result;
    for (int c = std::max(first, 1); c <= last && c <= static_cast<int>(chars.size()); ++c)
      result += chars[static_cast<std::size_t>(c - 1)];
    return result;
  }
  // The row without its trailing blanks.
  std::string TrimmedRow(int row) const {
    std::string text = Row(row);
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
  }
  bool RowContains(int row, std::string_view text) const { return Row(row).find(text) != std::string::npos; }
  // True when `text` stands on the row starting at column `col`.
  bool TextAt(int row, int col, std::string_view text) const {
    return Columns(row, col, col + static_cast<int>(Utf8Length(text)) - 1) == text;
  }
  bool Contains(std::string_view text) const {
    for (const auto& r : rows_)
      if (r.find(text) != std::string::npos) return true;
    return false;
  }

  // Numbered rows inside a frame, for failure messages.
  std::string Dump() const {
    std::ostringstream out;
    out << "\n    +" << std::string(static_cast<std::size_t>(width_), '-') << "+\n";
    for (int r = 1; r <= Rows(); ++r) {
      out << (r < 10 ? "  " : " ") << r << " |" << Row(r) << "|\n";
    }
    out << "    +" << std::string(static_cast<std::size_t>(width_), '-') << "+\n";
    return out.str();
  }

 private:
  std::vector<std::string> rows_;
  int width_ = 0;
};

inline std::ostream& operator<<(std::ostream& out, const ScreenShot& shot) { return out << shot.Dump(); }

// One character cell with its colours as tmux reports them. Colours are terminal palette indexes
// (0-255); -1 is the terminal's default colour; a direct RGB colour is 0x1000000 + 0xRRGGBB.
struct StyledCell {
  std::string ch = " ";
  int fg = -1;
  int bg = -1;
  bool bold = false;
  bool blink = false;
  bool reverse = false;
};

// Parses one line of `capture-pane -e` output into cells, `width` of them. tmux does not repeat
// the attributes at the start of each line, so `pen` carries them from one line to the next.
// tmux leaves out the cells after the last written one of a row (even when they were cleared
// in a colour); they read as blanks in the default colours.
inline std::vector<StyledCell> ParseStyledLine(std::string_view line, int width, StyledCell& pen) {
  std::vector<StyledCell> cells;
  std::size_t i = 0;
  auto apply = [&pen](const std::vector<int>& p) {
    if (p.empty()) {
      pen = StyledCell{};
      return;
    }
    for (std::size_t k = 0; k < p.size(); ++k) {
      int v = p[k];
      auto extended = [&](int& colour) {
        if (k + 2 < p.size() && p[k + 1] == 5) {
          colour = p[k + 2];
          k += 2;
        } else if (k + 4 < p.size() && p[k + 1] == 2) {
          colour = 0x1000000 + (p[k + 2] << 16) + (p[k + 3] << 8) + p[k + 4];
          k += 4;
        }
      };
      if (v == 0) {
        pen = StyledCell{};
      } else if (v == 1) {
        pen.bold = true;
      } else if (v == 5 || v == 6) {
        pen.blink = true;
      } else if (v == 7) {
        pen.reverse = true;
      } else if (v == 22) {
        pen.bold = false;
      } else if (v == 25) {
        pen.blink = false;
      } else if (v == 27) {
        pen.reverse = false;
      } else if (v >= 30 && v <= 37) {
        pen.fg = v - 30;
      } else if (v == 38) {
        extended(pen.fg);
      } else if (v == 39) {
        pen.fg = -1;
      } else if (v >= 40 && v <= 47) {
        pen.bg = v - 40;
      } else if (v == 48) {
        extended(pen.bg);
      } else if (v == 49) {
        pen.bg = -1;
      } else if (v >= 90 && v <= 97) {
        pen.fg = v - 90 + 8;
      } else if (v >= 100 && v <= 107) {
        pen.bg = v - 100 + 8;
      }
    }
  };
  while (i < line.size()) {
    if (line[i] == '\033' && i + 1 < line.size() && line[i + 1] == '[') {
      std::size_t j = i + 2;
      while (j < line.size() && !(line[j] >= 0x40 && line[j] <= 0x7E)) ++j;
      if (j < line.size() && line[j] == 'm') {
        std::vector<int> params;
        std::string_view body = line.substr(i + 2, j - i - 2);
        std::size_t s = 0;
        while (s <= body.size() && !body.empty()) {
          std::size_t e = body.find_first_of(";:", s);
          if (e == std::string_view::npos) e = body.size();
          params.push_back(std::atoi(std::string(body.substr(s, e - s)).c_str()));
          s = e + 1;
        }
        apply(params);
      }
      i = j + 1;
      continue;
    }
    if (line[i] == '\033') {  // other escapes (character set selection and the like)
      i += 2;
      continue;
    }
    std::vector<std::string> one = Utf8Chars(line.substr(i, 4));
    StyledCell cell = pen;
    cell.ch = one.front();
    cells.push_back(cell);
    i += cell.ch.size();
  }
  while (static_cast<int>(cells.size()) < width) cells.push_back(StyledCell{});
  if (static_cast<int>(cells.size()) > width) cells.resize(static_cast<std::size_t>(width));
  return cells;
}

struct WaitResult {
  bool ok = false;
  ScreenShot screen;  // the screen when the wait ended: the awaited one, or the last on timeout
  explicit operator bool() const { return ok; }
};

// ---------------------------------------------------------------------------------------------
// The session.

class TmuxSession {
 public:
  static constexpr int Width = 80;
  static constexpr int Height = 25;

  // A session in a fresh temporary directory, removed again by the destructor.
  TmuxSession()
      : private_(MakeTempDirectory()), directory_(private_ + "/folder"), socket_(UniqueSocketName()) {
    std::filesystem::create_directory(directory_);
  }
  // A session in the given directory (created if missing, left in place afterwards).
  explicit TmuxSession(std::string directory)
      : private_(MakeTempDirectory()), directory_(std::move(directory)), socket_(UniqueSocketName()) {
    std::filesystem::create_directories(directory_);
  }

  ~TmuxSession() {
    try {
      if (started_) Tmux({"kill-server"});
    } catch (...) {
    }
    if (!socketPath_.empty()) ::unlink(socketPath_.c_str());  // tmux leaves its socket behind
    std::error_code ignored;
    std::filesystem::remove_all(private_, ignored);
  }

  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  const std::string& Directory() const { return directory_; }
  std::string Path(const std::string& name) const { return directory_ + "/" + name; }

  // Files for the program's folder; call before Start().
  void CopyIn(const std::string& source, std::string name = {}) {
    if (name.empty()) name = std::filesystem::path(source).filename().string();
    std::filesystem::copy_file(source, Path(name), std::filesystem::copy_options::overwrite_existing);
  }
  void WriteFile(const std::string& name, std::string_view bytes) {
    std::ofstream out(Path(name), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + Path(name));
  }
  std::string ReadFile(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  bool Exists(const std::string& name) const { return std::filesystem::exists(Path(name)); }

#ifdef VERBINA_BINARY
  // Starts the program under test.
  void Start() { Start({VERBINA_BINARY}); }
#endif

  // Starts a command (argv, no shell) in the directory on an 80x25 xterm-256color terminal.
  void Start(const std::vector<std::string>& command) {
    if (started_) throw std::logic_error("TmuxSession already started");
    if (command.empty()) throw std::invalid_argument("TmuxSession::Start: empty command");
    std::vector<std::string> args;
    auto add = [&args](std::initializer_list<std::string> words) {
      if (!args.empty()) args.emplace_back(";");  // tmux command separator
      args.insert(args.end(), words);
    };
    add({"set-option", "-g", "status", "off"});
    add({"set-option", "-g", "remain-on-exit", "on"});
    add({"set-option", "-g", "default-terminal", "xterm-256color"});
    add({"new-session", "-d", "-s", "verbina", "-x", std::to_string(Width), "-y", std::to_string(Height)});
    args.insert(args.end(), {"-c", ArgEscape(FormatEscape(directory_))});
    args.insert(args.end(),
                {"-e", "TERM=xterm-256color", "-e", "LANG=C.UTF-8", "-e", "LC_ALL=C.UTF-8", "--"});
    // With more than one argument tmux execs the command itself, without a shell of its own. The
    // small shell here records the exit status: tmux's own pane_dead_status is not reliable (its
    // server at times never reaps the pane's process while clients keep connecting).
    args.insert(args.end(),
                {"/bin/sh", "-c",
                 "s=$1; shift; stty -g >\"$s.stty-before\" 2>/dev/null; \"$@\"; r=$?; "
                 "stty -g >\"$s.stty-after\" 2>/dev/null; echo $r >\"$s.tmp\"; mv \"$s.tmp\" \"$s\"; "
                 "exec sleep 3600",
                 "verbina-e2e", ArgEscape(StatusPath())});
    args.insert(args.end(), {"env", "-u", "COLUMNS", "-u", "LINES", "TERM=xterm-256color", "LANG=C.UTF-8",
                             "LC_ALL=C.UTF-8"});
    for (const auto& word : command) args.push_back(ArgEscape(word));
    ProcessResult r = Tmux(args, /*escape=*/false);
    if (r.status != 0) throw std::runtime_error("tmux new-session failed: " + r.err);
    started_ = true;
    socketPath_ = Trim(Tmux({"display-message", "-p", "#{socket_path}"}).out);
  }

  // Types text literally (UTF-8).
  void Type(std::string_view text) {
    if (text.empty()) return;
    Check(Tmux({"send-keys", "-t", Target(), "-l", "--", std::string(text)}), "send-keys -l");
  }
  // Presses a key by its tmux name: Enter, Escape, Tab, BSpace, F1..F12, Up, Down, Left, Right,
  // Home, End, PPage, NPage, IC, DC, with prefixes such as S-, C-, M- (S-F10, C-Up, M-x).
  void Press(std::string_view key, int times = 1) {
    std::vector<std::string> args = {"send-keys", "-t", Target(), "--"};
    for (int i = 0; i < times; ++i) args.emplace_back(key);
    Check(Tmux(args), "send-keys");
  }

  // The screen text now.
  ScreenShot Screen() const {
    ProcessResult r = Tmux({"capture-pane", "-p", "-N", "-t", Target()});
    std::vector<std::string> rows;
    std::istringstream lines(r.out);
    std::string line;
    while (rows.size() < static_cast<std::size_t>(Height) && std::getline(lines, line))
      rows.push_back(Pad(line));
    while (rows.size() < static_cast<std::size_t>(Height)) rows.push_back(std::string(Width, ' '));
    return ScreenShot(std::move(rows), Width);
  }
  // The screen with colours: one line of cells per row.
  std::vector<std::vector<StyledCell>> StyledScreen() const {
    ProcessResult r = Tmux({"capture-pane", "-p", "-N", "-e", "-t", Target()});
    std::vector<std::vector<StyledCell>> rows;
    std::istringstream lines(r.out);
    std::string line;
    StyledCell pen;
    while (rows.size() < static_cast<std::size_t>(Height) && std::getline(lines, line))
      rows.push_back(ParseStyledLine(line, Width, pen));
    while (rows.size() < static_cast<std::size_t>(Height))
      rows.push_back(std::vector<StyledCell>(static_cast<std::size_t>(Width)));
    return rows;
  }
  // The raw `capture-pane -e` text, escape sequences included.
  std::string RawStyledScreen() const { return Tmux({"capture-pane", "-p", "-N", "-e", "-t", Target()}).out; }

  // Polls the screen until the predicate holds or the timeout passes.
  WaitResult WaitUntil(const std::function<bool(const ScreenShot&)>& predicate,
                       std::chrono::milliseconds timeout = DefaultTimeout) const {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      ScreenShot shot = Screen();
      if (predicate(shot)) return {true, std::move(shot)};
      if (std::chrono::steady_clock::now() >= deadline) return {false, std::move(shot)};
      std::this_thread::sleep_for(PollInterval);
    }
  }
  WaitResult WaitForRowContaining(int row, std::string text,
                                  std::chrono::milliseconds timeout = DefaultTimeout) const {
    return WaitUntil([&](const ScreenShot& s) { return s.RowContains(row, text); }, timeout);
  }
  // Waits until the row, trailing blanks aside, is exactly `text`.
  WaitResult WaitForRowEqual(int row, std::string text,
                             std::chrono::milliseconds timeout = DefaultTimeout) const {
    text.erase(text.find_last_not_of(' ') + 1);
    return WaitUntil([&](const ScreenShot& s) { return s.TrimmedRow(row) == text; }, timeout);
  }
  // Waits until `text` stands on the row starting at column `col`.
  WaitResult WaitForTextAt(int row, int col, std::string text,
                           std::chrono::milliseconds timeout = DefaultTimeout) const {
    return WaitUntil([&](const ScreenShot& s) { return s.TextAt(row, col, text); }, timeout);
  }
  WaitResult WaitForText(std::string text, std::chrono::milliseconds timeout = DefaultTimeout) const {
    return WaitUntil([&](const ScreenShot& s) { return s.Contains(text); }, timeout);
  }

  // True while the program runs (false before Start and after it ended). Once the program ends,
  // the pane stays open (its shell sleeps), so the terminal state after the end can be read.
  bool Running() const {
    if (!started_ || ExitStatus()) return false;
    ProcessResult r = Tmux({"display-message", "-p", "-t", Target(), "#{pane_dead}"});
    return r.status == 0 && Trim(r.out) == "0";
  }
  // The exit status once the program ended: its exit code, or 128 + the signal that ended it.
  std::optional<int> ExitStatus() const {
    if (!started_) return std::nullopt;
    std::ifstream in(StatusPath());
    int status = 0;
    if (!(in >> status)) return std::nullopt;
    return status;
  }
  // After the program ended: the terminal modes are those from before it started, the alternate
  // screen is left and the cursor is visible. Says what differs, empty when all is restored.
  std::string TerminalRestoreProblems() const {
    std::string problems;
    auto slurp = [](const std::string& path) {
      std::ifstream in(path);
      std::stringstream text;
      text << in.rdbuf();
      return text.str();
    };
    std::string before = slurp(StatusPath() + ".stty-before"), after = slurp(StatusPath() + ".stty-after");
    if (before.empty() || before != after)
      problems += "terminal modes differ: '" + before + "' / '" + after + "'; ";
    // tmux may still be reading the program's last output when its status is written.
    std::string flags;
    auto deadline = std::chrono::steady_clock::now() + DefaultTimeout;
    do {
      flags = Trim(Tmux({"display-message", "-p", "-t", Target(), "#{alternate_on} #{cursor_flag}"}).out);
      if (flags == "0 1") break;
      std::this_thread::sleep_for(PollInterval);
    } while (std::chrono::steady_clock::now() < deadline);
    if (flags != "0 1") problems += "alternate screen / cursor flags: " + flags;
    return problems;
  }

  // The process id of the program while it runs (the pane's shell runs it as its child), or -1.
  int ProgramPid() const {
    std::string shell = Trim(Tmux({"display-message", "-p", "-t", Target(), "#{pane_pid}"}).out);
    std::ifstream in("/proc/" + shell + "/task/" + shell + "/children");
    int pid = -1;
    if (!(in >> pid)) return -1;
    return pid;
  }

  // Waits for the program to end; nullopt when it still runs at the timeout.
  std::optional<int> WaitForExit(std::chrono::milliseconds timeout = DefaultTimeout) const {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      if (auto status = ExitStatus()) return status;
      if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
      std::this_thread::sleep_for(PollInterval);
    }
  }

  // Runs any tmux command against this session's server.
  ProcessResult Tmux(std::vector<std::string> args, bool escape = true) const {
    std::vector<std::string> argv = {"tmux", "-u", "-L", socket_, "-f", "/dev/null"};
    for (auto& a : args) argv.push_back(escape ? ArgEscape(a) : std::move(a));
    ProcessOptions options;
    options.set = {{"LANG", "C.UTF-8"}, {"LC_ALL", "C.UTF-8"}};
    options.unset = {"TMUX", "TMUX_PANE"};
    return RunProcess(std::move(argv), options);
  }

  // tmux ends a command at an argument that ends in ';'; a backslash before it keeps the ';'.
  static std::string ArgEscape(std::string arg) {
    if (!arg.empty() && arg.back() == ';') {
      arg.pop_back();
      arg += "\\;";
    }
    return arg;
  }

 private:
  std::string Target() const { return "=verbina:"; }
  std::string StatusPath() const { return private_ + "/exit-status"; }

  static void Check(const ProcessResult& r, const char* what) {
    if (r.status != 0) throw std::runtime_error(std::string("tmux ") + what + " failed: " + r.err);
  }

  // Start directories are expanded as formats by tmux.
  static std::string FormatEscape(const std::string& text) {
    std::string out;
    for (char c : text) {
      out += c;
      if (c == '#') out += '#';
    }
    return out;
  }

  static std::string Trim(std::string text) {
    text.erase(text.find_last_not_of(" \n\r\t") + 1);
    return text;
  }

  static std::string Pad(const std::string& line) {
    std::vector<std::string> chars = Utf8Chars(line);
    std::string out;
    for (std::size_t i = 0; i < chars.size() && i < static_cast<std::size_t>(Width); ++i) out += chars[i];
    if (chars.size() < static_cast<std::size_t>(Width)) out.append(Width - chars.size(), ' ');
    return out;
  }

  static std::string MakeTempDirectory() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/verbina-e2e-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed for " + pattern);
    return pattern;
  }

  static std::string UniqueSocketName() {
    static std::atomic<int> counter{0};
    std::random_device random;
    std::ostringstream name;
    name << "verbina-e2e-" << ::getpid() << "-" << counter++ << "-" << std::hex << (random() & 0xFFFFFF);
    return name.str();
  }

  std::string private_;  // the session's own temporary directory: exit status, default folder
  std::string directory_;
  std::string socket_;
  std::string socketPath_;
  bool started_ = false;
};

}  // namespace verbina::e2e
