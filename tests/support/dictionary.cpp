/*
 * Lays out dictionary files in a test's temporary folder and runs the whole program on them with
 * scripted keys. Words come in as UTF-8 and are turned into code page 437 before the store's
 * builders make the bytes; the screen is turned back into UTF-8 for comparison.
 */
#include "support/dictionary.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "cp437/cp437_text.h"
#include "shell/shell.h"
#include "store/dictionary_build.h"
#include "store/formats.h"

namespace verbina::testing {

std::string WordField(const std::string& word) { return WordFieldBytes(Cp437Text(word)); }

std::string IndexRecord(const std::string& word, long record) {
  return IndexRecordBytes(Cp437Text(word), record);
}

void WriteDictionary(const TempDir& dir, const std::vector<Entry>& entries) {
  std::vector<EntryWords> words;
  for (const Entry& e : entries)
    words.push_back({Cp437Text(e[0]), Cp437Text(e[1]), Cp437Text(e[2]), Cp437Text(e[3])});
  std::array<std::string, 8> files = BuildWordAndIndexFiles(words);
  // File numbers are not array positions; FileSlot turns one into the other.
  for (int file = HolNed; file <= AngAbc; ++file)
    dir.Write(std::string(DataFiles::FileName(file)), files[FileSlot(file)]);
}

void WriteWholeDictionary(const TempDir& dir) {
  WriteDictionary(
      dir,
      {{"een", "eins", "jeden", "one"}, {"twee", "zwei", "dva", "two"}, {"drie", "drei", "tri", "three"}});
  // One record of the file's exact record length makes one verb; the letters themselves carry no
  // meaning.
  for (int file = HolGrm; file <= AngGrm; ++file)
    dir.Write(std::string(DataFiles::FileName(file)),
              std::string(static_cast<std::size_t>(DataFiles::RecordLength(file)), 'v'));
}

std::optional<ProgramEnd> ProgramRun::Run() {
  try {
    return RunProgram(console, files);
  } catch (const ScriptedBackend::ScriptEnded&) {
    // The keys ran out while the program was still running, so there is no result; tests expect
    // this with ASSERT_FALSE.
    return std::nullopt;
  }
}

std::string ProgramRun::Row(int row, int first, int last) const {
  return Utf8Text(console.screen().Row(row, first, last));
}

std::string ProgramRun::Text() const {
  std::string text;
  for (int row = 1; row <= Screen::Rows; ++row) {
    char label[8];
    std::snprintf(label, sizeof label, "%2d|", row);
    text += label + Row(row) + "|\n";
  }
  return text;
}

}  // namespace verbina::testing
