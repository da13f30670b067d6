// One writer per folder: the lock of a dictionary folder.
#include "store/folder_lock.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "store/files.h"
#include "support/data_files_fixture.h"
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

}  // namespace
}  // namespace verbina
