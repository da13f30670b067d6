#include "store/index_scan.h"

#include <algorithm>

namespace verbina {

namespace {

bool BeginsWith(std::string_view indexWord, std::string_view typed) {
  if (typed.size() > indexWord.size()) return false;
  for (std::size_t i = 0; i < typed.size(); ++i)
    if (FoldAtoZ(indexWord[i]) != typed[i]) return false;
  return true;
}

// Past the records the file holds every record reads as zero bytes, which match neither a typed
// word nor a record number: the scan ends there with the same result.
double ScanLimit(DataFiles& files, int indexFile, double recordCount) {
  return std::min(recordCount, files.StoredRecords(indexFile));
}

}  // namespace

double ScanForWord(DataFiles& files, int indexFile, std::string_view typed, double recordCount) {
  if (typed.size() > WordWidth) return 0;  // longer than the field: it can never match
  double last = ScanLimit(files, indexFile, recordCount);
  for (double k = 1; k <= last; ++k) {
    files.ReadRecord(indexFile, k);
    if (BeginsWith(files.FieldView(indexFile, 1), typed)) return k;
  }
  return 0;
}

double ScanForRecord(DataFiles& files, int indexFile, long record, double recordCount) {
  double last = ScanLimit(files, indexFile, recordCount);
  for (double k = 1; k <= last; ++k) {
    files.ReadRecord(indexFile, k);
    if (NumberFieldValue(files.FieldView(indexFile, 2)) == record) return k;
  }
  return 0;
}

}  // namespace verbina
