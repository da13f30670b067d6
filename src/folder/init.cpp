#include "folder/init.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <system_error>

#include "folder/base.h"
#include "folder/folder.h"
#include "folder/writers.h"
#include "store/formats.h"
#include "store/posix_io.h"
#include "store/spelling.h"

#ifndef VERBINA_DATA_FROM_BIN
#define VERBINA_DATA_FROM_BIN "../share/verbina"
#endif

namespace verbina::folder {

namespace fs = std::filesystem;

namespace {

// True when the folder's file is byte for byte the shipped one; false too when either cannot be
// read.
bool SameAsShipped(const std::string& folder, const std::string& shipped, int file) {
  const std::string path = PathIn(folder, LayoutOf(file).name);
  const std::string source = PathIn(shipped, LayoutOf(file).name);
  struct stat mine, theirs;
  if (::stat(path.c_str(), &mine) != 0 || ::stat(source.c_str(), &theirs) != 0 || !S_ISREG(mine.st_mode) ||
      mine.st_size != theirs.st_size)
    return false;
  std::string bytes, shippedBytes;
  return ReadWholeFile(path, bytes) == 0 && ReadWholeFile(source, shippedBytes) == 0 && bytes == shippedBytes;
}

// The base of the files about to be copied from `shipped`: the entries when word or index files
// are (those the folder holds already are the shipped ones), each verb table whose file is, "-"
// for the rest; none when nothing is copied or the folder has a base already (which init never
// overwrites).
std::optional<std::string> SeededBase(const std::string& folder, const std::string& shipped,
                                      const std::array<std::optional<std::string>, DataFileCount>& copied) {
  auto any = [&copied](int first, int last) {
    return std::any_of(copied.begin() + FileSlot(first), copied.begin() + FileSlot(last) + 1,
                       [](const auto& bytes) { return bytes.has_value(); });
  };
  if (!any(1, DataFileCount) || !Lacks(PathIn(folder, BaseFileName))) return std::nullopt;
  const FolderImage files = ReadFolderImage(shipped);
  const bool words = any(HolNed, AngAbc);
  Base base = BaseOfFolder(
      files,
      words ? Spellings(ReadSpellingFile(shipped), files[SloNed], files.WholeRecords(HolNed)) : Spellings(),
      ShippedVersion(shipped));
  if (!words) base.tables[0].reset();
  for (std::size_t t = 1; t < BaseTables; ++t)
    if (!copied[FileSlot(BaseTableFiles[t])]) base.tables[t].reset();
  return BaseText(base);
}

}  // namespace

bool HoldsOnlyShippedFiles(const std::string& folder, const std::string& shipped, int first, int last) {
  for (int file = first; file <= last; ++file)
    if (!Lacks(PathIn(folder, LayoutOf(file).name)) && !SameAsShipped(folder, shipped, file)) return false;
  return true;
}

void RequireShippedData(const std::string& shipped) {
  for (int file = 1; file <= DataFileCount; ++file) {
    struct stat info;
    const std::string path = PathIn(shipped, LayoutOf(file).name);
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
      throw ToolError("the shipped data in " + shipped + " lacks " + DataFileName(file));
  }
}

void Init(const std::string& folder, const std::string& shipped, std::ostream& out, std::ostream& err,
          FileSystem& fileSystem) {
  RequireShippedData(shipped);
  MakeFolder(folder);
  const FolderLock lock = LockForWriting(folder, "init", err, fileSystem);
  std::vector<int> wanted;
  bool kept = false;
  for (int file = HolNed; file <= AngAbc; ++file) {
    if (Lacks(PathIn(folder, LayoutOf(file).name))) {
      wanted.push_back(file);
    } else {
      kept = true;
    }
  }
  // A dictionary of the folder's own is never mixed with the shipped one; what a seeding stopped
  // part way placed is the shipped one.
  const bool mixed = kept && !wanted.empty() && !HoldsOnlyShippedFiles(folder, shipped, HolNed, AngAbc);
  if (mixed) wanted.clear();
  for (int file = HolGrm; file <= AngGrm; ++file)
    if (Lacks(PathIn(folder, LayoutOf(file).name))) wanted.push_back(file);

  // All of them in place, or (after the next writer) none: one switch of files.
  std::array<std::optional<std::string>, DataFileCount> files;
  std::vector<std::string> copied;
  for (int file : wanted) {
    files[FileSlot(file)] = ReadFile(PathIn(shipped, LayoutOf(file).name));
    copied.push_back(DataFileName(file));
  }
  // The spelling file goes with the word files it spells, where the shipped data has one.
  std::optional<std::string> spelling;
  const std::string spellingName(SpellingFileName);
  struct stat info;
  if (!wanted.empty() && wanted.front() <= AngAbc &&
      ::stat(PathIn(shipped, spellingName).c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
      Lacks(PathIn(folder, spellingName))) {
    spelling = ReadFile(PathIn(shipped, spellingName));
    copied.push_back(spellingName);
  }
  SwitchFiles(folder, files, fileSystem, spelling, SeededBase(folder, shipped, files));
  if (copied.empty()) {
    out << "nothing copied: " << folder << " has its data files\n";
  } else {
    out << "copied";
    for (const std::string& name : copied) out << ' ' << name;
    out << " from " << shipped << " into " << folder << '\n';
  }
  if (mixed)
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
