#pragma once

// The base of a folder: what the shipped dictionary put into it, at seeding or the last update,
// record by record, so that an update can tell an entry the user left alone from one they
// overwrote or added. The seeding (Init, for init and the program's first start) and the tool's
// writers put it in place together with the data files; the program reads only its version
// (ReadBaseVersion), to say when a newer dictionary is shipped.
//
// The file, verbina.base, is ASCII text:
//
//   verbina base 1
//   version 2026.12.21
//   entries 8967
//   <16 hex digits>           one line per record 1..8967: the hash of the shipped entry there
//   verbs-nl 190
//   ...
//   verbs-de 201
//   ...
//   verbs-en 187
//   ...
//   end crc32 <8 hex digits>  CRC-32 of every byte before it
//
// A table whose base is not known has "-" for its count and no lines ("entries -"): each of its
// records counts as the user's unless it equals a shipped one. The version may be empty
// ("version" alone) when the shipped folder named none. Records past a table's count are the
// user's own additions.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/folder_image.h"
#include "store/formats.h"
#include "store/spelling.h"

namespace verbina::folder {

// The name is the store's, which lets the journal switch the file.
using verbina::BaseFileName;
// The file of a shipped data folder that names its dictionary's version, one line.
inline constexpr std::string_view ShippedVersionFileName = "verbina.version";
// Far more than four tables of 9,999 lines take; a longer base is not read.
constexpr std::size_t MaxBaseFileBytes = 1u << 20;

using RecordHash = std::uint64_t;

// The hash of an entry: its four stored words (code page 437, trailing blanks dropped) and its
// Slovak spelling (UTF-8; empty when it has none).
RecordHash EntryHash(const std::array<std::string_view, 4>& words, std::string_view spelling);
// The hash of a verb record: its stored forms, trailing blanks dropped.
RecordHash VerbHash(const std::vector<std::string_view>& forms);

// The four tables of a base, in the order of the source tables: the entries, then the Dutch,
// German and English verbs.
constexpr std::size_t BaseTables = 4;
inline constexpr std::array<std::string_view, BaseTables> BaseTableNames = {"entries", "verbs-nl", "verbs-de",
                                                                            "verbs-en"};
// The data file of each table: hol.ned for the entries (the first of their word files), then the
// verb files.
inline constexpr std::array<int, BaseTables> BaseTableFiles = {HolNed, HolGrm, NemGrm, AngGrm};

struct Base {
  std::string version;
  // The hash of each shipped record, record 1 first; none where the table's base is not known.
  std::array<std::optional<std::vector<RecordHash>>, BaseTables> tables;
  bool operator==(const Base&) const = default;
};

std::string BaseText(const Base& base);

struct BaseParse {
  std::optional<Base> base;  // none when damaged
  std::string why;           // what is wrong, "line 7: not a hash"
};
BaseParse ParseBase(std::string_view text);

// A folder's base as read.
struct BaseRead {
  enum class State {
    Missing,     // no file of that name
    Whole,       // read and well formed: base
    Damaged,     // read, but not well formed: why
    Unreadable,  // not a regular file, longer than MaxBaseFileBytes or failing to read: why (and error)
  };
  State state = State::Missing;
  Base base;
  std::string why;  // "line 7: not a hash", "not a regular file", "Permission denied"
  int error = 0;    // the error number of a failed read
};
BaseRead ReadBase(const std::string& folder);

// The base of what a folder holds: the entries of records 1 to the whole records of hol.ned (the
// four word fields of each and its valid spelling), each whole record of the three verb files (the
// fields of its layout), at most MaxRecordNumber of a table; with the version given.
Base BaseOfFolder(const FolderImage& files, const Spellings& spellings, std::string_view version);

// The version of the shipped data files in `shipped`: the first line of its verbina.version without
// blanks at either end; empty when there is none, it cannot be read or is not a plain version (at
// most 64 printable characters, none a blank).
std::string ShippedVersion(const std::string& shipped);

// The first lines of a folder's base alone, for the program, which never checks the rest.
struct BaseVersion {
  enum class State {
    Missing,  // no file of that name
    Read,     // its first lines name a base: version (empty when it names none)
    Damaged,  // something else: not a base, not a regular file, unreadable
  };
  State state = State::Missing;
  std::string version;
};
BaseVersion ReadBaseVersion(const std::string& folder);
// The same of a base read whole: damaged unless it is Whole or Missing.
BaseVersion VersionOf(const BaseRead& read);

// The note that a newer dictionary than the folder's is shipped in `shipped` ("a newer dictionary
// (2026.12.21) is shipped; ..."): when the shipped data names a version and the base names an
// older one, or the folder has no base and holds entries (seeded by an earlier build, or the
// user's own). Empty otherwise: a damaged base, shipped data that names no version, the shipped
// folder itself. Reads the shipped version and looks at hol.ned's length, nothing more.
std::string NewerDictionaryNote(const std::string& folder, const std::string& shipped,
                                const BaseVersion& base);

// Dotted versions compared part by part, numbers as numbers ("2026.12.9" < "2026.12.21"), any
// other part as text; a missing part is less than any. Negative, zero or positive.
int CompareVersions(std::string_view a, std::string_view b);

}  // namespace verbina::folder
