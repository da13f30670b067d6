/*
 * Replaces and backs up files of a dictionary folder so that a stopped run can be finished by the
 * next one. A writer first calls LockForWriting and keeps the lock it returns while it works.
 * SwitchFiles writes the new contents under temporary names, lists the renames in a journal and
 * has RecoverFolder carry them out; LockForWriting calls the same function to finish what an
 * earlier run left. The backup functions share one search for a free name.
 */
#include "folder/writers.h"

#include <sys/stat.h>
#include <cerrno>
#include <functional>
#include <memory>
#include <vector>

#include "folder/new_file.h"
#include "folder/tool_error.h"
#include "store/folder_image.h"
#include "store/formats.h"
#include "store/journal.h"
#include "store/spelling.h"
#include "store/temporary_files.h"

namespace verbina::folder {

namespace {

// The order in which the files are switched; with the journal the switch is finished by the
// next writer should it be stopped part way.
constexpr int RenameOrder[] = {HolGrm, NemGrm, AngGrm, HolAbc, NemAbc, SloAbc,
                               AngAbc, HolNed, NemNed, SloNed, AngNed};

// Puts a backup of the file in place under the first free name by `place` (false when the name is
// taken). Answers the name used.
std::string PlaceBackup(const std::string& folder, const std::string& file,
                        const std::function<bool(const std::string& path)>& place) {
  // For hol.ned the names tried are hol.ned.bak, hol.ned.2.bak and so on up to hol.ned.999.bak. A
  // false from `place` moves on to the next; an exception ends the search.
  for (int n = 1; n < 1000; ++n) {
    const std::string name = file + (n == 1 ? "" : "." + std::to_string(n)) + ".bak";
    if (place(PathIn(folder, name))) return name;
  }
  throw ToolError(PathIn(folder, file) + ": 999 backups are there already; nothing repaired");
}

// The permissions of the file in place, or those of a new file.
mode_t ModeOf(const std::string& path) {
  // The mask keeps the permission bits and drops the file type, so a file with mode 0600 is
  // replaced by one with 0600.
  struct stat old;
  return ::stat(path.c_str(), &old) == 0 ? old.st_mode & 07777 : CreatedMode();
}

}  // namespace

FolderLock LockForWriting(const std::string& folder, std::string_view command, std::ostream& err,
                          FileSystem& fileSystem) {
  FolderLock lock;
  if (const std::string refusal = lock.Take(folder, fileSystem); !refusal.empty()) {
    // A writer that can be named gives FolderInUse, which a caller can catch apart from other
    // reasons for a refusal.
    if (FolderWriter(folder) != 0) throw FolderInUse(refusal + "; nothing changed");
    throw ToolError(refusal);
  }
  Recovery done;
  std::string what;
  if (const int error = RecoverFolder(folder, fileSystem, done, what))
    throw ToolError(SystemError(PathIn(folder, what), error) +
                    "; the unfinished change of a stopped run cannot be recovered");
  if (done.Any())
    err << "verbina-data " << command << ": recovered in " << folder << ": " << RecoveryText(done) << '\n';
  // Only after the recovery: an unfinished journal may name temporary files that still have to be
  // renamed into place.
  if (const int removed = RemoveLeftovers(folder, fileSystem); removed > 0)
    err << "verbina-data " << command << ": removed " << removed
        << (removed == 1 ? " temporary file" : " temporary files") << " that a stopped run left in " << folder
        << '\n';
  return lock;
}

// Takes no lock and stops nothing: for a command that only reads, which goes on with the warning
// given.
bool NoteWriter(const std::string& folder, std::string_view command, std::ostream& err) {
  const long pid = FolderWriter(folder);
  if (pid != 0)
    err << "verbina-data " << command << ": note: " << FolderInUseText(folder, pid)
        << "; what is read may be changing\n";
  return pid != 0;
}

void SwitchFiles(const std::string& folder,
                 const std::array<std::optional<std::string>, DataFileCount>& files, FileSystem& fileSystem,
                 const std::optional<std::string>& spelling, const std::optional<std::string>& base) {
  // Until Keep is called below, an exception on the way destroys these and so removes each
  // temporary file, with the files in place untouched.
  std::vector<std::unique_ptr<NewFile>> made;
  std::vector<JournalStep> renames;
  auto add = [&](const std::string& name, const std::string& bytes) {
    made.push_back(std::make_unique<NewFile>(folder, name, fileSystem));
    made.back()->Write(bytes, ModeOf(PathIn(folder, name)));
    renames.push_back(JournalStep::Rename(made.back()->Name(), name));
  };
  // The order comes from RenameOrder, not from the caller, with the spelling file and the base
  // last. A file without a value is left alone; an empty string is a value and puts an empty file
  // in place.
  for (int file : RenameOrder)
    if (const auto& bytes = files[FileSlot(file)]) add(DataFileName(file), *bytes);
  if (spelling) add(std::string(SpellingFileName), *spelling);
  if (base) add(std::string(BaseFileName), *base);
  if (made.empty()) return;
  // The temporary names must be on the disk before a journal that refers to them.
  ThrowOnError(fileSystem.SyncFolder(folder), folder);
  if (const int error = WriteJournal(folder, renames, fileSystem)) {
    // The temporary files go when this throws, so no journal naming them may stay behind.
    RemoveJournal(folder, fileSystem);
    throw ToolError(SystemError(PathIn(folder, JournalFileName), error));
  }
  // From here the files belong to the journal. Were they not kept, a failure in RecoverFolder
  // would remove what the next writer needs to finish the switch.
  for (auto& file : made) file->Keep();
  Recovery done;
  std::string what;
  if (const int error = RecoverFolder(folder, fileSystem, done, what))
    throw ToolError(SystemError(PathIn(folder, what), error) +
                    "; the next writer finishes switching the files");
}

std::string KeepBackup(const std::string& folder, const std::string& name, std::string_view bytes,
                       mode_t mode, FileSystem& fileSystem) {
  // The bytes are written and flushed once, before a name is tried; each taken name leaves the
  // temporary file ready for the next. If no name is free, the destructor removes it.
  NewFile backup(folder, name + ".bak", fileSystem);
  backup.Write(bytes, mode);
  return PlaceBackup(folder, name, [&backup](const std::string& path) { return backup.PlaceNew(path); });
}

std::string KeepBackup(const std::string& folder, int file, std::string_view bytes, mode_t mode,
                       FileSystem& fileSystem) {
  return KeepBackup(folder, DataFileName(file), bytes, mode, fileSystem);
}

// link never replaces a name nor follows one.
std::string LinkBackup(const std::string& folder, int file, FileSystem& fileSystem) {
  return LinkBackup(folder, DataFileName(file), fileSystem);
}

// The backup is a second name for the same file, not a copy: it keeps the old contents when a
// rename replaces the first name, but writing into the file in place would change both. A taken
// name is passed over; another error ends the search.
std::string LinkBackup(const std::string& folder, const std::string& name, FileSystem& fileSystem) {
  const std::string old = PathIn(folder, name);
  return PlaceBackup(folder, name, [&](const std::string& path) {
    const int error = fileSystem.Link(old, path);
    if (error != 0 && error != EEXIST)
      throw ToolError(SystemError("cannot keep " + old + " as " + path, error));
    return error == 0;
  });
}

}  // namespace verbina::folder
