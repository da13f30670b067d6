/*
 * Turns the records of a folder into 64-bit hashes and writes, reads and checks the text file that
 * keeps them. BaseOfFolder hashes records with EntryHash and VerbHash, BaseText writes the tables
 * under a closing CRC-32, and ReadBase passes the bytes of the file to ParseBase, which takes the
 * same layout apart again. ReadBaseVersion takes a shorter path through the first two lines,
 * sharing ParseVersionLine with the full parser. NewerDictionaryNote weighs a base's version
 * against ShippedVersion by CompareVersions. The hashes live on in written files, so hashing
 * differently would make old bases match no record.
 */
#include "folder/base.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "store/checksum.h"
#include "store/posix_io.h"

namespace verbina::folder {

namespace {

constexpr std::string_view FirstLine = "verbina base 1";
constexpr std::string_view VersionWord = "version";
constexpr std::string_view ChecksumMark = "end crc32 ";
constexpr std::size_t MostRecords = 9999;

std::string_view Trimmed(std::string_view field) {
  const std::size_t end = field.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string_view() : field.substr(0, end + 1);
}

// 64-bit FNV-1a, each field closed by a byte no stored word holds, then mixed so that every bit
// of the input reaches every bit of the hash.
class Hasher {
 public:
  void Add(std::string_view bytes) {
    for (char c : bytes) Byte(static_cast<unsigned char>(c));
    // The closing byte keeps field borders in the hash: "ab", "c" and "a", "bc" give different
    // byte sequences, and an empty field still counts because the multiplication runs.
    Byte(0);
  }
  RecordHash Done() const {
    RecordHash h = h_;
    // Each xor-shift and each multiplication by an odd number can be undone, so two different
    // states never mix to the same hash.
    h ^= h >> 30;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 27;
    h *= 0x94D049BB133111EBull;
    return h ^ (h >> 31);
  }

 private:
  void Byte(unsigned char b) {
    h_ ^= b;
    h_ *= 0x100000001B3ull;
  }
  RecordHash h_ = 0xCBF29CE484222325ull;
};

std::string HashText(RecordHash hash) {
  static constexpr char Digits[] = "0123456789abcdef";
  std::string text(16, '0');
  // The highest four bits come first: n = 0 shifts by 60, n = 15 by 0, so 0xAB becomes fourteen
  // zeros and "ab".
  for (int n = 0; n < 16; ++n) text[static_cast<std::size_t>(n)] = Digits[(hash >> (60 - 4 * n)) & 15u];
  return text;
}

bool ParseHash(std::string_view text, RecordHash& hash) {
  if (text.size() != 16) return false;
  // from_chars would also take capital digits; refusing them here leaves each hash one spelling,
  // the one HashText writes.
  for (char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), hash, 16);
  return error == std::errc() && end == text.data() + text.size();
}

bool ParseCount(std::string_view text, std::size_t& count) {
  // Four digits at most and no leading zero: "0" and "9999" pass, "007" and "10000" do not. The
  // length test also keeps the number far from overflow.
  if (text.empty() || text.size() > 4 || (text.size() > 1 && text[0] == '0')) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
  return error == std::errc() && end == text.data() + text.size() && count <= MostRecords;
}

// An empty version passes. Bytes above ASCII are refused whether char is signed (they are
// negative, below the blank) or unsigned (they are above '~').
bool VersionFits(std::string_view version) {
  for (char c : version)
    if (c <= ' ' || c > '~') return false;
  return true;
}

// A base's second line, "version" or "version V", into version: why it is not one, or none.
const char* ParseVersionLine(std::string_view line, std::string& version) {
  if (line != VersionWord && !line.starts_with(std::string(VersionWord) + ' ')) return "no version line";
  // The min keeps substr in range for "version" alone: its size is 7, and starting at 8 would
  // throw.
  version = std::string(line.substr(std::min(line.size(), VersionWord.size() + 1)));
  // An empty version must come from the bare word, so "version" passes and "version " with nothing
  // after the blank is refused. The version is already filled in when this fails, so a caller must
  // not use it then.
  if (version.empty() != (line == VersionWord) || !VersionFits(version))
    return "a version holds no blank or control code";
  return nullptr;
}

}  // namespace

RecordHash EntryHash(const std::array<std::string_view, 4>& words, std::string_view spelling) {
  Hasher hasher;
  for (std::string_view word : words) hasher.Add(Trimmed(word));
  // The spelling goes in untrimmed, unlike the words, so a blank at its end changes the hash.
  hasher.Add(spelling);
  return hasher.Done();
}

RecordHash VerbHash(const std::vector<std::string_view>& forms) {
  Hasher hasher;
  // Sets verb records apart: the same texts hashed as an entry start without this word.
  hasher.Add("verb");
  for (std::string_view form : forms) hasher.Add(Trimmed(form));
  return hasher.Done();
}

std::string BaseText(const Base& base) {
  std::string text(FirstLine);
  text += '\n';
  text += VersionWord;
  if (!base.version.empty()) text += ' ' + base.version;
  text += '\n';
  for (std::size_t t = 0; t < BaseTables; ++t) {
    text += BaseTableNames[t];
    const auto& hashes = base.tables[t];
    // A known table without records is written as 0, an unknown one as "-"; ParseBase keeps the
    // two apart.
    text += hashes ? ' ' + std::to_string(hashes->size()) + '\n' : std::string(" -\n");
    if (hashes)
      for (RecordHash hash : *hashes) text += HashText(hash) + '\n';
  }
  // The checksum covers the text up to and including the line feed before its own line, the same
  // range ParseBase checks.
  return text + std::string(ChecksumMark) + Crc32Hex(text) + '\n';
}

BaseParse ParseBase(std::string_view text) {
  BaseParse parse;
  long lineNumber = 0;
  std::size_t at = 0;
  // The next line without its line feed; false at the end or before a line with none.
  auto next = [&](std::string_view& line) {
    ++lineNumber;
    const std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) return false;
    line = text.substr(at, end - at);
    at = end + 1;
    return true;
  };
  auto damaged = [&](const std::string& why) {
    parse.why = (lineNumber > 0 ? "line " + std::to_string(lineNumber) + ": " : std::string()) + why;
    return parse;
  };
  if (text.size() > MaxBaseFileBytes) return damaged("longer than a base can be");
  std::string_view line;
  if (!next(line) || line != FirstLine)
    return damaged("not a base (its first line is not \"verbina base 1\")");
  Base base;
  if (!next(line)) return damaged("no version line");
  if (const char* why = ParseVersionLine(line, base.version)) return damaged(why);
  for (std::size_t t = 0; t < BaseTables; ++t) {
    const std::string name(BaseTableNames[t]);
    if (!next(line) || !line.starts_with(name + ' ')) return damaged("\"" + name + "\" expected");
    const std::string_view count = line.substr(name.size() + 1);
    // The optional stays empty here, whereas a count of 0 makes an empty vector below.
    if (count == "-") continue;
    std::size_t records = 0;
    if (!ParseCount(count, records)) return damaged("not a count of records (0 to 9999, or -)");
    std::vector<RecordHash>& hashes = base.tables[t].emplace();
    // ParseCount has limited the number to 9999, so a false count reserves less than 80 KB before
    // the absent lines are noticed.
    hashes.reserve(records);
    for (std::size_t n = 0; n < records; ++n) {
      RecordHash hash = 0;
      if (!next(line) || !ParseHash(line, hash)) return damaged("not a hash (16 hex digits)");
      hashes.push_back(hash);
    }
  }
  // Taken before the checksum line is read, since next moves the position past it.
  const std::size_t checked = at;
  if (!next(line) || !line.starts_with(ChecksumMark)) return damaged("no checksum line");
  if (line.substr(ChecksumMark.size()) != Crc32Hex(text.substr(0, checked)))
    return damaged("the checksum does not match: the file was changed or cut");
  if (at != text.size()) return damaged("more after the checksum line");
  // The base is handed over only after every check, so a damaged result never carries a partly
  // filled one.
  parse.base = std::move(base);
  return parse;
}

BaseRead ReadBase(const std::string& folder) {
  BaseRead read;
  std::string text;
  long long length = 0;
  const int error = ReadFileStart(PathIn(folder, BaseFileName), MaxBaseFileBytes + 1, text, length);
  if (error == ENOENT) return read;
  // Stands for each failure below; only a file that gets as far as ParseBase replaces it with
  // Whole or Damaged.
  read.state = BaseRead::State::Unreadable;
  if (error == EINVAL || error == EISDIR) {
    read.why = "not a regular file";
  } else if (error != 0) {
    read.error = error;
    read.why = std::strerror(error);
  } else if (length > static_cast<long long>(MaxBaseFileBytes)) {
    read.why = std::to_string(length) + " bytes, more than a base can be (" +
               std::to_string(MaxBaseFileBytes) + "); not read";
  } else {
    BaseParse parse = ParseBase(text);
    read.state = parse.base ? BaseRead::State::Whole : BaseRead::State::Damaged;
    if (parse.base) read.base = std::move(*parse.base);
    read.why = std::move(parse.why);
  }
  return read;
}

Base BaseOfFolder(const FolderImage& files, const Spellings& spellings, std::string_view version) {
  Base base;
  base.version = std::string(version);
  for (std::size_t t = 0; t < BaseTables; ++t) {
    const int file = BaseTableFiles[t];
    std::vector<RecordHash>& hashes = base.tables[t].emplace();
    // For the entries, hol.ned alone sets the count; the other three word files are read by the
    // same record numbers.
    const long records = std::min(files.WholeRecords(file), MaxRecordNumber);
    hashes.reserve(static_cast<std::size_t>(records));
    for (long r = 1; r <= records; ++r) {
      if (file == HolNed) {
        // Dutch, German, Slovak, English: the order is part of the hash and has to stay the same
        // as in bases already written. Record r lands at index r - 1.
        hashes.push_back(EntryHash({files.Record(HolNed, r), files.Record(NemNed, r), files.Record(SloNed, r),
                                    files.Record(AngNed, r)},
                                   spellings.Of(r)));
        continue;
      }
      const std::string_view record = files.Record(file, r);
      std::vector<std::string_view> forms;
      for (int field = 1; field <= LayoutOf(file).fieldCount; ++field)
        forms.push_back(FieldIn(record, file, field));
      hashes.push_back(VerbHash(forms));
    }
  }
  return base;
}

std::string ShippedVersion(const std::string& shipped) {
  constexpr std::size_t Longest = 64;
  std::string text;
  long long length = 0;
  if (ReadFileStart(PathIn(shipped, ShippedVersionFileName), 4 * Longest, text, length) != 0) return {};
  std::string_view line(text);
  line = line.substr(0, line.find('\n'));
  const std::size_t start = line.find_first_not_of(" \t\r");
  if (start == std::string_view::npos) return {};
  // Carriage returns count as blanks, so a line ended by CR LF works: " 2026.12.21\r" starts at 1,
  // ends at 10 and gives the ten characters between.
  line = line.substr(start, line.find_last_not_of(" \t\r") + 1 - start);
  return line.size() <= Longest && VersionFits(line) ? std::string(line) : std::string();
}

BaseVersion ReadBaseVersion(const std::string& folder) {
  BaseVersion read;
  std::string text;
  long long length = 0;
  const int error = ReadFileStart(PathIn(folder, BaseFileName), 256, text, length);
  if (error == ENOENT) return read;
  read.state = BaseVersion::State::Damaged;
  const std::size_t first = text.find('\n');
  const std::size_t second = first == std::string::npos ? first : text.find('\n', first + 1);
  // The order of the tests matters: once second is known to exist, first does too, and the substr
  // calls after it stay in range.
  if (error != 0 || second == std::string::npos || std::string_view(text).substr(0, first) != FirstLine ||
      ParseVersionLine(std::string_view(text).substr(first + 1, second - first - 1), read.version) !=
          nullptr) {
    // ParseVersionLine may have left a refused version behind.
    read.version.clear();
    return read;
  }
  read.state = BaseVersion::State::Read;
  return read;
}

BaseVersion VersionOf(const BaseRead& read) {
  switch (read.state) {
    case BaseRead::State::Missing: return {};
    case BaseRead::State::Whole: return {BaseVersion::State::Read, read.base.version};
    case BaseRead::State::Damaged:
    case BaseRead::State::Unreadable: break;
  }
  return {BaseVersion::State::Damaged, {}};
}

std::string NewerDictionaryNote(const std::string& folder, const std::string& shipped,
                                const BaseVersion& base) {
  if (base.state == BaseVersion::State::Damaged) return {};
  const std::string version = ShippedVersion(shipped);
  std::error_code error;
  // When the folders cannot be compared, equivalent returns false and sets error instead of
  // throwing, and the two then count as different.
  if (version.empty() || std::filesystem::equivalent(folder, shipped, error)) return {};
  const std::string note = "a newer dictionary (" + version +
                           ") is shipped; 'verbina-data update' brings it in and keeps your own words";
  // A base that names no version counts as older, because CompareVersions puts an empty text below
  // any other.
  if (base.state == BaseVersion::State::Read) return CompareVersions(version, base.version) > 0 ? note : "";
  struct stat info;
  const std::string words = PathIn(folder, LayoutOf(HolNed).name);
  // Less than one word's width in hol.ned means no entry, so a new or empty folder gets no note.
  if (::stat(words.c_str(), &info) != 0 || info.st_size < static_cast<off_t>(WordWidth)) return {};
  return note + " (the folder names no dictionary it came from: seeded by an earlier build, or your own)";
}

int CompareVersions(std::string_view a, std::string_view b) {
  auto part = [](std::string_view& rest) {
    const std::size_t dot = rest.find('.');
    const std::string_view part = rest.substr(0, dot);
    // A dot at the end leaves an empty rest, so "1." equals "1".
    rest = dot == std::string_view::npos ? std::string_view() : rest.substr(dot + 1);
    return part;
  };
  auto number = [](std::string_view text, unsigned long long& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && error == std::errc() && end == text.data() + text.size();
  };
  while (!a.empty() || !b.empty()) {
    // The text that runs out first is the lesser: "1" comes before "1.0".
    if (a.empty()) return -1;
    if (b.empty()) return 1;
    const std::string_view x = part(a), y = part(b);
    unsigned long long m = 0, n = 0;
    // "2026.12.9" against "2026.12.21" gives two equal parts, then 9 < 21 and -1. Leading zeros do
    // not count ("02" equals "2"), and a number too large for the type is compared as text.
    if (number(x, m) && number(y, n)) {
      if (m != n) return m < n ? -1 : 1;
    } else if (const int order = x.compare(y); order != 0) {
      return order < 0 ? -1 : 1;
    }
  }
  return 0;
}

}  // namespace verbina::folder
