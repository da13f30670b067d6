// One writer per folder: the lock of a dictionary folder.
#include "store/folder_lock.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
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

}  // namespace
}  // namespace verbina
