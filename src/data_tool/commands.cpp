/*
 * Carries out the tool's commands on a dictionary folder, each answering an exit status and
 * letting a ToolError pass to its caller when it cannot go on. The commands that write here build
 * the new bytes of the files in memory, under the folder's lock read what they compare or keep,
 * and hand everything to one SwitchFiles call. Export, Check and Lookup take no lock: they mention
 * a writer at work and read the folder as it stands. Update and Merge share one path: ReadTables,
 * a merge of each table, ChangedFiles, then Finish, which places the files through PutInPlace.
 * Languages, files and records are numbered from 1, while the arrays that hold them start at 0.
 */
#include "data_tool/commands.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "cp437/cp437_text.h"
#include "data_tool/export.h"
#include "data_tool/lookup.h"
#include "data_tool/merge.h"
#include "data_tool/sources.h"
#include "data_tool/text.h"
#include "folder/base.h"
#include "folder/folder.h"
#include "folder/init.h"
#include "folder/new_file.h"
#include "folder/writers.h"
#include "store/dictionary_build.h"
#include "store/dictionary_check.h"
#include "store/folder_lock.h"
#include "store/formats.h"
#include "store/journal.h"
#include "store/posix_io.h"
#include "store/temporary_files.h"

namespace verbina::data {

namespace {

std::string VerbCounts(std::size_t nl, std::size_t de, std::size_t en) {
  return std::to_string(nl) + " Dutch, " + std::to_string(de) + " German and " + std::to_string(en) +
         " English verbs";
}

// "8806 entries", with " (5102 Slovak words spelled)" where there are spellings.
std::string EntryCount(std::size_t entries, std::size_t spelled) {
  return Counted(static_cast<long long>(entries), "entry", "entries") +
         (spelled == 0
              ? ""
              : " (" + Counted(static_cast<long long>(spelled), "Slovak word", "Slovak words") + " spelled)");
}

// An empty string in the spellings stands for an entry without one, so the count passes over these
// instead of taking the vector's size.
std::size_t SpelledCount(const Sources& sources) {
  return static_cast<std::size_t>(std::count_if(sources.spellings.begin(), sources.spellings.end(),
                                                [](const std::string& word) { return !word.empty(); }));
}

// The new bytes of a folder's files that a writer puts in place, each where it is given.
struct NewFiles {
  // File numbers start at 1 and FileSlot turns them into positions here. An unset slot is a file
  // that is not to be replaced; a set slot with an empty string is a file that is to become empty,
  // so test the optional and not the string.
  std::array<std::optional<std::string>, DataFileCount> data;
  std::optional<std::string> spelling, base;

  // The names of those given: the data files in file order, then slo.utf and verbina.base.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (int file = 1; file <= DataFileCount; ++file)
      if (data[FileSlot(file)]) names.push_back(DataFileName(file));
    if (spelling) names.emplace_back(SpellingFileName);
    if (base) names.emplace_back(folder::BaseFileName);
    return names;
  }
};

// Puts the files in place in one switch (SwitchFiles). A name that a file cannot be renamed over
// would stop the renames part way, and a folder that cannot be written in would fail them: both
// are refused before anything changes ("PATH: not a regular file; nothing imported"). With
// backups, each of the files that the folder holds is first kept under its backup name
// (LinkBackup); the names used are answered. When one cannot be placed, those placed go again and
// nothing changes; once all are placed they stay, whatever the switch does.
std::vector<std::string> PutInPlace(const std::string& folder, const NewFiles& files, bool backups,
                                    std::string_view nothing, FileSystem& fileSystem) {
  // Gathers the names that exist already. A file that is new to the folder has nothing to keep, so
  // asking for a backup of it would make no sense.
  std::vector<std::string> present;
  for (const std::string& name : files.Names()) {
    struct stat info;
    // lstat judges the name itself and does not follow a symbolic link, so a link is refused even
    // when it leads to a regular file. A name that cannot be examined is taken as absent and gets
    // no backup.
    const std::string path = PathIn(folder, name);
    if (::lstat(path.c_str(), &info) != 0) continue;
    if (!S_ISREG(info.st_mode)) throw ToolError(path + ": not a regular file; " + std::string(nothing));
    present.push_back(name);
  }
  if (::access(folder.c_str(), W_OK) != 0)
    throw ToolError(folder + ": " + std::strerror(errno) + "; " + std::string(nothing));
  // Declared outside the try block so that the handler can see it. A name is added once LinkBackup
  // has returned, so the handler removes completed backups and never the one that failed.
  std::vector<std::string> kept;
  try {
    if (backups)
      for (const std::string& name : present) kept.push_back(folder::LinkBackup(folder, name, fileSystem));
  } catch (const ToolError&) {
    for (const std::string& backup : kept) fileSystem.Remove(PathIn(folder, backup));
    throw;
  }
  folder::SwitchFiles(folder, files.data, fileSystem, files.spelling, files.base);
  return kept;
}

}  // namespace

// The sources are read and judged before the folder is made or locked, so refused sources leave
// the disk as it was. What is then written replaces the dictionary as a whole; nothing is merged
// with the records already there.
int Import(const std::string& folder, const std::string& sources, bool fix, bool strict, std::ostream& out,
           std::ostream& err, FileSystem& fileSystem) {
  SourceReading reading = ReadSources(sources, fix);
  for (const SourceNote& note : reading.changed) out << Describe(note) << '\n';
  // Strict turns warnings into refusals by moving them to the end of that list, so they are
  // printed once, below, and stop the import. Without it they are printed here and their rows go
  // in unchanged.
  if (strict) {
    reading.refused.insert(reading.refused.end(), reading.warnings.begin(), reading.warnings.end());
  } else {
    for (const SourceNote& note : reading.warnings) err << Describe(note) << " (imported as it stands)\n";
  }
  if (!reading.refused.empty()) {
    for (const SourceNote& note : reading.refused) err << Describe(note) << '\n';
    err << "verbina-data import: " << Counted(reading.refused.size(), "problem", "problems")
        << ", nothing imported" << (fix ? "" : " (--fix mends what it can)") << '\n';
    return ExitProblems;
  }
  // All bytes are made before MakeFolder and the lock, so an exception raised while making them
  // leaves no new folder behind.
  const std::array<std::string, DataFileCount> files = DataFilesOf(reading.sources);
  folder::MakeFolder(folder);
  const FolderLock lock = folder::LockForWriting(folder, "import", err, fileSystem);
  NewFiles replace;
  // Each slot is filled, whatever the folder holds now, because indexes, words and verbs have to
  // come from the same sources.
  for (int file = 1; file <= DataFileCount; ++file) replace.data[FileSlot(file)] = files[FileSlot(file)];
  // Set even when the sources have no spellings: an older spelling file would otherwise stay
  // beside entries that it was not written for. The base is left unset, so this command hands over
  // no new one.
  replace.spelling = SpellingFileOf(reading.sources);
  // Without backups the answered list is empty and can be dropped. The lock taken above is held
  // until the function returns, so it covers this call.
  PutInPlace(folder, replace, false, "nothing imported", fileSystem);
  const Sources& s = reading.sources;
  out << "imported " << EntryCount(s.Rows(Table::Entries).size(), SpelledCount(s)) << " and "
      << VerbCounts(s.Rows(Table::VerbsNl).size(), s.Rows(Table::VerbsDe).size(),
                    s.Rows(Table::VerbsEn).size())
      << " into " << folder << '\n';
  return ExitOk;
}

// Works in three stages: read the folder, turn all tables into text, then write the texts to the
// target. As the texts are complete before the first write, a failure in making one leaves the
// target alone.
int Export(const std::string& folder, const std::string& target, std::ostream& out, std::ostream& err) {
  folder::RequireFolder(folder);
  folder::NoteWriter(folder, "export", err);
  const FolderImage files = folder::ReadFolder(folder);
  // One data file is enough to go on; a folder with none is answered as a problem instead of being
  // exported as empty tables.
  bool any = false;
  for (int file = 1; file <= DataFileCount; ++file) any = any || files.Present(file);
  if (!any) {
    err << "verbina-data export: " << folder << " holds no data files\n";
    return ExitProblems;
  }
  const FolderSpellings spellings = ReadSpellings(files);
  // Just the spellings that hold for the current words are passed on. The lines left out are
  // reported by NoteLeftOut further down and do not change the exit status.
  const Sources sources = SourcesOf(files, spellings.valid);
  const std::vector<DictionaryProblem> uncarried = UncarriedBytes(files);
  std::vector<ExportFile> tables;
  // The entries table is the one that carries spellings, so the others get an empty list.
  for (Table table : Tables)
    tables.push_back({std::string(TableLayoutOf(table).fileName),
                      TableText(table, sources.Rows(table),
                                table == Table::Entries ? sources.spellings : std::vector<std::string>())});
  WriteExportFiles(target, tables);
  NoteLeftOut(spellings.problems, "export", err);
  out << "exported " << EntryCount(sources.Rows(Table::Entries).size(), SpelledCount(sources)) << " and "
      << VerbCounts(sources.Rows(Table::VerbsNl).size(), sources.Rows(Table::VerbsDe).size(),
                    sources.Rows(Table::VerbsEn).size())
      << " into " << target << '\n';
  for (const DictionaryProblem& problem : uncarried)
    err << Utf8Text(DescribeProblem(problem)) << " (exported as its glyph, or a blank for code 0)\n";
  // Bytes that the text cannot carry make the status 1 although the export has been written in
  // full, so a script can tell a lossy export from an exact one.
  return uncarried.empty() ? ExitOk : ExitProblems;
}

namespace {

// What check says of a base that no update can go by; empty for a whole one, or none.
std::string BaseProblem(const folder::BaseRead& base) {
  // The states Missing and Whole leave the switch with an empty answer, which the caller reads as
  // no problem. The other two fill in the reason and share the advice at the end. A reason "short"
  // on a damaged base, for example, gives "damaged: short; removing it makes update treat ...".
  std::string what;
  switch (base.state) {
    case folder::BaseRead::State::Missing:
    case folder::BaseRead::State::Whole: return {};
    case folder::BaseRead::State::Damaged: what = "damaged: " + base.why; break;
    case folder::BaseRead::State::Unreadable:
      what = (base.error != 0 ? "cannot be read: " : "") + base.why;
      break;
  }
  return what + "; removing it makes update treat the folder as one seeded by an earlier version";
}

}  // namespace

// Changes nothing in the folder. Problems are collected in one list, the journal's first, then
// those of the data files, then the base's; spelling problems follow in a list of their own, as
// they name a line as well as a record. One problem in either list makes the status 1.
int Check(const std::string& folder, bool json, std::ostream& out, std::ostream& err,
          const std::optional<std::string>& shipped) {
  folder::RequireFolder(folder);
  const bool written = folder::NoteWriter(folder, "check", err);
  const FolderImage files = ReadFolderImage(folder);
  std::vector<DictionaryProblem> problems = CheckDictionary(files);
  if (!written) {
    // A journal that no writer is working on: a stopped writer's change, recovered by the next.
    const JournalRead journal = ReadJournal(folder);
    // Shared by the two ways a journal can be beyond use: its own text is damaged, or the steps it
    // records no longer fit the folder. An empty reason drops the "; " that would follow it.
    auto damaged = [](const std::string& why) {
      return "damaged: " + (why.empty() ? "" : why + "; ") +
             "no writer can recover the change it records (remove it, then repair)";
    };
    std::string what;
    // Steps can be checked only when the journal was read whole. In the other states the default
    // StepsCheck stands in, and the chain below counts on it reporting neither damage nor an
    // error, so that the later branches are reached.
    const StepsCheck steps =
        journal.state == JournalRead::State::Whole ? CheckSteps(folder, journal.steps) : StepsCheck{};
    if (!steps.damage.empty()) {
      what = damaged(steps.damage);
    } else if (steps.error != 0) {
      what = "cannot be checked: " + steps.what + ": " + std::strerror(steps.error);
    } else if (journal.state == JournalRead::State::Whole) {
      // Reached when the journal is whole and its steps passed both tests above. The order
      // matters: tested first, this branch would promise a recovery for a journal whose steps are
      // damaged.
      what =
          "an unfinished change of a stopped run; the next start of verbina, import, repair, init, update or "
          "merge recovers it: " +
          RecoveryText(RecoveryOf(journal.steps));
    } else if (journal.state == JournalRead::State::Damaged) {
      what = damaged(journal.why);
    } else if (journal.error != 0) {
      what = std::string("cannot be read: ") + std::strerror(journal.error);
    }
    // Placed at the front, since an unfinished change can be the cause of the problems listed
    // after it. Record 0 means that the problem concerns the file and no single record.
    if (!what.empty()) problems.insert(problems.begin(), {std::string(JournalFileName), 0, what});
  }
  const folder::BaseRead base = folder::ReadBase(folder);
  if (const std::string what = BaseProblem(base); !what.empty())
    problems.push_back({std::string(BaseFileName), 0, what});
  // The note on a newer dictionary is advice and not a problem: it is not counted and does not
  // touch the exit status. Without a shipped folder there is nothing to compare with and it stays
  // empty.
  const std::string note =
      shipped ? folder::NewerDictionaryNote(folder, *shipped, folder::VersionOf(base)) : std::string();
  // With JSON, standard output carries one object a line and nothing else, so the note goes to the
  // error stream. Otherwise noteLine holds it until the summary has been printed.
  if (!note.empty() && json) err << "verbina-data check: note: " << note << '\n';
  const std::string noteLine = note.empty() || json ? std::string() : "note: " + note + "\n";
  for (const DictionaryProblem& problem : problems) {
    // A record number of 0 is written as null: record 12 gives "record":12, and a problem of the
    // whole file gives "record":null. The text passes through Utf8Text because it can quote stored
    // bytes, which are not UTF-8.
    if (json) {
      out << "{\"file\":" << JsonString(problem.file)
          << ",\"record\":" << (problem.record > 0 ? std::to_string(problem.record) : "null")
          << ",\"problem\":" << JsonString(Utf8Text(problem.what)) << "}\n";
    } else {
      out << Utf8Text(DescribeProblem(problem)) << '\n';
    }
  }
  const FolderSpellings spellings = ReadSpellings(files);
  for (const SpellingProblem& problem : spellings.problems) {
    // Unlike the dictionary problems above, these are written without a conversion by Utf8Text.
    // Converting them too would treat their bytes as stored characters.
    if (json) {
      out << "{\"file\":" << JsonString(SpellingFileName)
          << ",\"line\":" << (problem.line > 0 ? std::to_string(problem.line) : "null")
          << ",\"record\":" << (problem.record > 0 ? std::to_string(problem.record) : "null")
          << ",\"problem\":" << JsonString(problem.what) << "}\n";
    } else {
      out << DescribeSpellingProblem(problem) << '\n';
    }
  }
  if (const std::size_t found = problems.size() + spellings.problems.size(); found > 0) {
    if (!json)
      out << Counted(static_cast<long long>(found), "problem", "problems") << " in " << folder << '\n'
          << noteLine;
    return ExitProblems;
  }
  // Reached with both problem lists empty, so the record count of one word file can speak for all
  // four.
  if (!json) {
    out << "ok: " << EntryCount(static_cast<std::size_t>(files.WholeRecords(HolNed)), spellings.valid.Count())
        << ", "
        << VerbCounts(files.WholeRecords(HolGrm), files.WholeRecords(NemGrm), files.WholeRecords(AngGrm))
        << " in " << folder << '\n'
        << noteLine;
  }
  return ExitOk;
}

namespace {

// What repair changes in a folder: the new bytes of each file that changes, and one line on each
// change.
struct RepairPlan {
  // As in NewFiles, an unset slot leaves its file alone. PlanRepair adds a line to changes for
  // each file it sets here, and Repair goes by changes alone to decide whether there is anything
  // to write.
  std::array<std::optional<std::string>, DataFileCount> replace;
  std::optional<std::string> spelling;  // the spelling file's new bytes
  // False when the old spelling file was too long to read. Repair then keeps it under a second
  // name, because it has no full copy of the bytes to write into a backup.
  bool spellingReadWhole = true;
  std::vector<std::string> changes;
};

// The spelling file keeps the lines that count for the repaired word files; one too long to be
// read is replaced by an empty one. One that is no regular file or cannot be read is left.
void PlanSpellingRepair(const FolderImage& files, std::string_view sloNed, long count, RepairPlan& plan) {
  // The words and the count given are those of the repaired files, not of the files on disk.
  // Judged by the old words, a line could be kept that no longer fits, or dropped although it
  // does.
  const SpellingFile file = ReadSpellingFile(files.folder);
  if (!file.present || CheckSpellings(file, sloNed, count).empty()) return;
  const std::string name(SpellingFileName);
  // Problems without a single line counted mean that the file was not taken in at all. It is
  // replaced only if it is a regular file above the size limit; in the other cases the plan leaves
  // it, and the check that ends Repair reports it again.
  if (file.lines.empty() && file.lineCount == 0) {
    struct stat info;
    if (::lstat(PathIn(files.folder, name).c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
        info.st_size <= static_cast<long long>(MaxSpellingFileBytes))
      return;
    plan.spelling = std::string();
    plan.spellingReadWhole = false;
    plan.changes.push_back(name + ": " + std::to_string(info.st_size) +
                           " bytes, more than a spelling file can be: replaced by an empty one");
    return;
  }
  // Here the file was read, and it is rewritten from its valid lines alone. With 120 lines of
  // which 117 hold, the message says "3 lines dropped (stale or damaged), 117 kept".
  const std::vector<SpellingLine> valid = ValidSpellings(file, sloNed, count);
  plan.spelling = SpellingFileText(valid);
  plan.changes.push_back(name + ": " +
                         Counted(file.lineCount - static_cast<long>(valid.size()), "line", "lines") +
                         " dropped (stale or damaged), " + std::to_string(valid.size()) + " kept");
}

// ToolError when there are more entries than an index can number.
RepairPlan PlanRepair(const FolderImage& files) {
  // Only plans: nothing on disk changes here. The steps build on each other: the word files settle
  // the entry count and the final words, the indexes and spellings are worked out from those, and
  // the verb files come last because they depend on none of them.
  RepairPlan plan;
  // A cut-off last word record counts: it is kept, padded with blanks.
  auto records = [&files](int file) -> long long {
    // Division rounded up, so a partial record counts as one. A length of two records and 5 bytes
    // gives 3, exactly two records give 2, and an empty or missing file gives 0.
    const auto width = static_cast<long long>(WordWidth);
    return (files.Length(file) + width - 1) / width;
  };
  // The longest word file sets the number of entries for all four, so no word is lost: files of
  // 10, 10, 9 and 10 records give 10, and the third is filled up.
  long long most = 0;
  for (int l = 1; l <= 4; ++l) most = std::max(most, records(WordFile(l)));
  // Tested while the count is still a long long and before filler is added, so an absurd file size
  // neither overflows the narrower type nor asks for a huge block of memory.
  if (most > MaxRecordNumber)
    throw ToolError("the word files hold " + std::to_string(most) + " entries, more than the " +
                    std::to_string(MaxRecordNumber) + " that an index can number");
  const long count = static_cast<long>(most);

  std::array<std::string, 4> words;  // the word files as repaired
  for (int l = 1; l <= 4; ++l) {
    const int file = WordFile(l);
    const std::string& old = files[file];
    // As the count was rounded up, the resize below completes a cut-off record with blanks. A file
    // that ends 5 bytes into its third record has whole = 3 and gets WordWidth - 5 blanks; one
    // that ends on a record boundary gets none.
    const long whole = static_cast<long>(records(file));
    std::string bytes = old;
    bytes.resize(static_cast<std::size_t>(whole) * WordWidth, ' ');
    if (!files.Present(file)) plan.changes.push_back(DataFileName(file) + ": missing, created");
    if (old.size() % WordWidth != 0)
      plan.changes.push_back(DataFileName(file) + ": the cut-off record " + std::to_string(whole) + " (" +
                             std::to_string(old.size() % WordWidth) + " bytes) padded with blanks");
    // One record number means the same entry in all four word files, so the shorter ones need
    // filler to keep the numbers in step. With whole = 7 and count = 9, records 8 and 9 are added;
    // with whole = 8 the message names just "record 9".
    if (whole < count) {
      for (long n = whole; n < count; ++n) bytes += WordFieldBytes(EmptyWordMark);
      plan.changes.push_back(DataFileName(file) + ": " +
                             (whole + 1 == count
                                  ? "record " + std::to_string(count)
                                  : "records " + std::to_string(whole + 1) + " to " + std::to_string(count)) +
                             " missing, filled with \"" + Utf8Text(EmptyWordMark) + "\"");
    }
    // A missing file must be planned even when its bytes equal the old ones: if all four are
    // missing, both are empty, and the comparison alone would leave the file uncreated.
    if (!files.Present(file) || bytes != old) plan.replace[FileSlot(file)] = bytes;
    // Moved only after the plan has taken its copy. The indexes and the spelling repair below read
    // the words from here.
    words[static_cast<std::size_t>(l - 1)] = std::move(bytes);
  }

  // Built from the repaired words, so padding and filler are indexed too. Indexes made from the
  // old files would not match the words that the same switch puts in place.
  std::array<std::string, 4> built = IndexFilesOfWordFiles({words[0], words[1], words[2], words[3]}, count);
  for (int l = 1; l <= 4; ++l) {
    const int file = IndexFile(l);
    std::string& bytes = built[static_cast<std::size_t>(l - 1)];
    const std::string& old = files[file];
    // An index that already has the right bytes is left out of the plan, so it is neither
    // rewritten nor backed up. A missing one goes on even if the right content is empty.
    if (files.Present(file) && bytes == old) continue;
    const auto length = static_cast<std::size_t>(LayoutOf(file).recordLength);
    long differing = 0;
    // The start is clamped to the old length because compare throws on a position past the end.
    // Beyond the old end an empty piece is compared with a full record, which counts as a
    // difference: an index with the first 90 of 100 records right gives "10 of 100 records
    // changed".
    for (std::size_t at = 0; at < bytes.size(); at += length)
      if (old.compare(std::min(at, old.size()), length, bytes, at, length) != 0) ++differing;
    plan.changes.push_back(
        DataFileName(file) + ": " + (files.Present(file) ? "rebuilt" : "missing, built") + " from " +
        DataFileName(WordFile(l)) + " (" + std::to_string(differing) + " of " +
        Counted(static_cast<std::size_t>(count), "record", "records") + " changed" +
        (files.Length(file) > static_cast<long long>(bytes.size()) ? ", the rest cut off" : "") + ")");
    plan.replace[FileSlot(file)] = std::move(bytes);
  }

  // The words were stored by language number less one, so this position relies on the Slovak word
  // file having the same number as its language.
  PlanSpellingRepair(files, words[SloNed - 1], count, plan);

  // Verb files share no record count with other files, so a cut-off record is dropped here and not
  // padded as in a word file. The loop relies on the three file numbers following one another.
  for (int file = HolGrm; file <= AngGrm; ++file) {
    const std::string& old = files[file];
    const auto length = static_cast<std::size_t>(LayoutOf(file).recordLength);
    // A verb file longer than a dictionary's files can be was not read whole: it is left as it is.
    if (files.Present(file) && (old.size() % length == 0 || !files.ReadWhole(file))) continue;
    if (!files.Present(file)) {
      plan.changes.push_back(DataFileName(file) + ": missing, created empty");
    } else {
      plan.changes.push_back(DataFileName(file) + ": the cut-off record " +
                             std::to_string(old.size() / length + 1) + " (" +
                             std::to_string(old.size() % length) + " bytes) dropped");
    }
    // Integer division cuts at the last whole record: three records and 4 bytes keep the three. A
    // missing file has empty old bytes, so the same line plans an empty file for it.
    plan.replace[FileSlot(file)] = old.substr(0, old.size() / length * length);
  }
  return plan;
}

}  // namespace

// The lock comes before the read, so the plan, the backups and the switch deal with the same
// bytes. The order on disk is backups, folder sync, switch; a failure before the switch removes
// the new backups and leaves the old files in place.
int Repair(const std::string& folder, std::ostream& out, std::ostream& err, FileSystem& fileSystem) {
  folder::RequireFolder(folder);
  const FolderLock lock = folder::LockForWriting(folder, "repair", err, fileSystem);
  const FolderImage files = folder::ReadFolder(folder);
  const RepairPlan plan = PlanRepair(files);
  // An empty plan does not end the command: the check below still runs, and damage that a repair
  // cannot mend is reported with status 1.
  if (plan.changes.empty()) {
    out << "nothing to repair in " << folder << '\n';
  } else {
    std::vector<std::string> backups;
    std::vector<std::string> older;  // backups that were there and are kept as they are
    try {
      for (int file = 1; file <= DataFileCount; ++file) {
        // A file that is not replaced needs no backup, and one that the repair creates has no old
        // bytes to keep.
        if (!plan.replace[FileSlot(file)] || !files.Present(file)) continue;
        struct stat old;
        const std::string path = PathIn(folder, LayoutOf(file).name);
        // The backup takes over the permission bits of the file it copies, including set-ID and
        // sticky bits. If they cannot be read, it gets the mode of a newly created file.
        const mode_t mode = ::stat(path.c_str(), &old) == 0 ? old.st_mode & 07777 : folder::CreatedMode();
        // A file too long to have been read whole is kept as it is, under a second name.
        backups.push_back(files.ReadWhole(file)
                              ? folder::KeepBackup(folder, file, files[file], mode, fileSystem)
                              : folder::LinkBackup(folder, file, fileSystem));
        // A name other than FILE.bak means that this name was in use, so the backup already there
        // is listed apart from the new one.
        if (backups.back() != DataFileName(file) + ".bak") older.push_back(DataFileName(file) + ".bak");
      }
      if (plan.spelling) {
        const std::string name(SpellingFileName);
        const std::string path = PathIn(folder, name);
        struct stat old;
        const mode_t mode = ::stat(path.c_str(), &old) == 0 ? old.st_mode & 07777 : folder::CreatedMode();
        // The plan holds just the new spelling text, so the old text is read again here for its
        // copy. The lock held since the start keeps other writers of the tool away in between.
        backups.push_back(plan.spellingReadWhole
                              ? folder::KeepBackup(folder, name, folder::ReadFile(path), mode, fileSystem)
                              : folder::LinkBackup(folder, name, fileSystem));
        if (backups.back() != name + ".bak") older.push_back(name + ".bak");
      }
      // Makes the backup names durable before the originals are replaced; otherwise a crash could
      // leave the new files without the old ones. A failed sync throws inside the try block, so
      // the backups are taken away again.
      ThrowOnError(fileSystem.SyncFolder(folder), folder);
    } catch (const ToolError&) {
      // Nothing is repaired: the backups placed so far go again.
      for (const std::string& backup : backups) fileSystem.Remove(PathIn(folder, backup));
      throw;
    }
    // Stands outside the try block on purpose: once the switch has begun, the backups may be the
    // only copy of the old bytes and must not be removed. The changes are printed after it, so a
    // failed switch does not announce them.
    folder::SwitchFiles(folder, plan.replace, fileSystem, plan.spelling);
    for (const std::string& change : plan.changes) out << change << '\n';
    if (!backups.empty()) {
      out << "the old files are kept in " << folder << ":";
      for (const std::string& backup : backups) out << ' ' << backup;
      out << '\n';
    }
    if (!older.empty()) {
      out << "older backups are kept as they are:";
      for (const std::string& backup : older) out << ' ' << backup;
      out << '\n';
    }
  }
  // The folder is read from disk once more, so the verdict rests on what is really there and not
  // on the plan. This also catches what the plan left alone, such as a verb file too long to read.
  const FolderImage repaired = ReadFolderImage(folder);
  const std::vector<DictionaryProblem> left = CheckDictionary(repaired);
  for (const DictionaryProblem& problem : left) err << Utf8Text(DescribeProblem(problem)) << '\n';
  const std::vector<SpellingProblem> spellingLeft = ReadSpellings(repaired).problems;
  for (const SpellingProblem& problem : spellingLeft) err << DescribeSpellingProblem(problem) << '\n';
  if (const std::size_t found = left.size() + spellingLeft.size(); found > 0) {
    err << "verbina-data repair: " << Counted(static_cast<long long>(found), "problem", "problems")
        << " left in " << folder << '\n';
    return ExitProblems;
  }
  return ExitOk;
}

// Answers ExitUsage when the word leaves nothing to search for, ExitProblems when nothing is
// found, and ExitOk with at least one hit. Results go to the output stream and explanations to the
// error stream.
int Lookup(const std::string& folder, const std::string& word, int language, bool json, std::ostream& out,
           std::ostream& err) {
  folder::RequireFolder(folder);
  folder::NoteWriter(folder, "lookup", err);
  const FolderImage files = ReadFolderImage(folder);
  // The search uses the four word files and the spellings, so damage in an index or a verb file
  // does not stop it.
  for (int l = 1; l <= 4; ++l) folder::RequireReadable(files, WordFile(l));
  auto words = [&files](int l) -> const std::string& { return files[WordFile(l)]; };
  const std::string key = LookupKey(word);
  if (key.empty()) {
    err << "verbina-data lookup: \"" << word << "\" holds nothing to look up\n";
    return ExitUsage;
  }
  const Spellings spellings(ReadSpellingFile(folder), files[SloNed], files.WholeRecords(HolNed));
  // The first word file sets how many records are searched. Another word file may be shorter,
  // which the code that fills the cells allows for.
  const std::vector<LookupHit> hits =
      FindEntries({words(1), words(2), words(3), words(4)}, files.WholeRecords(HolNed), key, language,
                  spellings, WrittenKey(word));
  if (hits.empty()) {
    err << "verbina-data lookup: nothing found for \"" << word << "\"\n";
    const std::vector<std::string> near = Suggestions({words(1), words(2), words(3), words(4)},
                                                      files.WholeRecords(HolNed), key, language, spellings);
    // With JSON an object is printed even when there are no suggestions, with an empty list, so a
    // reader always gets a line to parse. As text, the question is left out in that case.
    if (json) {
      out << "{\"match\":\"none\",\"suggestions\":[";
      for (std::size_t s = 0; s < near.size(); ++s) out << (s > 0 ? "," : "") << JsonString(near[s]);
      out << "]}\n";
    } else if (!near.empty()) {
      err << "verbina-data lookup: did you mean: ";
      for (std::size_t s = 0; s < near.size(); ++s) err << (s > 0 ? ", " : "") << near[s];
      err << '\n';
    }
    return ExitProblems;
  }

  // The words of each hit as UTF-8 (a spelled Slovak word as written), with their lengths.
  struct Cell {
    std::string utf8;
    // Counted in characters and not in bytes, because the columns are padded by it: "žena" takes 5
    // bytes in UTF-8 but has length 4.
    std::size_t length;
  };
  std::vector<std::array<Cell, 4>> rows(hits.size());
  for (std::size_t h = 0; h < hits.size(); ++h) {
    const long record = hits[h].record;
    for (int l = 1; l <= 4; ++l) {
      Cell& cell = rows[h][static_cast<std::size_t>(l - 1)];
      const std::string& bytes = words(l);
      // Records count from 1, so record 3 starts at 2 * WordWidth.
      const std::size_t at = static_cast<std::size_t>(record - 1) * WordWidth;
      // A word file shorter than the first gives an empty cell. Without the test, substr would
      // throw for a start beyond the end.
      const std::string_view stored =
          at < bytes.size() ? WithoutTrailingBlanks(std::string_view(bytes).substr(at, WordWidth))
                            : std::string_view();
      const std::string_view spelled = l == Slovak ? spellings.Of(record) : std::string_view();
      cell.utf8 = spelled.empty() ? Utf8Text(stored) : std::string(spelled);
      cell.length = spelled.empty() ? stored.size() : Utf8Length(spelled);  // a stored byte is one character
    }
  }
  if (json) {
    static constexpr const char* Keys[] = {"dutch", "german", "slovak", "english"};
    for (std::size_t h = 0; h < hits.size(); ++h) {
      out << "{\"record\":" << hits[h].record << ",\"match\":\"" << (hits[h].exact ? "exact" : "prefix")
          << '"';
      for (int l = 1; l <= 4; ++l)
        out << ",\"" << Keys[l - 1] << "\":" << JsonString(rows[h][static_cast<std::size_t>(l - 1)].utf8);
      out << "}\n";
    }
    return ExitOk;
  }
  static constexpr std::string_view Headers[] = {"Dutch", "German", "Slovak", "English"};
  // Each column is as wide as its header or its longest word, whichever is longer: under "English"
  // (7) with words of up to 5 characters the width is 7.
  std::array<std::size_t, 4> widths{};
  for (int l = 1; l <= 4; ++l) {
    std::size_t& width = widths[static_cast<std::size_t>(l - 1)];
    width = Headers[l - 1].size();
    for (const auto& row : rows) width = std::max(width, row[static_cast<std::size_t>(l - 1)].length);
  }
  auto line = [&](auto text) {
    std::string row;
    for (int l = 1; l <= 4; ++l) {
      const auto [utf8, length] = text(l);
      row += utf8;
      // The width is the largest length in its column, so the unsigned subtraction cannot go below
      // zero. A word of length 4 in a column of width 7 gets 5 blanks. The last column is not
      // padded, so lines do not end in blanks.
      if (l < 4) row.append(widths[static_cast<std::size_t>(l - 1)] - length + 2, ' ');
    }
    out << row << '\n';
  };
  line([](int l) { return std::pair(std::string_view(Headers[l - 1]), Headers[l - 1].size()); });
  for (const auto& row : rows) {
    // The views point into the row, which outlives the call, so no text is copied here.
    line([&row](int l) {
      const Cell& cell = row[static_cast<std::size_t>(l - 1)];
      return std::pair(std::string_view(cell.utf8), cell.length);
    });
  }
  return ExitOk;
}

int Init(const std::string& folder, const std::string& shipped, std::ostream& out, std::ostream& err) {
  folder::Init(folder, shipped, out, err);
  return ExitOk;
}

namespace {

// Indexed both by position in Tables and by a Table's numeric value, here and in RecordNames, so
// the two arrays must keep that same order.
constexpr std::array<std::string_view, 4> TableTitles = {"entries", "Dutch verbs", "German verbs",
                                                         "English verbs"};
constexpr std::array<std::string_view, 4> RecordNames = {"entry", "Dutch verb", "German verb",
                                                         "English verb"};

// A folder's tables as update and merge read them: its data files, their records and valid
// spellings. A folder whose word files disagree, end in a cut-off record or hold more records than
// a dictionary can is refused, saying which file and that nothing changed.
struct FolderTables {
  FolderImage files;
  Sources sources;
  std::vector<SpellingProblem> spellingProblems;  // of the lines left out
};

FolderTables ReadTables(const std::string& folder, std::string_view nothing) {
  FolderTables tables;
  // Errors of the two steps are caught apart because they get different text: the first is passed
  // on with just the closing words added, while the second also gets the folder's name in front,
  // without which "holds ... records" would not say whose file is meant.
  try {
    tables.files = folder::ReadFolder(folder);
  } catch (const ToolError& error) {
    throw ToolError(error.what() + ("; " + std::string(nothing)));
  }
  try {
    FolderSpellings spellings = ReadSpellings(tables.files);
    tables.sources = SourcesOf(tables.files, spellings.valid);
    tables.spellingProblems = std::move(spellings.problems);
    for (Table table : Tables) {
      const std::size_t records = tables.sources.Rows(table).size();
      // Entries are spread over four word files, so the Dutch one is named for them; a verb table
      // has a single file of its own.
      const int file = table == Table::Entries ? HolNed : TableLayoutOf(table).dataFile;
      if (records > static_cast<std::size_t>(MaxRecordNumber))
        throw ToolError(DataFileName(file) + " holds " + std::to_string(records) +
                        " records, more than the " + std::to_string(MaxRecordNumber) +
                        " of a dictionary (check names it)");
    }
  } catch (const ToolError& error) {
    throw ToolError(folder + ": " + error.what() + "; " + std::string(nothing));
  }
  return tables;
}

// A record's words as a line shows them: UTF-8, the Slovak word as spelled, " | " between.
std::string WordsText(Table table, const Record& record) {
  std::string text;
  for (int c = 0; c < TableLayoutOf(table).wordColumns; ++c) {
    const auto field = static_cast<std::size_t>(c);
    if (c > 0) text += " | ";
    text += table == Table::Entries && field == Slovak - 1 && !record.spelling.empty()
                ? record.spelling
                : Utf8Text(record.words[field]);
  }
  return text;
}

// What update and merge say and write, apart from their rules.
struct Writing {
  std::string_view command;  // "update"
  std::string_view done;     // "updated", for "nothing updated"
  // Must not be longer than 8 characters, because PrintConflicts subtracts its size from 8 without
  // a sign. "shipped" gets one blank and "source" two, so both versions start in the same column
  // as after "yours:".
  std::string_view theirs;   // "shipped": whose records the others are
  std::string nothing;       // the line that says that nothing is to be written
};

// What became of a conflicting record, by its kind.
constexpr std::string_view ConflictTexts[] = {
    "changed by you and in the shipped dictionary; kept as you have it",
    "removed from the shipped dictionary; kept as you have it",
    "shipped with other words (no base tells whose they are); kept as you have it",
    "the source has it with other words; not applied",
};

// The conflicts of a table, each with both versions.
void PrintConflicts(Table table, const TableMerge& merge, const Writing& writing, std::ostream& out) {
  for (const Conflict& conflict : merge.conflicts) {
    out << (conflict.kind == Conflict::Kind::PossibleCorrection ? "possible correction: " : "conflict: ")
        << RecordNames[static_cast<std::size_t>(table)] << ' ' << conflict.record << ": ";
    // The kind's numeric value picks the text, so ConflictTexts must follow the order of the
    // enumerators.
    out << ConflictTexts[static_cast<std::size_t>(conflict.kind)] << '\n';
    out << "  yours:   " << WordsText(table, conflict.mine) << '\n';
    // There is no second version to show when the record is gone from the other side.
    if (conflict.theirs)
      out << "  " << writing.theirs << ":" << std::string(8 - writing.theirs.size(), ' ')
          << WordsText(table, *conflict.theirs) << '\n';
  }
}

// The folder's files that change with its tables, with their new bytes: none when no record of
// them changes. The indexes come out sorted; a spelling file is made only where there is a
// spelling.
NewFiles ChangedFiles(const FolderTables& folderTables, const std::array<TableMerge, 4>& tables,
                      const Sources& result) {
  NewFiles changed;
  // Records are compared before files. When all four tables are unchanged, nothing is written even
  // if the files would come out with other bytes, so a run that brings nothing new does not
  // reorder an index. The loop stops at the first table that differs.
  bool same = true;
  for (std::size_t t = 0; t < Tables.size() && same; ++t)
    same = tables[t].records == RecordsOf(folderTables.sources, Tables[t]);
  if (same) return changed;
  const FolderImage& files = folderTables.files;
  // All files are made from the merged tables, but only those that are missing or differ are moved
  // into the answer. The rest are neither rewritten nor backed up.
  std::array<std::string, DataFileCount> bytes = DataFilesOf(result);
  for (int file = 1; file <= DataFileCount; ++file)
    if (!files.Present(file) || files[file] != bytes[FileSlot(file)])
      changed.data[FileSlot(file)] = std::move(bytes[FileSlot(file)]);
  const std::string spelling = SpellingFileOf(result);
  const std::string path = PathIn(files.folder, SpellingFileName);
  std::string now;
  long long length = 0;
  // Reading one byte more than expected is enough to tell the files apart without loading a large
  // one. A read error counts as different, so the file is then replaced.
  const bool holds = ReadFileStart(path, spelling.size() + 1, now, length) == 0 &&
                     length == static_cast<long long>(spelling.size()) && now == spelling;
  // An empty text with no file there needs no file. If a file exists but no spelling is left, it
  // is replaced by the empty text, so that its old lines do not stay in force.
  if (!holds && !(spelling.empty() && folder::Lacks(path))) changed.spelling = spelling;
  return changed;
}

// The end of update and merge: the records that do not fit (nothing written, ExitProblems), or
// the files written with their backups, or what a dry run would write.
int Finish(const std::string& folder, const std::array<TableMerge, 4>& tables, const NewFiles& files,
           bool dryRun, const Writing& writing, std::ostream& out, std::ostream& err,
           FileSystem& fileSystem) {
  // All tables are looked at before the refusal, so one run names everything that does not fit. A
  // dry run is refused in the same way. Callers must hold the folder's lock during this call, as
  // files may be written below.
  bool over = false;
  for (std::size_t t = 0; t < Tables.size(); ++t) {
    const TableMerge& table = tables[t];
    if (table.overflow.empty()) continue;
    over = true;
    err << "verbina-data " << writing.command << ": " << table.records.size() << " " << TableTitles[t]
        << " would be more than the " << MaxRecordNumber << " a dictionary holds; these do not fit ("
        << Counted(static_cast<long long>(table.overflow.size()), "record", "records") << " to be added):\n";
    for (const Record& record : table.overflow) err << "  " << WordsText(Tables[t], record) << '\n';
  }
  if (over) {
    err << "verbina-data " << writing.command << ": nothing " << writing.done << '\n';
    return ExitProblems;
  }
  const std::vector<std::string> names = files.Names();
  auto list = [&out](const std::vector<std::string>& names) {
    for (const std::string& name : names) out << ' ' << name;
    out << '\n';
  };
  // Tested before the dry run, so a folder with nothing to change gets the same message with or
  // without that option.
  if (names.empty()) {
    out << writing.nothing << '\n';
  } else if (dryRun) {
    out << "dry run: nothing written; " << writing.command << " would write in " << folder << ":";
    list(names);
  } else {
    const std::vector<std::string> backups =
        PutInPlace(folder, files, true, "nothing " + std::string(writing.done), fileSystem);
    out << "written in " << folder << ":";
    list(names);
    if (!backups.empty()) {
      out << "the old files are kept as";
      list(backups);
    }
  }
  return ExitOk;
}

}  // namespace

// Compares three versions of each record: the folder's, the shipped one, and the hashes in the
// base of what was shipped last time. The base is read under the lock, so another writer cannot
// replace it between the comparison and the switch.
int Update(const std::string& folder, const std::string& shipped, bool dryRun, std::ostream& out,
           std::ostream& err, FileSystem& fileSystem) {
  folder::RequireFolder(folder);
  folder::RequireShippedData(shipped);
  const FolderLock lock = folder::LockForWriting(folder, "update", err, fileSystem);
  const folder::BaseRead base = folder::ReadBase(folder);
  // A base that exists but cannot be used is not treated as a missing one. Going on without it
  // would lose the knowledge of whose change is whose, so the user has to choose that by removing
  // the file.
  if (base.state == folder::BaseRead::State::Damaged || base.state == folder::BaseRead::State::Unreadable)
    throw ToolError(PathIn(folder, folder::BaseFileName) + ": " +
                    (base.state == folder::BaseRead::State::Damaged ? "damaged: " : "") + base.why +
                    "; remove it to update " + folder + " as a folder without a base; nothing updated");
  const bool based = base.state == folder::BaseRead::State::Whole;
  // An older dictionary would bring removed entries back and undo the fixes the folder has.
  const std::string shippedVersion = folder::ShippedVersion(shipped);
  // Compared only when both versions are known. Shipped 1.4 against a base of 1.5 is refused,
  // while 1.5 against 1.5 goes on, since the folder may still lack some of its records.
  if (based && !base.base.version.empty() && !shippedVersion.empty() &&
      folder::CompareVersions(shippedVersion, base.base.version) < 0)
    throw ToolError(shipped + ": its dictionary " + shippedVersion + " is older than " + base.base.version +
                    ", which " + folder + " was seeded or last updated from; nothing updated");
  const FolderTables mine = ReadTables(folder, "nothing updated");
  NoteLeftOut(mine.spellingProblems, "update", err);
  const FolderTables theirs = ReadTables(shipped, "nothing updated");
  // The base to be written after this update. It takes the hashes of the shipped records and not
  // of the merged ones; otherwise the user's own changes would look like shipped words at the next
  // update.
  folder::Base fresh;
  fresh.version = shippedVersion;
  std::array<TableMerge, 4> tables;
  Sources result;
  for (std::size_t t = 0; t < Tables.size(); ++t) {
    const std::vector<Record> shippedRecords = RecordsOf(theirs.sources, Tables[t]);
    // The base can be missing for one table as well as for the whole folder; both reach
    // UpdateTable as an empty optional.
    tables[t] = UpdateTable(Tables[t], RecordsOf(mine.sources, Tables[t]),
                            based ? base.base.tables[t] : std::nullopt, shippedRecords);
    PutRecords(result, Tables[t], tables[t].records);
    fresh.tables[t] = HashesOf(Tables[t], shippedRecords);
  }

  auto named = [](std::string_view version) {
    return version.empty() ? std::string("of no version") : std::string(version);
  };
  out << "update of " << folder << " ("
      << (based ? "base " + named(base.base.version) : std::string("no base")) << ") from " << shipped
      << " (dictionary " << named(fresh.version) << ")\n";
  for (std::size_t t = 0; t < Tables.size(); ++t) {
    const TableCounts& n = tables[t].counts;
    // The mark is set when a base exists but lacks this table. For a folder without a base the
    // first line of the report has said so already.
    out << TableTitles[t] << ": " << n.added << " added, " << n.changed << " changed, " << n.removed
        << " removed, " << n.kept << " kept, " << n.conflicting << " conflicting"
        << (based && !base.base.tables[t] ? " (no base)" : "") << '\n';
  }
  const Writing writing{"update", "updated", "shipped",
                        "nothing to update: " + folder + " is up to date with " + shipped};
  for (std::size_t t = 0; t < Tables.size(); ++t) PrintConflicts(Tables[t], tables[t], writing, out);
  NewFiles files = ChangedFiles(mine, tables, result);
  // The base can need writing when no record changes, for instance when just the dictionary's
  // version has risen. It joins the data files in the same switch, so it is not recorded without
  // the records it describes; when Finish refuses, it is not written either.
  if (!(based && base.base == fresh)) files.base = folder::BaseText(fresh);
  return Finish(folder, tables, files, dryRun, writing, out, err, fileSystem);
}

// Adds what the folder lacks and leaves its own words as they are. The source is read completely
// before the folder is locked, so a source that is refused costs other writers no waiting.
int Merge(const std::string& folder, const std::string& source, bool dryRun, std::ostream& out,
          std::ostream& err, FileSystem& fileSystem) {
  folder::RequireFolder(folder);
  folder::RequireFolder(source);
  struct stat info;
  // The Dutch word file decides what the source is: if it is there, the source is read as a
  // dictionary folder, otherwise as table texts. A dictionary folder that lacks this file is
  // therefore taken for tables.
  const bool dictionary = ::stat(PathIn(source, LayoutOf(HolNed).name).c_str(), &info) == 0;
  Sources theirs;
  if (dictionary) {
    theirs = ReadTables(source, "nothing merged").sources;
  } else {
    SourceReading reading = ReadSources(source, false);
    if (!reading.refused.empty()) {
      for (const SourceNote& note : reading.refused) err << Describe(note) << '\n';
      err << "verbina-data merge: "
          << Counted(static_cast<long long>(reading.refused.size()), "problem", "problems")
          << ", nothing merged\n";
      return ExitProblems;
    }
    theirs = std::move(reading.sources);
  }
  const FolderLock lock = folder::LockForWriting(folder, "merge", err, fileSystem);
  const FolderTables mine = ReadTables(folder, "nothing merged");
  NoteLeftOut(mine.spellingProblems, "merge", err);
  std::array<TableMerge, 4> tables;
  Sources result;
  for (std::size_t t = 0; t < Tables.size(); ++t) {
    // No base is involved, so it cannot be told which side changed a record. One that differs is
    // reported as a possible correction and not applied.
    tables[t] = MergeTable(Tables[t], RecordsOf(mine.sources, Tables[t]), RecordsOf(theirs, Tables[t]));
    PutRecords(result, Tables[t], tables[t].records);
  }
  const std::string version = dictionary ? folder::ShippedVersion(source) : std::string();
  out << "merge of the " << (dictionary ? "dictionary" : "tables") << " in " << source
      << (version.empty() ? "" : " (dictionary " + version + ")") << " into " << folder << '\n';
  for (std::size_t t = 0; t < Tables.size(); ++t) {
    const TableCounts& n = tables[t].counts;
    out << TableTitles[t] << ": " << n.added << " added, " << n.skipped << " already there, "
        << Counted(n.conflicting, "possible correction", "possible corrections") << '\n';
  }
  const Writing writing{"merge", "merged", "source",
                        "nothing to merge: no record of " + source + " is to be added to " + folder};
  for (std::size_t t = 0; t < Tables.size(); ++t) PrintConflicts(Tables[t], tables[t], writing, out);
  // The base stays unset in these files, so a merge does not replace it and the next update still
  // compares with what was last shipped.
  return Finish(folder, tables, ChangedFiles(mine, tables, result), dryRun, writing, out, err, fileSystem);
}

}  // namespace verbina::data
