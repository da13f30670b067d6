/*
 * Carries out file calls on the real disk while keeping a model of what one folder would hold
 * after a power cut. Each call passes Enter, which counts it and refuses it past the cut; calls
 * that change names then update names_ and append to unflushed_ through Make. A flush of a file
 * copies its bytes into its Node, and a flush of the folder copies names_ into flushed_ and
 * empties unflushed_. PowerCut rebuilds the folder from flushed_, the first few unflushed changes
 * and the flushed bytes of the nodes.
 */
#include "support/power_cut.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <vector>

#include "store/posix_io.h"

namespace verbina::testing {

namespace fs = std::filesystem;

namespace {

// A folder's path as the model compares it: normal, without a trailing separator.
std::string NormalFolder(const std::string& folder) {
  // Only the text of the path is normalised: "a/b/../c/" becomes "a/c", but links are not resolved
  // and a relative path is not made absolute. Calls must therefore name the folder in the same
  // form as the constructor did, or they count as another folder's.
  fs::path path = fs::path(folder.empty() ? "." : folder).lexically_normal();
  if (!path.has_filename() && path.has_parent_path()) path = path.parent_path();
  return path.string();
}

}  // namespace

// An open file of the model: positioned reads and writes on the disk; its flush keeps its bytes
// in the model, and its close flushes nothing.
class PowerCutFile : public RecordFile {
 public:
  PowerCutFile(PowerCutFileSystem& owner, int fd, PowerCutFileSystem::Node* node)
      : owner_(owner), fd_(fd), node_(node) {}
  ~PowerCutFile() override { CloseDescriptor(fd_); }
  PowerCutFile(const PowerCutFile&) = delete;
  PowerCutFile& operator=(const PowerCutFile&) = delete;

  int ReadAt(std::int64_t offset, char* data, std::size_t size, std::size_t& got) override {
    got = 0;
    if (const int error = owner_.Enter()) return error;
    return ReadAllAt(fd_, offset, data, size, got);
  }
  int WriteAt(std::int64_t offset, const char* data, std::size_t size) override {
    if (const int error = owner_.Enter()) return error;
    return WriteAllAt(fd_, offset, data, size);
  }
  int Length(std::int64_t& length) override {
    if (const int error = owner_.Enter()) return error;
    return Size(length);
  }
  int Truncate(std::int64_t length) override {
    if (const int error = owner_.Enter()) return error;
    return TruncateDescriptor(fd_, length);
  }
  int Sync() override {
    if (const int error = owner_.Enter()) return error;
    // A file outside the folder has no node to keep bytes in, so its flush succeeds without doing
    // anything.
    if (node_ == nullptr) return 0;
    std::int64_t length = 0;
    if (const int error = Size(length)) return error;
    std::string bytes(static_cast<std::size_t>(length), '\0');
    std::size_t got = 0;
    if (const int error = ReadAllAt(fd_, 0, bytes.data(), bytes.size(), got)) return error;
    // Keeps just the bytes that were read, should the file have ended before the length found
    // above.
    bytes.resize(got);
    node_->flushed = std::move(bytes);
    return 0;
  }

 private:
  int Size(std::int64_t& length) const {
    struct stat info;
    if (::fstat(fd_, &info) != 0) return errno;
    length = info.st_size;
    return 0;
  }

  PowerCutFileSystem& owner_;
  int fd_;
  PowerCutFileSystem::Node* node_;  // null for a file of another folder
};

PowerCutFileSystem::PowerCutFileSystem(std::string folder) : folder_(NormalFolder(folder)) {
  // Nodes by inode, so that several hard links to one file share one node and a flush through one
  // name holds for the others.
  std::map<ino_t, Node*> seen;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder_)) {
    struct stat info;
    if (::lstat(entry.path().c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    Node*& node = seen[info.st_ino];
    if (node == nullptr) {
      std::string bytes;
      ReadWholeFile(entry.path().string(), bytes);
      // A deque leaves its elements in place when it grows at the end, which keeps the Node
      // pointers in the maps and in open files valid.
      node = &nodes_.emplace_back(Node{info.st_ino, std::move(bytes)});
    }
    names_[entry.path().filename().string()] = node;
  }
  flushed_ = names_;
}

int PowerCutFileSystem::Enter() {
  ++calls;
  // A negative cutAfter_ means no cut. With CutAfter(3), calls 1 to 3 go through and the 4th gets
  // EIO.
  return cutAfter_ >= 0 && calls > cutAfter_ ? EIO : 0;
}

std::optional<std::string> PowerCutFileSystem::NameOf(const std::string& path) const {
  const fs::path normal = fs::path(path).lexically_normal();
  // A bare file name has an empty parent, which NormalFolder turns into ".", so it matches a model
  // made for the current folder. A path into a subfolder has another parent and gets no name.
  if (!normal.has_filename() || NormalFolder(normal.parent_path().string()) != folder_) return std::nullopt;
  return normal.filename().string();
}

PowerCutFileSystem::Node* PowerCutFileSystem::NodeAt(const std::string& name) {
  struct stat info;
  const bool there = ::lstat(PathIn(folder_, name).c_str(), &info) == 0;
  const auto known = names_.find(name);
  // The name alone is not enough: a different inode means that the file was replaced beside the
  // seam, and its bytes must not pass for the flushed ones of the old node.
  if (known != names_.end() && there && known->second->real == info.st_ino) return known->second;
  if (there) return Created(name);
  if (known != names_.end()) Make({{name, nullptr}});  // removed beside the seam
  return nullptr;
}

PowerCutFileSystem::Node* PowerCutFileSystem::Created(const std::string& name) {
  struct stat info;
  const ino_t real = ::lstat(PathIn(folder_, name).c_str(), &info) == 0 ? info.st_ino : 0;
  Node* node = &nodes_.emplace_back(Node{real, {}});
  Make({{name, node}});
  return node;
}

void PowerCutFileSystem::Make(const Change& change) {
  for (const auto& [name, node] : change) {
    if (node != nullptr) {
      names_[name] = node;
    } else {
      names_.erase(name);
    }
  }
  // The whole change is one element, so PowerCut keeps or drops both halves of a rename together.
  unflushed_.push_back(change);
}

std::unique_ptr<RecordFile> PowerCutFileSystem::Open(const std::string& path, int& error) {
  if ((error = Enter()) != 0) return nullptr;
  const std::optional<std::string> name = NameOf(path);
  Node* node = name ? NodeAt(*name) : nullptr;
  const int fd = OpenRegularFile(path, O_RDWR | O_CREAT, 0644);
  if (fd < 0) {
    error = errno;
    return nullptr;
  }
  // The name was free before the open, so O_CREAT has just made this file; its inode can be read
  // only now that it exists.
  if (name && node == nullptr) node = Created(*name);
  return std::make_unique<PowerCutFile>(*this, fd, node);
}

int PowerCutFileSystem::WriteFile(const std::string& path, std::string_view bytes, WriteMode mode) {
  if (const int error = Enter()) return error;
  const std::optional<std::string> name = NameOf(path);
  Node* node = name ? NodeAt(*name) : nullptr;
  const int how = mode == WriteMode::CreateNew ? O_EXCL : O_TRUNC;
  const int fd = OpenRetrying(path, O_WRONLY | O_CREAT | O_NOFOLLOW | how, 0644);
  if (fd < 0) return errno;
  if (name && node == nullptr) node = Created(*name);
  int error = WriteAllTo(fd, bytes);
  const int closed = CloseDescriptor(fd);
  // The first error is the one returned; an error on closing counts only when the write succeeded.
  if (error == 0) error = closed;
  // After a failed write the node keeps its earlier flushed bytes, and those are what a cut brings
  // back.
  if (error == 0 && node != nullptr) node->flushed = std::string(bytes);  // the file flushed, not its folder
  return error;
}

int PowerCutFileSystem::Rename(const std::string& from, const std::string& to) {
  if (const int error = Enter()) return error;
  const std::optional<std::string> fromName = NameOf(from), toName = NameOf(to);
  // Looked up before the rename, while the file is still at its old name; afterwards NodeAt would
  // find that name free and record a removal.
  Node* node = fromName ? NodeAt(*fromName) : nullptr;
  if (const int error = RenamePath(from, to)) return error;
  if (fromName && toName && node != nullptr) {
    // A node that toName had before may still be reached through flushed_, which is how an
    // unflushed rename gives the replaced file back.
    if (*fromName != *toName) Make({{*toName, node}, {*fromName, nullptr}});
  } else if (fromName) {
    Make({{*fromName, nullptr}});
  } else if (toName) {
    Created(*toName);  // from another folder: none of its bytes known flushed
  }
  return 0;
}

int PowerCutFileSystem::Link(const std::string& from, const std::string& to) {
  if (const int error = Enter()) return error;
  const std::optional<std::string> fromName = NameOf(from), toName = NameOf(to);
  Node* node = fromName ? NodeAt(*fromName) : nullptr;
  if (const int error = LinkPath(from, to)) return error;
  if (toName && node != nullptr) {
    Make({{*toName, node}});
  } else if (toName) {
    Created(*toName);
  }
  return 0;
}

int PowerCutFileSystem::Remove(const std::string& path) {
  if (const int error = Enter()) return error;
  const std::optional<std::string> name = NameOf(path);
  // Called for its effect on the model: a file made beside the seam is entered first, so that its
  // removal is recorded as well.
  if (name) NodeAt(*name);
  if (const int error = RemovePath(path)) return error;
  if (name && names_.count(*name) != 0) Make({{*name, nullptr}});
  return 0;
}

int PowerCutFileSystem::SyncFolder(const std::string& folder) {
  if (const int error = Enter()) return error;
  struct stat info;
  if (::stat(folder.empty() ? "." : folder.c_str(), &info) != 0) return errno;
  if (NormalFolder(folder) == folder_) {
    flushed_ = names_;
    unflushed_.clear();
  }
  return 0;
}

void PowerCutFileSystem::PowerCut(std::size_t keptChanges) const {
  // Replays the kept changes over the flushed names. If a temporary file was created and then
  // renamed to its final name, 1 kept change leaves the temporary name and 2 leave the final one.
  std::map<std::string, Node*> kept = flushed_;
  for (std::size_t i = 0; i < std::min(keptChanges, unflushed_.size()); ++i) {
    for (const auto& [name, node] : unflushed_[i]) {
      if (node != nullptr) {
        kept[name] = node;
      } else {
        kept.erase(name);
      }
    }
  }
  // The paths are gathered first, because removing files during the iteration could affect which
  // entries it still visits.
  std::vector<fs::path> there;  // every file of the folder goes; its folders stay
  for (const fs::directory_entry& entry : fs::directory_iterator(folder_))
    if (!fs::is_directory(entry.symlink_status())) there.push_back(entry.path());
  for (const fs::path& path : there) fs::remove(path);
  std::map<const Node*, std::string> written;  // a node's first name
  for (const auto& [name, node] : kept) {
    const std::string path = PathIn(folder_, name);
    // A node's later names become hard links to the first one written, so the names share one file
    // again.
    if (const auto first = written.find(node); first != written.end()) {
      fs::create_hard_link(first->second, path);
      continue;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(node->flushed.data(), static_cast<std::streamsize>(node->flushed.size()));
    written[node] = path;
  }
}

}  // namespace verbina::testing
