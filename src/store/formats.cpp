/*
 * Turns words and record numbers into the fixed-width bytes of the data files and reads them back.
 * Writing goes through FieldBytes, so a record comes out at its layout's exact length; reading
 * goes from RecordIn to FieldIn to NumberFieldValue. The views returned own nothing and last only
 * as long as the caller's bytes. File numbers must be 1 to 11; only FieldIn checks this.
 */
#include "store/formats.h"

#include <algorithm>

namespace verbina {

namespace {

// Values of number fields saturate here; a field holds five characters anyway.
constexpr long MaxFieldNumber = 999999999;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string FieldBytes(std::string_view text, std::size_t width) {
  std::string field(text.substr(0, width));
  field.resize(width, ' ');
  return field;
}

std::string RecordBytes(int file, std::span<const std::string> fields) {
  std::string record;
  for (int field = 1; field <= LayoutOf(file).fieldCount; ++field) {
    const auto at = static_cast<std::size_t>(field - 1);
    record += FieldBytes(at < fields.size() ? std::string_view(fields[at]) : std::string_view(),
                         static_cast<std::size_t>(FieldWidth(file, field)));
  }
  return record;
}

std::string WordFieldBytes(std::string_view word) { return FieldBytes(word, WordWidth); }

// The record must not exceed MaxRecordNumber: 10000 would be cut to " 1000".
std::string IndexRecordBytes(std::string_view word, long record) {
  return WordFieldBytes(word) + FieldBytes(NumberFieldText(record), IndexRecordLength - WordWidth);
}

std::string NumberFieldText(long number) { return " " + std::to_string(number); }

long NumberFieldValue(std::string_view field) {
  std::size_t i = 0;
  while (i < field.size() && IsBlank(field[i])) ++i;
  long value = 0;
  for (; i < field.size() && IsDigit(field[i]); ++i) {
    long digit = field[i] - '0';
    // Tested before multiplying, so value never overflows; once at the maximum it stays there
    // through further digits.
    value = value > (MaxFieldNumber - digit) / 10 ? MaxFieldNumber : value * 10 + digit;
  }
  return value;
}

bool WellFormedNumberField(std::string_view field) {
  if (field.size() < 2 || field[0] != ' ' || field[1] < '1' || field[1] > '9') return false;
  std::size_t i = 2;
  while (i < field.size() && IsDigit(field[i])) ++i;
  while (i < field.size() && field[i] == ' ') ++i;
  // Anything left after the blanks refuses the field: " 12  " passes, " 12 3" does not.
  return i == field.size();
}

long WholeRecords(std::string_view bytes, int file) {
  return static_cast<long>(bytes.size() / static_cast<std::size_t>(LayoutOf(file).recordLength));
}

std::string_view RecordIn(std::string_view bytes, int file, long n) {
  // Must precede the subtraction below, where n = 0 would wrap to a huge offset.
  if (n < 1 || n > WholeRecords(bytes, file)) return std::string_view();
  const auto length = static_cast<std::size_t>(LayoutOf(file).recordLength);
  return bytes.substr(static_cast<std::size_t>(n - 1) * length, length);
}

std::string_view FieldIn(std::string_view record, int file, int field) {
  if (!ValidField(file, field)) return std::string_view();
  // The offset is capped at the record's size because substr throws beyond it; an empty record
  // gives an empty field.
  return record.substr(std::min(record.size(), static_cast<std::size_t>(FieldOffset(file, field))),
                       static_cast<std::size_t>(FieldWidth(file, field)));
}

char FoldAtoZ(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool IndexKeyLess(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    // Unsigned, so codes from 128 sort after the ASCII letters even where char is signed.
    const auto x = static_cast<unsigned char>(FoldAtoZ(a[i]));
    const auto y = static_cast<unsigned char>(FoldAtoZ(b[i]));
    if (x != y) return x < y;
  }
  return a.size() < b.size();
}

}  // namespace verbina
