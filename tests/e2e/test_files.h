#pragma once

// The eleven data files of a folder as the end-to-end tests compare them, and the lines of what
// the programs print.

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace verbina::e2e {

inline constexpr const char* DataFileNames[] = {"hol.ned", "nem.ned", "slo.ned", "ang.ned",
                                                "hol.abc", "nem.abc", "slo.abc", "ang.abc",
                                                "hol.grm", "nem.grm", "ang.grm"};

// The whole file; empty when it cannot be read.
inline std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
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
