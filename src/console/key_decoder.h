#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "console/key.h"

namespace verbina {

// Turns the bytes a terminal sends into keys. Pure: bytes and a clock in, keys out.
// A lone Esc is only known to be a key once no further byte has followed it for
// EscTimeoutMicros; Flush() with a later clock reading delivers it.
class KeyDecoder {
 public:
  static constexpr std::int64_t EscTimeoutMicros = 25'000;

  explicit KeyDecoder(bool utf8 = true) : utf8_(utf8) {}

  // Feeds bytes that arrived at time nowMicros; appends completed keys to out.
  void Feed(const std::uint8_t* bytes, std::size_t count, std::int64_t nowMicros, std::vector<Key>& out);
  void Feed(const std::string& bytes, std::int64_t nowMicros, std::vector<Key>& out) {
    Feed(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), nowMicros, out);
  }

  // Delivers what is pending once its timeout has passed (a lone Esc, a cut-off sequence).
  void Flush(std::int64_t nowMicros, std::vector<Key>& out);

  // The clock reading at which Flush would deliver something, or -1 when nothing is pending.
  std::int64_t Deadline() const;

 private:
  void Take(std::uint8_t b, std::vector<Key>& out);
  void Start(std::uint8_t b, std::uint8_t mods, std::vector<Key>& out);
  void Control(std::uint8_t b, std::uint8_t mods, std::vector<Key>& out);
  void TakeUtf8(std::uint8_t b, std::vector<Key>& out);
  void TakeSequence(std::uint8_t b, std::vector<Key>& out);
  void FinishCsi(std::uint8_t final, std::vector<Key>& out);
  void FinishSs3(std::uint8_t final, std::vector<Key>& out);
  void Emit(Key key, std::vector<Key>& out);
  void Drop();
  void ReleaseHeldEsc(std::vector<Key>& out);

  bool utf8_;
  // Bytes of an unfinished Esc sequence or UTF-8 character ("\x1b" + UTF-8 for Alt+character).
  std::string pending_;
  std::int64_t lastByteAt_ = 0;  // clock reading of the latest byte fed
  bool overflow_ = false;        // the pending sequence grew too long: swallow it up to its final byte
  bool pasting_ = false;         // between the bracketed paste markers
  bool heldEsc_ = false;         // an Esc came before the pending one: Alt, if a sequence follows
};

}  // namespace verbina
