#pragma once

#include <sys/types.h>

#include <cstddef>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "store/record_file.h"

namespace verbina::testing {

// The real file system, with a model of what a power cut would keep of one folder: a journaling
// file system with ordered data, taken at its most forgetful.
// - A file's bytes are kept as of its last flush (RecordFile::Sync, or WriteFile, which flushes
//   the file it writes); what was written or cut off after it is lost, and a file never flushed is
//   empty. Closing a file flushes nothing.
// - The folder's names are kept as of its last flush (SyncFolder): a new file whose name was not
//   flushed is gone, a rename not flushed is undone, a removed file whose removal was not flushed
//   comes back with its flushed bytes. A file made beside the seam (mkstemp) counts as created
//   when a call of the seam first reaches it.
// - Optionally the first k of the changes of names made since that flush stay as well, in order:
//   the file system committed them on its own, as a journaling one does now and then.
// The model does not try a file whose unflushed writes reached the disk in part, nor names that
// reach it out of order. It stands in for posix_io below the seam: WriteFile's flush is taken as
// promised, and flushes are only recorded (none waits for the disk, which keeps the tests fast).
// After CutAfter(n) every call past the nth fails with EIO: the writer goes on, but nothing it
// does reaches the disk any more, as if it were stopped. PowerCut then rewrites the folder as the
// disk holds it after the cut: every file removed, then each kept name written with its kept bytes
// (the names of one file linked). Outside the model: folders inside the folder (left as they
// are), permissions, the folder's own creation, and files of other folders (their calls are
// counted and cut, not modelled; nothing of them is flushed).
class PowerCutFileSystem : public FileSystem {
 public:
  // What the folder holds now is taken as flushed.
  explicit PowerCutFileSystem(std::string folder);

  std::unique_ptr<RecordFile> Open(const std::string& path, int& error) override;
  int WriteFile(const std::string& path, std::string_view bytes, WriteMode mode) override;
  int Rename(const std::string& from, const std::string& to) override;
  int Link(const std::string& from, const std::string& to) override;
  int Remove(const std::string& path) override;
  int SyncFolder(const std::string& folder) override;

  // The power goes after the nth call from the start (0: before the first).
  void CutAfter(long n) { cutAfter_ = n; }
  // Changes of the folder's names since its last flush, in order.
  std::size_t UnflushedChanges() const { return unflushed_.size(); }
  // Rewrites the folder as the power cut leaves it, keeping the first `keptChanges` of its
  // unflushed changes of names. Nothing may be open on it. May be called again (the folder is
  // rewritten from the model each time).
  void PowerCut(std::size_t keptChanges = 0) const;

  long calls = 0;  // of every kind, those that failed past the cut included

 private:
  friend class PowerCutFile;
  // A file, whatever names it has.
  struct Node {
    ino_t real = 0;       // its inode on the disk, to tell it from a file put there beside the seam
    std::string flushed;  // its bytes as of its last flush
  };
  // Names given (a node) or taken (null), made as one step.
  using Change = std::vector<std::pair<std::string, Node*>>;

  // Counts the call: EIO once the power is cut.
  int Enter();
  // The name in the folder, for a path in it.
  std::optional<std::string> NameOf(const std::string& path) const;
  // The node at a name of the folder, as the disk holds it now: one the model knows, or one made
  // beside the seam (mkstemp), taken as new; none when the name is free.
  Node* NodeAt(const std::string& name);
  // A node for the file at the name, created just now: empty until it is flushed.
  Node* Created(const std::string& name);
  void Make(const Change& change);

  std::string folder_;
  long cutAfter_ = -1;
  std::deque<Node> nodes_;
  std::map<std::string, Node*> names_;    // as the folder holds them now
  std::map<std::string, Node*> flushed_;  // as of the folder's last flush
  std::vector<Change> unflushed_;         // made since
};

}  // namespace verbina::testing
