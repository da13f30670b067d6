#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "store/language.h"

namespace verbina::data {

enum class ExportFormat { Tsv, Stardict, Dictd };

struct DictionaryExport {
  ExportFormat format = ExportFormat::Stardict;
  std::vector<LanguageId> languages;  // each once; empty: all four
  bool force = false;                 // write beside files that are not ours
  std::string date;                   // "2026-01-31"
};

// Today's date in the local time zone, "2026-01-31".
std::string ExportDate();

// One file of an export: its name in the target and its bytes.
struct ExportFile {
  std::string name;
  std::string bytes;
};

// Writes the files into `target`, created when missing, beside whatever else it holds. They are
// made in a work folder of the export's own inside the target and renamed into place only when
// all of them are whole, each keeping the permissions of the file it replaces: a failure (a full
// disk, a file-size limit, a folder at one of the names) leaves the target's files as they were.
void WriteExportFiles(const std::string& target, const std::vector<ExportFile>& files);

// Writes one StarDict dictionary or dictd database per language into `target`, created when
// missing: verbina-nl, verbina-de, verbina-sk, verbina-en. Refuses a folder whose files fail the
// check, and a target that holds files other than these unless forced; deletes nothing but
// an older copy of its own files. The files are made in a temporary folder and renamed into
// the target only when all of them are whole. Copies made from the old files (a .dict.dz, a
// reader's offset cache) are removed with them.
int ExportDictionaries(const std::string& folder, const std::string& target, const DictionaryExport& request,
                       std::ostream& out, std::ostream& err);

}  // namespace verbina::data
