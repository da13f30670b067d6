#include "store/journal.h"

#include <sys/file.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "store/checksum.h"
#include "store/dictionary_build.h"
#include "store/folder_image.h"
#include "store/formats.h"
#include "store/posix_io.h"
#include "store/spelling.h"
#include "store/temporary_files.h"

namespace verbina {

namespace {

// The first line names the format. Version 2 ends with its checksum line and is put in place by a
// rename; version 1, which earlier builds wrote in place, ends with "end" alone.
constexpr std::string_view FirstLine = "verbina journal 2";
constexpr std::string_view OldFirstLine = "verbina journal 1";
constexpr std::string_view OldEndLine = "end";
// The last line: this, then the CRC-32 of every line before it as 8 lower-case hex digits.
constexpr std::string_view ChecksumMark = "end crc32 ";

int FileNumberOf(std::string_view name) {
  for (int file = 1; file <= DataFileCount; ++file)
    if (LayoutOf(file).name == name) return file;
  return 0;
}

std::string Hex(std::string_view bytes) {
  static const char* digits = "0123456789abcdef";
  std::string text;
  for (char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    text += digits[b >> 4];
    text += digits[b & 15];
  }
  return text;
}

// The checksum line that closes a journal whose lines before it are `lines`.
std::string ChecksumLine(std::string_view lines) { return std::string(ChecksumMark) + Crc32Hex(lines); }

// True when the text's first line is `line`.
bool FirstLineIs(std::string_view text, std::string_view line) {
  return text.size() > line.size() && text.starts_with(line) && text[line.size()] == '\n';
}

bool FromHex(std::string_view text, std::string& bytes) {
  if (text.size() % 2 != 0) return false;
  bytes.clear();
  for (std::size_t i = 0; i < text.size(); i += 2) {
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data() + i, text.data() + i + 2, value, 16);
    if (error != std::errc() || end != text.data() + i + 2) return false;
    bytes += static_cast<char>(value);
  }
  return true;
}

std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  while (!line.empty()) {
    const std::size_t blank = line.find(' ');
    words.push_back(line.substr(0, blank));
    if (blank == std::string_view::npos) break;
    line.remove_prefix(blank + 1);
  }
  return words;
}

bool ParseOffset(std::string_view text, std::int64_t& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() && value >= 0;
}

// A rename only ever puts a temporary file of the folder over the data file, the spelling file or
// the base it was made for: from has the temporary-name pattern of to (".hol.ned.verbina-XXXXXX"
// for hol.ned).
bool SafeRename(std::string_view from, std::string_view to) {
  if ((FileNumberOf(to) == 0 && to != SpellingFileName && to != BaseFileName) || !IsTemporaryName(from))
    return false;
  const std::string pattern = TemporaryPattern(to);
  return from.size() == pattern.size() &&
         from.substr(0, from.size() - 6) == pattern.substr(0, pattern.size() - 6);
}

bool ParseStep(std::string_view line, JournalStep& step) {
  const std::vector<std::string_view> w = Words(line);
  if (w.size() == 3 && w[0] == "length") {
    step.kind = JournalStep::Kind::Length;
    step.file = FileNumberOf(w[1]);
    return step.file != 0 && ParseOffset(w[2], step.offset);
  }
  if (w.size() == 4 && w[0] == "record") {
    step.kind = JournalStep::Kind::Record;
    step.file = FileNumberOf(w[1]);
    return step.file != 0 && ParseOffset(w[2], step.offset) && FromHex(w[3], step.bytes) &&
           step.bytes.size() == static_cast<std::size_t>(LayoutOf(step.file).recordLength);
  }
  if (w.size() == 2 && w[0] == "rebuild" && w[1] == "indexes") {
    step.kind = JournalStep::Kind::BuildIndexesFromWords;
    return true;
  }
  if (w.size() == 3 && w[0] == "rename") {
    step.kind = JournalStep::Kind::Rename;
    step.from = std::string(w[1]);
    step.to = std::string(w[2]);
    return SafeRename(step.from, step.to);
  }
  return false;
}

// The data files that recovery opens, each once.
class OpenFiles {
 public:
  OpenFiles(const std::string& folder, FileSystem& fileSystem) : folder_(folder), fileSystem_(fileSystem) {}
  RecordFile* Get(int file, int& error) {
    auto& slot = files_[FileSlot(file)];
    if (!slot) slot = fileSystem_.Open(PathIn(folder_, LayoutOf(file).name), error);
    return slot.get();
  }
  // Flushes every file opened; the first error, naming its file.
  int SyncAll(std::string& what) {
    for (int file = 1; file <= DataFileCount; ++file) {
      auto& slot = files_[FileSlot(file)];
      if (!slot) continue;
      if (const int error = slot->Sync()) {
        what = DataFileName(file);
        return error;
      }
    }
    return 0;
  }

 private:
  const std::string& folder_;
  FileSystem& fileSystem_;
  std::array<std::unique_ptr<RecordFile>, DataFileCount> files_;
};

// The four indexes built again from the four word files: as many entries as hol.ned holds whole
// records (at most as many as an index can number).
int BuildIndexesFromWords(OpenFiles& files, std::string& what) {
  std::array<std::string, 4> words;
  long count = 0;
  for (int l = 1; l <= 4; ++l) {
    int error = 0;
    RecordFile* file = files.Get(WordFile(l), error);
    std::int64_t length = 0;
    if (file == nullptr || (error = file->Length(length)) != 0) {
      what = DataFileName(WordFile(l));
      return error;
    }
    if (l == 1) count = static_cast<long>(std::min<std::int64_t>(length / WordWidth, MaxRecordNumber));
    std::string& bytes = words[static_cast<std::size_t>(l - 1)];
    bytes.resize(static_cast<std::size_t>(count) * WordWidth);
    std::size_t got = 0;
    if ((error = file->ReadAt(0, bytes.data(), bytes.size(), got)) != 0) {
      what = DataFileName(WordFile(l));
      return error;
    }
    bytes.resize(got);
  }
  const std::array<std::string, 4> indexes =
      IndexFilesOfWordFiles({words[0], words[1], words[2], words[3]}, count);
  for (int l = 1; l <= 4; ++l) {
    const std::string& bytes = indexes[static_cast<std::size_t>(l - 1)];
    int error = 0;
    RecordFile* file = files.Get(IndexFile(l), error);
    if (file == nullptr || (error = file->WriteAt(0, bytes.data(), bytes.size())) != 0 ||
        (error = file->Truncate(static_cast<std::int64_t>(bytes.size()))) != 0) {
      what = DataFileName(IndexFile(l));
      return error;
    }
  }
  return 0;
}

}  // namespace

int UndoStep(RecordFile& file, const JournalStep& step) {
  return step.kind == JournalStep::Kind::Length
             ? file.Truncate(step.offset)
             : file.WriteAt(step.offset, step.bytes.data(), step.bytes.size());
}

std::string JournalText(const std::vector<JournalStep>& steps) {
  std::string text = std::string(FirstLine) + "\n";
  for (const JournalStep& step : steps) {
    switch (step.kind) {
      case JournalStep::Kind::Length:
        text += "length " + DataFileName(step.file) + " " + std::to_string(step.offset) + "\n";
        break;
      case JournalStep::Kind::Record:
        text += "record " + DataFileName(step.file) + " " + std::to_string(step.offset) + " " +
                Hex(step.bytes) + "\n";
        break;
      case JournalStep::Kind::BuildIndexesFromWords: text += "rebuild indexes\n"; break;
      case JournalStep::Kind::Rename: text += "rename " + step.from + " " + step.to + "\n"; break;
    }
  }
  return text += ChecksumLine(text) + "\n";
}

namespace {

// The steps of lines that each end with a line feed; false when one does not parse.
bool ParseSteps(std::string_view lines, std::vector<JournalStep>& steps) {
  while (!lines.empty()) {
    const std::size_t end = lines.find('\n');
    JournalStep step;
    if (end == std::string_view::npos || !ParseStep(lines.substr(0, end), step)) {
      steps.clear();
      return false;
    }
    steps.push_back(std::move(step));
    lines.remove_prefix(end + 1);
  }
  return true;
}

}  // namespace

JournalRead ParseJournal(std::string_view text) {
  JournalRead read;
  read.state = JournalRead::State::Damaged;
  std::string_view steps;  // the lines between the first and the last
  if (FirstLineIs(text, FirstLine)) {
    const std::size_t last = text.rfind('\n', text.size() - 2) + 1;  // where the last line starts
    if (!text.ends_with('\n') || last <= FirstLine.size() ||
        text.substr(last, text.size() - 1 - last) != ChecksumLine(text.substr(0, last)))
      return read;
    steps = text.substr(FirstLine.size() + 1, last - FirstLine.size() - 1);
  } else if (FirstLineIs(text, OldFirstLine) || (std::string(OldFirstLine) + "\n").starts_with(text)) {
    // Written in place and flushed before anything changed: cut off before its end line, it
    // records nothing yet. It never holds a checksum line (a version 2 text, its first line changed).
    const std::string ending = "\n" + std::string(OldEndLine) + "\n";
    if (text.find("\n" + std::string(ChecksumMark)) != std::string_view::npos) return read;
    if (!text.ends_with(ending)) {
      read.state = JournalRead::State::Torn;
      return read;
    }
    steps = text.substr(OldFirstLine.size() + 1, text.size() + 1 - ending.size() - OldFirstLine.size() - 1);
  } else {
    return read;
  }
  if (ParseSteps(steps, read.steps)) read.state = JournalRead::State::Whole;
  return read;
}

JournalRead ReadJournal(const std::string& folder) {
  const std::string path = PathIn(folder, JournalFileName);
  JournalRead read;
  struct stat info;
  if (::lstat(path.c_str(), &info) != 0) {
    if (errno != ENOENT) read.error = errno;
    return read;
  }
  if (!S_ISREG(info.st_mode) || info.st_size > MaxJournalBytes) {
    read.state = JournalRead::State::Damaged;
    if (S_ISREG(info.st_mode))
      read.why = std::to_string(info.st_size) + " bytes, more than a journal of any change (at most " +
                 std::to_string(MaxJournalBytes) + ")";
    return read;
  }
  std::string text;
  if (const int error = ReadWholeFile(path, text)) {
    read.error = error;
    return read;
  }
  return ParseJournal(text);
}

int WriteJournal(const std::string& folder, const std::vector<JournalStep>& steps, FileSystem& fileSystem) {
  // A new file beside the journal, flushed, then renamed over it: the journal's name holds the old
  // version or the new one, each whole, and nothing at that name is opened or written through.
  std::string path = PathIn(folder, TemporaryPattern(JournalFileName));
  const int fd = CreateUniqueFile(path);  // O_EXCL: never an existing file or a link
  if (fd < 0) return errno;
  LockDescriptor(fd, LOCK_EX | LOCK_NB);  // no leftover while it is written
  const mode_t mask = ::umask(077);
  ::umask(mask);
  int error = ChangeMode(fd, 0644 & ~mask);  // as open(2) creates it
  if (error == 0) error = fileSystem.WriteFile(path, JournalText(steps), WriteMode::Replace);
  if (error == 0) error = fileSystem.Rename(path, PathIn(folder, JournalFileName));
  if (error != 0) fileSystem.Remove(path);
  CloseDescriptor(fd);
  if (error == 0) error = fileSystem.SyncFolder(folder);
  return error;
}

int RemoveJournal(const std::string& folder, FileSystem& fileSystem) {
  if (const int error = fileSystem.Remove(PathIn(folder, JournalFileName)))
    return error == ENOENT ? 0 : error;
  return fileSystem.SyncFolder(folder);
}

Recovery RecoveryOf(const std::vector<JournalStep>& steps) {
  Recovery recovery;
  for (const JournalStep& step : steps) {
    switch (step.kind) {
      case JournalStep::Kind::Length: recovery.entryTakenOut = true; break;
      case JournalStep::Kind::Record: recovery.overwriteUndone = true; break;
      case JournalStep::Kind::BuildIndexesFromWords: recovery.indexesRebuilt = true; break;
      case JournalStep::Kind::Rename: break;
    }
  }
  // The old spelling file put back is part of undoing an entry; other renames switch files.
  for (const JournalStep& step : steps)
    if (step.kind == JournalStep::Kind::Rename &&
        !(step.to == SpellingFileName && (recovery.entryTakenOut || recovery.overwriteUndone)))
      recovery.filesSwitched = true;
  return recovery;
}

std::string RecoveryText(const Recovery& recovery) {
  std::string text;
  auto add = [&text](const char* part) { text += (text.empty() ? "" : "; ") + std::string(part); };
  if (recovery.entryTakenOut) add("an unfinished new entry taken out");
  if (recovery.overwriteUndone) add("an unfinished overwrite undone, the old words put back");
  if (recovery.indexesRebuilt) add("an unfinished sort completed, the indexes rebuilt from the word files");
  if (recovery.filesSwitched)
    add("an unfinished switch of files (import, repair, init, update or merge) completed");
  return text;
}

StepsCheck CheckSteps(const std::string& folder, const std::vector<JournalStep>& steps) {
  StepsCheck check;
  // The length of each data file as recovery will find it, once the renames are made: -1 until
  // looked at.
  std::array<std::int64_t, DataFileCount> lengths;
  lengths.fill(-1);
  auto look = [&](const std::string& name, bool follow, struct stat& info) {
    const std::string path = PathIn(folder, name);
    if ((follow ? ::stat(path.c_str(), &info) : ::lstat(path.c_str(), &info)) == 0) return true;
    if (errno != ENOENT) {
      check.error = errno;
      check.what = name;
    }
    return false;
  };
  auto line = [&steps](const JournalStep& step) {
    return "line " + std::to_string(&step - steps.data() + 2);  // the first line names the format
  };
  for (const JournalStep& step : steps) {
    if (step.kind != JournalStep::Kind::Rename) continue;
    struct stat info;
    if (!look(step.from, false, info)) {
      if (check.error != 0) return check;
      continue;  // renamed already
    }
    if (!S_ISREG(info.st_mode)) {
      check.damage = line(step) + " renames " + step.from + ", which is not a regular file";
      return check;
    }
    if (const int file = FileNumberOf(step.to)) lengths[FileSlot(file)] = info.st_size;
  }
  // Undone latest first, as recovery does: a file is only ever cut back, and a record goes back
  // on a record boundary where the file holds it (whole, or cut off at the file's end).
  for (auto step = steps.rbegin(); step != steps.rend(); ++step) {
    if (step->kind != JournalStep::Kind::Length && step->kind != JournalStep::Kind::Record) continue;
    const std::string name = DataFileName(step->file);
    std::int64_t& length = lengths[FileSlot(step->file)];
    if (length < 0) {
      struct stat info;
      length = 0;  // a missing file is created empty
      if (look(name, true, info)) {
        length = info.st_size;
      } else if (check.error != 0) {
        return check;
      }
    }
    if (step->kind == JournalStep::Kind::Length) {
      if (step->offset > length) {
        check.damage = line(*step) + " would make " + name + " longer (" + std::to_string(length) +
                       " bytes, not " + std::to_string(step->offset) + ")";
        return check;
      }
      length = step->offset;
      continue;
    }
    const std::int64_t recordLength = LayoutOf(step->file).recordLength;
    if (step->offset >= length) {
      check.damage = line(*step) + " writes a record beyond the end of " + name + " (" +
                     std::to_string(length) + " bytes)";
      return check;
    }
    if (step->offset % recordLength != 0) {
      check.damage = line(*step) + " writes off the record boundaries of " + name + " (" +
                     std::to_string(recordLength) + " bytes each)";
      return check;
    }
    length = std::max(length, step->offset + recordLength);  // a cut-off last record made whole
  }
  return check;
}

int RecoverFolder(const std::string& folder, FileSystem& fileSystem, Recovery& done, std::string& what) {
  done = Recovery{};
  const JournalRead journal = ReadJournal(folder);
  what = std::string(JournalFileName);
  if (journal.error != 0) return journal.error;
  switch (journal.state) {
    case JournalRead::State::None: return 0;
    case JournalRead::State::Torn: return RemoveJournal(folder, fileSystem);  // written before any change
    case JournalRead::State::Damaged: return EBADMSG;
    case JournalRead::State::Whole: break;
  }
  const StepsCheck check = CheckSteps(folder, journal.steps);
  if (check.error != 0) {
    what = check.what;
    return check.error;
  }
  if (!check.damage.empty()) return EBADMSG;
  // Files are switched first, so that the files opened afterwards are the new ones.
  bool renamed = false;
  for (const JournalStep& step : journal.steps) {
    if (step.kind != JournalStep::Kind::Rename) continue;
    const std::string from = PathIn(folder, step.from);
    struct stat info;
    if (::lstat(from.c_str(), &info) != 0) continue;  // renamed already
    if (!S_ISREG(info.st_mode)) return EBADMSG;       // replaced since it was checked
    if (const int error = fileSystem.Rename(from, PathIn(folder, step.to))) {
      what = step.to;
      return error;
    }
    renamed = true;
  }
  if (renamed) {
    if (const int error = fileSystem.SyncFolder(folder)) {
      what = folder;
      return error;
    }
  }
  OpenFiles files(folder, fileSystem);
  // Undone latest first, as the change would have been.
  for (auto step = journal.steps.rbegin(); step != journal.steps.rend(); ++step) {
    if (step->kind != JournalStep::Kind::Length && step->kind != JournalStep::Kind::Record) continue;
    int error = 0;
    RecordFile* file = files.Get(step->file, error);
    if (file != nullptr) error = UndoStep(*file, *step);
    if (error != 0) {
      what = DataFileName(step->file);
      return error;
    }
  }
  const bool rebuild = std::any_of(journal.steps.begin(), journal.steps.end(), [](const JournalStep& step) {
    return step.kind == JournalStep::Kind::BuildIndexesFromWords;
  });
  if (rebuild) {
    if (const int error = BuildIndexesFromWords(files, what)) return error;
  }
  if (const int error = files.SyncAll(what)) return error;
  what = std::string(JournalFileName);
  if (const int error = RemoveJournal(folder, fileSystem)) return error;
  done = RecoveryOf(journal.steps);
  return 0;
}

}  // namespace verbina
