// The holder's process id as read back from the lock file, whatever the file holds.
#include <gtest/gtest.h>

#include <string>

#include "store/folder_lock.h"
#include "support/temp_folder.h"

namespace verbina {
namespace {

TEST(LockHolder, TheIdInTheLockFileOrNoneWhenItHoldsNoUsableOne) {
  struct Case {
    std::string text;  // the lock file's bytes
    long pid;          // -1: not known
  };
  const Case cases[] = {
      {"4321\n", 4321},
      {"4321", 4321},
      {"12abc", 12},  // the digits at the start
      {"9223372036854775807\n", 9223372036854775807L},
      {"", -1},
      {"\n", -1},
      {"abc", -1},
      {" 12", -1},
      {"0\n", -1},
      {"-5\n", -1},
      {"+5\n", -1},
      {"9223372036854775808\n", -1},      // one more than a long holds
      {"18446744073709551617\n", -1},     // 2^64 + 1: a wrapping sum would make it 1
      {std::string(40, '9') + "\n", -1},  // a long run of digits
      {std::string(31, '0') + "42", -1},  // digits that go on past what is read
  };
  testing::TempDir folder;
  FolderLock lock;
  ASSERT_EQ(lock.Take(folder.path()), "");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    folder.Write(std::string(LockFileName), c.text);  // the same file: the lock stays
    EXPECT_EQ(FolderWriter(folder.path()), c.pid);
    FolderLock second;
    EXPECT_EQ(second.Take(folder.path()), FolderInUseText(folder.path(), c.pid));
  }
}

}  // namespace
}  // namespace verbina
