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

}  // namespace

DataFiles::DataFiles(StepHooks& hooks, std::string directory, FileSystem& fileSystem)
    : hooks_(hooks), directory_(std::move(directory)), fileSystem_(fileSystem) {
  for (int file = 1; file <= DataFileCount; ++file) {
    buffers_[static_cast<std::size_t>(file - 1)].assign(static_cast<std::size_t>(RecordLength(file)), '\0');
  }
}

DataFiles::~DataFiles() { CloseDataFiles(); }

std::string_view DataFiles::FileName(int file) {
  return ValidFile(file) ? LayoutOf(file).name : std::string_view();
}

int DataFiles::RecordLength(int file) { return ValidFile(file) ? LayoutOf(file).recordLength : 0; }

bool DataFiles::IsOpen(int file) const {
  return ValidFile(file) && files_[static_cast<std::size_t>(file - 1)] != nullptr;
}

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
  if (change_ != nullptr) change_->RollBack();
  hooks_.Fail(code, what);
  std::abort();  // Fail never returns
}

void DataFiles::FailSystem(const std::string& what, int error) {
  FailWith(FailureCode(error), what + ": " + std::strerror(error));
}

std::int64_t DataFiles::LengthOf(int file) {
  std::int64_t length = 0;
  if (int error = files_[static_cast<std::size_t>(file - 1)]->Length(length)) {
    FailSystem(std::string(FileName(file)), error);
  }
  return length;
}

void DataFiles::OpenDataFiles() {
  hooks_.Step();
  CloseDataFiles();
  for (int file = 1; file <= DataFileCount; ++file) {
    int error = 0;
    std::unique_ptr<RecordFile> opened = fileSystem_.Open(PathIn(directory_, FileName(file)), error);
    if (!opened) {
      std::string name(FileName(file));
      FailWith(OpenFailureCode(error),
               error == EINVAL ? name + ": not a regular file" : name + ": " + std::strerror(error));
    }
    files_[static_cast<std::size_t>(file - 1)] = std::move(opened);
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
  std::vector<char>& buffer = buffers_[static_cast<std::size_t>(file - 1)];
  std::size_t got = 0;
  if (int error =
          files_[static_cast<std::size_t>(file - 1)]->ReadAt(offset, buffer.data(), buffer.size(), got)) {
    FailSystem(RecordWhat(file, Rounded(n)), error);
  }
  std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(got), buffer.end(), '\0');
}

void DataFiles::WriteRecord(int file, double n) {
  hooks_.Step();
  std::int64_t offset = RecordOffset(file, n);
  const std::vector<char>& buffer = buffers_[static_cast<std::size_t>(file - 1)];
  if (int error = files_[static_cast<std::size_t>(file - 1)]->WriteAt(offset, buffer.data(), buffer.size())) {
    FailSystem(RecordWhat(file, Rounded(n)), error);
  }
}

void DataFiles::CloseDataFiles() {
  // An unfinished change (the program ends in the middle of an entry) is taken back.
  if (change_ != nullptr) change_->RollBack();
  for (auto& file : files_) file.reset();  // each flushes and closes its descriptor
}

DataFiles::Change::Change(DataFiles& files) : files_(files) {
  if (files_.change_ != nullptr) throw std::logic_error("a change of the data files is open already");
  files_.change_ = this;
}

DataFiles::Change::~Change() { RollBack(); }

void DataFiles::Change::KeepLength(int file) {
  if (!open_) throw std::logic_error("the change is over");
  files_.RecordOffset(file, 1);  // fails for a file that is not open
  steps_.push_back({Kind::Length, file, files_.LengthOf(file), std::string()});
}

void DataFiles::Change::KeepRecord(int file, double n, std::string_view bytes) {
  if (!open_) throw std::logic_error("the change is over");
  if (!ValidFile(file) || bytes.size() != static_cast<std::size_t>(RecordLength(file)))
    throw std::logic_error("a kept record must be one whole record of its file");
  steps_.push_back({Kind::Record, file, files_.RecordOffset(file, n), std::string(bytes)});
}

void DataFiles::Change::Commit(double recordCount) {
  if (!open_) throw std::logic_error("the change is over");
  open_ = false;
  files_.change_ = nullptr;
  steps_.clear();
  if (recordCount > files_.recordCount_) files_.recordCount_ = recordCount;
}

void DataFiles::Change::RollBack() noexcept {
  if (!open_) return;
  open_ = false;
  files_.change_ = nullptr;
  // Best effort: a failure here cannot be reported any better than the one being reported.
  for (auto step = steps_.rbegin(); step != steps_.rend(); ++step) {
    RecordFile* file = files_.files_[static_cast<std::size_t>(step->file - 1)].get();
    if (file == nullptr) continue;
    switch (step->kind) {
      case Kind::Length: file->Truncate(step->offset); break;
      case Kind::Record: file->WriteAt(step->offset, step->bytes.data(), step->bytes.size()); break;
    }
  }
  steps_.clear();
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
  std::copy(bytes.begin(), bytes.end(),
            buffers_[static_cast<std::size_t>(file - 1)].begin() + FieldOffset(file, field));
}

std::string DataFiles::Field(int file, int field) const { return std::string(FieldView(file, field)); }

std::string_view DataFiles::FieldView(int file, int field) const {
  if (!ValidField(file, field)) return std::string_view();
  const char* start = buffers_[static_cast<std::size_t>(file - 1)].data() + FieldOffset(file, field);
  return std::string_view(start, static_cast<std::size_t>(FieldWidth(file, field)));
}

std::string_view DataFiles::RecordView(int file) const {
  if (!ValidFile(file)) return std::string_view();
  const std::vector<char>& buffer = buffers_[static_cast<std::size_t>(file - 1)];
  return std::string_view(buffer.data(), buffer.size());
}

void DataFiles::SetRecord(int file, std::string_view bytes) {
  if (!ValidFile(file)) return;
  std::vector<char>& buffer = buffers_[static_cast<std::size_t>(file - 1)];
  const std::string record = FieldBytes(bytes, buffer.size());
  std::copy(record.begin(), record.end(), buffer.begin());
}

}  // namespace verbina
