#pragma once

#include <array>
#include <string>
#include <vector>

#include "data_tool/sources.h"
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

// The tables of these lines as import reads them (their problems fail the test).
data::Sources SourcesOf(const SourceLines& lines);

// Writes the eleven data files of the tables and their slo.utf into the folder, as import does.
void WriteFolder(const TempDir& dir, const data::Sources& sources);
// Writes the folder's verbina.base: these shipped tables, with the version.
void WriteBase(const TempDir& dir, const data::Sources& shipped, const std::string& version);
// A shipped dictionary: the eleven files, slo.utf and verbina.version.
void WriteShipped(const TempDir& dir, const data::Sources& sources, const std::string& version);

// The eleven data files of a folder, in file order (a missing file reads as empty).
std::array<std::string, DataFileCount> ReadDataFiles(const std::string& folder);

}  // namespace verbina::testing
