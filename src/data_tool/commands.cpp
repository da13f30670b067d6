#include "data_tool/commands.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>

#include "cp437/cp437_text.h"
#include "data_tool/export.h"
#include "data_tool/lookup.h"
#include "data_tool/sources.h"
#include "data_tool/text.h"
#include "store/dictionary_build.h"
#include "store/dictionary_check.h"
#include "store/folder_lock.h"
#include "store/journal.h"

#ifndef VERBINA_DATA_FROM_BIN
#define VERBINA_DATA_FROM_BIN "../share/verbina"
#endif

namespace verbina::data {

namespace fs = std::filesystem;

namespace {

std::string Name(int file) { return std::string(LayoutOf(file).name); }

std::string Counted(std::size_t n, const std::string& one, const std::string& many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string VerbCounts(std::size_t nl, std::size_t de, std::size_t en) {
  return std::to_string(nl) + " Dutch, " + std::to_string(de) + " German and " + std::to_string(en) +
         " English verbs";
}

// The order in which the files are switched; with the journal the switch is finished by the
// next writer should it be stopped part way.
constexpr int RenameOrder[] = {HolGrm, NemGrm, AngGrm, HolAbc, NemAbc, SloAbc,
                               AngAbc, HolNed, NemNed, SloNed, AngNed};

std::string SystemError(const std::string& what, int error) { return what + ": " + std::strerror(error); }

// The writer's lock on a folder, taken before anything in it changes (FolderInUse when another
// writer holds it); what a stopped writer left unfinished is recovered, and its leftovers removed.
FolderLock LockForWriting(const std::string& folder, std::string_view command, std::ostream& err) {
  FolderLock lock;
  if (const std::string refusal = lock.Take(folder); !refusal.empty()) {
    if (FolderWriter(folder) != 0) throw FolderInUse(refusal + "; nothing changed");
    throw ToolError(refusal);
  }
  Recovery done;
  std::string what;
  if (const int error = RecoverFolder(folder, PosixFileSystem(), done, what))
    throw ToolError(SystemError(PathIn(folder, what), error) +
                    "; the unfinished change of a stopped run cannot be recovered");
  if (done.Any())
    err << "verbina-data " << command << ": recovered in " << folder << ": " << RecoveryText(done) << '\n';
  if (const int removed = RemoveLeftovers(folder); removed > 0)
    err << "verbina-data " << command << ": removed "
        << Counted(static_cast<std::size_t>(removed), "temporary file", "temporary files")
        << " that a stopped run left in " << folder << '\n';
  return lock;
}

// A reading command never waits: it says when a writer holds the folder, and reads on. True
// when one does.
bool NoteWriter(const std::string& folder, std::string_view command, std::ostream& err) {
  const long pid = FolderWriter(folder);
  if (pid != 0)
    err << "verbina-data " << command << ": note: " << FolderInUseText(folder, pid)
        << "; what is read may be changing\n";
  return pid != 0;
}

// Puts new bytes in place of data files: each is written new beside its file and flushed; then a
// journal names the renames, and they are made. Stopped before the journal, the folder keeps its
// old files (the temporary ones are leftovers); after it, the next writer finishes the renames.
void SwitchFiles(const std::string& folder,
                 const std::array<std::optional<std::string>, DataFileCount>& files) {
  std::vector<std::unique_ptr<NewFile>> made;
  std::vector<JournalStep> renames;
  for (int file : RenameOrder) {
    const auto& bytes = files[static_cast<std::size_t>(file - 1)];
    if (!bytes) continue;
    const std::string path = PathIn(folder, LayoutOf(file).name);
    struct stat old;
    const mode_t mode = ::stat(path.c_str(), &old) == 0 ? old.st_mode & 07777 : CreatedMode();
    made.push_back(std::make_unique<NewFile>(folder, LayoutOf(file).name));
    made.back()->Write(*bytes, mode);
    renames.push_back(JournalStep::Rename(made.back()->Name(), Name(file)));
  }
  if (made.empty()) return;
  SyncFolder(folder);
  if (const int error = WriteJournal(folder, renames)) {
    RemoveJournal(folder);
    throw ToolError(SystemError(PathIn(folder, JournalFileName), error));
  }
  for (auto& file : made) file->Keep();
  Recovery done;
  std::string what;
  if (const int error = RecoverFolder(folder, PosixFileSystem(), done, what))
    throw ToolError(SystemError(PathIn(folder, what), error) +
                    "; the next writer finishes switching the files");
}

// Copies a file into place without ever overwriting one that holds anything.
bool CopyUnlessFilled(const std::string& from, const std::string& folder, int file) {
  const std::string bytes = ReadFile(from);
  const std::string to = PathIn(folder, LayoutOf(file).name);
  NewFile copy(folder, LayoutOf(file).name);
  copy.Write(bytes);
  if (copy.PlaceNew(to)) return true;
  if (!Lacks(to)) return false;
  copy.RenameOver(to);  // over an empty file
  return true;
}

// Puts a backup of the file in place under the first free name, NAME.bak or NAME.N.bak (N from
// 2), by `place` (false when the name is taken): an existing backup is never overwritten.
// Answers the name used.
std::string PlaceBackup(const std::string& folder, int file,
                        const std::function<bool(const std::string& path)>& place) {
  for (int n = 1; n < 1000; ++n) {
    const std::string name = Name(file) + (n == 1 ? "" : "." + std::to_string(n)) + ".bak";
    if (place(PathIn(folder, name))) return name;
  }
  throw ToolError(PathIn(folder, Name(file)) + ": 999 backups are there already; nothing repaired");
}

// The backup holds these bytes.
std::string KeepBackup(const std::string& folder, int file, std::string_view bytes, mode_t mode) {
  NewFile backup(folder, Name(file) + ".bak");
  backup.Write(bytes, mode);
  return PlaceBackup(folder, file, [&backup](const std::string& path) { return backup.PlaceNew(path); });
}

// The same for a file that is not read into memory: the old file itself gets the backup's name.
// link never replaces a name nor follows one.
std::string LinkBackup(const std::string& folder, int file) {
  const std::string old = PathIn(folder, Name(file));
  return PlaceBackup(folder, file, [&old](const std::string& path) {
    if (::link(old.c_str(), path.c_str()) == 0) return true;
    if (errno != EEXIST) throw ToolError(SystemError("cannot keep " + old + " as " + path, errno));
    return false;
  });
}

}  // namespace

int Import(const std::string& folder, const std::string& sources, bool fix, bool strict, std::ostream& out,
           std::ostream& err) {
  SourceReading reading = ReadSources(sources, fix);
  for (const SourceNote& note : reading.changed) out << Describe(note) << '\n';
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
  const std::array<std::string, DataFileCount> files = DataFilesOf(reading.sources);
  MakeFolder(folder);
  const FolderLock lock = LockForWriting(folder, "import", err);
  // A name that a file cannot be renamed over would stop the renames part way: refuse it first.
  for (int file = 1; file <= DataFileCount; ++file) {
    struct stat info;
    const std::string path = PathIn(folder, LayoutOf(file).name);
    if (::lstat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
      throw ToolError(path + ": not a regular file; nothing imported");
  }
  if (::access(folder.c_str(), W_OK) != 0)
    throw ToolError(folder + ": " + std::strerror(errno) + "; nothing imported");
  std::array<std::optional<std::string>, DataFileCount> replace;
  for (int file = 1; file <= DataFileCount; ++file)
    replace[static_cast<std::size_t>(file - 1)] = files[static_cast<std::size_t>(file - 1)];
  SwitchFiles(folder, replace);
  const Sources& s = reading.sources;
  out << "imported " << Counted(s.Rows(Table::Entries).size(), "entry", "entries") << " and "
      << VerbCounts(s.Rows(Table::VerbsNl).size(), s.Rows(Table::VerbsDe).size(),
                    s.Rows(Table::VerbsEn).size())
      << " into " << folder << '\n';
  return ExitOk;
}

int Export(const std::string& folder, const std::string& target, std::ostream& out, std::ostream& err) {
  RequireFolder(folder);
  NoteWriter(folder, "export", err);
  const FolderImage files = ReadFolder(folder);
  bool any = false;
  for (int file = 1; file <= DataFileCount; ++file) any = any || files.Present(file);
  if (!any) {
    err << "verbina-data export: " << folder << " holds no data files\n";
    return ExitProblems;
  }
  const Sources sources = SourcesOf(files);
  const std::vector<DictionaryProblem> uncarried = UncarriedBytes(files);
  std::vector<ExportFile> tables;
  for (Table table : Tables)
    tables.push_back({std::string(TableLayoutOf(table).fileName), TableText(table, sources.Rows(table))});
  WriteExportFiles(target, tables);
  out << "exported " << Counted(sources.Rows(Table::Entries).size(), "entry", "entries") << " and "
      << VerbCounts(sources.Rows(Table::VerbsNl).size(), sources.Rows(Table::VerbsDe).size(),
                    sources.Rows(Table::VerbsEn).size())
      << " into " << target << '\n';
  for (const DictionaryProblem& problem : uncarried)
    err << Utf8Text(DescribeProblem(problem)) << " (exported as its glyph, or a blank for code 0)\n";
  return uncarried.empty() ? ExitOk : ExitProblems;
}

int Check(const std::string& folder, bool json, std::ostream& out, std::ostream& err) {
  RequireFolder(folder);
  const bool written = NoteWriter(folder, "check", err);
  const FolderImage files = ReadFolderImage(folder);
  std::vector<DictionaryProblem> problems = CheckDictionary(files);
  if (!written) {
    // A journal that no writer is working on: a stopped writer's change, recovered by the next.
    const JournalRead journal = ReadJournal(folder);
    std::string what;
    if (journal.state == JournalRead::State::Whole) {
      what =
          "an unfinished change of a stopped run; the next start of verbina, import, repair or init recovers "
          "it: " +
          RecoveryText(RecoveryOf(journal.steps));
    } else if (journal.state == JournalRead::State::Damaged) {
      what = "damaged: no writer can recover the change it records (remove it, then repair)";
    } else if (journal.error != 0) {
      what = std::string("cannot be read: ") + std::strerror(journal.error);
    }
    if (!what.empty()) problems.insert(problems.begin(), {std::string(JournalFileName), 0, what});
  }
  for (const DictionaryProblem& problem : problems) {
    if (json) {
      out << "{\"file\":" << JsonString(problem.file)
          << ",\"record\":" << (problem.record > 0 ? std::to_string(problem.record) : "null")
          << ",\"problem\":" << JsonString(Utf8Text(problem.what)) << "}\n";
    } else {
      out << Utf8Text(DescribeProblem(problem)) << '\n';
    }
  }
  if (!problems.empty()) {
    if (!json) out << Counted(problems.size(), "problem", "problems") << " in " << folder << '\n';
    return ExitProblems;
  }
  if (!json) {
    out << "ok: " << Counted(static_cast<std::size_t>(files.WholeRecords(HolNed)), "entry", "entries") << ", "
        << VerbCounts(files.WholeRecords(HolGrm), files.WholeRecords(NemGrm), files.WholeRecords(AngGrm))
        << " in " << folder << '\n';
  }
  return ExitOk;
}

namespace {

// What repair changes in a folder: the new bytes of each file that changes, and one line on each
// change.
struct RepairPlan {
  std::array<std::optional<std::string>, DataFileCount> replace;
  std::vector<std::string> changes;
};

// ToolError when there are more entries than an index can number.
RepairPlan PlanRepair(const FolderImage& files) {
  RepairPlan plan;
  // A cut-off last word record counts: it is kept, padded with blanks.
  auto records = [&files](int file) -> long long {
    const auto width = static_cast<long long>(WordWidth);
    return (files.Length(file) + width - 1) / width;
  };
  long long most = 0;
  for (int l = 1; l <= 4; ++l) most = std::max(most, records(WordFile(l)));
  if (most > MaxRecordNumber)
    throw ToolError("the word files hold " + std::to_string(most) + " entries, more than the " +
                    std::to_string(MaxRecordNumber) + " that an index can number");
  const long count = static_cast<long>(most);

  std::array<std::string, 4> words;  // the word files as repaired
  for (int l = 1; l <= 4; ++l) {
    const int file = WordFile(l);
    const std::string& old = files[file];
    const long whole = static_cast<long>(records(file));
    std::string bytes = old;
    bytes.resize(static_cast<std::size_t>(whole) * WordWidth, ' ');
    if (!files.Present(file)) plan.changes.push_back(Name(file) + ": missing, created");
    if (old.size() % WordWidth != 0)
      plan.changes.push_back(Name(file) + ": the cut-off record " + std::to_string(whole) + " (" +
                             std::to_string(old.size() % WordWidth) + " bytes) padded with blanks");
    if (whole < count) {
      for (long n = whole; n < count; ++n) bytes += WordFieldBytes(EmptyWordMark);
      plan.changes.push_back(Name(file) + ": " +
                             (whole + 1 == count
                                  ? "record " + std::to_string(count)
                                  : "records " + std::to_string(whole + 1) + " to " + std::to_string(count)) +
                             " missing, filled with \"" + Utf8Text(EmptyWordMark) + "\"");
    }
    if (!files.Present(file) || bytes != old) plan.replace[static_cast<std::size_t>(file - 1)] = bytes;
    words[static_cast<std::size_t>(l - 1)] = std::move(bytes);
  }

  std::array<std::string, 4> built = IndexFilesOfWordFiles({words[0], words[1], words[2], words[3]}, count);
  for (int l = 1; l <= 4; ++l) {
    const int file = IndexFile(l);
    std::string& bytes = built[static_cast<std::size_t>(l - 1)];
    const std::string& old = files[file];
    if (files.Present(file) && bytes == old) continue;
    const auto length = static_cast<std::size_t>(LayoutOf(file).recordLength);
    long differing = 0;
    for (std::size_t at = 0; at < bytes.size(); at += length)
      if (old.compare(std::min(at, old.size()), length, bytes, at, length) != 0) ++differing;
    plan.changes.push_back(
        Name(file) + ": " + (files.Present(file) ? "rebuilt" : "missing, built") + " from " +
        Name(WordFile(l)) + " (" + std::to_string(differing) + " of " +
        Counted(static_cast<std::size_t>(count), "record", "records") + " changed" +
        (files.Length(file) > static_cast<long long>(bytes.size()) ? ", the rest cut off" : "") + ")");
    plan.replace[static_cast<std::size_t>(file - 1)] = std::move(bytes);
  }

  for (int file = HolGrm; file <= AngGrm; ++file) {
    const std::string& old = files[file];
    const auto length = static_cast<std::size_t>(LayoutOf(file).recordLength);
    // A verb file longer than a dictionary's files can be was not read whole: it is left as it is.
    if (files.Present(file) && (old.size() % length == 0 || !files.ReadWhole(file))) continue;
    if (!files.Present(file)) {
      plan.changes.push_back(Name(file) + ": missing, created empty");
    } else {
      plan.changes.push_back(Name(file) + ": the cut-off record " + std::to_string(old.size() / length + 1) +
                             " (" + std::to_string(old.size() % length) + " bytes) dropped");
    }
    plan.replace[static_cast<std::size_t>(file - 1)] = old.substr(0, old.size() / length * length);
  }
  return plan;
}

}  // namespace

int Repair(const std::string& folder, std::ostream& out, std::ostream& err) {
  RequireFolder(folder);
  const FolderLock lock = LockForWriting(folder, "repair", err);
  const FolderImage files = ReadFolder(folder);
  const RepairPlan plan = PlanRepair(files);
  if (plan.changes.empty()) {
    out << "nothing to repair in " << folder << '\n';
  } else {
    std::vector<std::string> backups;
    std::vector<std::string> older;  // backups that were there and are kept as they are
    for (int file = 1; file <= DataFileCount; ++file) {
      if (!plan.replace[static_cast<std::size_t>(file - 1)] || !files.Present(file)) continue;
      struct stat old;
      const std::string path = PathIn(folder, LayoutOf(file).name);
      const mode_t mode = ::stat(path.c_str(), &old) == 0 ? old.st_mode & 07777 : CreatedMode();
      // A file too long to have been read whole is kept as it is, under a second name.
      backups.push_back(files.ReadWhole(file) ? KeepBackup(folder, file, files[file], mode)
                                              : LinkBackup(folder, file));
      if (backups.back() != Name(file) + ".bak") older.push_back(Name(file) + ".bak");
    }
    SyncFolder(folder);
    SwitchFiles(folder, plan.replace);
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
  const std::vector<DictionaryProblem> left = CheckDictionary(ReadFolderImage(folder));
  for (const DictionaryProblem& problem : left) err << Utf8Text(DescribeProblem(problem)) << '\n';
  if (!left.empty()) {
    err << "verbina-data repair: " << Counted(left.size(), "problem", "problems") << " left in " << folder
        << '\n';
    return ExitProblems;
  }
  return ExitOk;
}

int Lookup(const std::string& folder, const std::string& word, int language, bool json, std::ostream& out,
           std::ostream& err) {
  RequireFolder(folder);
  NoteWriter(folder, "lookup", err);
  const FolderImage files = ReadFolderImage(folder);
  for (int l = 1; l <= 4; ++l) {
    const int file = WordFile(l);
    if (!files.Present(file) && !files.Missing(file))
      throw ToolError(files.Path(file) + ": " + std::strerror(files.Error(file)));
  }
  auto words = [&files](int l) -> const std::string& { return files[WordFile(l)]; };
  const std::string key = LookupKey(word);
  if (key.empty()) {
    err << "verbina-data lookup: \"" << word << "\" holds nothing to look up\n";
    return ExitUsage;
  }
  const std::vector<LookupHit> hits =
      FindEntries({words(1), words(2), words(3), words(4)}, files.WholeRecords(HolNed), key, language);
  if (hits.empty()) {
    err << "verbina-data lookup: nothing found for \"" << word << "\"\n";
    return ExitProblems;
  }

  auto cell = [&words](const LookupHit& hit, int l) {
    const std::string& bytes = words(l);
    const std::size_t at = static_cast<std::size_t>(hit.record - 1) * WordWidth;
    return at < bytes.size() ? WithoutTrailingBlanks(std::string_view(bytes).substr(at, WordWidth))
                             : std::string_view();
  };
  if (json) {
    static constexpr const char* Keys[] = {"dutch", "german", "slovak", "english"};
    for (const LookupHit& hit : hits) {
      out << "{\"record\":" << hit.record << ",\"match\":\"" << (hit.exact ? "exact" : "prefix") << '"';
      for (int l = 1; l <= 4; ++l) out << ",\"" << Keys[l - 1] << "\":" << JsonString(Utf8Text(cell(hit, l)));
      out << "}\n";
    }
    return ExitOk;
  }
  static constexpr std::string_view Headers[] = {"Dutch", "German", "Slovak", "English"};
  std::array<std::size_t, 4> widths{};
  for (int l = 1; l <= 4; ++l) {
    std::size_t& width = widths[static_cast<std::size_t>(l - 1)];
    width = Headers[l - 1].size();
    for (const LookupHit& hit : hits)
      width = std::max(width, cell(hit, l).size());  // one byte, one character
  }
  auto line = [&](auto text) {
    std::string row;
    for (int l = 1; l <= 4; ++l) {
      const auto [utf8, length] = text(l);
      row += utf8;
      if (l < 4) row.append(widths[static_cast<std::size_t>(l - 1)] - length + 2, ' ');
    }
    out << row << '\n';
  };
  line([](int l) { return std::pair(std::string(Headers[l - 1]), Headers[l - 1].size()); });
  for (const LookupHit& hit : hits) {
    line([&](int l) {
      const std::string_view stored = cell(hit, l);
      return std::pair(Utf8Text(stored), stored.size());
    });
  }
  return ExitOk;
}

int Init(const std::string& folder, const std::string& shipped, std::ostream& out, std::ostream& err) {
  for (int file = 1; file <= DataFileCount; ++file) {
    struct stat info;
    const std::string path = PathIn(shipped, LayoutOf(file).name);
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
      throw ToolError("the shipped data in " + shipped + " lacks " + Name(file));
  }
  MakeFolder(folder);
  const FolderLock lock = LockForWriting(folder, "init", err);
  std::vector<int> wanted;
  std::vector<int> kept;
  for (int file = HolNed; file <= AngAbc; ++file) {
    if (Lacks(PathIn(folder, LayoutOf(file).name))) {
      wanted.push_back(file);
    } else {
      kept.push_back(file);
    }
  }
  const bool partial = !kept.empty() && !wanted.empty();
  if (!kept.empty()) wanted.clear();
  for (int file = HolGrm; file <= AngGrm; ++file)
    if (Lacks(PathIn(folder, LayoutOf(file).name))) wanted.push_back(file);

  std::vector<std::string> copied;
  for (int file : wanted) {
    if (CopyUnlessFilled(PathIn(shipped, LayoutOf(file).name), folder, file)) copied.push_back(Name(file));
  }
  SyncFolder(folder);
  if (copied.empty()) {
    out << "nothing copied: " << folder << " has its data files\n";
  } else {
    out << "copied";
    for (const std::string& name : copied) out << ' ' << name;
    out << " from " << shipped << " into " << folder << '\n';
  }
  if (partial)
    out << "kept the dictionary in " << folder << " as it is: it holds some of the word and index files, "
        << "so the shipped ones are not mixed in\n";
  return ExitOk;
}

std::vector<std::string> ShippedDataCandidates(const std::string& toolFolder) {
  const fs::path tool(toolFolder);
  return {(tool / "share" / "verbina").lexically_normal().string(),
          (tool / VERBINA_DATA_FROM_BIN).lexically_normal().string()};
}

std::optional<std::string> FindShippedData(std::vector<std::string>& looked) {
  std::error_code error;
  const fs::path tool = fs::read_symlink("/proc/self/exe", error);
  if (error) return std::nullopt;
  looked = ShippedDataCandidates(tool.parent_path().string());
  for (const std::string& folder : looked) {
    struct stat info;
    if (::stat(PathIn(folder, LayoutOf(HolNed).name).c_str(), &info) == 0 && S_ISREG(info.st_mode))
      return folder;
  }
  return std::nullopt;
}

}  // namespace verbina::data
