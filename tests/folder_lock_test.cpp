// One writer per folder: the lock of a dictionary folder.
#include "store/folder_lock.h"

#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <fcntl.h>

#include <filesystem>
#include <functional>
#include <string>

#include "store/files.h"
#include "support/data_files_fixture.h"
#include "support/faulty_files.h"
#include "support/temp_folder.h"

namespace verbina {
namespace {

namespace fs = std::filesystem;
using testing::CodeOf;
using testing::DataFilesTest;
using testing::FakeHooks;

// One writer per folder: a second DataFiles on the folder is refused before it opens anything,
// naming the holder; a reader's probe sees the holder and creates nothing.
TEST_F(DataFilesTest, OneWriterPerFolder) {
  testing::TempDir bare;
  EXPECT_EQ(FolderWriter(bare.path()), 0);
  EXPECT_FALSE(fs::exists(bare.File(".verbina.lock")));

  DataFiles first(hooks_, dir_);
  first.OpenDataFiles();
  EXPECT_EQ(FolderWriter(dir_), ::getpid());
  FakeHooks secondHooks;
  DataFiles second(secondHooks, dir_);
  EXPECT_EQ(CodeOf([&] { second.OpenDataFiles(); }), AccessDenied);
  EXPECT_EQ(secondHooks.lastDetail, FolderShown(dir_) + " is in use by process " +
                                        std::to_string(::getpid()) +
                                        " (another verbina or verbina-data writes to it)");
  EXPECT_FALSE(second.IsOpen(HolNed));
  FolderLock lock;
  EXPECT_NE(lock.Take(dir_), "");

  first.CloseDataFiles();
  EXPECT_EQ(FolderWriter(dir_), 0);
  second.OpenDataFiles();
  EXPECT_TRUE(second.IsOpen(AngGrm));
}

// The lock file is created once, on the file system of the data files: a failure there refuses
// the writer before it creates anything, and a lock file that is there is not created again.
TEST_F(DataFilesTest, TheLockFileIsCreatedOnceOnTheFileSystem) {
  testing::FaultyFileSystem faulty;
  faulty.FailCall(1, EROFS, testing::Call::WriteFile);
  DataFiles files(hooks_, dir_, faulty);
  EXPECT_EQ(CodeOf([&] { files.OpenDataFiles(); }), AccessDenied);
  EXPECT_EQ(hooks_.lastDetail, "cannot lock " + FolderShown(dir_) + ": .verbina.lock: Read-only file system");
  EXPECT_TRUE(fs::is_empty(dir_));
  files.OpenDataFiles();
  files.CloseDataFiles();
  files.OpenDataFiles();
  EXPECT_EQ(faulty.Count(testing::Call::WriteFile), 2);
  EXPECT_EQ(ReadBytes(".verbina.lock"), std::to_string(::getpid()) + "\n");
}

// The lock holds against its file being removed or replaced under it (by hand, by an older build):
// a second writer is still refused, without naming a process from a file that no one holds, and
// takes the folder once the first is done. The lock file at the name is then the one it holds.
TEST_F(DataFilesTest, TheLockHoldsWhenItsFileIsRemovedOrReplaced) {
  struct Case {
    const char* what;
    std::function<void(const std::string& lock)> change;
  };
  const Case cases[] = {
      {"removed", [](const std::string& lock) { fs::remove(lock); }},
      {"replaced by a file that names a process",
       [this](const std::string& lock) {
         WriteBytes("planted", "1\n");
         fs::rename(PathOf("planted"), lock);
       }},
      {"replaced by a symbolic link",
       [](const std::string& lock) {
         fs::remove(lock);
         fs::create_symlink("elsewhere", lock);
       }},
  };
  const std::string inUse =
      FolderShown(dir_) + " is in use by another process (another verbina or verbina-data writes to it)";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string lockFile = PathOf(".verbina.lock");
    {
      DataFiles first(hooks_, dir_);
      first.OpenDataFiles();
      c.change(lockFile);
      EXPECT_EQ(FolderWriter(dir_), -1);
      FolderLock lock;
      EXPECT_EQ(lock.Take(dir_), inUse);
      EXPECT_FALSE(lock.Held());
      FakeHooks secondHooks;
      DataFiles second(secondHooks, dir_);
      EXPECT_EQ(CodeOf([&] { second.OpenDataFiles(); }), AccessDenied);
      EXPECT_EQ(secondHooks.lastDetail, inUse);
      EXPECT_FALSE(second.IsOpen(HolNed));
    }
    EXPECT_EQ(FolderWriter(dir_), 0);
    if (fs::is_symlink(lockFile)) fs::remove(lockFile);  // a link is refused (below)
    DataFiles next(hooks_, dir_);
    next.OpenDataFiles();
    EXPECT_EQ(FolderWriter(dir_), ::getpid());
    EXPECT_EQ(ReadBytes(".verbina.lock"), std::to_string(::getpid()) + "\n");
  }
}

// A lock file at the name that is a symbolic link is refused, by writers and readers alike, and
// what it points to is neither written, locked nor created.
TEST(FolderLockFile, ASymbolicLinkIsRefusedAndItsTargetUntouched) {
  for (const bool dangling : {false, true}) {
    SCOPED_TRACE(dangling ? "dangling" : "to a file");
    testing::TempDir folder, elsewhere;
    const std::string target = elsewhere.File("victim");
    if (!dangling) elsewhere.Write("victim", "mine");
    fs::create_symlink(target, folder.File(".verbina.lock"));

    FolderLock lock;
    EXPECT_EQ(lock.Take(folder.path()), "cannot lock " + folder.path() + ": .verbina.lock: a symbolic link");
    EXPECT_FALSE(lock.Held());
    EXPECT_EQ(FolderWriter(folder.path()), 0);
    EXPECT_EQ(fs::exists(target), !dangling);
    if (dangling) continue;
    EXPECT_EQ(elsewhere.Read("victim"), "mine");
    const int fd = ::open(target.c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);  // not held by the refused writer
    ::close(fd);
  }
}

// A file system on which the lock file, once created, is gone again the first `vanish` times.
class VanishingLockFile : public testing::FaultyFileSystem {
 public:
  explicit VanishingLockFile(int vanish) : vanish_(vanish) {}
  int WriteFile(const std::string& path, std::string_view bytes, WriteMode mode) override {
    const int error = FaultyFileSystem::WriteFile(path, bytes, mode);
    if (error == 0 && path.ends_with(LockFileName) && vanish_-- > 0) ::unlink(path.c_str());
    return error;
  }

 private:
  int vanish_;
};

// A lock file removed while it is being locked is locked again; one that is removed every time
// refuses the writer with one line, and the folder is left to the next.
TEST(FolderLockFile, ALockFileThatKeepsBeingRemovedIsRetriedThenRefused) {
  testing::TempDir folder;
  VanishingLockFile twice(2);
  FolderLock lock;
  EXPECT_EQ(lock.Take(folder.path(), twice), "");
  EXPECT_EQ(FolderWriter(folder.path()), ::getpid());
  lock.Release();

  fs::remove(folder.File(".verbina.lock"));
  VanishingLockFile always(1000);
  EXPECT_EQ(
      lock.Take(folder.path(), always),
      "cannot lock " + folder.path() + ": .verbina.lock was removed or replaced each time it was locked");
  EXPECT_FALSE(lock.Held());
  EXPECT_EQ(FolderWriter(folder.path()), 0);
  EXPECT_EQ(lock.Take(folder.path()), "");
}

}  // namespace
}  // namespace verbina
