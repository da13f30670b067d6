/*
 * Builds the word files and their sorted indexes in memory, one language at a time.
 * IndexFilesOfWordFiles cuts existing word files back into entries, passes them through the same
 * build and keeps only the index half.
 */
#include "store/dictionary_build.h"

#include <algorithm>
#include <numeric>

#include "store/formats.h"

namespace verbina {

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
    // The entries "b", "a" give the order 1, 0, so the index holds "a" with record 2 and then "b"
    // with record 1.
    for (std::size_t i : order) files[4 + l] += IndexRecordBytes(fields[i], static_cast<long>(i + 1));
  }
  return files;
}

std::array<std::string, 4> IndexFilesOfWordFiles(const std::array<std::string_view, 4>& wordFiles,
                                                 long count) {
  // A negative count is taken as zero and gives four empty indexes.
  std::vector<EntryWords> entries(static_cast<std::size_t>(std::max(count, 0L)));
  for (std::size_t l = 0; l < 4; ++l) {
    const std::string_view bytes = wordFiles[l];
    for (std::size_t n = 0; n < entries.size(); ++n) {
      const std::size_t at = n * WordWidth;
      // A record cut off at the end of the file counts as lacking too, since only a full width is
      // taken.
      entries[n][l] = at + WordWidth <= bytes.size() ? std::string(bytes.substr(at, WordWidth))
                                                     : std::string(EmptyWordMark);
    }
  }
  std::array<std::string, 8> built = BuildWordAndIndexFiles(entries);
  return {std::move(built[4]), std::move(built[5]), std::move(built[6]), std::move(built[7])};
}

}  // namespace verbina
