// The real program as a writer of its folder: a second writer is refused, an orderly signal in the
// middle of an entry undoes it, a kill is recovered at the next start, and a write over the file
// size limit is reported and undone.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/process.h"
#include "e2e/program_steps.h"
#include "e2e/test_files.h"
#include "e2e/tmux_session.h"
#include "store/files.h"
#include "store/folder_lock.h"
#include "support/problems.h"

namespace verbina::e2e {
namespace {

// The main screen with the table of the three entries drawn.
const ScreenCondition TableDrawn = TextAt(11, 42, "dom");

std::string Problems(const TmuxSession& session) {
  std::string problems;
  for (const std::string& problem : testing::Problems(session.Directory())) problems += problem + "\n";
  return problems;
}

long SizeOf(const TmuxSession& session, const std::string& name) {
  struct stat info;
  return ::stat(session.Path(name).c_str(), &info) == 0 ? static_cast<long>(info.st_size) : -1;
}

// Every word file and every index file holds this many records.
void ExpectRecords(const TmuxSession& session, long records) {
  for (int file = HolNed; file <= AngAbc; ++file) {
    const std::string name(DataFiles::FileName(file));
    EXPECT_EQ(SizeOf(session, name), records * DataFiles::RecordLength(file)) << name;
  }
}

// Starts the program on three entries, starts word entry and types the first word whole and the
// start of the second.
void TypeOneWordAndAHalf(TmuxSession& session) {
  WriteEntries(session.Directory());
  session.Start({VERBINA_BINARY, "."});
  ASSERT_NO_FATAL_FAILURE(PassTheTitle(session, TableDrawn));
  session.Type("p");
  ASSERT_TRUE(session.WaitUntil(TextAt(23, 1, "Chces to slovo prepisat")));
  session.Type("n");
  session.Type("meisje");
  session.Press("Enter");
  session.Type("Mad");
  ASSERT_TRUE(session.WaitUntil(TextAt(12, 22, "Mad")));
  EXPECT_EQ(SizeOf(session, "hol.ned"), 80);  // the first word is written
}

// While the first session's program runs: a second program on its folder is refused before it
// touches the terminal, naming the holder ("process 4321", "another process"), and so is a writer
// of the tool, while a reader says that the folder is in use.
void ExpectASecondWriterRefused(const TmuxSession& first, const std::string& holder) {
  const std::string inUse = " is in use by " + holder + " (another verbina or verbina-data writes to it)";
  TmuxSession second(first.Directory());
  const std::string errors = first.Directory() + "/../second-errors";
  second.Start({"/bin/sh", "-c", std::string("exec ") + VERBINA_BINARY + " . 2>../second-errors"});
  const std::optional<int> status = second.WaitForExit();
  ASSERT_TRUE(status) << second.Screen();
  EXPECT_EQ(*status, 2);
  std::string line;
  std::getline(std::ifstream(errors), line);
  EXPECT_TRUE(line.starts_with("verbina: /") && line.ends_with(inUse)) << line;
  EXPECT_EQ(second.TerminalRestoreProblems(), "");  // it never took the terminal

  ProcessResult repair = RunProcess({VERBINA_DATA_BINARY, "repair", "-d", first.Directory()});
  EXPECT_EQ(repair.status, 2);
  EXPECT_NE(repair.err.find(inUse + "; nothing changed"), std::string::npos) << repair.err;
  ProcessResult check = RunProcess({VERBINA_DATA_BINARY, "check", "-d", first.Directory()});
  EXPECT_EQ(check.status, 0) << check.out;
  EXPECT_NE(check.err.find(inUse + "; what is read may be changing"), std::string::npos) << check.err;
  EXPECT_TRUE(first.Running());
}

TEST(WriterE2E, ASecondWriterIsRefusedAndReadersSayThatTheFolderIsInUse) {
  TmuxSession first;
  WriteEntries(first.Directory());
  first.Start({VERBINA_BINARY, "."});
  ASSERT_NO_FATAL_FAILURE(PassTheTitle(first, TableDrawn));
  ExpectASecondWriterRefused(first, "process " + std::to_string(first.ProgramPid()));
  QuitFromMainScreen(first);
  EXPECT_EQ(RunProcess({VERBINA_DATA_BINARY, "repair", "-d", first.Directory()}).status, 0);
}

// The lock holds while the program runs even when its lock file is removed or replaced: no
// process can be named then, but every second writer is refused, and none of them appends the
// entry that the first one writes. Once the first ends, the next writer takes the folder.
TEST(WriterE2E, ASecondWriterIsRefusedWhenTheLockFileIsRemovedOrReplaced) {
  for (const bool replaced : {false, true}) {
    SCOPED_TRACE(replaced ? "replaced" : "removed");
    TmuxSession first;
    WriteEntries(first.Directory());
    first.Start({VERBINA_BINARY, "."});
    ASSERT_NO_FATAL_FAILURE(PassTheTitle(first, TableDrawn));
    const std::string lockFile = first.Path(".verbina.lock");
    ASSERT_EQ(::unlink(lockFile.c_str()), 0);
    if (replaced) {
      first.WriteFile(".planted", "1\n");
      ASSERT_EQ(::rename(first.Path(".planted").c_str(), lockFile.c_str()), 0);
    }
    ExpectASecondWriterRefused(first, "another process");

    first.Type("p");
    ASSERT_TRUE(first.WaitUntil(TextAt(23, 1, "Chces to slovo prepisat")));
    first.Type("n");
    for (const char* word : {"huisje", "Hauschen", "domcek", "little house"}) {
      first.Type(word);
      first.Press("Enter");
    }
    ASSERT_TRUE(first.WaitUntil(TextAt(12, 62, "little house")));
    first.Type(" ");
    ASSERT_TRUE(first.WaitUntil(TextAt(11, 42, "domcek")));
    QuitFromMainScreen(first);
    ExpectRecords(first, 4);
    EXPECT_EQ(Problems(first), "");
    ProcessResult lookup = RunProcess({VERBINA_DATA_BINARY, "lookup", "-d", first.Directory(), "domcek"});
    EXPECT_EQ(lookup.status, 0) << lookup.err;
    EXPECT_NE(lookup.out.find("little house"), std::string::npos) << lookup.out;
    EXPECT_EQ(RunProcess({VERBINA_DATA_BINARY, "repair", "-d", first.Directory()}).status, 0);
  }
}

// A signal that is no fault of the program, between two words: the entry is undone, the files are
// closed and the terminal restored, with status 128 + the signal.
TEST(WriterE2E, AnOrderlySignalBetweenTwoWordsUndoesTheEntry) {
  for (int sig : {SIGUSR1, SIGQUIT}) {
    SCOPED_TRACE(strsignal(sig));
    TmuxSession session;
    TypeOneWordAndAHalf(session);
    ASSERT_EQ(::kill(session.ProgramPid(), sig), 0);
    const std::optional<int> status = session.WaitForExit();
    ASSERT_TRUE(status) << session.Screen();
    EXPECT_EQ(*status, 128 + sig);
    EXPECT_EQ(session.TerminalRestoreProblems(), "");
    ExpectRecords(session, 3);
    EXPECT_EQ(SizeOf(session, ".verbina.journal"), -1);
    EXPECT_EQ(Problems(session), "");
  }
}

// A termination or a hang-up while the program waits for a key on the main screen ends it at once
// (no key comes), the orderly way: status 128 + the signal, the terminal restored, the folder's
// lock released and its files as they were.
TEST(WriterE2E, ASignalDuringTheIdleWaitEndsTheProgramAtOnce) {
  for (int sig : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(sig));
    TmuxSession session;
    WriteEntries(session.Directory());
    const std::vector<std::string> before = DataFiles(session.Directory());
    session.Start({VERBINA_BINARY, "."});
    ASSERT_NO_FATAL_FAILURE(PassTheTitle(session, TableDrawn));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // into the wait for a key
    ASSERT_EQ(::kill(session.ProgramPid(), sig), 0);
    const std::optional<int> status = session.WaitForExit();
    ASSERT_TRUE(status) << session.Screen();
    EXPECT_EQ(*status, 128 + sig);
    EXPECT_EQ(session.TerminalRestoreProblems(), "");
    EXPECT_EQ(FolderWriter(session.Directory()), 0);
    EXPECT_EQ(DataFiles(session.Directory()), before);
    EXPECT_EQ(SizeOf(session, ".verbina.journal"), -1);
  }
}

// The system call a process is in: its number, -1 when it runs or it cannot be read.
long SystemCallOf(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
  long number = -1;
  return in >> number ? number : -1;
}

// A signal that comes while the program is busy, not yet waiting, still ends the wait that
// follows at once. Here it comes while the program draws: the tmux server is stopped, so that it
// reads nothing from the terminal, and resizes of the terminal make the program draw the whole
// screen again until a write to the terminal blocks; then SIGTERM, then tmux goes on.
TEST(WriterE2E, ASignalWhileTheProgramDrawsEndsTheWaitThatFollows) {
  TmuxSession session;
  WriteEntries(session.Directory());
  session.Start({VERBINA_BINARY, "."});
  ASSERT_NO_FATAL_FAILURE(PassTheTitle(session, TableDrawn));
  const int pid = session.ProgramPid();
  std::istringstream pane(
      session.Tmux({"display-message", "-p", "-t", "=verbina:", "#{pane_tty} #{pid}"}).out);
  std::string tty;
  int server = -1;
  ASSERT_TRUE(pane >> tty >> server);
  const int terminal = ::open(tty.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(terminal, 0) << tty;
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // into the wait for a key
  if (SystemCallOf(pid) < 0) GTEST_SKIP() << "the system call of a process cannot be read here";

  ASSERT_EQ(::kill(server, SIGSTOP), 0);
  bool drawing = false;
  for (int resize = 0; resize < 400 && !drawing; ++resize) {
    const winsize size{25, static_cast<unsigned short>(resize % 2 == 0 ? 81 : 80), 0, 0};
    ::ioctl(terminal, TIOCSWINSZ, &size);
    for (int look = 0; look < 20 && !drawing; ++look) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      const long call = SystemCallOf(pid);
      drawing = call == SYS_write || call == SYS_writev;
    }
    // Blocked only when a write stays so.
    if (drawing) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      const long call = SystemCallOf(pid);
      drawing = call == SYS_write || call == SYS_writev;
    }
  }
  if (drawing) ::kill(pid, SIGTERM);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const winsize size{25, 80, 0, 0};
  ::ioctl(terminal, TIOCSWINSZ, &size);
  ::kill(server, SIGCONT);
  ::close(terminal);
  if (!drawing) GTEST_SKIP() << "no write to the terminal blocked";

  const std::optional<int> status = session.WaitForExit();
  ASSERT_TRUE(status) << "still waiting:" << session.Screen();
  EXPECT_EQ(*status, 128 + SIGTERM);
  EXPECT_EQ(session.TerminalRestoreProblems(), "");
  EXPECT_EQ(FolderWriter(session.Directory()), 0);
}

// SIGKILL after the first word: the next start takes the half entry out and says so on row 23.
TEST(WriterE2E, AKillInTheMiddleOfAnEntryIsRecoveredAtTheNextStart) {
  TmuxSession killed;
  TypeOneWordAndAHalf(killed);
  ASSERT_EQ(::kill(killed.ProgramPid(), SIGKILL), 0);
  const std::optional<int> status = killed.WaitForExit();
  ASSERT_TRUE(status);
  EXPECT_EQ(*status, 128 + SIGKILL);
  EXPECT_EQ(SizeOf(killed, "hol.ned"), 80);
  EXPECT_GT(SizeOf(killed, ".verbina.journal"), 0);

  TmuxSession next(killed.Directory());
  next.Start({VERBINA_BINARY, "."});
  ASSERT_NO_FATAL_FAILURE(PassTheTitle(next, TableDrawn));
  ASSERT_TRUE(next.WaitUntil(TextAt(23, 1, "Obnova po preruseni: nedokoncene nove slovo zrusene.")));
  ExpectRecords(next, 3);
  EXPECT_EQ(SizeOf(next, ".verbina.journal"), -1);
  QuitFromMainScreen(next);
  EXPECT_EQ(Problems(next), "");
}

// Over the file size limit a write fails with "File too large": reported, undone, and the program
// goes on.
TEST(WriterE2E, AWriteOverTheFileSizeLimitIsReportedAndUndone) {
  TmuxSession session;
  WriteEntries(session.Directory(), 25);  // hol.ned 500 bytes, a limit of 512
  session.Start({"/bin/sh", "-c", std::string("ulimit -f 1; exec ") + VERBINA_BINARY + " ."});
  ASSERT_NO_FATAL_FAILURE(PassTheTitle(session, TableDrawn));
  session.Type("pnaaa");
  session.Press("Enter");
  ScreenShot failed;
  ASSERT_TRUE(session.WaitUntil(OnScreen("Chyba c. 51"), failed));
  EXPECT_TRUE(failed.Contains("hol.ned, record 26: File too large")) << failed;
  ExpectRecords(session, 25);
  EXPECT_EQ(SizeOf(session, ".verbina.journal"), -1);
  session.Type(" ");
  ASSERT_TRUE(session.WaitUntil(TextAt(25, 3, "Vyhl")));
  QuitFromMainScreen(session);
  EXPECT_EQ(Problems(session), "");
}

}  // namespace
}  // namespace verbina::e2e
