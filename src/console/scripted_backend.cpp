/*
 * Feeds a program keys from two queues on a clock that moves only as the program polls or waits. A
 * poll counts down the timed keys; a wait takes a timed key first, then a burst, and turns to the
 * deadline only when both queues are empty.
 */
#include "console/scripted_backend.h"

#include <utility>

namespace verbina {

Key ScriptedBackend::CharKey(char c) {
  switch (c) {
    case '\r': return Key::Named(KeyName::Enter);
    case '\b': return Key::Named(KeyName::Backspace);
    case '\x1b': return Key::Named(KeyName::Esc);
    case '\t': return Key::Named(KeyName::Tab);
    default: return Key::Char(static_cast<std::uint8_t>(c));
  }
}

ScriptedBackend& ScriptedBackend::Type(std::string_view text) {
  for (char c : text) bursts_.push_back({CharKey(c)});
  return *this;
}

ScriptedBackend& ScriptedBackend::TypeAtOnce(std::string_view text) {
  std::vector<Key> burst;
  for (char c : text) burst.push_back(CharKey(c));
  bursts_.push_back(std::move(burst));
  return *this;
}

ScriptedBackend& ScriptedBackend::Press(KeyName name, std::uint8_t mods) {
  return Press(Key::Named(name, mods));
}

ScriptedBackend& ScriptedBackend::Press(Key key) {
  bursts_.push_back({key});
  return *this;
}

ScriptedBackend& ScriptedBackend::PressAtOnce(std::vector<Key> keys) {
  bursts_.push_back(std::move(keys));
  return *this;
}

ScriptedBackend& ScriptedBackend::PressAfterSteps(Key key, int steps) {
  timed_.push_back({key, steps});
  return *this;
}

void ScriptedBackend::Poll(const Screen&, std::vector<Key>& out) {
  ++clock_;
  // Only the front key counts down, so its steps run from the moment the key before it left: with
  // no waits between, keys queued with 3 and 2 arrive at polls 3 and 5.
  if (!timed_.empty() && --timed_.front().steps <= 0) {
    out.push_back(timed_.front().key);
    timed_.pop_front();
  }
}

void ScriptedBackend::Wait(const Screen& screen, std::int64_t deadlineMicros, std::vector<Key>& out) {
  ++waits_;
  if (onWait) onWait(screen);
  if (!timed_.empty()) {
    // The program waits before the key's moment: it arrives now.
    out.push_back(timed_.front().key);
    timed_.pop_front();
    return;
  }
  // A burst ends the wait with the clock unmoved, so queued keys come before a timeout.
  if (!bursts_.empty()) {
    out.insert(out.end(), bursts_.front().begin(), bursts_.front().end());
    bursts_.pop_front();
    return;
  }
  if (deadlineMicros < 0) throw ScriptEnded{};
  // A deadline already passed leaves the clock alone, so time never runs backwards.
  if (deadlineMicros > clock_) clock_ = deadlineMicros;
}

}  // namespace verbina
