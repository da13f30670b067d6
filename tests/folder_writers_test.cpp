// The switch of files on a file system that fails on cue: a stopped switch ends all old or all new
// once the next writer has run, the spelling file and the base with the data files.
#include "folder/writers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "folder/tool_error.h"
#include "store/formats.h"
#include "store/journal.h"
#include "store/spelling.h"
#include "support/faulty_files.h"
#include "support/temp_folder.h"

namespace verbina {
namespace {

using testing::TempDir;

// The eleven data files, the spelling file and the base.
constexpr std::size_t SwitchedFiles = DataFileCount + 2;
using Files = std::array<std::string, SwitchedFiles>;
std::string NameOf(std::size_t slot) {
  return slot < DataFileCount ? DataFileName(static_cast<int>(slot) + 1)
                              : std::string(slot == DataFileCount ? SpellingFileName : BaseFileName);
}

// Files whose bytes say what they are ("old hol.ned").
Files Marked(const std::string& mark) {
  Files files;
  for (std::size_t slot = 0; slot < SwitchedFiles; ++slot) files[slot] = mark + " " + NameOf(slot);
  return files;
}

void WriteFiles(const TempDir& dir, const Files& files) {
  for (std::size_t slot = 0; slot < SwitchedFiles; ++slot) dir.Write(NameOf(slot), files[slot]);
}

Files ReadFiles(const TempDir& dir) {
  Files files;
  for (std::size_t slot = 0; slot < SwitchedFiles; ++slot) files[slot] = dir.Read(NameOf(slot));
  return files;
}

// The names in a folder, sorted.
std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// Switches the folder's files to `fresh` under its lock, on the file system: the ToolError's text,
// or empty.
std::string Switch(const std::string& folder, const Files& fresh, FileSystem& fileSystem) {
  FolderLock lock;
  EXPECT_EQ(lock.Take(folder), "");
  std::array<std::optional<std::string>, DataFileCount> replace;
  std::copy(fresh.begin(), fresh.begin() + DataFileCount, replace.begin());
  try {
    folder::SwitchFiles(folder, replace, fileSystem, fresh[DataFileCount], fresh[DataFileCount + 1]);
  } catch (const ToolError& error) {
    return error.what();
  }
  return {};
}

const Files Old = Marked("old"), New = Marked("new");

// Every call of the switch (its writes, flushes, the journal, the renames) failed in turn: after
// the next writer the folder holds all its old files or all the new ones, and besides them only
// its lock: no temporary file of any of them is left.
TEST(SwitchFiles, FailedAtAnyCallEndsAllOldOrAllNewOnceTheNextWriterRan) {
  long calls = 0;
  {
    TempDir dir;
    WriteFiles(dir, Old);
    testing::FaultyFileSystem counting;
    ASSERT_EQ(Switch(dir.path(), New, counting), "");
    ASSERT_EQ(counting.Count(testing::Call::Rename), SwitchedFiles + 1);  // and the journal's
    calls = counting.calls;
  }
  std::vector<std::string> names;
  for (std::size_t slot = 0; slot < SwitchedFiles; ++slot) names.push_back(NameOf(slot));
  names.push_back(std::string(LockFileName));
  std::sort(names.begin(), names.end());
  long old = 0;
  for (long n = 1; n <= calls; ++n) {
    SCOPED_TRACE("call " + std::to_string(n) + " of " + std::to_string(calls));
    TempDir dir;
    WriteFiles(dir, Old);
    testing::FaultyFileSystem faulty;
    faulty.FailCall(n, EIO);
    EXPECT_NE(Switch(dir.path(), New, faulty), "");
    std::ostringstream said;
    folder::LockForWriting(dir.path(), "repair", said);
    const Files now = ReadFiles(dir);
    EXPECT_TRUE(now == Old || now == New);
    // Old until the journal is written, new from then on.
    if (now == Old) {
      EXPECT_EQ(old, n - 1);
      old = n;
    }
    EXPECT_EQ(Names(dir.path()), names);
  }
  EXPECT_GT(old, 0);
  EXPECT_LT(old, calls);
}

// A rename that fails part way: the message names the file and who finishes; until then the
// journal holds the rest (check names it) and the folder is part new, part old.
TEST(SwitchFiles, AFailedRenameIsFinishedByTheNextWriter) {
  TempDir dir;
  WriteFiles(dir, Old);
  testing::FaultyFileSystem faulty;
  faulty.FailCall(5, EIO, testing::Call::Rename);  // after the journal's and the three verb files
  EXPECT_EQ(Switch(dir.path(), New, faulty),
            dir.File("hol.abc") + ": Input/output error; the next writer finishes switching the files");
  const Files mixed = ReadFiles(dir);
  for (std::size_t slot = 0; slot < SwitchedFiles; ++slot)
    EXPECT_EQ(mixed[slot], (slot >= FileSlot(HolGrm) && slot < DataFileCount ? New : Old)[slot]) << slot;
  EXPECT_EQ(ReadJournal(dir.path()).state, JournalRead::State::Whole);

  std::ostringstream said;
  folder::LockForWriting(dir.path(), "import", said);
  EXPECT_EQ(said.str(),
            "verbina-data import: recovered in " + dir.path() +
                ": an unfinished switch of files (import, repair, init, update or merge) completed\n");
  EXPECT_EQ(ReadFiles(dir), New);
  EXPECT_EQ(ReadJournal(dir.path()).state, JournalRead::State::None);
}

}  // namespace
}  // namespace verbina
