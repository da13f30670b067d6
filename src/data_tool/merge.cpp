#include "data_tool/merge.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "store/formats.h"

namespace verbina::data {

namespace {

using folder::RecordHash;
using Match = std::pair<std::size_t, std::size_t>;

constexpr std::size_t None = std::numeric_limits<std::size_t>::max();
constexpr std::size_t MostRecords = static_cast<std::size_t>(MaxRecordNumber);

std::size_t WordCount(Table table) { return static_cast<std::size_t>(TableLayoutOf(table).wordColumns); }

// Words joined so that no two lists of words give the same key: each after its length.
void AddToKey(std::string& key, std::string_view word) {
  key += static_cast<char>(word.size());
  key += word;
}

// A record's words, each of the table's fields.
std::string WordsKey(Table table, const Record& record) {
  std::string key;
  for (std::size_t c = 0; c < WordCount(table); ++c) AddToKey(key, record.words[c]);
  return key;
}

// What names a record for a person: its Dutch and English words, a verb's infinitive.
std::string NameKey(Table table, const Record& record) {
  std::string key;
  AddToKey(key, record.words[0]);
  if (table == Table::Entries) AddToKey(key, record.words[3]);
  return key;
}

// Places in a list, first to last, and the first of them not taken yet.
struct Places {
  std::vector<std::size_t> at;
  std::size_t next = 0;
};

// Positions by a key, each taken once, in the order they were added.
template <typename Key>
class Positions {
 public:
  void Add(const Key& key, std::size_t position) { places_[key].at.push_back(position); }
  // The first position of the key not taken yet, taken now; None when none is left.
  std::size_t Take(const Key& key) {
    const auto it = places_.find(key);
    if (it == places_.end() || it->second.next == it->second.at.size()) return None;
    return it->second.at[it->second.next++];
  }

 private:
  std::unordered_map<Key, Places> places_;
};

// With more pairs of equal hashes than this (a table of one record repeated), each hash is
// matched only with the one of its rank on the other side, which keeps the time and memory small.
constexpr std::size_t MostPairs = std::size_t{1} << 20;

}  // namespace

// The common start and end, then Hunt and Szymanski's method between them: time by the pairs of
// equal elements (one per element where the hashes are distinct) and a logarithm.
std::vector<Match> CommonSubsequence(const std::vector<RecordHash>& a, const std::vector<RecordHash>& b) {
  std::vector<Match> matches;
  std::size_t first = 0;
  for (; first < a.size() && first < b.size() && a[first] == b[first]; ++first)
    matches.emplace_back(first, first);
  std::size_t endA = a.size(), endB = b.size();
  for (; endA > first && endB > first && a[endA - 1] == b[endB - 1]; --endA, --endB) {
  }
  std::unordered_map<RecordHash, std::vector<std::size_t>> inB;
  for (std::size_t j = first; j < endB; ++j) inB[b[j]].push_back(j);
  std::size_t pairs = 0;
  for (std::size_t i = first; i < endA; ++i)
    if (const auto it = inB.find(a[i]); it != inB.end()) pairs += it->second.size();
  const bool ranked = pairs > MostPairs;
  std::unordered_map<RecordHash, std::size_t> rank;

  struct Link {
    std::size_t i, j, previous;
  };
  std::vector<Link> links;
  std::vector<std::size_t> ends;   // ends[k]: the least j that ends a common subsequence of k + 1
  std::vector<std::size_t> tails;  // the link that ends it
  auto extend = [&](std::size_t i, std::size_t j) {
    const auto at = std::lower_bound(ends.begin(), ends.end(), j);
    if (at != ends.end() && *at == j) return;
    const auto k = static_cast<std::size_t>(at - ends.begin());
    links.push_back({i, j, k == 0 ? None : tails[k - 1]});
    if (at == ends.end()) {
      ends.push_back(j);
      tails.push_back(links.size() - 1);
    } else {
      *at = j;
      tails[k] = links.size() - 1;
    }
  };
  for (std::size_t i = first; i < endA; ++i) {
    const auto it = inB.find(a[i]);
    if (it == inB.end()) continue;
    const std::vector<std::size_t>& places = it->second;
    if (ranked) {
      if (const std::size_t r = rank[a[i]]++; r < places.size()) extend(i, places[r]);
      continue;
    }
    // The last place first, so that one element of a ends at most one subsequence of each length.
    for (auto j = places.rbegin(); j != places.rend(); ++j) extend(i, *j);
  }
  const std::size_t before = matches.size();
  for (std::size_t l = tails.empty() ? None : tails.back(); l != None; l = links[l].previous)
    matches.emplace_back(links[l].i, links[l].j);
  std::reverse(matches.begin() + static_cast<std::ptrdiff_t>(before), matches.end());
  for (; endA < a.size(); ++endA, ++endB) matches.emplace_back(endA, endB);
  return matches;
}

namespace {

// A field that counts when records are compared by their words: not blank and not "─".
bool IsWord(std::string_view word) { return !word.empty() && word != EmptyWordMark; }

// The keys of each two of a record's words (with their fields).
std::vector<std::string> WordPairKeys(Table table, const Record& record) {
  std::vector<std::string> keys;
  const std::size_t count = WordCount(table);
  for (std::size_t c = 0; c < count; ++c) {
    for (std::size_t d = c + 1; d < count; ++d) {
      if (!IsWord(record.words[c]) || !IsWord(record.words[d])) continue;
      std::string key(1, static_cast<char>('0' + c * 4 + d));
      AddToKey(key, record.words[c]);
      AddToKey(key, record.words[d]);
      keys.push_back(std::move(key));
    }
  }
  return keys;
}

// The base and shipped records of one dictionary table, paired.
class Pairing {
 public:
  Pairing(std::size_t base, std::size_t shipped)
      : to(base, None), from(shipped, None), same(shipped, false) {}
  void Pair(std::size_t i, std::size_t j, bool equal) {
    to[i] = j;
    from[j] = i;
    same[j] = equal;
  }
  std::vector<std::size_t> to;    // the shipped record of each base record
  std::vector<std::size_t> from;  // the base record of each shipped record
  std::vector<bool> same;         // the shipped record is the base's unchanged
};

// Pairs each base record of a run (in order) with the first unpaired shipped record of the run
// that shares two words with the folder's record.
void PairBySharedWords(Table table, const std::vector<std::size_t>& bases,
                       const std::vector<std::size_t>& shipped, const std::vector<Record>& folderRecords,
                       const std::vector<Record>& shippedRecords, Pairing& pairing) {
  // The places in `shipped` of the records with each two words; `next` passes those taken.
  std::unordered_map<std::string, Places> byWords;
  for (std::size_t k = 0; k < shipped.size(); ++k)
    for (std::string& key : WordPairKeys(table, shippedRecords[shipped[k]]))
      byWords[std::move(key)].at.push_back(k);
  std::vector<bool> taken(shipped.size(), false);
  for (std::size_t i : bases) {
    if (i >= folderRecords.size()) continue;
    std::size_t best = None;
    for (const std::string& key : WordPairKeys(table, folderRecords[i])) {
      const auto it = byWords.find(key);
      if (it == byWords.end()) continue;
      Places& places = it->second;
      while (places.next < places.at.size() && taken[places.at[places.next]]) ++places.next;
      if (places.next < places.at.size()) best = std::min(best, places.at[places.next]);
    }
    if (best == None) continue;
    taken[best] = true;
    pairing.Pair(i, shipped[best], false);
  }
}

// Pairs the base records with the shipped ones: equal hashes in order, then those moved, then
// the runs between.
Pairing PairRecords(Table table, const std::vector<RecordHash>& base,
                    const std::vector<RecordHash>& shippedHashes, const std::vector<Record>& folderRecords,
                    const std::vector<Record>& shipped) {
  Pairing pairing(base.size(), shipped.size());
  const std::vector<Match> common = CommonSubsequence(base, shippedHashes);
  for (const auto& [i, j] : common) pairing.Pair(i, j, true);
  Positions<RecordHash> moved;
  for (std::size_t j = 0; j < shipped.size(); ++j)
    if (pairing.from[j] == None) moved.Add(shippedHashes[j], j);
  for (std::size_t i = 0; i < base.size(); ++i)
    if (pairing.to[i] == None)
      if (const std::size_t j = moved.Take(base[i]); j != None) pairing.Pair(i, j, true);

  std::vector<std::size_t> bases, ships;
  std::size_t i0 = 0, j0 = 0;
  for (std::size_t c = 0; c <= common.size(); ++c) {
    const std::size_t i1 = c < common.size() ? common[c].first : base.size();
    const std::size_t j1 = c < common.size() ? common[c].second : shipped.size();
    bases.clear();
    ships.clear();
    for (std::size_t i = i0; i < i1; ++i)
      if (pairing.to[i] == None) bases.push_back(i);
    for (std::size_t j = j0; j < j1; ++j)
      if (pairing.from[j] == None) ships.push_back(j);
    if (bases.size() == ships.size()) {
      for (std::size_t k = 0; k < bases.size(); ++k) pairing.Pair(bases[k], ships[k], false);
    } else if (!bases.empty() && !ships.empty()) {
      PairBySharedWords(table, bases, ships, folderRecords, shipped, pairing);
    }
    i0 = i1 + 1;
    j0 = j1 + 1;
  }
  return pairing;
}

// The table as it comes out: in each shipped place the folder's record placed there (None: the
// shipped one), then the user's own. What passes the bound is the last of the records added.
void Lay(TableMerge& merge, const std::vector<Record>& folderRecords, const std::vector<Record>& shipped,
         const std::vector<std::size_t>& placed, const std::vector<bool>& added,
         const std::vector<std::size_t>& own) {
  merge.records.reserve(shipped.size() + own.size());
  for (std::size_t j = 0; j < shipped.size(); ++j)
    merge.records.push_back(placed[j] == None ? shipped[j] : folderRecords[placed[j]]);
  for (std::size_t i : own) merge.records.push_back(folderRecords[i]);
  if (merge.records.size() <= MostRecords) return;
  std::size_t excess = merge.records.size() - MostRecords;
  for (std::size_t j = shipped.size(); j-- > 0 && excess > 0;) {
    if (!added[j]) continue;
    merge.overflow.push_back(shipped[j]);
    --excess;
  }
  std::reverse(merge.overflow.begin(), merge.overflow.end());
}

TableMerge UpdateWithoutBase(Table table, const std::vector<Record>& folderRecords,
                             const std::vector<Record>& shipped) {
  TableMerge merge;
  TableCounts& counts = merge.counts;
  const std::vector<RecordHash> shippedHashes = HashesOf(table, shipped);
  Positions<RecordHash> unmatched;
  for (std::size_t j = 0; j < shipped.size(); ++j) unmatched.Add(shippedHashes[j], j);
  std::vector<std::size_t> placed(shipped.size(), None);
  std::vector<bool> mine(folderRecords.size(), true);
  for (std::size_t i = 0; i < folderRecords.size(); ++i) {
    if (const std::size_t j = unmatched.Take(HashOf(table, folderRecords[i])); j != None) {
      placed[j] = i;
      mine[i] = false;
      ++counts.kept;
    }
  }
  Positions<std::string> byName;
  for (std::size_t i = 0; i < folderRecords.size(); ++i)
    if (mine[i]) byName.Add(NameKey(table, folderRecords[i]), i);
  std::vector<bool> added(shipped.size(), false);
  for (std::size_t j = 0; j < shipped.size(); ++j) {
    if (placed[j] != None) continue;
    if (const std::size_t i = byName.Take(NameKey(table, shipped[j])); i != None) {
      placed[j] = i;
      mine[i] = false;
      ++counts.conflicting;
      merge.conflicts.push_back(
          {Conflict::Kind::SameWordsShipped, static_cast<long>(j + 1), folderRecords[i], shipped[j]});
    } else {
      added[j] = true;
      ++counts.added;
    }
  }
  std::vector<std::size_t> own;
  for (std::size_t i = 0; i < folderRecords.size(); ++i)
    if (mine[i]) own.push_back(i);
  counts.kept += static_cast<long>(own.size());
  Lay(merge, folderRecords, shipped, placed, added, own);
  return merge;
}

}  // namespace

std::vector<Record> RecordsOf(const Sources& sources, Table table) {
  const std::vector<Row>& rows = sources.Rows(table);
  std::vector<Record> records;
  records.reserve(rows.size());
  for (std::size_t n = 0; n < rows.size(); ++n)
    records.push_back(
        {rows[n], table == Table::Entries && n < sources.spellings.size() ? sources.spellings[n] : ""});
  return records;
}

void PutRecords(Sources& sources, Table table, const std::vector<Record>& records) {
  std::vector<Row>& rows = sources.Rows(table);
  rows.clear();
  rows.reserve(records.size());
  for (const Record& record : records) rows.push_back(record.words);
  if (table != Table::Entries) return;
  sources.spellings.clear();
  if (std::none_of(records.begin(), records.end(), [](const Record& r) { return !r.spelling.empty(); }))
    return;
  sources.spellings.reserve(records.size());
  for (const Record& record : records) sources.spellings.push_back(record.spelling);
}

RecordHash HashOf(Table table, const Record& record) {
  const Row& w = record.words;
  if (table == Table::Entries) return folder::EntryHash({w[0], w[1], w[2], w[3]}, record.spelling);
  return folder::VerbHash(
      std::vector<std::string_view>(w.begin(), w.begin() + TableLayoutOf(table).wordColumns));
}

std::vector<RecordHash> HashesOf(Table table, const std::vector<Record>& records) {
  std::vector<RecordHash> hashes;
  hashes.reserve(records.size());
  for (const Record& record : records) hashes.push_back(HashOf(table, record));
  return hashes;
}

TableMerge UpdateTable(Table table, const std::vector<Record>& folderRecords,
                       const std::optional<std::vector<RecordHash>>& baseHashes,
                       const std::vector<Record>& shipped) {
  if (!baseHashes) return UpdateWithoutBase(table, folderRecords, shipped);
  const std::vector<RecordHash>& base = *baseHashes;
  const std::vector<RecordHash> shippedHashes = HashesOf(table, shipped);
  const std::vector<RecordHash> folderHashes = HashesOf(table, folderRecords);
  const Pairing pairing = PairRecords(table, base, shippedHashes, folderRecords, shipped);
  auto untouched = [&](std::size_t i) { return folderHashes[i] == base[i]; };

  TableMerge merge;
  TableCounts& counts = merge.counts;
  std::vector<std::size_t> placed(shipped.size(), None);
  std::vector<bool> added(shipped.size(), false);
  std::vector<std::size_t> additions;  // shipped records paired with no base record
  for (std::size_t j = 0; j < shipped.size(); ++j) {
    const std::size_t i = pairing.from[j];
    if (i == None) {
      additions.push_back(j);
    } else if (i >= folderRecords.size()) {
      added[j] = true;  // a base record the folder no longer holds
      ++counts.added;
    } else if (pairing.same[j] || folderHashes[i] == shippedHashes[j]) {
      placed[j] = i;
      ++counts.kept;
    } else if (untouched(i)) {
      ++counts.changed;
    } else {
      placed[j] = i;
      ++counts.conflicting;
      merge.conflicts.push_back(
          {Conflict::Kind::BothChanged, static_cast<long>(j + 1), folderRecords[i], shipped[j]});
    }
  }
  // The user's own: those overwritten whose shipped record was removed, and those added.
  std::vector<bool> mine(folderRecords.size(), false);
  for (std::size_t i = 0; i < folderRecords.size(); ++i) {
    if (i >= base.size()) {
      mine[i] = true;
    } else if (pairing.to[i] == None) {
      mine[i] = !untouched(i);
      if (untouched(i)) ++counts.removed;
    }
  }
  if (!additions.empty()) {
    Positions<RecordHash> own;
    for (std::size_t i = 0; i < folderRecords.size(); ++i)
      if (mine[i]) own.Add(folderHashes[i], i);
    for (std::size_t j : additions) {
      if (const std::size_t i = own.Take(shippedHashes[j]); i != None) {
        placed[j] = i;
        mine[i] = false;
        ++counts.kept;
      } else {
        added[j] = true;
        ++counts.added;
      }
    }
  }
  std::vector<std::size_t> own;
  for (std::size_t i = 0; i < folderRecords.size(); ++i) {
    if (!mine[i]) continue;
    own.push_back(i);
    if (i >= base.size()) {
      ++counts.kept;
    } else {
      ++counts.conflicting;
      merge.conflicts.push_back({Conflict::Kind::ShippedRemoved,
                                 static_cast<long>(shipped.size() + own.size()), folderRecords[i],
                                 std::nullopt});
    }
  }
  Lay(merge, folderRecords, shipped, placed, added, own);
  return merge;
}

TableMerge MergeTable(Table table, const std::vector<Record>& folderRecords,
                      const std::vector<Record>& source) {
  TableMerge merge;
  TableCounts& counts = merge.counts;
  std::unordered_set<std::string> seen;
  std::unordered_map<std::string, std::size_t> byName;
  for (std::size_t i = 0; i < folderRecords.size(); ++i) {
    seen.insert(WordsKey(table, folderRecords[i]));
    byName.emplace(NameKey(table, folderRecords[i]), i);
  }
  merge.records = folderRecords;
  counts.kept = static_cast<long>(folderRecords.size());
  for (const Record& record : source) {
    if (!seen.insert(WordsKey(table, record)).second) {
      ++counts.skipped;
    } else if (const auto it = byName.find(NameKey(table, record)); it != byName.end()) {
      ++counts.conflicting;
      merge.conflicts.push_back({Conflict::Kind::PossibleCorrection, static_cast<long>(it->second + 1),
                                 folderRecords[it->second], record});
    } else {
      merge.records.push_back(record);
      ++counts.added;
    }
  }
  if (merge.records.size() > MostRecords)
    merge.overflow.assign(
        merge.records.begin() + static_cast<std::ptrdiff_t>(std::max(MostRecords, folderRecords.size())),
        merge.records.end());
  return merge;
}

}  // namespace verbina::data
