#pragma once

#include <array>
#include <string>
#include <vector>

#include "store/formats.h"
#include "support/dictionary.h"

namespace verbina::testing {

// The rows of the four source tables, tab-separated UTF-8 lines without their line end.
struct SourceLines {
  std::vector<std::string> entries, nl, de, en;
};

// A few rows of each table that import takes as they are; two entries share their German word.
SourceLines SmallSources();

// Writes entries.tsv, verbs-nl.tsv, verbs-de.tsv and verbs-en.tsv with their header rows.
void WriteSources(const TempDir& dir, const SourceLines& lines);

// The eleven data files of a folder, in file order (a missing file reads as empty).
std::array<std::string, DataFileCount> ReadDataFiles(const std::string& folder);

}  // namespace verbina::testing
