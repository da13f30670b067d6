#include "folder/writers.h"

#include <sys/stat.h>
#include <cerrno>
#include <functional>
#include <memory>
#include <vector>

#include "folder/new_file.h"
#include "folder/tool_error.h"
#include "store/folder_image.h"
#include "store/journal.h"
#include "store/temporary_files.h"

namespace verbina::folder {

namespace {

// The order in which the files are switched; with the journal the switch is finished by the
// next writer should it be stopped part way.
constexpr int RenameOrder[] = {HolGrm, NemGrm, AngGrm, HolAbc, NemAbc, SloAbc,
                               AngAbc, HolNed, NemNed, SloNed, AngNed};

// Puts a backup of the file in place under the first free name by `place` (false when the name is
// taken). Answers the name used.
std::string PlaceBackup(const std::string& folder, int file,
                        const std::function<bool(const std::string& path)>& place) {
  for (int n = 1; n < 1000; ++n) {
    const std::string name = DataFileName(file) + (n == 1 ? "" : "." + std::to_string(n)) + ".bak";
    if (place(PathIn(folder, name))) return name;
  }
  throw ToolError(PathIn(folder, DataFileName(file)) + ": 999 backups are there already; nothing repaired");
}

}  // namespace

FolderLock LockForWriting(const std::string& folder, std::string_view command, std::ostream& err,
                          FileSystem& fileSystem) {
  FolderLock lock;
  if (const std::string refusal = lock.Take(folder, fileSystem); !refusal.empty()) {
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
  if (const int removed = RemoveLeftovers(folder, fileSystem); removed > 0)
    err << "verbina-data " << command << ": removed " << removed
        << (removed == 1 ? " temporary file" : " temporary files") << " that a stopped run left in " << folder
        << '\n';
  return lock;
}

bool NoteWriter(const std::string& folder, std::string_view command, std::ostream& err) {
  const long pid = FolderWriter(folder);
  if (pid != 0)
    err << "verbina-data " << command << ": note: " << FolderInUseText(folder, pid)
        << "; what is read may be changing\n";
  return pid != 0;
}

void SwitchFiles(const std::string& folder,
                 const std::array<std::optional<std::string>, DataFileCount>& files, FileSystem& fileSystem) {
  std::vector<std::unique_ptr<NewFile>> made;
  std::vector<JournalStep> renames;
  for (int file : RenameOrder) {
    const auto& bytes = files[static_cast<std::size_t>(file - 1)];
    if (!bytes) continue;
    const std::string path = PathIn(folder, LayoutOf(file).name);
    struct stat old;
    const mode_t mode = ::stat(path.c_str(), &old) == 0 ? old.st_mode & 07777 : CreatedMode();
    made.push_back(std::make_unique<NewFile>(folder, LayoutOf(file).name, fileSystem));
    made.back()->Write(*bytes, mode);
    renames.push_back(JournalStep::Rename(made.back()->Name(), DataFileName(file)));
  }
  if (made.empty()) return;
  ThrowOnError(fileSystem.SyncFolder(folder), folder);
  if (const int error = WriteJournal(folder, renames, fileSystem)) {
    RemoveJournal(folder, fileSystem);
    throw ToolError(SystemError(PathIn(folder, JournalFileName), error));
  }
  for (auto& file : made) file->Keep();
  Recovery done;
  std::string what;
  if (const int error = RecoverFolder(folder, fileSystem, done, what))
    throw ToolError(SystemError(PathIn(folder, what), error) +
                    "; the next writer finishes switching the files");
}

std::string KeepBackup(const std::string& folder, int file, std::string_view bytes, mode_t mode,
                       FileSystem& fileSystem) {
  NewFile backup(folder, DataFileName(file) + ".bak", fileSystem);
  backup.Write(bytes, mode);
  return PlaceBackup(folder, file, [&backup](const std::string& path) { return backup.PlaceNew(path); });
}

// link never replaces a name nor follows one.
std::string LinkBackup(const std::string& folder, int file, FileSystem& fileSystem) {
  const std::string old = PathIn(folder, DataFileName(file));
  return PlaceBackup(folder, file, [&](const std::string& path) {
    const int error = fileSystem.Link(old, path);
    if (error != 0 && error != EEXIST)
      throw ToolError(SystemError("cannot keep " + old + " as " + path, error));
    return error == 0;
  });
}

}  // namespace verbina::folder
