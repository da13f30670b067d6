// Every writer of a dictionary folder, its power cut after each of its file calls in turn: once the
// next start has recovered, the folder holds the state before the writer or one it moves through
// on its way (a new entry whole or absent, every old entry kept, the indexes a sorted permutation),
// never one it went back from, and the writer's whole work once it is done; no journal and no
// temporary file is left.
#include "support/power_cut.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "data_tool/commands.h"
#include "entry/entry.h"
#include "folder/base.h"
#include "folder/folder.h"
#include "folder/init.h"
#include "folder/program_folder.h"
#include "store/dictionary_check.h"
#include "store/journal.h"
#include "store/spelling.h"
#include "store/temporary_files.h"
#include "support/data_files_fixture.h"
#include "support/dictionary.h"
#include "support/session_rig.h"
#include "support/source_tables.h"

namespace verbina {
namespace {

namespace fs = std::filesystem;
using testing::Entry;
using testing::TempDir;

// Files by name, with their bytes.
using Files = std::map<std::string, std::string>;

// A state the folder may be left in, once the next start has recovered it.
struct Outcome {
  std::string what;
  Files files;          // these files hold exactly these bytes
  bool checked = true;  // and the dictionary check finds no problem (false: as it was, damaged)
};

struct Writer {
  std::string name;
  std::function<void(const TempDir&)> prepare;                      // the folder before the writer runs
  std::function<void(const std::string& folder, FileSystem&)> run;  // a failure throws
  // What the folder may hold, in the order in which the writer moves through them; the last once it
  // is done. Given the writer and the folder as prepared.
  std::function<std::vector<Outcome>(const Writer& self, const TempDir& before)> outcomes;
  // Cut also where the file system has committed part of the unflushed changes of names on its own.
  bool partCommits = true;
};

void PrintTo(const Writer& writer, std::ostream* out) { *out << writer.name; }

const std::vector<Entry> Two = {{"kat", "Katze", "macka", "cat"}, {"zon", "Sonne", "slnko", "sun"}};
const Entry Fresh = {"aap", "Apfel", "jablko", "apple"};

std::string Read(const TempDir& dir, int file) { return dir.Read(DataFileName(file)); }

// A dictionary of these entries with a verb of each language.
void WriteWithVerbs(const TempDir& dir, const std::vector<Entry>& entries) {
  testing::WriteDictionary(dir, entries);
  for (int file = HolGrm; file <= AngGrm; ++file)
    dir.Write(DataFileName(file),
              "verb" + std::string(static_cast<std::size_t>(LayoutOf(file).recordLength) - 4, ' '));
}

// The word and verb files of a dictionary of these entries.
Files WordsOf(const std::vector<Entry>& entries) {
  TempDir dir;
  WriteWithVerbs(dir, entries);
  Files files;
  for (int file : {HolNed, NemNed, SloNed, AngNed, HolGrm, NemGrm, AngGrm})
    files[DataFileName(file)] = Read(dir, file);
  return files;
}

// The eleven data files, the base and the backups of a folder.
Files AllOf(const TempDir& dir) {
  Files files;
  for (int file = 1; file <= DataFileCount; ++file) files[DataFileName(file)] = Read(dir, file);
  files[std::string(BaseFileName)] = dir.Read(std::string(BaseFileName));
  for (const auto& entry : fs::directory_iterator(dir.path()))
    if (entry.path().extension() == ".bak")
      files[entry.path().filename()] = dir.Read(entry.path().filename());
  return files;
}

// The eleven data files, the base, the backups and slo.utf of a folder.
Files AllWithSpellingOf(const TempDir& dir) {
  Files files = AllOf(dir);
  files[std::string(SpellingFileName)] = dir.Read(std::string(SpellingFileName));
  return files;
}

// Each index file's records in the opposite order: the words as they were, the indexes unsorted.
void ReverseIndexes(const TempDir& dir, std::initializer_list<int> indexes) {
  for (int file : indexes) {
    const std::string bytes = Read(dir, file);
    std::string reversed;
    for (std::size_t at = bytes.size(); at >= IndexRecordLength; at -= IndexRecordLength)
      reversed += bytes.substr(at - IndexRecordLength, IndexRecordLength);
    dir.Write(DataFileName(file), reversed);
  }
}

// Word entry on the program's session, typing these keys; the current entry is record 2.
void TypeWords(const std::string& folder, FileSystem& fileSystem, const std::string& keys) {
  testing::SessionRig<> rig(folder, fileSystem,
                            [](int code, const std::string&) { throw testing::Failed{code}; });
  rig.session.LanguageLetter = "s";
  rig.session.LanguageNumber = Slovak;
  rig.session.RowRecords[2] = 2;
  rig.backend.Type(keys);
  WordEntry(rig.session);
}

// The data files opened and closed as the program's start does: what a stopped writer left is
// recovered.
void Start(const std::string& folder, FileSystem& fileSystem) {
  testing::FakeHooks hooks;
  DataFiles files(hooks, folder, fileSystem);
  files.OpenDataFiles();
  files.CloseDataFiles();
}

// The shipped files of init and the program's seeding: a dictionary of two entries, and its version.
void WriteShipped(const TempDir& shipped) {
  WriteWithVerbs(shipped, Two);
  shipped.Write(std::string(folder::ShippedVersionFileName), "2026.12.21\n");
}

// The folder that init or the seeding leaves: the shipped files and their base.
Files Seeded() {
  TempDir shipped;
  WriteShipped(shipped);
  Files files = AllOf(shipped);
  files[std::string(BaseFileName)] =
      folder::BaseText(folder::BaseOfFolder(ReadFolderImage(shipped.path()), Spellings(), "2026.12.21"));
  return files;
}

// Imports the tables into the folder; other tables than SmallSources with `changed`.
void ImportInto(const std::string& folder, FileSystem& fileSystem, bool changed) {
  TempDir sources;
  testing::SourceLines lines = testing::SmallSources();
  if (changed) {
    lines.entries.erase(lines.entries.begin() + 1);
    lines.entries.push_back("boom\tBaum\tstrom\ttree\tnature");
    lines.en.pop_back();
  }
  testing::WriteSources(sources, lines);
  std::ostringstream out, err;
  if (data::Import(folder, sources.path(), false, false, out, err, fileSystem) != data::ExitOk)
    throw ToolError("import refused: " + err.str());
}

// The eleven files that importing the tables (as ImportInto) gives, without waiting for the disk.
Files Imported(bool changed) {
  TempDir dir;
  testing::PowerCutFileSystem unflushed(dir.path());
  ImportInto(dir.path(), unflushed, changed);
  return AllOf(dir);
}

// The user's folder of update and merge: the tables it was seeded from (its base), with one entry
// overwritten and one added.
const testing::SourceLines UsersSeed = {
    {"huis\tHaus\tdom\thouse", "kat\tKatze\tmačka\tcat", "zon\tSonne\tslnko\tsun"},
    {"gaan\tging\tgingen\tgegaan"},
    {},
    {"be\twas\tbeen"}};
void WriteUsersFolder(const TempDir& dir) {
  testing::SourceLines mine = UsersSeed;
  mine.entries[2] = "zon\tSonne\tslniečko\tsun";
  mine.entries.push_back("muis\tMaus\tmyš\tmouse");
  testing::WriteFolder(dir, testing::SourcesOf(mine));
  testing::WriteBase(dir, testing::SourcesOf(UsersSeed), "1");
}
// What update brings and merge adds: an entry changed, one removed, one new, a verb changed.
const testing::SourceLines Newer = {
    {"huis -n-\tHaus\tdom\thouse", "zon\tSonne\tslnko\tsunshine", "appel\tApfel\tjablko\tapple"},
    {"gaan\tging\tgingen\tgegaan"},
    {"sein\tbist\twar\tgewesen"},
    {"be\twas, were\tbeen"}};

// VERBINA_DIR names the folder while this lives.
class UserFolderIs {
 public:
  explicit UserFolderIs(const std::string& folder) {
    if (const char* own = std::getenv("VERBINA_DIR")) saved_ = own;
    ::setenv("VERBINA_DIR", folder.c_str(), 1);
  }
  ~UserFolderIs() { saved_ ? ::setenv("VERBINA_DIR", saved_->c_str(), 1) : ::unsetenv("VERBINA_DIR"); }
  UserFolderIs(const UserFolderIs&) = delete;
  UserFolderIs& operator=(const UserFolderIs&) = delete;

 private:
  std::optional<std::string> saved_;
};

// The folder a clean run of the writer leaves: the files that `of` takes.
Files Done(const Writer& writer, Files (*of)(const TempDir&) = AllOf) {
  TempDir dir;
  writer.prepare(dir);
  testing::PowerCutFileSystem unflushed(dir.path());
  writer.run(dir.path(), unflushed);
  return of(dir);
}

// The eleven data files empty and no base: a folder that init or the seeding did not reach, once
// the program started on it.
Files NoDictionary() {
  Files files;
  for (int file = 1; file <= DataFileCount; ++file) files[DataFileName(file)] = "";
  files[std::string(BaseFileName)] = "";
  return files;
}

// A command of the tool run over the user's folder of update and merge (its status answered): the
// folder holds its old files, then, once it is done, its new ones and the backups of the old.
Writer OverTheUsersFolder(const std::string& name,
                          const std::function<int(const std::string& folder, FileSystem&)>& command) {
  return {name, WriteUsersFolder,
          [command](const std::string& folder, FileSystem& fileSystem) {
            if (command(folder, fileSystem) != data::ExitOk) throw ToolError("refused");
          },
          [](const Writer& self, const TempDir& before) {
            return std::vector<Outcome>{{"the old files", AllWithSpellingOf(before)},
                                        {"done, the old files kept", Done(self, AllWithSpellingOf)}};
          }};
}

std::vector<Writer> Writers() {
  std::vector<Writer> writers;
  // Two new entries in a row (closed with "a", so that the sort is owed between them), then the sort.
  writers.push_back({"TwoNewEntries", [](const TempDir& dir) { WriteWithVerbs(dir, Two); },
                     [](const std::string& folder, FileSystem& fileSystem) {
                       TypeWords(folder, fileSystem, "naap\rApfel\rjablko\rapple\ranbb\rcc\rdd\ree\rx");
                     },
                     [](const Writer&, const TempDir&) {
                       std::vector<Entry> entries = Two;
                       std::vector<Outcome> outcomes{{"as before", WordsOf(entries)}};
                       entries.push_back(Fresh);
                       outcomes.push_back({"the first new", WordsOf(entries)});
                       entries.push_back({"bb", "cc", "dd", "ee"});
                       outcomes.push_back({"both new", WordsOf(entries)});
                       return outcomes;
                     }});
  // A new entry in an empty folder: the data files are created as it starts.
  writers.push_back({"ANewEntryInAnEmptyFolder", [](const TempDir&) {},
                     [](const std::string& folder, FileSystem& fileSystem) {
                       TypeWords(folder, fileSystem, "naap\rApfel\rjablko\rapple\rx");
                     },
                     [](const Writer&, const TempDir&) {
                       Files entry = WordsOf({Fresh});
                       for (int file = HolGrm; file <= AngGrm; ++file) entry[DataFileName(file)] = "";
                       return std::vector<Outcome>{{"no entry", NoDictionary()}, {"the new entry", entry}};
                     }});
  // Record 2 overwritten in the four languages, one change each, then the sort.
  writers.push_back({"AnOverwrite", [](const TempDir& dir) { WriteWithVerbs(dir, Two); },
                     [](const std::string& folder, FileSystem& fileSystem) {
                       TypeWords(folder, fileSystem, "paap\rApfel\rjablko\rapple\rx");
                     },
                     [](const Writer&, const TempDir&) {
                       std::vector<Outcome> outcomes;
                       std::vector<Entry> entries = Two;
                       for (std::size_t done = 0; done <= 4; ++done) {
                         if (done > 0) entries[1][done - 1] = Fresh[done - 1];
                         outcomes.push_back({std::to_string(done) + " languages new", WordsOf(entries)});
                       }
                       return outcomes;
                     }});
  // The in-place sort of four unsorted indexes.
  writers.push_back(
      {"TheSort",
       [](const TempDir& dir) {
         WriteWithVerbs(dir, {{"d", "d", "d", "d"}, {"c", "c", "c", "c"}, {"b", "b", "b", "b"}});
         ReverseIndexes(dir, {HolAbc, NemAbc, SloAbc, AngAbc});
       },
       [](const std::string& folder, FileSystem& fileSystem) {
         testing::SessionRig<> rig(folder, fileSystem,
                                   [](int code, const std::string&) { throw testing::Failed{code}; });
         RebuildIndexes(rig.session);
       },
       [](const Writer&, const TempDir& before) {
         Files words = AllOf(before);
         for (int file = HolAbc; file <= AngAbc; ++file) words.erase(DataFileName(file));
         return std::vector<Outcome>{{"as before", AllOf(before), false}, {"sorted", words}};
       }});
  // An import over a dictionary: other tables put in place of its eleven files.
  writers.push_back(
      {"AnImport",
       [](const TempDir& dir) {
         testing::PowerCutFileSystem unflushed(dir.path());
         ImportInto(dir.path(), unflushed, false);
       },
       [](const std::string& folder, FileSystem& fileSystem) { ImportInto(folder, fileSystem, true); },
       [](const Writer&, const TempDir& before) {
         return std::vector<Outcome>{{"the old files", AllOf(before)}, {"the new files", Imported(true)}};
       }});
  // A repair of an unsorted index and a cut-off verb record: backups, then the switch of files.
  writers.push_back(
      {"ARepair",
       [](const TempDir& dir) {
         WriteWithVerbs(dir, {{"kat", "Katze", "macka", "cat"}, {"zon", "Sonne", "slnko", "sun"}, Fresh});
         ReverseIndexes(dir, {NemAbc});
         dir.Write("hol.grm", Read(dir, HolGrm) + "cut");
       },
       [](const std::string& folder, FileSystem& fileSystem) {
         std::ostringstream out, err;
         data::Repair(folder, out, err, fileSystem);
       },
       [](const Writer& self, const TempDir& before) {
         return std::vector<Outcome>{{"as before", AllOf(before), false},
                                     {"repaired, the old files kept", Done(self)}};
       }});
  // init of an empty folder: its files and its base put in place together, in one journalled
  // switch.
  writers.push_back({"AnInit", [](const TempDir&) {},
                     [](const std::string& folder, FileSystem& fileSystem) {
                       TempDir shipped;
                       WriteShipped(shipped);
                       std::ostringstream out, err;
                       folder::Init(folder, shipped.path(), out, err, fileSystem);
                     },
                     [](const Writer&, const TempDir&) {
                       return std::vector<Outcome>{{"no dictionary", NoDictionary()}, {"seeded", Seeded()}};
                     }});
  // The program's first start in the user's folder, which it seeds through init.
  writers.push_back({"TheSeeding", [](const TempDir&) {},
                     [](const std::string& folder, FileSystem& fileSystem) {
                       TempDir shipped;
                       WriteShipped(shipped);
                       const UserFolderIs mine(folder);
                       const auto find = [&] {
                         folder::ShippedData data;
                         data.folder = shipped.path();
                         return data;
                       };
                       folder::SettleFolder(std::nullopt, find, fileSystem);
                     },
                     [](const Writer&, const TempDir&) {
                       return std::vector<Outcome>{{"no dictionary", NoDictionary()}, {"seeded", Seeded()}};
                     }});
  // An update over a base, and a merge: backups linked, then one switch of the files and the base.
  writers.push_back(OverTheUsersFolder("AnUpdate", [](const std::string& folder, FileSystem& fileSystem) {
    TempDir shipped;
    testing::WriteShipped(shipped, testing::SourcesOf(Newer), "2");
    std::ostringstream out, err;
    return data::Update(folder, shipped.path(), false, out, err, fileSystem);
  }));
  writers.push_back(OverTheUsersFolder("AMerge", [](const std::string& folder, FileSystem& fileSystem) {
    TempDir source;
    testing::WriteSources(source, Newer);
    std::ostringstream out, err;
    return data::Merge(folder, source.path(), false, out, err, fileSystem);
  }));
  // The start that recovers what a writer stopped in the middle of a new entry left.
  writers.push_back({"TheRecovery",
                     [](const TempDir& dir) {
                       WriteWithVerbs(dir, Two);
                       std::vector<JournalStep> steps;
                       for (int file = HolNed; file <= AngAbc; ++file)
                         steps.push_back(
                             JournalStep::Length(file, static_cast<std::int64_t>(Read(dir, file).size())));
                       steps.push_back(JournalStep::BuildIndexesFromWords());
                       testing::PowerCutFileSystem unflushed(dir.path());
                       ASSERT_EQ(WriteJournal(dir.path(), steps, unflushed), 0);
                       for (int file : {HolNed, HolAbc, NemNed})
                         dir.Write(DataFileName(file), Read(dir, file) + std::string(25, 'x'));
                     },
                     [](const std::string& folder, FileSystem& fileSystem) { Start(folder, fileSystem); },
                     [](const Writer&, const TempDir&) {
                       return std::vector<Outcome>{{"the entry taken out", WordsOf(Two)}};
                     }});
  // The start that finishes the switch of files of an import stopped after six of its renames.
  writers.push_back({"TheRecoveryOfASwitch",
                     [](const TempDir& dir) {
                       testing::PowerCutFileSystem unflushed(dir.path());
                       ImportInto(dir.path(), unflushed, false);
                       const Files fresh = Imported(true);
                       std::vector<JournalStep> renames;
                       for (int file = 1; file <= DataFileCount; ++file) {
                         const std::string temporary =
                             "." + DataFileName(file) + ".verbina-Ab" + std::to_string(10 + file) + "cd";
                         dir.Write(temporary, fresh.at(DataFileName(file)));
                         renames.push_back(JournalStep::Rename(temporary, DataFileName(file)));
                       }
                       ASSERT_EQ(WriteJournal(dir.path(), renames, unflushed), 0);
                       for (std::size_t i = 0; i < 6; ++i)
                         fs::rename(dir.File(renames[i].from), dir.File(renames[i].to));
                     },
                     [](const std::string& folder, FileSystem& fileSystem) { Start(folder, fileSystem); },
                     [](const Writer&, const TempDir&) {
                       return std::vector<Outcome>{{"the new files", Imported(true)}};
                     }});
  return writers;
}

class PowerCut : public ::testing::TestWithParam<Writer> {
 protected:
  // Runs the writer; false when it failed.
  static bool Ran(const Writer& writer, const std::string& folder, FileSystem& fileSystem) {
    try {
      writer.run(folder, fileSystem);
      return true;
    } catch (const std::exception&) {
    } catch (const testing::Failed&) {
    }
    return false;
  }

  // The outcome that the folder holds once the next start has recovered it; none when it holds none
  // of them (said as a failure).
  static std::optional<std::size_t> OutcomeOf(const TempDir& dir, const std::vector<Outcome>& outcomes) {
    try {
      testing::PowerCutFileSystem unflushed(dir.path());  // the same calls, without waiting for the disk
      Start(dir.path(), unflushed);
    } catch (const testing::Failed& failed) {
      ADD_FAILURE() << "the next start failed with " << failed.code;
      return std::nullopt;
    }
    for (const auto& entry : fs::directory_iterator(dir.path())) {
      const std::string name = entry.path().filename();
      EXPECT_TRUE(name != JournalFileName && !IsTemporaryName(name)) << name << " left";
    }
    std::string problems;
    for (const DictionaryProblem& problem : CheckDictionary(folder::ReadFolder(dir.path())))
      problems += DescribeProblem(problem) + "\n";
    std::string differing;
    for (std::size_t i = 0; i < outcomes.size(); ++i) {
      std::string wrong;
      for (const auto& [name, bytes] : outcomes[i].files)
        if (dir.Read(name) != bytes) wrong += " " + name;
      if (wrong.empty() && (!outcomes[i].checked || problems.empty())) return i;
      differing += "\n  not " + outcomes[i].what + ":" + (wrong.empty() ? " the check" : wrong);
    }
    ADD_FAILURE() << "none of the outcomes" << differing << "\nproblems:\n" << problems;
    return std::nullopt;
  }
};

// For each call n of the writer (and n = 0, before the first), the power is cut after it, once with
// nothing of what the folder's names changed since its last flush kept, and once with each longer
// part of it, in order: the next start recovers an outcome, and with nothing kept never an earlier
// one than at the call before; the writer's whole work once its last call is done.
TEST_P(PowerCut, TheNextStartFindsTheFolderAsBeforeOrAsTheWriterLeftIt) {
  const Writer& writer = GetParam();
  TempDir prepared;
  writer.prepare(prepared);
  const std::vector<Outcome> outcomes = writer.outcomes(writer, prepared);
  long calls = 0;
  {
    TempDir dir;
    writer.prepare(dir);
    testing::PowerCutFileSystem counting(dir.path());
    ASSERT_TRUE(Ran(writer, dir.path(), counting));
    calls = counting.calls;
  }
  std::size_t reached = 0;
  for (long n = 0; n <= calls; ++n) {
    TempDir dir;
    writer.prepare(dir);
    testing::PowerCutFileSystem power(dir.path());
    power.CutAfter(n);
    Ran(writer, dir.path(), power);
    for (std::size_t kept = 0; kept <= (writer.partCommits ? power.UnflushedChanges() : 0); ++kept) {
      SCOPED_TRACE("cut after call " + std::to_string(n) + " of " + std::to_string(calls) + ", " +
                   std::to_string(kept) + " of " + std::to_string(power.UnflushedChanges()) +
                   " unflushed changes of names kept");
      power.PowerCut(kept);
      const std::optional<std::size_t> outcome = OutcomeOf(dir, outcomes);
      if (!outcome || kept > 0) continue;
      EXPECT_GE(*outcome, reached) << outcomes[*outcome].what << " after " << outcomes[reached].what;
      reached = std::max(reached, *outcome);
    }
  }
  EXPECT_EQ(reached, outcomes.size() - 1) << "the writer's work is not all kept once it is done";
  RecordProperty("cut_points", static_cast<int>(calls + 1));
}

INSTANTIATE_TEST_SUITE_P(Writers, PowerCut, ::testing::ValuesIn(Writers()),
                         [](const ::testing::TestParamInfo<Writer>& info) { return info.param.name; });

}  // namespace
}  // namespace verbina
