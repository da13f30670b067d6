/*
 * Checks, creates and reads folders for the tool, turning system failures into a ToolError that
 * names the path, and works out which folder is the user's when none is given. ReadFolder builds
 * on RequireFolder and RequireReadable, so its callers get an image in which a data file may be
 * missing but none failed to read.
 */
#include "folder/folder.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace verbina::folder {

namespace fs = std::filesystem;

void RequireFolder(const std::string& folder) {
  struct stat info;
  if (::stat(folder.c_str(), &info) != 0) throw ToolError(SystemError(folder, errno));
  if (!S_ISDIR(info.st_mode)) throw ToolError(folder + ": not a folder");
}

void MakeFolder(const std::string& folder) {
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) throw ToolError(folder + ": cannot create the folder: " + error.message());
  // create_directories accepts a folder that is already there; this confirms that the path now
  // leads to one.
  RequireFolder(folder);
}

namespace {

// A file that cannot be read, as its ToolError says it.
std::string Unreadable(const std::string& path, int error) {
  return error == EINVAL ? path + ": not a regular file" : SystemError(path, error);
}

}  // namespace

void RequireReadable(const FolderImage& image, int file) {
  if (!image.Present(file) && !image.Missing(file))
    throw ToolError(Unreadable(image.Path(file), image.Error(file)));
}

std::string ReadFile(const std::string& path) {
  std::string bytes;
  if (const int error = ReadWholeFile(path, bytes)) throw ToolError(Unreadable(path, error));
  return bytes;
}

FolderImage ReadFolder(const std::string& folder) {
  RequireFolder(folder);
  FolderImage image = ReadFolderImage(folder);
  for (int file = 1; file <= DataFileCount; ++file) RequireReadable(image, file);
  return image;
}

bool Lacks(const std::string& path) {
  struct stat info;
  // lstat looks at a link itself, so a link to nothing counts as present. Failures other than
  // ENOENT also count as present.
  if (::lstat(path.c_str(), &info) != 0) return errno == ENOENT;
  return S_ISREG(info.st_mode) && info.st_size == 0;
}

std::optional<std::string> UserFolder() {
  const char* own = std::getenv("VERBINA_DIR");
  if (own != nullptr && *own != '\0') return std::string(own);
  const char* data = std::getenv("XDG_DATA_HOME");
  // A relative XDG_DATA_HOME is passed over, and HOME decides.
  if (data != nullptr && *data == '/') return PathIn(data, "verbina");
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home == '\0') return std::nullopt;
  return PathIn(PathIn(home, ".local/share"), "verbina");
}

std::string DefaultFolder() {
  std::optional<std::string> folder = UserFolder();
  if (!folder) throw ToolError("HOME is not set: give the folder with -d DIR");
  return *folder;
}

}  // namespace verbina::folder
