#include "store/files.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace verbina {

namespace {

// A record may not start beyond the largest 32-bit signed file offset.
constexpr double MaxRecordOffset = 2147483647.0;

// Values of number fields saturate here; a field holds five characters anyway.
constexpr long MaxFieldNumber = 999999999;

bool ValidField(int file, int field) {
  return ValidFile(file) && field >= 1 && field <= LayoutOf(file).fieldCount;
}

int FieldOffset(int file, int field) {
  const FileLayout& layout = LayoutOf(file);
  int offset = 0;
  for (int i = 1; i < field; ++i) offset += layout.widths[static_cast<std::size_t>(i - 1)];
  return offset;
}

// Halves round up.
double Rounded(double n) { return std::floor(n + 0.5); }

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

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

int DataFiles::FieldCount(int file) const { return ValidFile(file) ? LayoutOf(file).fieldCount : 0; }

int DataFiles::FieldWidth(int file, int field) const {
  return ValidField(file, field) ? LayoutOf(file).widths[static_cast<std::size_t>(field - 1)] : 0;
}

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

std::string DataFiles::PathOf(int file) const {
  std::string_view name = FileName(file);
  if (directory_.empty() || directory_ == ".") return std::string(name);
  return directory_ + "/" + std::string(name);
}

void DataFiles::FailWith(int code, const std::string& what) {
  Undo();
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
    std::unique_ptr<RecordFile> opened = fileSystem_.Open(PathOf(file), error);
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
  RecordCount = records;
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

void DataFiles::TruncateRecords(int file, double records) {
  hooks_.Step();
  RecordOffset(file, 1);  // fails for a file that is not open
  const std::int64_t length =
      static_cast<std::int64_t>(std::max(0.0, std::floor(records))) * RecordLength(file);
  if (int error = files_[static_cast<std::size_t>(file - 1)]->Truncate(length)) {
    FailSystem(std::string(FileName(file)), error);
  }
}

void DataFiles::CloseDataFiles() {
  Undo();  // an unfinished change (the program ends in the middle of an entry) is taken back
  for (auto& file : files_) file.reset();  // each flushes and closes its descriptor
}

void DataFiles::BeginUndo() {
  undo_.clear();
  undoing_ = true;
}

void DataFiles::RememberLength(int file) {
  if (!undoing_) return;
  RecordOffset(file, 1);  // fails for a file that is not open
  undo_.push_back({file, LengthOf(file), std::string()});
}

void DataFiles::RememberRecord(int file, double n, std::string_view bytes) {
  if (!undoing_) return;
  undo_.push_back({file, RecordOffset(file, n), std::string(bytes)});
}

void DataFiles::EndUndo() {
  undoing_ = false;
  undo_.clear();
}

void DataFiles::Undo() noexcept {
  if (!undoing_) return;
  undoing_ = false;
  // Best effort: a failure here cannot be reported any better than the one being reported.
  for (auto step = undo_.rbegin(); step != undo_.rend(); ++step) {
    RecordFile* file = files_[static_cast<std::size_t>(step->file - 1)].get();
    if (file == nullptr) continue;
    if (step->bytes.empty()) {
      file->Truncate(step->offset);
    } else {
      file->WriteAt(step->offset, step->bytes.data(), step->bytes.size());
    }
  }
  undo_.clear();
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
  std::size_t width = static_cast<std::size_t>(FieldWidth(file, field));
  char* start = buffers_[static_cast<std::size_t>(file - 1)].data() + FieldOffset(file, field);
  std::size_t kept = std::min(text.size(), width);
  std::copy_n(text.data(), kept, start);
  std::fill(start + kept, start + width, ' ');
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
  std::size_t kept = std::min(bytes.size(), buffer.size());
  std::copy_n(bytes.data(), kept, buffer.begin());
  std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(kept), buffer.end(), ' ');
}

long DataFiles::NumberFieldValue(std::string_view field) {
  std::size_t i = 0;
  while (i < field.size() && IsBlank(field[i])) ++i;
  long value = 0;
  for (; i < field.size() && field[i] >= '0' && field[i] <= '9'; ++i) {
    long digit = field[i] - '0';
    value = value > (MaxFieldNumber - digit) / 10 ? MaxFieldNumber : value * 10 + digit;
  }
  return value;
}

std::string DataFiles::NumberFieldText(long number) { return " " + std::to_string(number); }

}  // namespace verbina
