#include "folder/init.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

#include "folder/folder.h"
#include "folder/new_file.h"
#include "folder/writers.h"
#include "store/formats.h"
#include "store/spelling.h"

#ifndef VERBINA_DATA_FROM_BIN
#define VERBINA_DATA_FROM_BIN "../share/verbina"
#endif

namespace verbina::folder {

namespace fs = std::filesystem;

namespace {

// Copies a file into place without ever overwriting one that holds anything.
bool CopyUnlessFilled(const std::string& from, const std::string& folder, const std::string& name,
                      FileSystem& fileSystem) {
  const std::string bytes = ReadFile(from);
  const std::string to = PathIn(folder, name);
  NewFile copy(folder, name, fileSystem);
  copy.Write(bytes);
  if (copy.PlaceNew(to)) return true;
  if (!Lacks(to)) return false;
  copy.RenameOver(to);  // over an empty file
  return true;
}

}  // namespace

void Init(const std::string& folder, const std::string& shipped, std::ostream& out, std::ostream& err,
          FileSystem& fileSystem) {
  for (int file = 1; file <= DataFileCount; ++file) {
    struct stat info;
    const std::string path = PathIn(shipped, LayoutOf(file).name);
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
      throw ToolError("the shipped data in " + shipped + " lacks " + DataFileName(file));
  }
  MakeFolder(folder);
  const FolderLock lock = LockForWriting(folder, "init", err, fileSystem);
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

  std::vector<std::string> names;
  for (int file : wanted) names.push_back(DataFileName(file));
  // The spelling file goes with the word files it spells, where the shipped data has one.
  struct stat info;
  const std::string spelling(SpellingFileName);
  if (kept.empty() && ::stat(PathIn(shipped, spelling).c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
      Lacks(PathIn(folder, spelling)))
    names.push_back(spelling);
  std::vector<std::string> copied;
  for (const std::string& name : names) {
    if (CopyUnlessFilled(PathIn(shipped, name), folder, name, fileSystem)) copied.push_back(name);
  }
  ThrowOnError(fileSystem.SyncFolder(folder), folder);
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

}  // namespace verbina::folder
