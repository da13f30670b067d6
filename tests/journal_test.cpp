// The journal's text, how each version of it is put in place, and what recovery makes of a text
// that is cut off, changed or written by an earlier build.
#include "store/journal.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "data_tool/commands.h"
#include "folder/writers.h"
#include "store/files.h"
#include "store/formats.h"
#include "store/temporary_files.h"
#include "support/data_files_fixture.h"
#include "support/dictionary.h"
#include "support/faulty_files.h"
#include "support/problems.h"
#include "support/temp_folder.h"

namespace verbina {
namespace {

namespace fs = std::filesystem;
using testing::CodeOf;
using testing::DataFilesTest;
using testing::TempDir;

// A new entry's journal: hol.ned goes back to 40 bytes. Its checksum is zlib's crc32 of the lines
// before it.
const std::string EntryJournal = "verbina journal 2\nlength hol.ned 40\nend crc32 052f2ac4\n";

// One step of each kind.
const std::vector<JournalStep> EverySteps = {
    JournalStep::Length(HolNed, 60),
    JournalStep::Record(SloAbc, 25, std::string("\x00\xc4 x\n", 5) + std::string(20, 'z')),
    JournalStep::BuildIndexesFromWords(),
    JournalStep::Rename(".hol.ned.verbina-Ab12Cd", "hol.ned"),
};

std::vector<std::string> Names(const TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir.path())) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// A folder whose hol.ned holds three words, and recovery of it.
struct Folder {
  Folder() { dir.Write("hol.ned", std::string(60, 'a')); }
  int Recover() { return RecoverFolder(dir.path(), PosixFileSystem(), done, what); }
  TempDir dir;
  Recovery done;
  std::string what;
};

TEST(Journal, TextRoundTripAndDamagedText) {
  EXPECT_EQ(JournalText({JournalStep::Length(HolNed, 40)}), EntryJournal);
  EXPECT_EQ(JournalText({}), "verbina journal 2\nend crc32 7e2330e4\n");
  EXPECT_EQ(JournalText({JournalStep::BuildIndexesFromWords()}),
            "verbina journal 2\nrebuild indexes\nend crc32 e4930d43\n");
  const JournalRead read = ParseJournal(JournalText(EverySteps));
  ASSERT_EQ(read.state, JournalRead::State::Whole);
  ASSERT_EQ(read.steps.size(), EverySteps.size());
  for (std::size_t i = 0; i < EverySteps.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(read.steps[i].kind, EverySteps[i].kind);
    EXPECT_EQ(read.steps[i].file, EverySteps[i].file);
    EXPECT_EQ(read.steps[i].offset, EverySteps[i].offset);
    EXPECT_EQ(read.steps[i].bytes, EverySteps[i].bytes);
    EXPECT_EQ(read.steps[i].from + read.steps[i].to, EverySteps[i].from + EverySteps[i].to);
  }
  // Checksums that match, lines that do not parse.
  for (const std::string& bad : {
           std::string("verbina journal 2\nlength xyz.ned 4\nend crc32 a4bbfce6\n"),
           std::string("verbina journal 2\nrecord hol.ned 0 4142\nend crc32 46ce1f2c\n"),  // no whole record
           std::string("verbina journal 2\nrename .x.verbina-AAAAAA ../etc/passwd\nend crc32 6f567a85\n"),
           std::string("verbina journal 2\nrename somefile hol.ned\nend crc32 d998544c\n"),
           std::string("verbina journal 2\nlength hol.ned 40\n\nend crc32 aedb2f10\n"),
           std::string("verbina journal 3\nend crc32 673801a5\n"),
           std::string("not a journal"),
       })
    EXPECT_EQ(ParseJournal(bad).state, JournalRead::State::Damaged) << bad;
}

// Any other value of any one byte of a whole journal, a line feed or the checksum line's own
// included, is damage: never whole, never taken for a cut text. On disk, recovery says so
// (EBADMSG: the programs' messages for a damaged journal) and changes nothing.
TEST(Journal, EveryChangeOfOneByteIsDamagedAndChangesNothing) {
  const std::string text = JournalText(EverySteps);
  std::string notDamaged;  // "byte:value " of each change that is not
  for (std::size_t i = 0; i < text.size(); ++i) {
    for (int value = 0; value < 256; ++value) {
      std::string changed = text;
      changed[i] = static_cast<char>(value);
      if (changed != text && ParseJournal(changed).state != JournalRead::State::Damaged)
        notDamaged += std::to_string(i) + ":" + std::to_string(value) + " ";
    }
  }
  EXPECT_EQ(notDamaged, "");
  const std::string entry = JournalText({JournalStep::Length(HolNed, 40)});
  for (std::size_t i = 0; i < entry.size(); ++i) {
    SCOPED_TRACE(i);
    Folder folder;
    std::string changed = entry;
    changed[i] = static_cast<char>(changed[i] ^ 1);
    folder.dir.Write(".verbina.journal", changed);
    EXPECT_EQ(folder.Recover(), EBADMSG);
    EXPECT_EQ(folder.what, ".verbina.journal");
    EXPECT_FALSE(folder.done.Any());
    EXPECT_EQ(folder.dir.Read(".verbina.journal"), changed);
    EXPECT_EQ(folder.dir.Read("hol.ned"), std::string(60, 'a'));
  }
}

// A write stopped at any byte (a kill, a power cut) has its text in a temporary file, never at the
// journal's name: the next writer finds the version before it, or none, and removes the cut one
// as a leftover. A cut text is never whole, wherever it is found.
TEST(Journal, AWriteCutAtAnyByteLeavesTheVersionBeforeItOrNone) {
  const std::string next = JournalText(EverySteps);
  std::string temporary = TemporaryPattern(JournalFileName);
  temporary.replace(temporary.size() - 6, 6, "Cut123");
  for (std::size_t length = 0; length < next.size(); ++length) {
    SCOPED_TRACE(length);
    const JournalRead cut = ParseJournal(next.substr(0, length));
    EXPECT_NE(cut.state, JournalRead::State::Whole);
    EXPECT_TRUE(cut.steps.empty());
    for (bool before : {false, true}) {
      Folder folder;
      if (before) folder.dir.Write(".verbina.journal", EntryJournal);
      folder.dir.Write(temporary, next.substr(0, length));
      EXPECT_EQ(folder.Recover(), 0);
      EXPECT_EQ(folder.done.entryTakenOut, before);
      EXPECT_EQ(RemoveLeftovers(folder.dir.path()), 1);
      EXPECT_EQ(Names(folder.dir), std::vector<std::string>{"hol.ned"});
      EXPECT_EQ(folder.dir.Read("hol.ned").size(), before ? 40u : 60u);
    }
  }
}

// Each version is a new file renamed over the journal's name, never the old file rewritten: a
// second name of the old version keeps its bytes, and a symbolic link or a FIFO planted at the
// name is replaced, neither written through nor waited on. No temporary file stays behind, also
// when the rename fails.
TEST(Journal, EachVersionIsANewFileRenamedIntoPlace) {
  TempDir dir;
  const std::string journal = dir.File(".verbina.journal");
  ASSERT_EQ(WriteJournal(dir.path(), {JournalStep::Length(HolNed, 40)}), 0);
  EXPECT_EQ(dir.Read(".verbina.journal"), EntryJournal);
  fs::create_hard_link(journal, dir.File("second"));
  const std::string sort = JournalText({JournalStep::BuildIndexesFromWords()});
  ASSERT_EQ(WriteJournal(dir.path(), {JournalStep::BuildIndexesFromWords()}), 0);
  EXPECT_EQ(dir.Read(".verbina.journal"), sort);
  EXPECT_EQ(dir.Read("second"), EntryJournal);
  EXPECT_EQ(Names(dir), (std::vector<std::string>{".verbina.journal", "second"}));
  const mode_t mask = ::umask(022);
  ::umask(mask);
  struct stat info;
  ASSERT_EQ(::stat(journal.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0644 & ~mask);  // as a file that open(2) creates

  dir.Write("victim", "mine");
  for (const char* planted : {"link", "dangling link", "fifo"}) {
    SCOPED_TRACE(planted);
    fs::remove(journal);
    if (planted == std::string("fifo")) {
      ASSERT_EQ(::mkfifo(journal.c_str(), 0644), 0);
    } else {
      fs::create_symlink(dir.File(planted == std::string("link") ? "victim" : "missing"), journal);
    }
    ASSERT_EQ(WriteJournal(dir.path(), {JournalStep::BuildIndexesFromWords()}), 0);
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(journal)));
    EXPECT_EQ(dir.Read(".verbina.journal"), sort);
    EXPECT_EQ(dir.Read("victim"), "mine");
    EXPECT_EQ(Names(dir), (std::vector<std::string>{".verbina.journal", "second", "victim"}));
  }
  fs::remove(journal);
  fs::create_directory(journal);
  EXPECT_EQ(WriteJournal(dir.path(), {JournalStep::BuildIndexesFromWords()}), EISDIR);
  EXPECT_TRUE(fs::is_empty(journal));
  EXPECT_EQ(Names(dir), (std::vector<std::string>{".verbina.journal", "second", "victim"}));
}

// A journal that an earlier build left (version 1: written in place, "end" last, no checksum) is
// recovered as that build did: whole, its change is finished or undone; cut off before "end",
// it was written before anything changed and is removed; ending but not parsing, it is damaged.
TEST(Journal, AVersion1JournalIsRecoveredAsBefore) {
  const std::string old = "verbina journal 1\nlength hol.ned 40\nend\n";
  const JournalRead read = ParseJournal(old);
  ASSERT_EQ(read.state, JournalRead::State::Whole);
  ASSERT_EQ(read.steps.size(), 1u);
  EXPECT_EQ(read.steps[0].offset, 40);
  for (std::size_t length = 0; length < old.size(); ++length)
    EXPECT_EQ(ParseJournal(old.substr(0, length)).state, JournalRead::State::Torn) << length;
  for (const std::string& bad : {
           std::string("verbina journal 1\nlength xyz.ned 4\nend\n"),
           std::string("verbina journal 1\nrename somefile hol.ned\nend\n"),
           // A version 2 text whose first line lost its version: damaged, not cut off.
           "verbina journal 1" + EntryJournal.substr(EntryJournal.find('\n')),
       })
    EXPECT_EQ(ParseJournal(bad).state, JournalRead::State::Damaged) << bad;

  Folder whole;
  whole.dir.Write(".verbina.journal", old);
  EXPECT_EQ(whole.Recover(), 0);
  EXPECT_TRUE(whole.done.entryTakenOut);
  EXPECT_EQ(Names(whole.dir), std::vector<std::string>{"hol.ned"});
  EXPECT_EQ(whole.dir.Read("hol.ned").size(), 40u);
  Folder cut;
  cut.dir.Write(".verbina.journal", old.substr(0, old.size() - 2));
  EXPECT_EQ(cut.Recover(), 0);
  EXPECT_FALSE(cut.done.Any());
  EXPECT_EQ(Names(cut.dir), std::vector<std::string>{"hol.ned"});
  EXPECT_EQ(cut.dir.Read("hol.ned").size(), 60u);
}

// The base is switched as a data file is: its temporary file renamed over it, the old one replaced.
TEST(Journal, ARenameOntoTheBaseIsFinished) {
  Folder folder;
  folder.dir.Write("verbina.base", "old base");
  folder.dir.Write(".verbina.base.verbina-Ab12Cd", "new base");
  ASSERT_EQ(
      WriteJournal(folder.dir.path(), {JournalStep::Rename(".verbina.base.verbina-Ab12Cd", "verbina.base")}),
      0);
  EXPECT_EQ(folder.Recover(), 0);
  EXPECT_TRUE(folder.done.filesSwitched);
  EXPECT_EQ(folder.dir.Read("verbina.base"), "new base");
  EXPECT_EQ(Names(folder.dir), (std::vector<std::string>{"hol.ned", "verbina.base"}));
}

// A journal that fails its checksum stops the start with the journal named, and nothing changes.
TEST_F(DataFilesTest, ADamagedJournalStopsTheStartAndChangesNothing) {
  WriteBytes("hol.ned", std::string(60, 'a'));
  ASSERT_EQ(WriteJournal(dir_, {JournalStep::Length(HolNed, 40)}), 0);
  std::string journal = ReadBytes(".verbina.journal");
  journal[journal.find("40")] = '2';
  WriteBytes(".verbina.journal", journal);
  DataFiles files(hooks_, dir_);
  EXPECT_EQ(CodeOf([&] { files.OpenDataFiles(); }), FileSystemFailure);
  EXPECT_EQ(hooks_.lastDetail, ".verbina.journal (recovering an unfinished change): Bad message");
  EXPECT_EQ(ReadBytes(".verbina.journal"), journal);
  EXPECT_EQ(ReadBytes("hol.ned"), std::string(60, 'a'));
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
// written and leaves no journal; a kill there (in a forked child) leaves at most a new version
// in its temporary file, or a whole journal, which the next start removes or undoes. The data
// files stay as they were.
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
      EXPECT_NE(ReadJournal(dir_).state, JournalRead::State::Damaged);
      DataFiles files(hooks_, dir_);
      files.OpenDataFiles();
      EXPECT_EQ(ReadJournal(dir_).state, JournalRead::State::None);
      for (const auto& entry : std::filesystem::directory_iterator(dir_))
        EXPECT_FALSE(IsTemporaryName(entry.path().filename().string())) << entry.path();
    }
    EXPECT_EQ(ReadBytes("hol.ned"), words);
  }
}

// Journals planted to make recovery reach beyond the folder's own files, grow a file, write
// outside one or take a long time. Whatever its checksum says, a journal whose steps would do what
// no change leaves to do is damage: check names it (and never says that the next start recovers
// it), the program's start stops on it, a tool's writer refuses, and nothing changes; the victim
// outside the folder keeps its bytes and hol.ned stays a regular file. However many steps ask for
// it, the indexes are rebuilt once.
TEST_F(DataFilesTest, RecoveryTrustsNothingInTheJournal) {
  const std::string words =
      testing::WordField("een") + testing::WordField("twee") + testing::WordField("drie");
  const std::string record = std::string(20, 'x');
  const std::int64_t huge = std::int64_t{1} << 62;
  TempDir outside;
  outside.Write("victim", "mine");
  auto repeated = [](std::size_t times) {
    return std::vector<JournalStep>(times, JournalStep::BuildIndexesFromWords());
  };
  struct Case {
    std::string what;
    std::vector<JournalStep> steps;
    std::string damage;  // check's reason; "-" recovered, "" damaged without one
    bool symlink = false;
  };
  const Case cases[] = {
      {"a symbolic link renamed over hol.ned, then emptied",
       {JournalStep::Rename(".hol.ned.verbina-AAAAAA", "hol.ned"), JournalStep::Length(HolNed, 0)},
       "line 2 renames .hol.ned.verbina-AAAAAA, which is not a regular file",
       true},
      {"a length beyond the file",
       {JournalStep::Length(HolNed, 1'000'000'000'000)},
       "line 2 would make hol.ned longer (60 bytes, not 1000000000000)"},
      {"a length of 2^62",
       {JournalStep::Length(HolNed, huge)},
       "line 2 would make hol.ned longer (60 bytes, not 4611686018427387904)"},
      {"a record beyond the file",
       {JournalStep::Record(HolNed, 100000, record)},
       "line 2 writes a record beyond the end of hol.ned (60 bytes)"},
      {"a record at 2^62",
       {JournalStep::Record(HolNed, huge, record)},
       "line 2 writes a record beyond the end of hol.ned (60 bytes)"},
      {"a record off the record boundaries",
       {JournalStep::Length(HolNed, 60), JournalStep::Record(HolNed, 30, record)},
       "line 3 writes off the record boundaries of hol.ned (20 bytes each)"},
      {"a record beyond the length that a later line cut",
       {JournalStep::Record(HolNed, 40, record), JournalStep::Length(HolNed, 40)},
       "line 2 writes a record beyond the end of hol.ned (40 bytes)"},
      {"a rename out of the folder", {JournalStep::Rename(".hol.ned.verbina-AAAAAA", "../victim")}, ""},
      {"a rename to a name that is no data file",
       {JournalStep::Rename(".hol.ned.verbina-AAAAAA", "hol.txt")},
       ""},
      {"a rename of another file's temporary file",
       {JournalStep::Rename(".nem.ned.verbina-AAAAAA", "hol.ned")},
       ""},
      {"a data file's temporary file renamed onto the base",
       {JournalStep::Rename(".hol.ned.verbina-AAAAAA", "verbina.base")},
       ""},
      {"the base's temporary file renamed onto a data file",
       {JournalStep::Rename(".verbina.base.verbina-AAAAAA", "hol.ned")},
       ""},
      {"a journal larger than any change writes", repeated(4100),
       "65637 bytes, more than a journal of any change (at most 65536)"},
      {"3,000 rebuilds", repeated(3000), "-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir folder;
    testing::WriteWholeDictionary(folder);
    ASSERT_EQ(folder.Read("hol.ned"), words);
    folder.Write("nem.abc", "");  // for the rebuild to mend
    if (c.symlink) {
      fs::create_symlink(outside.File("victim"), folder.File(".hol.ned.verbina-AAAAAA"));
    } else {
      folder.Write(".hol.ned.verbina-AAAAAA", "planted");
      folder.Write(".nem.ned.verbina-AAAAAA", "planted");
      folder.Write(".verbina.base.verbina-AAAAAA", "planted");
    }
    const std::string journal = JournalText(c.steps);
    folder.Write(".verbina.journal", journal);
    auto contents = [&folder] {
      std::map<std::string, std::string> all;
      for (const auto& entry : fs::directory_iterator(folder.path())) {
        const std::string name = entry.path().filename();
        if (name == ".verbina.lock") continue;
        all[name] = entry.is_symlink() ? "-> " + fs::read_symlink(entry.path()).string() : folder.Read(name);
      }
      return all;
    };
    const auto before = contents();

    std::ostringstream out, err;
    EXPECT_EQ(data::Check(folder.path(), false, out, err), data::ExitProblems);
    const std::string named = out.str().substr(0, out.str().find('\n'));
    if (c.damage == "-") {
      EXPECT_EQ(named,
                ".verbina.journal: an unfinished change of a stopped run; the next start of verbina, "
                "import, repair, init, update or merge recovers it: an unfinished sort completed, the "
                "indexes rebuilt from the word files");
      testing::FaultyFileSystem counting;
      Recovery done;
      std::string what;
      EXPECT_EQ(RecoverFolder(folder.path(), counting, done, what), 0);
      EXPECT_TRUE(done.indexesRebuilt);
      EXPECT_EQ(counting.Count(testing::Call::Truncate), 4);  // the four indexes, once
      EXPECT_EQ(testing::Problems(folder.path()), std::vector<std::string>{});
      EXPECT_FALSE(fs::exists(folder.File(".verbina.journal")));
      continue;
    }
    EXPECT_EQ(named, ".verbina.journal: damaged: " + (c.damage.empty() ? "" : c.damage + "; ") +
                         "no writer can recover the change it records (remove it, then repair)");
    {
      DataFiles files(hooks_, folder.path());
      EXPECT_EQ(CodeOf([&] { files.OpenDataFiles(); }), FileSystemFailure);
      EXPECT_EQ(hooks_.lastDetail, ".verbina.journal (recovering an unfinished change): Bad message");
    }
    try {
      folder::LockForWriting(folder.path(), "init", err);
      ADD_FAILURE() << "recovered";
    } catch (const ToolError& error) {
      EXPECT_EQ(std::string(error.what()), folder.File(".verbina.journal") +
                                               ": Bad message; the unfinished change of a stopped run cannot "
                                               "be recovered");
    }
    EXPECT_EQ(contents(), before);
    EXPECT_EQ(outside.Read("victim"), "mine");
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(folder.File("hol.ned"))));
  }
}

}  // namespace
}  // namespace verbina
