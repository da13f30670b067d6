#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "console/backend.h"
#include "console/colours.h"
#include "console/key.h"
#include "console/program_end.h"
#include "console/screen.h"

namespace verbina {

// The keys that can be made events (hotkeys).
enum class EventKey : std::uint8_t { F1, F10, Up, Left, Right, Down };
constexpr int EventKeyCount = 6;

// Failure code of a console argument out of range.
constexpr int BadConsoleArgument = 5;

// How the line editor takes letters with diacritics: as typed, or as their plain letters (ä as a),
// as Slovak words are stored.
enum class Letters : std::uint8_t { AsTyped, Plain };

// Typed keys kept while the program is busy; further ones are dropped.
constexpr std::size_t TypeAheadLimit = 64;

// The PC colour text screen, keyboard with hotkey events, line editor, pause, micro-timer
// and failure hook. Every public operation is a step boundary: pending hotkeys are served
// before it runs.
class TextConsole {
 public:
  explicit TextConsole(Backend& backend);

  void SetTextMode();
  // A foreground of 0 to 31 (Blink + a colour blinks) on a background of 0 to 15; anything else
  // fails with BadConsoleArgument.
  void SetColours(int fg, int bg);
  void MoveCursor(int row, int col);
  void ClearScreen();
  void HideKeyLine();
  void WriteText(std::string_view text);
  void WriteNumber(long long n);
  void NextZone();
  void EndLine();

  bool KeyWaiting();
  std::string ReadKey();
  std::string ReadLine(std::string_view prompt = {}, Letters letters = Letters::AsTyped);
  // The last line ReadLine read, as typed, in UTF-8: the letters that code page 437 lacks, and
  // those that Letters::Plain stored plain, as they were typed ("útulný" for "utulny").
  const std::string& LineAsTyped() const { return lineAsTyped_; }
  std::string ReadItem(std::string_view prompt = {}, Letters letters = Letters::AsTyped);
  std::vector<double> ReadNumbers(int count, std::string_view prompt = {});

  void Pause(double seconds);
  void RestartMicroTimer();
  long long ReadMicroTimer();

  void SetHotkeyHandler(EventKey key, std::function<void()> handler);
  void EnableHotkey(EventKey key);
  // The handler receives the code of a failure and what failed (may be empty).
  void SetFailureHandler(std::function<void(int, const std::string&)> handler);
  // Run by the fatal report to close the data files before the program ends.
  void SetCloseHook(std::function<void()> hook);
  // Drops every handler and hook (their captures may not outlive the run); no step boundary.
  void DetachHandlers() noexcept;

  // One round of a waiting loop: serves pending hotkeys, then, unless a key is waiting or a
  // hotkey has run since the last such wait, blocks until some key arrives or the clock reaches
  // deadlineMicros
  // (-1: none).
  void WaitForInput(std::int64_t deadlineMicros = -1);
  // Waits until a typed key is waiting, without taking it; hotkeys are served meanwhile.
  void WaitUntilKeyWaiting();
  std::int64_t NowMicros() { return backend_.NowMicros(); }

  // A step boundary: pending hotkeys are served.
  void Step();
  // A failing operation: its code, and what failed for the report. Never returns.
  [[noreturn]] void Fail(int code, const std::string& detail = {});
  bool FailureEngaged() const { return failureEngaged_; }

  // While one lives, the steps in its scope count as one step: no hotkey is served and the
  // backend is not asked for keys (so a signal, too, takes effect only after it). A failure
  // releases every hold before its handler runs.
  class EventHold {
   public:
    explicit EventHold(TextConsole& con) : con_(con), epoch_(con.holdEpoch_) { ++con_.holdDepth_; }
    ~EventHold() {
      if (epoch_ == con_.holdEpoch_) --con_.holdDepth_;
    }
    EventHold(const EventHold&) = delete;
    EventHold& operator=(const EventHold&) = delete;

   private:
    TextConsole& con_;
    std::uint64_t epoch_;
  };

  const Screen& screen() const { return screen_; }
  int CursorRow() const { return screen_.cursorRow; }
  int CursorCol() const { return screen_.cursorCol; }
  int Foreground() const { return fg_; }

 private:
  struct Hotkey {
    std::function<void()> handler;
    bool enabled = false;
    bool running = false;
  };

  void Put(std::uint8_t ch);
  void Write(std::string_view text);
  void LineEnd();
  void ScrollUp();
  void BlankRow(int row);
  void Touch() { ++screen_.version; }
  std::string lineAsTyped_;
  void Accept(const std::vector<Key>& keys);
  void Pump();
  void ServeEvents();
  Key NextTypedKey();  // blocks; never serves hotkeys
  [[noreturn]] void FatalReport(int code, const std::string& detail);

  Backend& backend_;
  Screen screen_;
  int fg_ = LightGrey;
  int bg_ = Black;
  long scrolls_ = 0;  // scrolls of rows 1 to 24 so far
  bool keyLineHidden_ = false;
  std::array<Hotkey, EventKeyCount> hotkeys_{};
  std::deque<EventKey> pendingEvents_;
  std::deque<Key> typed_;
  std::vector<Key> incoming_;
  int holdDepth_ = 0;
  std::uint64_t holdEpoch_ = 0;  // raised when a failure releases the holds
  std::uint64_t served_ = 0;     // handlers run so far
  std::uint64_t servedBeforeWait_ = 0;
  std::function<void(int, const std::string&)> failureHandler_;
  bool failureEngaged_ = false;
  std::function<void()> closeHook_;
  std::int64_t timerStart_ = 0;
};

}  // namespace verbina
