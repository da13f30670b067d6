#pragma once

// The base of a folder: what the shipped dictionary put into it, at seeding or the last update,
// record by record, so that an update can tell an entry the user left alone from one they
// overwrote or added. The program never reads it; the tool's writers put it in place together
// with the data files.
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

namespace verbina::folder {

inline constexpr std::string_view BaseFileName = "verbina.base";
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

// Dotted versions compared part by part, numbers as numbers ("2026.12.9" < "2026.12.21"), any
// other part as text; a missing part is less than any. Negative, zero or positive.
int CompareVersions(std::string_view a, std::string_view b);

}  // namespace verbina::folder
