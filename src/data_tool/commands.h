#pragma once

#include <array>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "folder/tool_error.h"
#include "store/formats.h"
#include "store/record_file.h"
namespace verbina::data {

// Exit statuses.
constexpr int ExitOk = 0;
constexpr int ExitProblems = 1;  // problems found, nothing found, or a command that failed
constexpr int ExitUsage = 2;

// Each command writes its results to out and its complaints to err, and answers its exit status.
// A failure of the file system ends it with a ToolError.

// Reads the four tables of `sources` into the eleven files of `folder`, created when missing. The
// files are written new in the folder under temporary names and flushed, then switched in under
// the folder's journal: the folder holds all old or, once the switch is recorded, all new files
// (a stopped switch is finished by the next writer). Refused (FolderInUse) while a writer holds
// the folder, as repair and init are. A repeated row is imported and named on err; with strict it
// is refused like a problem. The folder's files are written on fileSystem.
int Import(const std::string& folder, const std::string& sources, bool fix, bool strict, std::ostream& out,
           std::ostream& err, FileSystem& fileSystem = PosixFileSystem());

// Brings the shipped dictionary in `shipped` (its eleven data files, with slo.utf and
// verbina.version where it has them) into the folder over its base (verbina.base), each table by
// UpdateTable (merge.h): the records the user left alone take the shipped words, the user's own
// words are kept, and each conflict is listed on out with both versions. The folder's base then
// records the shipped dictionary and its version. Every file that changes (data files, slo.utf,
// the base) is kept under a backup name (LinkBackup) and all are switched in one SwitchFiles;
// with dryRun nothing is written. ExitProblems, nothing written, when a table would hold more
// than MaxRecordNumber records (those that do not fit named on err). Refused with a ToolError
// (nothing changed) when a base is damaged or the word files disagree.
int Update(const std::string& folder, const std::string& shipped, bool dryRun, std::ostream& out,
           std::ostream& err, FileSystem& fileSystem = PosixFileSystem());

// Appends to the folder's tables the records of `source` (a dictionary folder, which holds hol.ned,
// or a folder of the four tables that import reads) that it lacks, each table by MergeTable
// (merge.h); the possible corrections are listed on out, not applied. The base is left as it is.
// Written, refused and bounded as Update; ExitProblems when the tables of `source` have problems.
int Merge(const std::string& folder, const std::string& source, bool dryRun, std::ostream& out,
          std::ostream& err, FileSystem& fileSystem = PosixFileSystem());

// Writes the four tables of the folder's word and verb files into `target`, created when missing:
// tables that import reads back to the same files, all four or none (WriteExportFiles). A byte no
// table can carry (a zero byte, a control code) is named on err, and the status is then
// ExitProblems.
int Export(const std::string& folder, const std::string& target, std::ostream& out, std::ostream& err);

// Reports every problem of the folder's files, one per line (with json, one JSON object per
// line), a base that an update cannot go by among them; changes nothing. Then, with the shipped
// data folder given, a note when it holds a newer dictionary than the folder's
// (folder::NewerDictionaryNote): the last line on out ("note: ..."), or with json a line on err, so
// that out holds only the problems' objects; the status stays as the problems make it.
int Check(const std::string& folder, bool json, std::ostream& out, std::ostream& err,
          const std::optional<std::string>& shipped = std::nullopt);

// The word files are the truth: a cut-off record at the end of a word file is padded with
// blanks (one at the end of a verb file is dropped), a word file shorter than the longest is
// filled with "─", and the indexes are rebuilt from the word files. Each file it changes is kept
// as <name>.bak beside it (<name>.N.bak when an older backup is there). Reads no more of a file
// than a dictionary can hold. The folder's files are written on fileSystem.
int Repair(const std::string& folder, std::ostream& out, std::ostream& err,
           FileSystem& fileSystem = PosixFileSystem());

// Prints the entries whose word in the language (1 to 4; 0: any) matches the word.
int Lookup(const std::string& folder, const std::string& word, int language, bool json, std::ostream& out,
           std::ostream& err);

// Seeds the folder from the shipped data files in `shipped` (folder::Init, under the folder's lock);
// ExitOk.
int Init(const std::string& folder, const std::string& shipped, std::ostream& out, std::ostream& err);

}  // namespace verbina::data
