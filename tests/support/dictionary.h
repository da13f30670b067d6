#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "console/scripted_backend.h"
#include "console/text_console.h"
#include "session/session.h"
#include "store/files.h"
#include "support/sample_entries.h"
#include "support/temp_folder.h"

namespace verbina::testing {

// One dictionary entry: Dutch, German, Slovak, English (UTF-8; stored as code page 437).
using Entry = std::array<std::string, 4>;

// Writes the four word files and four index files (sorted, A to Z folded, stable) of entries.
void WriteDictionary(const TempDir& dir, const std::vector<Entry>& entries);
// A whole small dictionary of all eleven files, which the check passes: three entries and a verb
// in each verb file.
void WriteWholeDictionary(const TempDir& dir);
// A word field or index record as stored.
std::string WordField(const std::string& word);
std::string IndexRecord(const std::string& word, long record);

// The whole program on a scripted backend in a directory.
class ProgramRun {
 public:
  explicit ProgramRun(const TempDir& dir, FileSystem& fileSystem = PosixFileSystem())
      : console(backend), hooks(console), files(hooks, dir.path(), fileSystem) {}

  // Runs until the program ends (the result) or the script is used up (nullopt).
  std::optional<ProgramEnd> Run();

  const Screen& screen() const { return console.screen(); }
  std::string Row(int row, int first = 1, int last = Screen::Cols) const;  // as UTF-8
  std::string Text() const;                                                // the whole screen, for messages

  ScriptedBackend backend;
  TextConsole console;
  ConsoleHooks hooks;
  DataFiles files;
};

}  // namespace verbina::testing
