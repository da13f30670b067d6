// The journal of a change: its text, and a failed undo recovered at the next start.
#include "store/journal.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "store/files.h"
#include "support/data_files_fixture.h"
#include "support/faulty_files.h"

namespace verbina {
namespace {

using testing::CodeOf;
using testing::DataFilesTest;

TEST(Journal, TextRoundTripAndCutOffOrDamagedText) {
  const std::vector<JournalStep> steps = {
      JournalStep::Length(HolNed, 60),
      JournalStep::Record(SloAbc, 25, std::string("\x00\xc4 x\n", 5) + std::string(20, 'z')),
      JournalStep::RebuildIndexes(),
      JournalStep::Rename(".hol.ned.verbina-Ab12Cd", "hol.ned"),
  };
  const std::string text = JournalText(steps);
  const JournalRead read = ParseJournal(text);
  ASSERT_EQ(read.state, JournalRead::State::Whole);
  ASSERT_EQ(read.steps.size(), steps.size());
  for (std::size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(read.steps[i].kind, steps[i].kind);
    EXPECT_EQ(read.steps[i].file, steps[i].file);
    EXPECT_EQ(read.steps[i].offset, steps[i].offset);
    EXPECT_EQ(read.steps[i].bytes, steps[i].bytes);
    EXPECT_EQ(read.steps[i].from + read.steps[i].to, steps[i].from + steps[i].to);
  }
  // Cut off while it was written (a power cut): nothing had been changed after it.
  for (std::size_t length = 0; length < text.size(); ++length)
    EXPECT_EQ(ParseJournal(text.substr(0, length)).state, JournalRead::State::Torn) << length;
  for (const std::string& bad : {
           std::string("verbina journal 1\nlength xyz.ned 4\nend\n"),
           std::string("verbina journal 1\nrecord hol.ned 0 4142\nend\n"),  // not a whole record
           std::string("verbina journal 1\nrename .x.verbina-AAAAAA ../etc/passwd\nend\n"),
           std::string("verbina journal 1\nrename somefile hol.ned\nend\n"),
           std::string("verbina journal 2\nend\n"),
       })
    EXPECT_EQ(ParseJournal(bad).state, JournalRead::State::Damaged) << bad;
}

// When the undo's own writes fail (a disk that stays full), the failure says so, the journal
// stays, and the next start puts the files back.
TEST_F(DataFilesTest, AFailedUndoIsReportedAndRecoveredAtTheNextStart) {
  const std::string words = std::string(20, 'a') + std::string(20, 'b') + std::string(20, 'c');
  WriteBytes("hol.ned", words);
  {
    testing::FaultyFileSystem full;
    DataFiles files(hooks_, dir_, full);
    files.OpenDataFiles();
    DataFiles::Change change(files);
    change.KeepLength(HolNed);
    change.KeepRecord(HolNed, 2, words.substr(20, 20));
    files.SetField(HolNed, 1, "changed");
    files.WriteRecord(HolNed, 2);
    full.FailWritesFrom(1);
    EXPECT_EQ(CodeOf([&] { files.WriteRecord(HolNed, 4); }), FileSystemFailure);
    EXPECT_EQ(hooks_.lastDetail,
              "undo failed, next start recovers: hol.ned, record 4: No space left on device");
    EXPECT_EQ(ReadJournal(dir_).state, JournalRead::State::Whole);
    files.CloseDataFiles();  // cannot recover on this disk either
    EXPECT_EQ(ReadJournal(dir_).state, JournalRead::State::Whole);
    EXPECT_NE(ReadBytes("hol.ned"), words);
  }
  DataFiles files(hooks_, dir_);
  files.OpenDataFiles();
  EXPECT_TRUE(files.Recovered().entryTakenOut);
  EXPECT_TRUE(files.Recovered().overwriteUndone);
  EXPECT_EQ(ReadBytes("hol.ned"), words);
  EXPECT_EQ(ReadJournal(dir_).state, JournalRead::State::None);
  EXPECT_EQ(files.RecordCount(), 3.0);
}

// The journal is written on the file system of the data files. A failure of its write (storing
// nothing or half its text) or of the folder's flush after it is reported before any record is
// written and leaves no journal; a kill there (in a forked child) leaves a journal that the next
// start removes or undoes. The data files stay as they were.
TEST_F(DataFilesTest, AJournalWriteThatFailsOrIsKilledChangesNoDataFile) {
  const std::string words = std::string(20, 'a') + std::string(20, 'b');
  struct Case {
    const char* what;
    testing::Call call;
    testing::WriteFault fault;
    bool kill;
  };
  const Case cases[] = {
      {"the write fails", testing::Call::WriteFile, testing::WriteFault::NothingStored, false},
      {"the write fails half done", testing::Call::WriteFile, testing::WriteFault::PartStored, false},
      {"the folder's flush fails", testing::Call::SyncFolder, testing::WriteFault::NothingStored, false},
      {"killed half way through the write", testing::Call::WriteFile, testing::WriteFault::PartStored, true},
      {"killed at the folder's flush", testing::Call::SyncFolder, testing::WriteFault::NothingStored, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes("hol.ned", words);
    auto change = [&](testing::FaultyFileSystem& faulty) {
      DataFiles files(hooks_, dir_, faulty);
      files.OpenDataFiles();
      DataFiles::Change change(files);
      change.KeepLength(HolNed);
      files.SetField(HolNed, 1, "new");
      if (c.kill) {
        faulty.KillAtCall(1, c.call, c.fault);
      } else {
        faulty.FailCall(1, ENOSPC, c.call, c.fault);
      }
      return CodeOf([&] { files.WriteRecord(HolNed, 3); });
    };
    if (!c.kill) {
      testing::FaultyFileSystem faulty;
      EXPECT_EQ(change(faulty), FileSystemFailure);
      EXPECT_EQ(hooks_.lastDetail, ".verbina.journal: No space left on device");
      EXPECT_FALSE(std::filesystem::exists(PathOf(".verbina.journal")));
    } else {
      const pid_t child = ::fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        testing::FaultyFileSystem faulty;
        change(faulty);
        ::_exit(0);
      }
      int status = 0;
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
      EXPECT_NE(ReadJournal(dir_).state, JournalRead::State::None);
      DataFiles files(hooks_, dir_);
      files.OpenDataFiles();
      EXPECT_EQ(ReadJournal(dir_).state, JournalRead::State::None);
    }
    EXPECT_EQ(ReadBytes("hol.ned"), words);
  }
}

}  // namespace
}  // namespace verbina
