#pragma once

// The rules of update and merge, table by table, on records in memory: what a folder's table
// becomes when a newer shipped dictionary comes in over its base (UpdateTable), or when the
// records of another dictionary are added to it (MergeTable). No file is read or written here.

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "data_tool/sources.h"
#include "folder/base.h"

namespace verbina::data {

// A record of a table: its words as stored (code page 437, without padding) and, for an entry,
// its Slovak spelling (UTF-8; empty when it has none).
struct Record {
  Row words;
  std::string spelling;
  bool operator==(const Record&) const = default;
};

// The records of a table of the sources, and the sources with a table's records put back.
std::vector<Record> RecordsOf(const Sources& sources, Table table);
void PutRecords(Sources& sources, Table table, const std::vector<Record>& records);

// What a base holds for a record: EntryHash of an entry's four words and its spelling, VerbHash
// of a verb's forms (those of the table's layout).
folder::RecordHash HashOf(Table table, const Record& record);
std::vector<folder::RecordHash> HashesOf(Table table, const std::vector<Record>& records);

// A record that is kept as the folder has it while the other dictionary has it otherwise.
struct Conflict {
  enum class Kind {
    BothChanged,         // overwritten by the user, changed in the shipped dictionary
    ShippedRemoved,      // overwritten by the user, removed from the shipped dictionary
    SameWordsShipped,    // no base: a shipped record with the Dutch and English words of the user's
    PossibleCorrection,  // merge: a source record with the Dutch and English words of the folder's
  };
  Kind kind;
  long record = 0;  // the folder's record (from 1) as it comes out
  Record mine;
  std::optional<Record> theirs;  // the shipped or source record; none when it was removed
};

// What became of a table's records. Update: every record of the folder is changed (it takes the
// shipped words), removed, kept, or kept and conflicting; added are the shipped records that it
// gains. Merge: added are the source's records appended, skipped those the folder holds already
// (or that the source repeats), and conflicting the possible corrections, not applied.
struct TableCounts {
  long added = 0, changed = 0, removed = 0, kept = 0, conflicting = 0, skipped = 0;
  bool operator==(const TableCounts&) const = default;
};

struct TableMerge {
  std::vector<Record> records;  // the table as it comes out
  TableCounts counts;
  std::vector<Conflict> conflicts;  // update: in record order; merge: in the source's order
  // The added records that would come past MaxRecordNumber: when there are any, nothing may be
  // applied.
  std::vector<Record> overflow;
};

// A longest common subsequence of two lists of hashes, as the pairs of positions matched (from 0),
// in order. Takes time by the pairs of equal hashes, not by the product of the lengths.
std::vector<std::pair<std::size_t, std::size_t>> CommonSubsequence(const std::vector<folder::RecordHash>& a,
                                                                   const std::vector<folder::RecordHash>& b);

// A table of the folder (`folderRecords`) updated to the shipped one (`shipped`) over the base's hashes of
// it (none when the base does not know the table). With a base of m records, folder record r <= m
// is untouched when its hash is the base's r, else overwritten by the user; one past m is the
// user's own. The base and the shipped hashes are matched as their longest common subsequence;
// an unmatched base record and an unmatched shipped one with equal hashes are the same record,
// moved; the rest of each run of unmatched records between two matches is paired as changes: one
// for one in order when the run has as many of each, else each base record (in order) with the
// first unpaired shipped one of the run that shares at least two words with it (in the same
// field; a blank or "─" is no word), where the base's words are the folder's. An unpaired base
// record was removed, an unpaired shipped one is added. Then: untouched and the same, kept;
// untouched and changed, changed; untouched and removed, removed; overwritten, kept with the
// user's words, and a conflict when the shipped record changed (unless to the user's words) or
// was removed, the removed one going among the user's own; a base record past the folder's end
// comes back as added (unless removed). A shipped record to be added that equals one of the
// user's own takes that record in its place. Without a base, a folder record equal to a shipped
// one (each matched once) is kept as shipped, every other is the user's; a shipped record the
// folder lacks is added, unless it has the Dutch and English words (verbs: the infinitive) of one
// of the user's records, which is then kept in its place, a conflict. The result: the shipped
// records in the shipped order (the user's words where the user overwrote), then the user's own
// in folder order.
TableMerge UpdateTable(Table table, const std::vector<Record>& folderRecords,
                       const std::optional<std::vector<folder::RecordHash>>& base,
                       const std::vector<Record>& shipped);

// The source's records that the folder lacks, appended in source order, each once: a record with
// the same words as one of the folder's (entries: the four words, verbs: every form) is skipped,
// one with the Dutch and English words (verbs: the infinitive) of one of the folder's but other
// words elsewhere is a possible correction, not applied.
TableMerge MergeTable(Table table, const std::vector<Record>& folderRecords,
                      const std::vector<Record>& source);

}  // namespace verbina::data
