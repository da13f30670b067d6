#include "store/dictionary_check.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "store/files.h"
#include "store/formats.h"

namespace verbina {

namespace {

// 0, or the error number of reading the file.
int ReadWhole(const std::string& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return errno != 0 ? errno : EIO;
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  in.seekg(0, std::ios::beg);
  if (size < 0 || !in) return EIO;
  bytes.resize(static_cast<std::size_t>(size));
  in.read(bytes.data(), size);
  return in.gcount() == size ? 0 : EIO;
}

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

// A number field as the program writes it: a blank, digits without a leading zero, blanks.
bool WellFormedNumber(std::string_view field) {
  if (field.size() < 2 || field[0] != ' ' || field[1] < '1' || field[1] > '9') return false;
  std::size_t i = 2;
  while (i < field.size() && field[i] >= '0' && field[i] <= '9') ++i;
  while (i < field.size() && field[i] == ' ') ++i;
  return i == field.size();
}

}  // namespace

std::string DescribeProblem(const DictionaryProblem& problem) {
  std::string text = problem.file;
  if (problem.record > 0) text += ", record " + std::to_string(problem.record);
  return text + ": " + problem.what;
}

std::vector<DictionaryProblem> CheckDictionary(const std::string& directory) {
  std::vector<DictionaryProblem> problems;
  auto problem = [&problems](int file, long record, std::string what) {
    problems.push_back({std::string(LayoutOf(file).name), record, std::move(what)});
  };
  // A file that is missing or cannot be read is named and then taken as empty.
  std::array<std::string, DataFileCount> bytes;
  for (int file = 1; file <= DataFileCount; ++file) {
    const std::string path = directory + "/" + std::string(LayoutOf(file).name);
    struct stat info;
    if (::stat(path.c_str(), &info) != 0) {
      problem(file, 0, errno == ENOENT ? "missing" : std::string("cannot be read: ") + std::strerror(errno));
    } else if (!S_ISREG(info.st_mode)) {
      problem(file, 0, "not a regular file");
    } else if (const int error = ReadWhole(path, bytes[static_cast<std::size_t>(file - 1)])) {
      problem(file, 0, std::string("cannot be read: ") + std::strerror(error));
      bytes[static_cast<std::size_t>(file - 1)].clear();
    }
  }
  auto data = [&bytes](int file) -> const std::string& { return bytes[static_cast<std::size_t>(file - 1)]; };

  for (int file = 1; file <= DataFileCount; ++file) {
    const std::size_t length = static_cast<std::size_t>(LayoutOf(file).recordLength);
    if (data(file).size() % length != 0)
      problem(file, static_cast<long>(data(file).size() / length + 1),
              "cut off: the file ends " + std::to_string(data(file).size() % length) +
                  (data(file).size() % length == 1 ? " byte" : " bytes") + " into this record");
  }
  const long count = static_cast<long>(data(HolNed).size() / WordWidth);
  for (int file = NemNed; file <= AngAbc; ++file) {
    const long records =
        static_cast<long>(data(file).size() / static_cast<std::size_t>(LayoutOf(file).recordLength));
    if (records != count)
      problem(file, 0, "holds " + std::to_string(records) + " records, hol.ned " + std::to_string(count));
  }

  for (int language = 1; language <= 4; ++language) {
    const int index = IndexFile(language);
    const std::string& words = data(WordFile(language));
    const std::string& records = data(index);
    const std::size_t length = static_cast<std::size_t>(LayoutOf(index).recordLength);
    const long stored = static_cast<long>(records.size() / length);
    std::vector<long> seenAt(static_cast<std::size_t>(count) + 1, 0);  // record number → first position
    std::string_view previous;
    for (long k = 1; k <= std::min(stored, count); ++k) {
      std::string_view record(records.data() + static_cast<std::size_t>(k - 1) * length, length);
      std::string_view word = record.substr(0, WordWidth);
      std::string_view field = record.substr(WordWidth);
      long number = 0;
      if (!WellFormedNumber(field)) {
        problem(index, k, "number field " + Shown(field) + " holds no record number");
      } else {
        number = DataFiles::NumberFieldValue(field);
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
          if (static_cast<std::size_t>(number) * WordWidth <= words.size()) {
            std::string_view entryWord(words.data() + static_cast<std::size_t>(number - 1) * WordWidth,
                                       WordWidth);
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
