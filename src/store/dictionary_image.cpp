/*
 * Turns words and record numbers into fixed-width file records and joins them into whole word and
 * index files. Both kinds of file take a word through WordFieldBytes, so the index holds exactly
 * the bytes of the word record.
 */
#include "store/dictionary_image.h"

#include <algorithm>
#include <numeric>

#include "store/files.h"
#include "store/formats.h"

namespace verbina {

std::string WordFieldBytes(const std::string& word) {
  // Cut first and then padded, so that a word of any length gives exactly WordWidth bytes.
  std::string field = word.substr(0, WordWidth);
  field.resize(WordWidth, ' ');
  return field;
}

std::string IndexRecordBytes(const std::string& word, long record) {
  std::string number = DataFiles::NumberFieldText(record);
  number.resize(static_cast<std::size_t>(LayoutOf(HolAbc).widths[1]), ' ');
  return WordFieldBytes(word) + number;
}

std::array<std::string, 8> BuildWordAndIndexFiles(const std::vector<EntryWords>& entries) {
  std::array<std::string, 8> files;
  for (std::size_t l = 0; l < 4; ++l) {
    std::vector<std::string> fields;
    fields.reserve(entries.size());
    for (const EntryWords& entry : entries) {
      fields.push_back(WordFieldBytes(entry[l]));
      files[l] += fields.back();
    }
    std::vector<std::size_t> order(entries.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return IndexKeyLess(fields[a], fields[b]); });
    // Positions in the list count from 0 and records from 1, hence i + 1.
    for (std::size_t i : order) files[4 + l] += IndexRecordBytes(fields[i], static_cast<long>(i + 1));
  }
  return files;
}

}  // namespace verbina
