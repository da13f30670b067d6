/*
 * Checks a folder image and collects every problem as a file, a record and a text, without
 * stopping at the first. CheckDictionary goes from the files themselves to their lengths and
 * record counts, then to the bytes of the word and verb records, and last through each index
 * against its word file. Later steps limit their loops to the records that are there, so a short
 * file does not lead to reads past its end.
 */
#include "store/dictionary_check.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace verbina {

namespace {

// Shows record bytes in a message: trailing blanks dropped, other bytes below 32 or above 126 as \xNN.
std::string Shown(std::string_view bytes) {
  while (!bytes.empty() && bytes.back() == ' ') bytes.remove_suffix(1);
  // The quotes make an empty or all-blank field visible as "". A byte 27 comes out as \x1b, from
  // its high half 1 and its low half 11.
  std::string text = "\"";
  for (char c : bytes) {
    auto b = static_cast<unsigned char>(c);
    if (b >= 32 && b < 127) {
      text += c;
    } else {
      static const char* hex = "0123456789abcdef";
      text += "\\x";
      text += hex[b >> 4];
      text += hex[b & 15];
    }
  }
  return text + "\"";
}

}  // namespace

std::string DescribeProblem(const DictionaryProblem& problem) {
  std::string text = problem.file;
  // Record 0 stands for the whole file, so no number is written for it.
  if (problem.record > 0) text += ", record " + std::to_string(problem.record);
  return text + ": " + problem.what;
}

std::vector<DictionaryProblem> UncarriedBytes(const FolderImage& image) {
  std::vector<DictionaryProblem> problems;
  for (int file : {HolNed, NemNed, SloNed, AngNed, HolGrm, NemGrm, AngGrm}) {
    for (long n = 1; n <= image.WholeRecords(file); ++n) {
      const std::string_view record = image.Record(file, n);
      // Bytes from 128 up pass, as they are code page 437 characters; the unsigned cast keeps them
      // from looking like values below 32.
      const auto at = std::find_if(record.begin(), record.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b < 32 || b == 127;
      });
      if (at == record.end()) continue;
      const auto code = static_cast<unsigned char>(*at);
      // Characters are counted from 1 over the whole record, not within a field: an offset of 4 is
      // reported as character 5.
      problems.push_back({std::string(LayoutOf(file).name), n,
                          (code == 0 ? std::string("a zero byte") : "control code " + std::to_string(code)) +
                              " at character " + std::to_string(at - record.begin() + 1) +
                              ", which no table can carry"});
    }
  }
  return problems;
}

std::vector<DictionaryProblem> CheckDictionary(const FolderImage& image) {
  std::vector<DictionaryProblem> problems;
  auto problem = [&problems](int file, long record, std::string what) {
    problems.push_back({std::string(LayoutOf(file).name), record, std::move(what)});
  };
  // A file that is missing or cannot be read is named and then taken as empty.
  for (int file = 1; file <= DataFileCount; ++file) {
    // The reasons are tried from the most specific to the general one, so each file gets at most
    // one of these messages.
    if (image.Missing(file)) {
      problem(file, 0, "missing");
    } else if (image.NotRegular(file)) {
      problem(file, 0, "not a regular file");
    } else if (!image.Present(file)) {
      problem(file, 0, std::string("cannot be read: ") + std::strerror(image.Error(file)));
    }
  }

  for (int file = 1; file <= DataFileCount; ++file) {
    const long long length = LayoutOf(file).recordLength;
    const long long rest = image.Length(file) % length;
    // StoredRecords counts what the file holds even when only its beginning was read, so the
    // message can give the true number.
    if (image.StoredRecords(file) > MaxRecordNumber)
      problem(file, 0,
              "holds " + std::to_string(image.StoredRecords(file)) + " records, more than the " +
                  std::to_string(MaxRecordNumber) + " a dictionary can hold" +
                  (image.ReadWhole(file) ? ""
                                         : " (only the first " + std::to_string(ReadRecordLimit) + " read)"));
    // The incomplete record is the one after the last whole one: with 2 stored records and 10
    // bytes left over, the problem is put at record 3.
    if (rest != 0)
      problem(file, image.StoredRecords(file) + 1,
              "cut off: the file ends " + std::to_string(rest) + (rest == 1 ? " byte" : " bytes") +
                  " into this record");
  }
  const long long entries = image.StoredRecords(HolNed);
  // The loop relies on the file numbers from NemNed to AngAbc being consecutive and covering just
  // the word and index files. Verb files are left out because their record counts do not depend on
  // the number of entries.
  for (int file = NemNed; file <= AngAbc; ++file) {
    const long long records = image.StoredRecords(file);
    if (records != entries)
      problem(file, 0, "holds " + std::to_string(records) + " records, hol.ned " + std::to_string(entries));
  }
  for (DictionaryProblem& uncarried : UncarriedBytes(image)) problems.push_back(std::move(uncarried));
  // The indexes of more entries than can be numbered are not looked into.
  const long count = entries > MaxRecordNumber ? 0 : image.WholeRecords(HolNed);

  for (int language = 1; language <= 4; ++language) {
    const int index = IndexFile(language);
    const long stored = image.WholeRecords(index);
    // Position 0 means not seen yet. The extra element lets a record number serve directly as the
    // subscript.
    std::vector<long> seenAt(static_cast<std::size_t>(count) + 1, 0);  // record number → first position
    std::string_view previous;
    // Index records beyond the number of entries are not looked at one by one; the comparison of
    // record counts reports them.
    for (long k = 1; k <= std::min(stored, count); ++k) {
      const std::string_view record = image.Record(index, k);
      const std::string_view word = FieldIn(record, index, 1);
      const std::string_view field = FieldIn(record, index, 2);
      long number = 0;
      if (!WellFormedNumberField(field)) {
        problem(index, k, "number field " + Shown(field) + " holds no record number");
      } else {
        // The value is used below as a subscript and as a record number, so a well-formed field
        // has to mean a number of at least 1.
        number = NumberFieldValue(field);
        if (number > count) {
          problem(index, k,
                  "record number " + std::to_string(number) + " is past the last entry (" +
                      std::to_string(count) + ")");
        } else if (const long seen = seenAt[static_cast<std::size_t>(number)]; seen != 0) {
          // The first position stays in seenAt. If number 7 stands at positions 2, 5 and 6, the
          // problems at 5 and 6 both point to 2.
          problem(index, k,
                  "record number " + std::to_string(number) + " stands here and at position " +
                      std::to_string(seen));
        } else {
          seenAt[static_cast<std::size_t>(number)] = k;
          // A word file may be shorter than hol.ned, and then there is no record to compare with.
          if (number <= image.WholeRecords(WordFile(language))) {
            const std::string_view entryWord = image.Record(WordFile(language), number);
            if (entryWord != word)
              problem(index, k,
                      "word " + Shown(word) + " differs from " +
                          std::string(LayoutOf(WordFile(language)).name) + " record " +
                          std::to_string(number) + ", " + Shown(entryWord));
          }
        }
      }
      // Equal words may stand in any record order: an overwrite keeps its entry's index position.
      if (k > 1 && IndexKeyLess(word, previous))
        problem(index, k, "out of order: " + Shown(word) + " after " + Shown(previous));
      // Moves on even after a problem, so each word is compared with its direct neighbour: in a,
      // z, b, c only b is reported.
      previous = word;
    }
    // An index with too few records must lack some numbers, and its count is already reported, so
    // they are not listed one by one. With 3 entries and the numbers 1, 2, 2, the repeated 2 and
    // the absent 3 are both reported.
    if (stored >= count) {
      for (long number = 1; number <= count; ++number)
        if (seenAt[static_cast<std::size_t>(number)] == 0)
          problem(index, 0, "no index record holds record number " + std::to_string(number));
    }
  }
  return problems;
}

}  // namespace verbina
