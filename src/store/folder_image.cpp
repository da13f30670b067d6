/*
 * Reads a folder's data files in turn into one image, whose stored error numbers the small queries
 * then interpret.
 */
#include "store/folder_image.h"
#include "store/formats.h"

#include <cerrno>

namespace verbina {

bool FolderImage::Missing(int file) const { return Error(file) == ENOENT; }

bool FolderImage::NotRegular(int file) const { return Error(file) == EINVAL || Error(file) == EISDIR; }

FolderImage ReadFolderImage(const std::string& folder) {
  FolderImage image;
  image.folder = folder;
  for (int file = 1; file <= DataFileCount; ++file) {
    const std::size_t at = FileSlot(file);
    // A cap in bytes, so it scales with each file's record length.
    const auto limit = static_cast<std::size_t>(ReadRecordLimit * LayoutOf(file).recordLength);
    // A failure is only stored, so the files after it are still read.
    image.errors[at] = ReadFileStart(image.Path(file), limit, image.bytes[at], image.lengths[at]);
  }
  return image;
}

}  // namespace verbina
