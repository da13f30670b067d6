#include "store/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace verbina {

namespace {

struct FileLayout {
  std::string_view name;
  int recordLength;
  int fieldCount;
  std::array<int, 4> widths;
};

constexpr std::array<FileLayout, DataFileCount> Layouts{{
    {"hol.ned", 20, 1, {20}},
    {"nem.ned", 20, 1, {20}},
    {"slo.ned", 20, 1, {20}},
    {"ang.ned", 20, 1, {20}},
    {"hol.abc", 25, 2, {20, 5}},
    {"nem.abc", 25, 2, {20, 5}},
    {"slo.abc", 25, 2, {20, 5}},
    {"ang.abc", 25, 2, {20, 5}},
    {"hol.grm", 48, 4, {12, 12, 12, 12}},
    {"nem.grm", 46, 4, {12, 12, 8, 14}},
    {"ang.grm", 30, 3, {10, 10, 10}},
}};

// A record may not start beyond the largest 32-bit signed file offset.
constexpr double MaxRecordOffset = 2147483647.0;

// Values of number fields saturate here; a field holds five characters anyway.
constexpr long MaxFieldNumber = 999999999;

constexpr bool ValidFile(int file) { return file >= 1 && file <= DataFileCount; }

const FileLayout& LayoutOf(int file) { return Layouts[static_cast<std::size_t>(file - 1)]; }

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

DataFiles::DataFiles(StepHooks& hooks, std::string directory)
    : hooks_(hooks), directory_(std::move(directory)) {
  fds_.fill(-1);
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
  return ValidFile(file) && fds_[static_cast<std::size_t>(file - 1)] >= 0;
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

std::string DataFiles::PathOf(int file) const {
  std::string_view name = FileName(file);
  if (directory_.empty() || directory_ == ".") return std::string(name);
  return directory_ + "/" + std::string(name);
}

void DataFiles::FailWith(int code, std::string what) {
  lastFailure_ = std::move(what);
  hooks_.Fail(code);
  std::abort();  // Fail never returns
}

double DataFiles::StoredRecords(int file) {
  hooks_.Step();
  if (!IsOpen(file)) RecordOffset(file, 1);  // fails as a record access would
  struct stat info;
  if (::fstat(fds_[static_cast<std::size_t>(file - 1)], &info) != 0)
    FailSystem(std::string(FileName(file)), errno);
  return std::ceil(static_cast<double>(info.st_size) / RecordLength(file));
}

long DataFiles::ReadRecordNumber(int indexFile, double n) {
  ReadRecord(indexFile, n);
  long record = NumberFieldValue(FieldView(indexFile, 2));
  if (record < 1) FailWith(BadRecordNumber, RecordWhat(indexFile, Rounded(n)) + ": no record number");
  return record;
}

void DataFiles::FailSystem(std::string what, int error) {
  FailWith(FailureCode(error), std::move(what) + ": " + std::strerror(error));
}

void DataFiles::OpenDataFiles() {
  hooks_.Step();
  CloseDataFiles();
  for (int file = 1; file <= DataFileCount; ++file) {
    int fd;
    do {
      fd = ::open(PathOf(file).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) FailSystem(std::string(FileName(file)), errno);
    fds_[static_cast<std::size_t>(file - 1)] = fd;
  }

  auto length = [this](int file) -> std::int64_t {
    struct stat info;
    if (::fstat(fds_[static_cast<std::size_t>(file - 1)], &info) != 0) {
      FailSystem(std::string(FileName(file)), errno);
    }
    return info.st_size;
  };
  double records = static_cast<double>(length(HolNed)) / RecordLength(HolNed);
  std::array<long, 3> verbs{};
  for (int file = HolGrm; file <= AngGrm; ++file) {
    verbs[static_cast<std::size_t>(file - HolGrm)] = static_cast<long>(length(file) / RecordLength(file));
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
  int fd = fds_[static_cast<std::size_t>(file - 1)];
  std::vector<char>& buffer = buffers_[static_cast<std::size_t>(file - 1)];
  std::size_t done = 0;
  while (done < buffer.size()) {
    ssize_t got = ::pread(fd, buffer.data() + done, buffer.size() - done,
                          static_cast<off_t>(offset) + static_cast<off_t>(done));
    if (got < 0) {
      if (errno == EINTR) continue;
      FailSystem(RecordWhat(file, Rounded(n)), errno);
    }
    if (got == 0) break;  // end of file
    done += static_cast<std::size_t>(got);
  }
  std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(done), buffer.end(), '\0');
}

void DataFiles::WriteRecord(int file, double n) {
  hooks_.Step();
  std::int64_t offset = RecordOffset(file, n);
  int fd = fds_[static_cast<std::size_t>(file - 1)];
  const std::vector<char>& buffer = buffers_[static_cast<std::size_t>(file - 1)];
  std::size_t done = 0;
  while (done < buffer.size()) {
    ssize_t put = ::pwrite(fd, buffer.data() + done, buffer.size() - done,
                           static_cast<off_t>(offset) + static_cast<off_t>(done));
    if (put < 0) {
      if (errno == EINTR) continue;
      FailSystem(RecordWhat(file, Rounded(n)), errno);
    }
    if (put == 0) FailSystem(RecordWhat(file, Rounded(n)), ENOSPC);  // no progress: disk full
    done += static_cast<std::size_t>(put);
  }
}

void DataFiles::CloseDataFiles() {
  for (int& fd : fds_) {
    if (fd < 0) continue;
    ::fsync(fd);
    ::close(fd);  // not retried: the descriptor is released even when close reports an error
    fd = -1;
  }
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
