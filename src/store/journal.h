#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "store/record_file.h"

namespace verbina {

// The journal of a folder's unfinished change: what a writer is about to do, written whole and
// flushed before the change's first write and removed once the changed files are flushed. The
// next writer (under the folder's lock) finishes or undoes what it finds there.
inline constexpr std::string_view JournalFileName = ".verbina.journal";
// The largest journal a writer puts in place is a switch of the eleven files, the spelling file
// and the base, 554 bytes (twelve renames of 39 bytes, the base's of 49, the first and the last
// line); an overwrite writes under 200. A text of more than this, over 100 times that, is no
// journal of ours and is damaged.
inline constexpr long long MaxJournalBytes = 64 * 1024;

struct JournalStep {
  enum class Kind {
    Length,                 // the file is cut back to offset bytes
    Record,                 // bytes go back to the file at offset
    BuildIndexesFromWords,  // the four indexes are built again from the word files ("rebuild indexes")
    Rename,                 // from is renamed over to (names in the folder): files being switched
  };
  Kind kind = Kind::Length;
  int file = 0;
  std::int64_t offset = 0;
  std::string bytes;
  std::string from, to;

  static JournalStep Length(int file, std::int64_t length) {
    return {Kind::Length, file, length, {}, {}, {}};
  }
  static JournalStep Record(int file, std::int64_t offset, std::string bytes) {
    return {Kind::Record, file, offset, std::move(bytes), {}, {}};
  }
  static JournalStep BuildIndexesFromWords() { return {Kind::BuildIndexesFromWords, 0, 0, {}, {}, {}}; }
  static JournalStep Rename(std::string from, std::string to) {
    return {Kind::Rename, 0, 0, {}, std::move(from), std::move(to)};
  }
};

// Puts back what a Length or Record step kept: the file cut back, or the bytes written again.
// Answers 0 or an error number.
int UndoStep(RecordFile& file, const JournalStep& step);

// The journal as stored, and back: the line "verbina journal 2", a line per step, and the line
// "end crc32 XXXXXXXX", the CRC-32 of every line before it. Each version is put in place whole, so
// a text that fails its checksum or does not parse is no write cut short, and whether its change
// had begun cannot be known: Damaged. Version 1, which earlier builds wrote in place and closed
// with "end" alone, is read as they read it: cut off before that line it was written before
// anything changed (Torn); one that ends but does not parse is Damaged.
std::string JournalText(const std::vector<JournalStep>& steps);
struct JournalRead {
  enum class State { None, Torn, Damaged, Whole };
  State state = State::None;
  std::vector<JournalStep> steps;
  int error = 0;    // reading it failed with this error number
  std::string why;  // for some damage: why, in a few words ("70000 bytes, more than ...")
};
JournalRead ParseJournal(std::string_view text);
JournalRead ReadJournal(const std::string& folder);

// Each answers 0 or an error number. Writing puts the text in a new file of a temporary name
// (TemporaryPattern), flushes it, renames it over the journal's name (whatever stands there is
// replaced, never written through) and flushes the folder; removing flushes the folder.
int WriteJournal(const std::string& folder, const std::vector<JournalStep>& steps,
                 FileSystem& fileSystem = PosixFileSystem());
int RemoveJournal(const std::string& folder, FileSystem& fileSystem = PosixFileSystem());

// What recovering a journal does, as each program says it.
struct Recovery {
  bool entryTakenOut = false;    // a new entry that was not finished: the files cut back
  bool overwriteUndone = false;  // an overwrite that was not finished: the old words put back
  bool indexesRebuilt = false;   // a sort that was not finished: the indexes built from the word files
  bool filesSwitched =
      false;  // an import, repair, init, update or merge stopped while it switched files: finished
  bool Any() const { return entryTakenOut || overwriteUndone || indexesRebuilt || filesSwitched; }
};
Recovery RecoveryOf(const std::vector<JournalStep>& steps);
// "an unfinished new entry taken out; ..." in English.
std::string RecoveryText(const Recovery& recovery);

// What recovering a whole journal's steps would do in the folder as it stands that no change of a
// writer leaves to do: a file made longer (a length beyond its present one), a record written
// beyond its file's end or off the file's record boundaries, a rename of something that is not a
// regular file (a symbolic link, a folder). Recovery only ever finishes the renames of its own
// temporary files, cuts files back and puts records back where their file holds them (whole, or
// cut off at its end). Looks at the folder only (lstat and stat), creating nothing.
struct StepsCheck {
  std::string damage;  // what is wrong, for the user ("line 3 would make hol.ned longer ..."); empty: none
  int error = 0;       // a look at a file failed with this error number
  std::string what;    // that file's name
};
StepsCheck CheckSteps(const std::string& folder, const std::vector<JournalStep>& steps);

// Finishes or undoes the unfinished change of a folder, if its journal holds one, and removes the
// journal; the caller holds the folder's lock. A journal that is damaged, or whose steps CheckSteps
// finds wrong, is left as it is and nothing changes (EBADMSG). The indexes are rebuilt once
// however many steps ask for it. Answers 0 or an error number, with `what` naming what failed;
// the journal then stays for the next try. The files are opened, renamed and removed on
// fileSystem.
int RecoverFolder(const std::string& folder, FileSystem& fileSystem, Recovery& done, std::string& what);

}  // namespace verbina
