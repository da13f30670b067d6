#pragma once

// Scenario runs of the grammar reference on a small dictionary with small verb files.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cp437/cp437_text.h"
#include "store/formats.h"
#include "support/dictionary.h"

namespace verbina::testing {

// Verbs of a verb file, each as its fields (UTF-8).
using VerbRecords = std::vector<std::vector<std::string>>;

// The bytes of a verb file: each field cut or padded with blanks to its width.
inline std::string VerbFileBytes(int file, const VerbRecords& verbs) {
  std::string bytes;
  for (const std::vector<std::string>& verb : verbs) {
    std::vector<std::string> fields;
    for (const std::string& form : verb) fields.push_back(Cp437Text(form));
    bytes += RecordBytes(file, fields);
  }
  return bytes;
}

inline const VerbRecords DutchVerbs = {
    {"blijven", "bleef", "bleven", "gebleven"},  {"eten", "at", "aten", "gegeten"},
    {"gaan", "ging", "gingen", "gegaan"},        {"kijken", "keek", "keken", "gekeken"},
    {"zwemmen", "zwom", "zwommen", "gezwommen"},
};
inline const VerbRecords GermanVerbs = {
    {"fahren", "fährst", "fuhr", "gefahren"}, {"geben", "gibst", "gab", "gegeben"},
    {"laufen", "läufst", "lief", "gelaufen"}, {"nehmen", "nimmst", "nahm", "genommen"},
    {"sehen", "siehst", "sah", "gesehen"},
};
inline const VerbRecords EnglishVerbs = {
    {"begin", "began", "begun"}, {"drink", "drank", "drunk"},   {"go", "went", "gone"},
    {"see", "saw", "seen"},      {"write", "wrote", "written"},
};

class GrammarTest : public ::testing::Test {
 protected:
  // The verb files written before a run; a file left out is written empty.
  std::map<int, std::string> verbFiles = {
      {HolGrm, VerbFileBytes(HolGrm, DutchVerbs)},
      {NemGrm, VerbFileBytes(NemGrm, GermanVerbs)},
      {AngGrm, VerbFileBytes(AngGrm, EnglishVerbs)},
  };

  // Runs the program: the title takes one key, then the script, until the script is used up.
  ProgramRun& Run(const std::function<void(ScriptedBackend&)>& script) {
    run.reset();
    dir = std::make_unique<TempDir>();
    WriteDictionary(*dir, SevenEntries);
    for (int file : {HolGrm, NemGrm, AngGrm})
      dir->Write(std::string(DataFiles::FileName(file)), verbFiles.count(file) ? verbFiles.at(file) : "");
    run = std::make_unique<ProgramRun>(*dir);
    run->backend.Type("x");
    script(run->backend);
    end = run->Run();
    return *run;
  }
  ProgramRun& Run(const std::string& keys) {
    return Run([&keys](ScriptedBackend& b) { b.Type(keys); });
  }

  const Screen& screen() const { return run->screen(); }
  std::string Row(int row, int first = 1, int last = Screen::Cols) const {
    return run->Row(row, first, last);
  }
  std::string Trimmed(int row, int first = 1, int last = Screen::Cols) const {
    return Trim(Row(row, first, last));
  }
  // The infinitives of list rows 7 to 11, "-" for a row without a verb: "- - fahren geben laufen".
  std::string Infinitives() const {
    std::string text;
    for (int row = 7; row <= 11; ++row) {
      std::string cell = Trimmed(row, 3, 20);
      text += (cell.empty() ? "-" : cell) + (row < 11 ? " " : "");
    }
    return text;
  }
  std::string Middle() const { return Trimmed(9, 3, 20); }
  bool OnGrammarScreen() const { return Trimmed(5, 20, 62) == " Zoznam nepravidelnych (a silnych) slovies"; }
  bool OnMainScreen() const { return Row(8, 1, 4) == "╔═══" && Trimmed(8, 5, 15) == " Holandsky"; }
  // The language shown highlighted in the main screen's header row.
  std::string MainHighlight() const {
    std::string text;
    for (int col = 1; col <= Screen::Cols; ++col)
      if (screen().at(8, col).fg == 3 && screen().at(8, col).bg == 5) text += Row(8, col, col);
    while (!text.empty() && text.front() == ' ') text.erase(0, 1);
    return Trim(text);
  }
  std::string Text() const { return run->Text(); }

  std::unique_ptr<TempDir> dir;
  std::unique_ptr<ProgramRun> run;
  std::optional<ProgramEnd> end;
};

}  // namespace verbina::testing
