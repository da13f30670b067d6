#include "store/dictionary_check.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace verbina {

namespace {

// Shows record bytes in a message: trailing blanks dropped, other bytes below 32 or above 126 as \xNN.
std::string Shown(std::string_view bytes) {
  while (!bytes.empty() && bytes.back() == ' ') bytes.remove_suffix(1);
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
  if (problem.record > 0) text += ", record " + std::to_string(problem.record);
  return text + ": " + problem.what;
}

std::vector<DictionaryProblem> CheckDictionary(const FolderImage& image) {
  std::vector<DictionaryProblem> problems;
  auto problem = [&problems](int file, long record, std::string what) {
    problems.push_back({std::string(LayoutOf(file).name), record, std::move(what)});
  };
  // A file that is missing or cannot be read is named and then taken as empty.
  for (int file = 1; file <= DataFileCount; ++file) {
    if (image.Missing(file)) {
      problem(file, 0, "missing");
    } else if (image.NotRegular(file)) {
      problem(file, 0, "not a regular file");
    } else if (!image.Present(file)) {
      problem(file, 0, std::string("cannot be read: ") + std::strerror(image.Error(file)));
    }
  }

  for (int file = 1; file <= DataFileCount; ++file) {
    const std::size_t length = static_cast<std::size_t>(LayoutOf(file).recordLength);
    const std::size_t rest = image[file].size() % length;
    if (rest != 0)
      problem(file, image.WholeRecords(file) + 1,
              "cut off: the file ends " + std::to_string(rest) + (rest == 1 ? " byte" : " bytes") +
                  " into this record");
  }
  const long count = image.WholeRecords(HolNed);
  for (int file = NemNed; file <= AngAbc; ++file) {
    const long records = image.WholeRecords(file);
    if (records != count)
      problem(file, 0, "holds " + std::to_string(records) + " records, hol.ned " + std::to_string(count));
  }

  for (int language = 1; language <= 4; ++language) {
    const int index = IndexFile(language);
    const long stored = image.WholeRecords(index);
    std::vector<long> seenAt(static_cast<std::size_t>(count) + 1, 0);  // record number → first position
    std::string_view previous;
    for (long k = 1; k <= std::min(stored, count); ++k) {
      const std::string_view record = image.Record(index, k);
      const std::string_view word = FieldIn(record, index, 1);
      const std::string_view field = FieldIn(record, index, 2);
      long number = 0;
      if (!WellFormedNumberField(field)) {
        problem(index, k, "number field " + Shown(field) + " holds no record number");
      } else {
        number = NumberFieldValue(field);
        if (number > count) {
          problem(index, k,
                  "record number " + std::to_string(number) + " is past the last entry (" +
                      std::to_string(count) + ")");
        } else if (const long seen = seenAt[static_cast<std::size_t>(number)]; seen != 0) {
          problem(index, k,
                  "record number " + std::to_string(number) + " stands here and at position " +
                      std::to_string(seen));
        } else {
          seenAt[static_cast<std::size_t>(number)] = k;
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
      previous = word;
    }
    if (stored >= count) {
      for (long number = 1; number <= count; ++number)
        if (seenAt[static_cast<std::size_t>(number)] == 0)
          problem(index, 0, "no index record holds record number " + std::to_string(number));
    }
  }
  return problems;
}

}  // namespace verbina
