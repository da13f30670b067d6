#include "store/journal.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <memory>

#include "store/dictionary_build.h"
#include "store/folder_image.h"
#include "store/formats.h"
#include "store/temporary_files.h"

namespace verbina {

namespace {

constexpr std::string_view FirstLine = "verbina journal 1";
constexpr std::string_view EndLine = "end";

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

// A rename only ever puts a temporary file of the folder over one of its data files.
bool SafeRename(std::string_view from, std::string_view to) {
  return IsTemporaryName(from) && FileNumberOf(to) != 0;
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
    step.kind = JournalStep::Kind::RebuildIndexes;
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
    auto& slot = files_[static_cast<std::size_t>(file - 1)];
    if (!slot) slot = fileSystem_.Open(PathIn(folder_, LayoutOf(file).name), error);
    return slot.get();
  }
  // Flushes every file opened; the first error, naming its file.
  int SyncAll(std::string& what) {
    for (int file = 1; file <= DataFileCount; ++file) {
      auto& slot = files_[static_cast<std::size_t>(file - 1)];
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
int RebuildIndexes(OpenFiles& files, std::string& what) {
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
      case JournalStep::Kind::RebuildIndexes: text += "rebuild indexes\n"; break;
      case JournalStep::Kind::Rename: text += "rename " + step.from + " " + step.to + "\n"; break;
    }
  }
  return text += std::string(EndLine) + "\n";
}

JournalRead ParseJournal(std::string_view text) {
  JournalRead read;
  const std::string ending = "\n" + std::string(EndLine) + "\n";
  if (text.size() < ending.size() || text.substr(text.size() - ending.size()) != ending) {
    read.state = JournalRead::State::Torn;
    return read;
  }
  text.remove_suffix(ending.size() - 1);
  read.state = JournalRead::State::Damaged;
  const std::size_t first = text.find('\n');
  if (text.substr(0, first) != FirstLine) return read;
  text.remove_prefix(first + 1);
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    JournalStep step;
    if (!ParseStep(text.substr(0, end), step)) {
      read.steps.clear();
      return read;
    }
    read.steps.push_back(std::move(step));
    text.remove_prefix(end + 1);
  }
  read.state = JournalRead::State::Whole;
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
  if (!S_ISREG(info.st_mode) || info.st_size > 1 << 20) {
    read.state = JournalRead::State::Damaged;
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
  const int error =
      fileSystem.WriteFile(PathIn(folder, JournalFileName), JournalText(steps), WriteMode::Replace);
  return error != 0 ? error : fileSystem.SyncFolder(folder);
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
      case JournalStep::Kind::RebuildIndexes: recovery.indexesRebuilt = true; break;
      case JournalStep::Kind::Rename: recovery.filesSwitched = true; break;
    }
  }
  return recovery;
}

std::string RecoveryText(const Recovery& recovery) {
  std::string text;
  auto add = [&text](const char* part) { text += (text.empty() ? "" : "; ") + std::string(part); };
  if (recovery.entryTakenOut) add("an unfinished new entry taken out");
  if (recovery.overwriteUndone) add("an unfinished overwrite undone, the old words put back");
  if (recovery.indexesRebuilt) add("an unfinished sort completed, the indexes rebuilt from the word files");
  if (recovery.filesSwitched) add("an unfinished switch of files (import or repair) completed");
  return text;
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
  // Files are switched first, so that the files opened afterwards are the new ones.
  bool renamed = false;
  for (const JournalStep& step : journal.steps) {
    if (step.kind != JournalStep::Kind::Rename) continue;
    const std::string from = PathIn(folder, step.from);
    struct stat info;
    if (::lstat(from.c_str(), &info) != 0) continue;  // renamed already
    if (const int error = fileSystem.Rename(from, PathIn(folder, step.to))) {
      what = step.to;
      return error;
    }
    renamed = true;
  }
  if (renamed) {
    if (const int error = fileSystem.SyncFolder(folder)) return error;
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
  for (const JournalStep& step : journal.steps) {
    if (step.kind != JournalStep::Kind::RebuildIndexes) continue;
    if (const int error = RebuildIndexes(files, what)) return error;
  }
  if (const int error = files.SyncAll(what)) return error;
  what = std::string(JournalFileName);
  if (const int error = RemoveJournal(folder, fileSystem)) return error;
  done = RecoveryOf(journal.steps);
  return 0;
}

}  // namespace verbina
