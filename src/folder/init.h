#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "store/formats.h"
#include "store/record_file.h"
namespace verbina::folder {

// Seeds the folder, created when missing, from the shipped data files in `shipped`, under the
// folder's lock (LockForWriting, which says on err what it recovered): a verb file is copied when
// the folder lacks it (no file or an empty one); the eight word and index files are copied only
// when the folder lacks all eight, or when each of them that it holds is the shipped one byte for
// byte (a seeding stopped part way), so that a dictionary is never mixed from two, and with them
// the shipped spelling file (slo.utf) where there is one and the folder lacks it. Never
// overwrites a file that holds anything. With them goes the folder's base (verbina.base), unless
// it has one: the shipped entries (with the shipped spellings) when the word files are copied,
// each verb table whose file is, "-" for the others, and the shipped version (ShippedVersion). The
// files are put in place in one switch (SwitchFiles): stopped at any point, the folder holds none
// of them or, once the next writer ran, all. Says on out what it copied. Its files are written on
// fileSystem.
void Init(const std::string& folder, const std::string& shipped, std::ostream& out, std::ostream& err,
          FileSystem& fileSystem = PosixFileSystem());

// ToolError unless `shipped` holds each of the eleven data files, a regular file.
void RequireShippedData(const std::string& shipped);

// True when each of the data files first to last that the folder holds (an empty one counts as
// lacking) is byte for byte the shipped file of its name: a folder that holds none of them, or
// what a seeding stopped part way left (the seeding of earlier builds placed one whole file at a
// time).
bool HoldsOnlyShippedFiles(const std::string& folder, const std::string& shipped, int first = 1,
                           int last = DataFileCount);

// The folders where init looks for the shipped data files of the tool in `toolFolder`: share/verbina
// beside it (a build tree), then the data folder of its install prefix.
std::vector<std::string> ShippedDataCandidates(const std::string& toolFolder);
// The first candidate of the running tool that holds hol.ned.
std::optional<std::string> FindShippedData(std::vector<std::string>& looked);

}  // namespace verbina::folder
