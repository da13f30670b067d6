#pragma once

// The eleven data files of a folder as the end-to-end tests write and compare them, and the lines
// of what the programs print.

#include <array>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "store/dictionary_build.h"
#include "store/formats.h"

namespace verbina::e2e {

inline constexpr const char* DataFileNames[] = {"hol.ned", "nem.ned", "slo.ned", "ang.ned",
                                                "hol.abc", "nem.abc", "slo.abc", "ang.abc",
                                                "hol.grm", "nem.grm", "ang.grm"};

// The whole file; empty when it cannot be read.
inline std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The word and index files of the entries, written into a folder; the verb files are left alone.
inline void WriteDictionary(const std::string& folder, const std::vector<EntryWords>& entries) {
  const std::array<std::string, 8> files = BuildWordAndIndexFiles(entries);
  for (int file = HolNed; file <= AngAbc; ++file) {
    const std::string path = folder + "/" + std::string(LayoutOf(file).name);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << files[FileSlot(file)];
    if (!out) throw std::runtime_error("cannot write " + path);
  }
}

// Three entries (Slovak: dom, macka, slnko), or as many as given: the three and generated words.
inline void WriteEntries(const std::string& folder, int count = 0) {
  std::vector<EntryWords> entries = {
      {"huis", "Haus", "dom", "house"}, {"kat", "Katze", "macka", "cat"}, {"zon", "Sonne", "slnko", "sun"}};
  for (int i = 0; i < count - 3; ++i) {
    const std::string word = "w" + std::to_string(100 + i);
    entries.push_back({word, word, word, word});
  }
  WriteDictionary(folder, entries);
}

// The bytes of the eleven files of a folder, for comparisons.
inline std::vector<std::string> DataFiles(const std::string& folder) {
  std::vector<std::string> files;
  for (const char* name : DataFileNames) files.push_back(Read(folder + "/" + name));
  return files;
}

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace verbina::e2e
