/*
 * Settles which dictionary folder the program uses, seeds or completes it from the shipped data
 * where that is allowed, and checks that it can be used. SettleFolder comes first; its result,
 * path and note, is then handed to EndOfRunNotes, which adds word of a newer shipped dictionary.
 * Both take the search for shipped data as a function, so a caller can put another in its place.
 */
#include "folder/program_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <sstream>

#include "folder/base.h"
#include "folder/folder.h"
#include "folder/init.h"
#include "store/formats.h"

namespace verbina::folder {

namespace {

std::string DataFilePath(const std::string& folder, int file) { return PathIn(folder, LayoutOf(file).name); }

// How many of the eleven files the folder lacks (none or an empty one).
int Lacking(const std::string& folder) {
  int lacking = 0;
  for (int file = 1; file <= DataFileCount; ++file) lacking += Lacks(DataFilePath(folder, file)) ? 1 : 0;
  return lacking;
}

// Tries the folder without changing it. A missing data file is no error as long as the folder can
// be written to; a failure other than ENOENT is.
void CheckUsable(const std::string& folder) {
  struct stat info;
  if (::stat(folder.c_str(), &info) != 0) {
    if (errno == ENOENT) throw ToolError(folder + ": no such folder (create it for a new dictionary)");
    throw ToolError(folder + ": " + std::strerror(errno));
  }
  if (!S_ISDIR(info.st_mode)) throw ToolError(folder + ": not a folder");
  // Checked before the files: without the right to enter, each stat below would fail and the
  // message would blame a data file instead of the folder.
  if (::access(folder.c_str(), X_OK) != 0)
    throw ToolError(folder + ": cannot enter the folder: " + std::strerror(errno));
  bool missing = false;
  for (int file = 1; file <= DataFileCount; ++file) {
    const std::string path = DataFilePath(folder, file);
    if (::stat(path.c_str(), &info) != 0) {
      if (errno != ENOENT) throw ToolError(path + ": " + std::strerror(errno));
      missing = true;
      continue;
    }
    if (!S_ISREG(info.st_mode)) throw ToolError(path + ": not a regular file");
    // A real open rather than a look at the mode bits, so that a read-only file system is noticed
    // too. Without O_CREAT or O_TRUNC it leaves the file as it was.
    const int fd = OpenRetrying(path, O_RDWR | O_NONBLOCK);
    if (fd < 0) throw ToolError(path + ": cannot open it for reading and writing: " + std::strerror(errno));
    CloseDescriptor(fd);
  }
  if (missing && ::access(folder.c_str(), W_OK | X_OK) != 0)
    throw ToolError(folder + ": cannot create the data files in it: " + std::strerror(errno));
}

}  // namespace

ShippedData FindProgramShippedData() {
  ShippedData shipped;
  // The search fills looked even when it finds nothing, which lets SettleFolder name the places;
  // it stays empty when the program's own path cannot be read.
  shipped.folder = FindShippedData(shipped.looked);
  return shipped;
}

SettledFolder SettleFolder(const std::optional<std::string>& given,
                           const std::function<ShippedData()>& findShipped, FileSystem& fileSystem) {
  SettledFolder settled;
  // A folder given by the caller is neither created nor seeded; it goes straight to CheckUsable.
  if (given) {
    settled.path = *given;
  } else {
    std::optional<std::string> folder = UserFolder();
    if (!folder)
      throw ToolError(
          "no dictionary folder: HOME is not set (set VERBINA_DIR, or give the folder as an argument)");
    settled.path = *folder;
    const int lacking = Lacking(settled.path);
    const ShippedData shipped = lacking > 0 ? findShipped() : ShippedData{};
    // With all eleven lacking, there is nothing that could differ, so the folder is seeded. With
    // four lacking, the other seven must equal the shipped ones for Init to add the four; if one
    // differs, neither branch runs and the folder stays as it is, without a note.
    if (shipped.folder && HoldsOnlyShippedFiles(settled.path, *shipped.folder)) {
      // A new folder, or one whose seeding an earlier start did not finish.
      std::ostringstream ignored;
      // What Init says is dropped, since the note below tells the user instead.
      Init(settled.path, *shipped.folder, ignored, ignored, fileSystem);
      settled.note = lacking == DataFileCount
                         ? "a new dictionary in " + settled.path + ", copied from " + *shipped.folder
                         : "the dictionary in " + settled.path +
                               ", copied part way by an earlier start, completed from " + *shipped.folder;
    } else if (lacking == DataFileCount) {
      MakeFolder(settled.path);
      std::string places;
      for (const std::string& place : shipped.looked) places += (places.empty() ? "" : ", ") + place;
      settled.note = "no shipped dictionary found" + (places.empty() ? "" : " (looked in " + places + ")") +
                     "; starting on empty files in " + settled.path;
    }
  }
  CheckUsable(settled.path);
  return settled;
}

std::vector<std::string> EndOfRunNotes(const SettledFolder& settled,
                                       const std::function<ShippedData()>& findShipped) {
  std::vector<std::string> notes;
  if (!settled.note.empty()) notes.push_back(settled.note);
  if (const ShippedData shipped = findShipped(); shipped.folder) {
    std::string newer = NewerDictionaryNote(settled.path, *shipped.folder, ReadBaseVersion(settled.path));
    if (!newer.empty()) notes.push_back(std::move(newer));
  }
  return notes;
}

}  // namespace verbina::folder
