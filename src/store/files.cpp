#include "store/files.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "store/folder_image.h"
#include "store/formats.h"
#include "store/temporary_files.h"

namespace verbina {

namespace {

// A record may not start beyond the largest 32-bit signed file offset.
constexpr double MaxRecordOffset = 2147483647.0;

// Halves round up.
double Rounded(double n) { return std::floor(n + 0.5); }

std::string RecordText(double record) {
  char text[32];
  auto result = std::to_chars(text, text + sizeof text, record);
  return std::string(text, result.ptr);
}

std::string RecordWhat(int file, double record) {
  return std::string(LayoutOf(file).name) + ", record " + RecordText(record);
}

// Put before a failure's detail when the undo of the change did not succeed.
constexpr std::string_view UndoFailed = "undo failed, next start recovers: ";

}  // namespace

DataFiles::DataFiles(StepHooks& hooks, std::string directory, FileSystem& fileSystem)
    : hooks_(hooks), directory_(std::move(directory)), fileSystem_(fileSystem) {
  for (int file = 1; file <= DataFileCount; ++file) {
    buffers_[FileSlot(file)].assign(static_cast<std::size_t>(RecordLength(file)), '\0');
  }
}

DataFiles::~DataFiles() { CloseDataFiles(); }

std::string_view DataFiles::FileName(int file) {
  return ValidFile(file) ? LayoutOf(file).name : std::string_view();
}

int DataFiles::RecordLength(int file) { return ValidFile(file) ? LayoutOf(file).recordLength : 0; }

bool DataFiles::IsOpen(int file) const { return ValidFile(file) && files_[FileSlot(file)] != nullptr; }

int DataFiles::FailureCode(int error) {
  switch (error) {
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
    case EISDIR: return AccessDenied;
    case EMFILE:
    case ENFILE: return TooManyFiles;
    case ENOMEM: return OutOfMemory;
    default: return FileSystemFailure;
  }
}

int DataFiles::OpenFailureCode(int error) {
  switch (error) {
    case EMFILE:
    case ENFILE: return TooManyFiles;
    case ENOMEM: return OutOfMemory;
    default: return AccessDenied;  // the file cannot be opened or created for reading and writing
  }
}

void DataFiles::FailWith(int code, const std::string& what) {
  if (change_ != nullptr && !change_->RollBack()) {
    hooks_.Fail(code, std::string(UndoFailed) + what);
  }
  hooks_.Fail(code, what);
  std::abort();  // Fail never returns
}

void DataFiles::FailSystem(const std::string& what, int error) {
  FailWith(FailureCode(error), what + ": " + std::strerror(error));
}

std::int64_t DataFiles::LengthOf(int file) {
  std::int64_t length = 0;
  if (int error = files_[FileSlot(file)]->Length(length)) {
    FailSystem(std::string(FileName(file)), error);
  }
  return length;
}

void DataFiles::OpenDataFiles() {
  hooks_.Step();
  CloseFiles();
  if (!lock_.Held()) {
    if (const std::string refusal = lock_.Take(directory_, fileSystem_); !refusal.empty())
      FailWith(AccessDenied, refusal);
  }
  std::string what;
  if (const int error = RecoverFolder(directory_, fileSystem_, recovered_, what)) {
    FailSystem(what + " (recovering an unfinished change)", error);
  }
  journalPending_ = false;
  RemoveLeftovers(directory_, fileSystem_);
  for (int file = 1; file <= DataFileCount; ++file) {
    int error = 0;
    std::unique_ptr<RecordFile> opened = fileSystem_.Open(PathIn(directory_, FileName(file)), error);
    if (!opened) {
      std::string name(FileName(file));
      FailWith(OpenFailureCode(error),
               error == EINVAL ? name + ": not a regular file" : name + ": " + std::strerror(error));
    }
    files_[FileSlot(file)] = std::move(opened);
  }
  double records = static_cast<double>(LengthOf(HolNed)) / RecordLength(HolNed);
  std::array<long, 3> verbs{};
  for (int file = HolGrm; file <= AngGrm; ++file) {
    verbs[static_cast<std::size_t>(file - HolGrm)] = static_cast<long>(LengthOf(file) / RecordLength(file));
  }
  recordCount_ = records;
  VerbCount = verbs;
}

std::int64_t DataFiles::RecordOffset(int file, double n) {
  if (!IsOpen(file)) {
    if (!ValidFile(file)) FailWith(FileSystemFailure, "file " + std::to_string(file) + ": no such data file");
    FailWith(FileSystemFailure, std::string(FileName(file)) + ": not open");
  }
  double record = Rounded(n);
  double length = RecordLength(file);
  // Negated comparisons, so that NaN fails as well.
  if (!(record >= 1.0) || !((record - 1.0) * length <= MaxRecordOffset)) {
    FailWith(BadRecordNumber, RecordWhat(file, record));
  }
  return (static_cast<std::int64_t>(record) - 1) * RecordLength(file);
}

void DataFiles::ReadRecord(int file, double n) {
  hooks_.Step();
  std::int64_t offset = RecordOffset(file, n);
  std::vector<char>& buffer = buffers_[FileSlot(file)];
  std::size_t got = 0;
  if (int error = files_[FileSlot(file)]->ReadAt(offset, buffer.data(), buffer.size(), got)) {
    FailSystem(RecordWhat(file, Rounded(n)), error);
  }
  std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(got), buffer.end(), '\0');
}

void DataFiles::JournalBeforeWrite() {
  if (change_ != nullptr && change_->journaled_ && !change_->journalStarted_) {
    change_->journalStarted_ = true;
    if (const int error = WriteJournal(directory_, ChangeJournal(*change_), fileSystem_))
      FailSystem(std::string(JournalFileName), error);
  }
  if (sorting_ && !sortOwed_) {
    sortOwed_ = true;
    if (const int error = WriteJournal(directory_, {JournalStep::BuildIndexesFromWords()}, fileSystem_))
      FailSystem(std::string(JournalFileName), error);
  }
  if (change_ != nullptr) change_->written_ = true;  // from here on the undo has work to do
}

std::vector<JournalStep> DataFiles::ChangeJournal(const Change& change) const {
  std::vector<JournalStep> steps = change.steps_;
  for (const auto& [backup, name] : change.backups_) steps.push_back(JournalStep::Rename(backup, name));
  if (sortOwed_) steps.push_back(JournalStep::BuildIndexesFromWords());  // still owed after the undo
  return steps;
}

int DataFiles::SettleJournal() {
  return sortOwed_ ? WriteJournal(directory_, {JournalStep::BuildIndexesFromWords()}, fileSystem_)
                   : RemoveJournal(directory_, fileSystem_);
}

int DataFiles::SyncFiles(const std::vector<int>& files, std::string& what) {
  for (int file : files) {
    RecordFile* open = IsOpen(file) ? files_[FileSlot(file)].get() : nullptr;
    if (open == nullptr) continue;
    if (const int error = open->Sync()) {
      what = std::string(FileName(file));
      return error;
    }
  }
  return 0;
}

void DataFiles::RecoverPending() {
  if (!journalPending_) return;
  Recovery done;
  std::string what;
  if (const int error = RecoverFolder(directory_, fileSystem_, done, what)) FailSystem(what, error);
  journalPending_ = false;
  sortOwed_ = false;
}

void DataFiles::WriteRecord(int file, double n) {
  hooks_.Step();
  std::int64_t offset = RecordOffset(file, n);
  JournalBeforeWrite();
  const std::vector<char>& buffer = buffers_[FileSlot(file)];
  if (int error = files_[FileSlot(file)]->WriteAt(offset, buffer.data(), buffer.size())) {
    FailSystem(RecordWhat(file, Rounded(n)), error);
  }
}

void DataFiles::CloseFiles() noexcept {
  // An unfinished change (the program ends in the middle of an entry) is taken back.
  if (change_ != nullptr) change_->RollBack();
  sorting_ = false;
  if ((journalPending_ || sortOwed_) && lock_.Held()) {
    // A sort that is owed or a failed undo: finished now if it can be, else at the next start.
    Recovery done;
    std::string what;
    if (RecoverFolder(directory_, fileSystem_, done, what) == 0) journalPending_ = sortOwed_ = false;
  }
  for (auto& file : files_) file.reset();  // each flushes and closes its descriptor
}

void DataFiles::CloseDataFiles() {
  CloseFiles();
  journalPending_ = sortOwed_ = false;
  lock_.Release();
}

DataFiles::Change::Change(DataFiles& files) : files_(files) {
  if (files_.change_ != nullptr) throw std::logic_error("a change of the data files is open already");
  files_.RecoverPending();
  journaled_ = !files_.sorting_;
  files_.change_ = this;
}

DataFiles::Change::~Change() { RollBack(); }

void DataFiles::Change::Keep(JournalStep step) {
  if (!open_) throw std::logic_error("the change is over");
  if (written_) throw std::logic_error("a change keeps what it changes before its first write");
  steps_.push_back(std::move(step));
}

void DataFiles::Change::KeepLength(int file) {
  files_.RecordOffset(file, 1);  // fails for a file that is not open
  Keep(JournalStep::Length(file, files_.LengthOf(file)));
}

void DataFiles::Change::KeepRecord(int file, double n, std::string_view bytes) {
  if (!ValidFile(file) || bytes.size() != static_cast<std::size_t>(RecordLength(file)))
    throw std::logic_error("a kept record must be one whole record of its file");
  const std::int64_t offset = files_.RecordOffset(file, n);
  // Inside a sort nothing of this reaches a journal (recovery builds the indexes from the word
  // files): the record is kept as it is, without asking the file's length at every write.
  if (!journaled_) return Keep(JournalStep::Record(file, offset, std::string(bytes)));
  const std::int64_t length = files_.LengthOf(file);
  // Recovery puts a record back only where the file holds it, whole or cut off at its end. One
  // beyond the end of its file (a word file shorter than hol.ned) is taken back by cutting the file
  // to its length, and so is what putting back a cut-off one adds.
  if (offset + RecordLength(file) > length) Keep(JournalStep::Length(file, length));
  if (offset < length) Keep(JournalStep::Record(file, offset, std::string(bytes)));
}

void DataFiles::Change::ReplaceFile(std::string name, std::string bytes) {
  if (!open_) throw std::logic_error("the change is over");
  replacements_.emplace_back(std::move(name), std::move(bytes));
}

void DataFiles::Change::ReplaceFiles() {
  if (replacements_.empty()) return;
  const std::string& folder = files_.directory_;
  FileSystem& fileSystem = files_.fileSystem_;
  if (journalStarted_) {
    // The old file is kept under a temporary name that the journal renames back over it.
    for (const auto& [name, bytes] : replacements_) {
      std::string old, backup;
      int error = ReadWholeFile(PathIn(folder, name), old);
      if (error == ENOENT) error = 0;  // none: it is put back empty
      if (error == 0) error = WriteTemporaryFile(folder, name, old, backup, fileSystem);
      if (error != 0) files_.FailSystem(name, error);
      backups_.emplace_back(backup, name);
    }
    if (const int error = WriteJournal(folder, files_.ChangeJournal(*this), fileSystem))
      files_.FailSystem(std::string(JournalFileName), error);
  }
  for (const auto& [name, bytes] : replacements_) {
    std::string made;
    int error = WriteTemporaryFile(folder, name, bytes, made, fileSystem);
    if (error == 0 && (error = fileSystem.Rename(PathIn(folder, made), PathIn(folder, name))) != 0)
      fileSystem.Remove(PathIn(folder, made));
    if (error != 0) files_.FailSystem(name, error);
  }
  replacements_.clear();
  if (const int error = fileSystem.SyncFolder(folder)) files_.FailSystem(folder, error);
}

void DataFiles::Change::Commit(double recordCount) {
  if (!open_) throw std::logic_error("the change is over");
  if (journalStarted_) {
    // Flushed before the journal goes: after a power cut the change is there or still journaled.
    const std::vector<int> kept = KeptFiles();
    std::string what;
    if (const int error = files_.SyncFiles(kept, what)) files_.FailSystem(what, error);
    ReplaceFiles();
    // A change of an index leaves it to be sorted: the journal says so until a sort is done.
    for (int file : kept) files_.sortOwed_ = files_.sortOwed_ || (file >= HolAbc && file <= AngAbc);
    if (const int error = files_.SettleJournal()) files_.FailSystem(std::string(JournalFileName), error);
  } else {
    ReplaceFiles();  // nothing else changed: each file is renamed into place whole
  }
  // The copies of the old files are no longer needed (a leftover at worst).
  for (const auto& [backup, name] : backups_) files_.fileSystem_.Remove(PathIn(files_.directory_, backup));
  backups_.clear();
  open_ = false;
  files_.change_ = nullptr;
  steps_.clear();
  if (recordCount > files_.recordCount_) files_.recordCount_ = recordCount;
}

std::vector<int> DataFiles::Change::KeptFiles() const {
  std::vector<int> files;
  for (const JournalStep& step : steps_) files.push_back(step.file);
  return files;
}

bool DataFiles::Change::RollBack() noexcept {
  if (!open_) return true;
  open_ = false;
  files_.change_ = nullptr;
  bool whole = true;
  if (written_) {
    for (auto step = steps_.rbegin(); step != steps_.rend(); ++step) {
      RecordFile* file = files_.files_[FileSlot(step->file)].get();
      if (file == nullptr || UndoStep(*file, *step) != 0) whole = false;
    }
    if (whole && journaled_) {
      std::string what;
      whole = files_.SyncFiles(KeptFiles(), what) == 0;
    }
  }
  // A file replaced at a commit that failed afterwards gets its old bytes back.
  for (const auto& [backup, name] : backups_)
    if (files_.fileSystem_.Rename(PathIn(files_.directory_, backup), PathIn(files_.directory_, name)) != 0)
      whole = false;
  if (!backups_.empty() && whole) whole = files_.fileSystem_.SyncFolder(files_.directory_) == 0;
  backups_.clear();
  replacements_.clear();
  if (journalStarted_ && !(whole && files_.SettleJournal() == 0)) {
    whole = false;
    files_.journalPending_ = true;  // the next change, the close or the next start recovers it
  }
  steps_.clear();
  return whole;
}

DataFiles::IndexSort::IndexSort(DataFiles& files) : files_(files) {
  if (files_.sorting_ || files_.change_ != nullptr)
    throw std::logic_error("a sort runs inside no other change");
  files_.RecoverPending();
  files_.sorting_ = true;
}

DataFiles::IndexSort::~IndexSort() { files_.sorting_ = false; }  // unfinished: the sort stays owed

void DataFiles::IndexSort::Done() {
  if (!files_.sorting_) return;
  files_.sorting_ = false;
  if (!files_.sortOwed_) return;
  std::string what;
  if (const int error = files_.SyncFiles({HolAbc, NemAbc, SloAbc, AngAbc}, what))
    files_.FailSystem(what, error);
  files_.sortOwed_ = false;
  if (const int error = RemoveJournal(files_.directory_, files_.fileSystem_)) {
    files_.sortOwed_ = true;
    files_.FailSystem(std::string(JournalFileName), error);
  }
}

double DataFiles::StoredRecords(int file) {
  hooks_.Step();
  RecordOffset(file, 1);  // fails for a file that is not open
  return std::ceil(static_cast<double>(LengthOf(file)) / RecordLength(file));
}

long DataFiles::ReadRecordNumber(int indexFile, double n) {
  ReadRecord(indexFile, n);
  long record = NumberFieldValue(FieldView(indexFile, 2));
  if (record < 1) FailWith(BadRecordNumber, RecordWhat(indexFile, Rounded(n)) + ": no record number");
  return record;
}

void DataFiles::SetField(int file, int field, std::string_view text) {
  if (!ValidField(file, field)) return;
  const std::string bytes = FieldBytes(text, static_cast<std::size_t>(FieldWidth(file, field)));
  std::copy(bytes.begin(), bytes.end(), buffers_[FileSlot(file)].begin() + FieldOffset(file, field));
}

std::string DataFiles::Field(int file, int field) const { return std::string(FieldView(file, field)); }

std::string_view DataFiles::FieldView(int file, int field) const {
  if (!ValidField(file, field)) return std::string_view();
  const char* start = buffers_[FileSlot(file)].data() + FieldOffset(file, field);
  return std::string_view(start, static_cast<std::size_t>(FieldWidth(file, field)));
}

std::string_view DataFiles::RecordView(int file) const {
  if (!ValidFile(file)) return std::string_view();
  const std::vector<char>& buffer = buffers_[FileSlot(file)];
  return std::string_view(buffer.data(), buffer.size());
}

void DataFiles::SetRecord(int file, std::string_view bytes) {
  if (!ValidFile(file)) return;
  std::vector<char>& buffer = buffers_[FileSlot(file)];
  const std::string record = FieldBytes(bytes, buffer.size());
  std::copy(record.begin(), record.end(), buffer.begin());
}

}  // namespace verbina
