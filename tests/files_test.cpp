/*
 * Checks DataFiles, which stores fixed-length records in a fixed set of files in one folder, by
 * comparing the bytes on disk with what its calls return. Text travels through one path: SetField
 * fills a file's record buffer, WriteRecord puts that buffer at a one-based record number,
 * ReadRecord fills it again and Field reads it. Record access needs OpenDataFiles first, while
 * field calls work on the buffers alone. CodeOf turns a reported failure into its code, with 0 for
 * none, and hooks_ keeps the last detail and the step count. The later tests cover
 * DataFiles::Change, which undoes uncommitted writes, and its journal.
 */
#include "store/files.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "store/formats.h"
#include "store/journal.h"
#include "support/data_files_fixture.h"
#include "support/faulty_files.h"
#include "support/temp_folder.h"

namespace verbina {
namespace {

namespace fs = std::filesystem;

using testing::CodeOf;
using testing::DataFilesTest;
using testing::FakeHooks;

// Building the text from a count keeps its zero bytes, whereas a string made from a plain literal
// would end at the first one.
std::string Zeros(std::size_t count) { return std::string(count, '\0'); }

using DataFilesDeathTest = DataFilesTest;

// The order is that of the file numbers, which start at 1, so a name is looked up through
// FileSlot(file). The tests also rely on it as the order in which files are opened.
const std::vector<std::string> AllNames = {"hol.ned", "nem.ned", "slo.ned", "ang.ned", "hol.abc", "nem.abc",
                                           "slo.abc", "ang.abc", "hol.grm", "nem.grm", "ang.grm"};

TEST_F(DataFilesTest, OpenCreatesMissingFilesEmpty) {
  DataFiles files(hooks_, dir_);
  files.OpenDataFiles();
  EXPECT_EQ(hooks_.steps, 1);
  for (int file = 1; file <= DataFileCount; ++file) {
    SCOPED_TRACE(file);
    EXPECT_EQ(files.FileName(file), AllNames[FileSlot(file)]);
    EXPECT_TRUE(files.IsOpen(file));
    ASSERT_TRUE(fs::exists(PathOf(AllNames[FileSlot(file)])));
    EXPECT_EQ(fs::file_size(PathOf(AllNames[FileSlot(file)])), 0u);
  }
  EXPECT_EQ(files.RecordCount(), 0.0);
  EXPECT_EQ(files.VerbCount, (std::array<long, 3>{0, 0, 0}));
  // And the folder's lock file, which holds the writer's process id.
  EXPECT_EQ(static_cast<std::size_t>(std::distance(fs::directory_iterator(dir_), fs::directory_iterator())),
            AllNames.size() + 1);
  EXPECT_EQ(ReadBytes(".verbina.lock"), std::to_string(::getpid()) + "\n");
}

// The record count keeps its fraction while verb counts drop theirs. 205 bytes of 20-byte records
// give 10.25, but 40000 bytes of 48-byte records give 833, 100 bytes of 46-byte records give 2,
// and 95 bytes of 30-byte records give 3.
TEST_F(DataFilesTest, CountsRecordsAndWholeVerbRecords) {
  WriteBytes("hol.ned", std::string(205, 'x'));
  WriteBytes("hol.grm", std::string(40000, 'v'));  // beyond 16-bit record arithmetic
  WriteBytes("nem.grm", std::string(100, 'v'));
  WriteBytes("ang.grm", std::string(95, 'v'));
  WriteBytes("slo.ned", std::string(2000, 'y'));  // only hol.ned counts the entries
  DataFiles files(hooks_, dir_);
  files.OpenDataFiles();
  EXPECT_DOUBLE_EQ(files.RecordCount(), 10.25);
  EXPECT_EQ(files.VerbCountOf(HolGrm), 833);
  EXPECT_EQ(files.VerbCountOf(NemGrm), 2);
  EXPECT_EQ(files.VerbCountOf(AngGrm), 3);
  EXPECT_EQ(fs::file_size(PathOf("hol.ned")), 205u);  // existing contents are kept

  struct Case {
    std::size_t size;
    long verbs;
  };
  // The sizes lie on both sides of the 48-byte record: 47 holds no whole one, 48 holds one, and
  // 100 holds two with 4 bytes left over. Counts are taken when the files are opened, so each new
  // size needs a close and a fresh open.
  for (Case c : {Case{100, 2}, Case{47, 0}, Case{48, 1}, Case{96, 2}}) {
    SCOPED_TRACE(c.size);
    files.CloseDataFiles();
    fs::resize_file(PathOf("hol.grm"), c.size);
    files.OpenDataFiles();
    EXPECT_EQ(files.VerbCountOf(HolGrm), c.verbs);
  }
}

// Files are opened in number order and the first failure stops the run. Those before slo.ned stay
// open, and those after it are not even created. The record count stays 0 although hol.ned,
// already open, holds 205 bytes, because counts are set only once the whole set has opened.
TEST_F(DataFilesTest, OpenFailureLeavesEarlierFilesOpenAndCountsUnset) {
  WriteBytes("hol.ned", std::string(205, 'x'));
  fs::create_directory(PathOf("slo.ned"));  // EISDIR, even for root
  DataFiles files(hooks_, dir_);
  EXPECT_EQ(CodeOf([&] { files.OpenDataFiles(); }), AccessDenied);
  EXPECT_EQ(hooks_.lastDetail, "slo.ned: Is a directory");
  EXPECT_TRUE(files.IsOpen(HolNed));
  EXPECT_TRUE(files.IsOpen(NemNed));
  for (int file = SloNed; file <= DataFileCount; ++file) {
    SCOPED_TRACE(file);
    EXPECT_FALSE(files.IsOpen(file));
    if (file > SloNed) {
      EXPECT_FALSE(fs::exists(PathOf(AllNames[FileSlot(file)])));
    }
  }
  EXPECT_EQ(files.RecordCount(), 0.0);
}

// Opening asks for write access too, so a file that can only be read is refused at once and not at
// the first write. ang.ned comes just before hol.abc in the order and is therefore still open.
TEST_F(DataFilesTest, ReadOnlyFileIsAccessDenied) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not stop root";
  WriteBytes("hol.abc", "");
  fs::permissions(PathOf("hol.abc"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  DataFiles files(hooks_, dir_);
  EXPECT_EQ(CodeOf([&] { files.OpenDataFiles(); }), AccessDenied);
  EXPECT_EQ(hooks_.lastDetail, "hol.abc: Permission denied");
  EXPECT_TRUE(files.IsOpen(AngNed));
  EXPECT_FALSE(files.IsOpen(HolAbc));
}

// The body runs in a child process, since the lowered limit would otherwise hit the tests that
// follow. Each dup takes the lowest free descriptor, so after the three are closed a limit of
// third + 1 leaves exactly three to use. The child exits with the failure code only if the open
// files form an unbroken run from file 1 that stops short of the full set, and with 1 otherwise.
TEST_F(DataFilesDeathTest, TooManyOpenFiles) {
  EXPECT_EXIT(
      {
        FakeHooks hooks;
        DataFiles files(hooks, dir_);
        // A first open while descriptors are plenty (sanitizer checks need some of their own).
        files.OpenDataFiles();
        files.CloseDataFiles();
        // Room for the folder's lock (the folder and its lock file) and one data file.
        const int first = ::dup(STDERR_FILENO);
        const int second = ::dup(STDERR_FILENO);
        const int third = ::dup(STDERR_FILENO);
        ::close(first);
        ::close(second);
        ::close(third);
        rlimit limit{};
        ::getrlimit(RLIMIT_NOFILE, &limit);
        limit.rlim_cur = static_cast<rlim_t>(third + 1);
        ::setrlimit(RLIMIT_NOFILE, &limit);
        int code = CodeOf([&] { files.OpenDataFiles(); });
        int opened = 0;
        while (opened < DataFileCount && files.IsOpen(opened + 1)) ++opened;
        bool consistent = opened >= 1 && opened < DataFileCount;
        for (int file = opened + 1; file <= DataFileCount; ++file)
          consistent = consistent && !files.IsOpen(file);
        ::_exit(consistent ? code : 1);
      },
      ::testing::ExitedWithCode(TooManyFiles), "");
}

// The failure detail joins file name, record number and system reason, so a report can be traced
// to one record.
TEST_F(DataFilesTest, FailedReadOrWriteNamesTheRecordAndTheReason) {
  testing::FaultyFileSystem faulty;
  DataFiles files(hooks_, dir_, faulty);
  files.OpenDataFiles();
  files.SetField(AngAbc, 1, "word");
  // The next write is the one to fail, and the file must stay at 0 bytes, with no part of the
  // record left behind.
  faulty.FailWrite(1);
  EXPECT_EQ(CodeOf([&] { files.WriteRecord(AngAbc, 1); }), FileSystemFailure);
  EXPECT_EQ(hooks_.lastDetail, "ang.abc, record 1: No space left on device");
  EXPECT_EQ(fs::file_size(PathOf("ang.abc")), 0u);
  // The count of 2 lets the first read through. That read finds an empty file, which is no error,
  // while the second one meets a real read error and must be reported, not taken for the end of
  // the file.
  faulty.FailRead(2, EIO);
  EXPECT_EQ(CodeOf([&] { files.ReadRecord(AngAbc, 1); }), 0);
  EXPECT_EQ(CodeOf([&] { files.ReadRecord(SloNed, 3); }), FileSystemFailure);
  EXPECT_EQ(hooks_.lastDetail, "slo.ned, record 3: Input/output error");
}

// The kind of file is judged after symbolic links are followed, so a link to a device is refused
// like the device itself. A directory or a link loop is reported with the system's own reason, the
// other kinds with a fixed text. All of them give the same code.
TEST_F(DataFilesTest, DataFileThatIsNoRegularFileIsRefusedAtOpen) {
  struct Case {
    const char* what;
    std::function<void(const std::string&)> make;
    std::string detail;
  };
  const Case cases[] = {
      {"fifo", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0); },
       "nem.abc: not a regular file"},
      {"device", [](const std::string& path) { fs::create_symlink("/dev/null", path); },
       "nem.abc: not a regular file"},
      {"directory", [](const std::string& path) { fs::create_directory(path); }, "nem.abc: Is a directory"},
      {"symlink loop", [](const std::string& path) { fs::create_symlink(path, path); },
       "nem.abc: Too many levels of symbolic links"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Removes what the previous case left under this name. For a link this takes away the link and
    // not its target, so /dev/null is untouched.
    fs::remove_all(PathOf("nem.abc"));
    c.make(PathOf("nem.abc"));
    DataFiles files(hooks_, dir_);
    EXPECT_EQ(CodeOf([&] { files.OpenDataFiles(); }), AccessDenied);
    EXPECT_EQ(hooks_.lastDetail, c.detail);
    EXPECT_TRUE(files.IsOpen(HolAbc));
    EXPECT_FALSE(files.IsOpen(NemAbc));
  }
}

// The codes are written as plain numbers so that a changed constant shows up here. The two
// mappings differ for the same error: ENOENT and EIO give 51 in general but 75 when opening. An
// error of 0 still gives a failure code, 51.
TEST(DataFilesErrors, MapsSystemErrorsToFailureCodes) {
  struct Case {
    int error;
    int code;
  };
  for (Case c : {Case{EACCES, 75}, Case{EPERM, 75}, Case{EROFS, 75}, Case{ETXTBSY, 75}, Case{EISDIR, 75},
                 Case{EMFILE, 67}, Case{ENFILE, 67}, Case{ENOMEM, 7}, Case{ENOSPC, 51}, Case{EIO, 51},
                 Case{EFBIG, 51}, Case{ENOENT, 51}, Case{0, 51}}) {
    SCOPED_TRACE(c.error);
    EXPECT_EQ(DataFiles::FailureCode(c.error), c.code);
  }
  // An open fails with 75 unless too many files are open or memory is short.
  for (Case c : {Case{EACCES, 75}, Case{ENOENT, 75}, Case{ELOOP, 75}, Case{EIO, 75}, Case{EINVAL, 75},
                 Case{ENXIO, 75}, Case{EMFILE, 67}, Case{ENFILE, 67}, Case{ENOMEM, 7}}) {
    SCOPED_TRACE(c.error);
    EXPECT_EQ(DataFiles::OpenFailureCode(c.error), c.code);
  }
}

// Reading beyond the end is no failure; the buffer is filled with zero bytes instead. The two
// records of hol.abc take 50 bytes, so record 3 starts exactly at the end. A zero-filled number
// field then has the value 0.
TEST_F(DataFilesTest, BytesPastTheEndReadAsZero) {
  WriteBytes("hol.ned", std::string(40, 'w'));
  WriteBytes("hol.abc", "first               00001second              00002");
  DataFiles files(hooks_, dir_);
  files.OpenDataFiles();
  ASSERT_EQ(files.RecordCount(), 2.0);

  files.ReadRecord(HolAbc, 1);
  EXPECT_EQ(files.Field(HolAbc, 1), "first               ");
  files.ReadRecord(HolAbc, files.RecordCount() + 1);
  EXPECT_EQ(files.Field(HolAbc, 1), Zeros(20));
  EXPECT_EQ(files.Field(HolAbc, 2), Zeros(5));
  EXPECT_EQ(NumberFieldValue(files.Field(HolAbc, 2)), 0);

  // Record 2 is loaded first so that the buffer holds real text. If the read past the end left the
  // buffer alone, "second" would still be there.
  files.ReadRecord(HolAbc, 2);
  files.ReadRecord(HolAbc, 1000);
  EXPECT_EQ(files.Field(HolAbc, 1) + files.Field(HolAbc, 2), Zeros(25));
}

// Record 3 starts at byte 50 and finds only 10 of its 25 bytes. These fill half of the first
// field, and the remaining 15 bytes are zeros, not blanks.
TEST_F(DataFilesTest, ShortLastRecordReadsItsBytesThenZeros) {
  WriteBytes("hol.abc", std::string(50, 'a') + "0123456789");
  DataFiles files(hooks_, dir_);
  files.OpenDataFiles();
  files.ReadRecord(HolAbc, 3);
  EXPECT_EQ(files.Field(HolAbc, 1), "0123456789" + Zeros(10));
  EXPECT_EQ(files.Field(HolAbc, 2), Zeros(5));
}

// A field always has its full width. The 4 letters of "huis" get 16 blanks, and the 25-letter text
// loses its last 5 letters. Since padding covers the whole field, nothing of the longer text
// survives behind "xy".
TEST_F(DataFilesTest, FieldsAreCutOrBlankPadded) {
  DataFiles files(hooks_, dir_);
  files.OpenDataFiles();
  files.SetField(HolNed, 1, "huis");
  EXPECT_EQ(files.Field(HolNed, 1), "huis                ");
  files.WriteRecord(HolNed, 1);
  files.SetField(HolNed, 1, "abcdefghijklmnopqrstuvwxy");
  EXPECT_EQ(files.Field(HolNed, 1), "abcdefghijklmnopqrst");
  files.WriteRecord(HolNed, 2);
  files.SetField(HolNed, 1, "xy");  // a shorter text replaces all of a longer one
  files.WriteRecord(HolNed, 3);
  EXPECT_EQ(ReadBytes("hol.ned"), "huis                abcdefghijklmnopqrstxy                  ");
}

// Fields follow each other without separators, so the widths alone fix the layout and must add up
// to the record length. For ang.abc the record is 20 times A and then 5 times B.
TEST_F(DataFilesTest, VerbFieldsLieInRecordOrder) {
  struct Case {
    int file;
    std::string name;
    std::vector<int> widths;
  };
  const std::vector<Case> cases = {
      {HolNed, "hol.ned", {20}},
      {AngAbc, "ang.abc", {20, 5}},
      {HolGrm, "hol.grm", {12, 12, 12, 12}},
      {NemGrm, "nem.grm", {12, 12, 8, 14}},
      {AngGrm, "ang.grm", {10, 10, 10}},
  };
  DataFiles files(hooks_, dir_);
  files.OpenDataFiles();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(files.FieldCount(c.file), static_cast<int>(c.widths.size()));
    std::string expected;
    for (int field = 1; field <= files.FieldCount(c.file); ++field) {
      int width = c.widths[static_cast<std::size_t>(field - 1)];
      EXPECT_EQ(files.FieldWidth(c.file, field), width);
      char letter = static_cast<char>('A' + field - 1);
      // Twenty letters are enough to fill the widest field, and narrower ones cut them. A wrong
      // width or offset would therefore shift the letters in the expected record.
      files.SetField(c.file, field, std::string(20, letter));
      expected += std::string(static_cast<std::size_t>(width), letter);
    }
    EXPECT_EQ(DataFiles::RecordLength(c.file), static_cast<int>(expected.size()));
    files.WriteRecord(c.file, 1);
    EXPECT_EQ(ReadBytes(c.name), expected);
    std::string viewed;
    for (int field = 1; field <= files.FieldCount(c.file); ++field) viewed += files.FieldView(c.file, field);
    EXPECT_EQ(viewed, expected);
  }
}

// NumberFieldText(12) is a blank and two digits, which the 5-byte field pads to " 12  ". The inner
// scope ends the first object, so the second one must take the number from the file and not from a
// buffer.
TEST_F(DataFilesTest, NumberFieldRoundTrip) {
  {
    DataFiles files(hooks_, dir_);
    files.OpenDataFiles();
    files.SetField(SloAbc, 1, "dom");
    files.SetField(SloAbc, 2, NumberFieldText(12));
    EXPECT_EQ(files.Field(SloAbc, 2), " 12  ");
    files.WriteRecord(SloAbc, 1);
  }
  EXPECT_EQ(ReadBytes("slo.abc"), "dom                  12  ");
  DataFiles files(hooks_, dir_);
  files.OpenDataFiles();
  files.ReadRecord(SloAbc, 1);
  EXPECT_EQ(NumberFieldValue(files.Field(SloAbc, 2)), 12);
}

// The value is read by skipping leading blanks, tabs and line feeds, then taking digits up to the
// first other character. Without a digit there the result is 0, so a sign also gives 0. Large
// values stop at 999999999, but leading zeros do not count towards that limit, which is why the
// 27-character text still gives 12.
TEST(DataFilesNumbers, NumberFieldValue) {
  struct Case {
    std::string text;
    long value;
  };
  const std::vector<Case> cases = {
      {" 12  ", 12},
      {" 12a ", 12},
      {"12345", 12345},
      {"00042", 42},
      {"     ", 0},
      {Zeros(5), 0},
      {"", 0},
      {"\t\n 7 ", 7},
      {"\r9", 0},  // only blanks, tabs and line feeds are skipped
      {"1 2", 1},
      {" -5  ", 0},
      {"  x12", 0},
      {std::string("3") + '\0' + "4", 3},
      {"12345678901234567890", 999999999},
      {"000000000000000000000000012", 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(NumberFieldValue(c.text), c.value);
  }
  EXPECT_EQ(NumberFieldText(12), " 12");
  EXPECT_EQ(NumberFieldText(0), " 0");
  EXPECT_EQ(NumberFieldText(9999), " 9999");
}

// A fractional record number is rounded to the nearest whole one, and a half goes up: 0.5 is
// record 1, 1.49 still record 1. 2.5 must give 3, where rounding halves to the even number would
// give 2.
TEST_F(DataFilesTest, RecordNumbersRoundHalvesUp) {
  WriteBytes("slo.ned", std::string("one") + std::string(17, ' ') + "two" + std::string(17, ' ') + "three" +
                            std::string(15, ' ') + "four" + std::string(16, ' '));
  DataFiles files(hooks_, dir_);
  files.OpenDataFiles();
  struct Case {
    double n;
    std::string word;
  };
  for (Case c : {Case{0.5, "one"}, Case{0.9, "one"}, Case{1.49, "one"}, Case{1.5, "two"}, Case{2.4, "two"},
                 Case{2.5, "three"}, Case{2.6, "three"}, Case{3.5, "four"}}) {
    SCOPED_TRACE(c.n);
    files.ReadRecord(SloNed, c.n);
    EXPECT_EQ(files.Field(SloNed, 1).substr(0, c.word.size()), c.word);
  }
  files.SetField(SloNed, 1, "tri");
  // Writes round the same way as reads. 2.6 becomes record 3 at byte 40, and 2.4 becomes record 2
  // at byte 20.
  files.WriteRecord(SloNed, 2.6);
  EXPECT_EQ(ReadBytes("slo.ned").substr(40, 20), "tri" + std::string(17, ' '));
  files.SetField(SloNed, 1, "dva");
  files.WriteRecord(SloNed, 2.4);
  EXPECT_EQ(ReadBytes("slo.ned").substr(20, 20), "dva" + std::string(17, ' '));
}

// A number is valid if it rounds to at least 1 and its record starts within 2^31 − 1. Infinities
// and NaN fail like other bad numbers, and the refused writes leave the file empty.
TEST_F(DataFilesTest, BadRecordNumbersFailForReadAndWrite) {
  DataFiles files(hooks_, dir_);
  files.OpenDataFiles();
  const double inf = std::numeric_limits<double>::infinity();
  // 107374182 × 20 is the last record offset within 2^31 − 1 in a word file.
  for (double n : {0.4, 0.0, -0.5, -1.0, -1e12, std::nan(""), 1e12, inf, -inf, 107374184.0}) {
    SCOPED_TRACE(n);
    EXPECT_EQ(CodeOf([&] { files.ReadRecord(HolNed, n); }), BadRecordNumber);
    EXPECT_EQ(CodeOf([&] { files.WriteRecord(HolNed, n); }), BadRecordNumber);
  }
  EXPECT_EQ(fs::file_size(PathOf("hol.ned")), 0u);

  // The limit applies to where a record starts. Record 107374183 starts at 2147483640 and passes,
  // and 107374184 would start at 2147483660. With 48-byte records, 44739243 starts at 2147483616
  // and passes, while the next start, 2147483664, is too large.
  EXPECT_EQ(CodeOf([&] { files.ReadRecord(HolNed, 107374183); }), 0);
  EXPECT_EQ(files.Field(HolNed, 1), Zeros(20));
  EXPECT_EQ(CodeOf([&] { files.ReadRecord(HolGrm, 44739243); }), 0);
  EXPECT_EQ(CodeOf([&] { files.ReadRecord(HolGrm, 44739244); }), BadRecordNumber);

  // The detail shows the number after rounding, so 0.4 is reported as record 0.
  EXPECT_EQ(CodeOf([&] { files.ReadRecord(SloAbc, 0.4); }), BadRecordNumber);
  EXPECT_EQ(hooks_.lastDetail, "slo.abc, record 0");
}

// A known file that is not open and a file number outside the valid range give the same code, for
// reading and writing alike. Closing brings back the state before the first open.
TEST_F(DataFilesTest, UnopenedOrUnknownFileIsFileSystemFailure) {
  DataFiles files(hooks_, dir_);
  EXPECT_EQ(CodeOf([&] { files.ReadRecord(HolNed, 1); }), FileSystemFailure);
  EXPECT_EQ(hooks_.lastDetail, "hol.ned: not open");
  files.OpenDataFiles();
  for (int file : {0, -1, DataFileCount + 1, 1000}) {
    SCOPED_TRACE(file);
    EXPECT_EQ(CodeOf([&] { files.ReadRecord(file, 1); }), FileSystemFailure);
    EXPECT_EQ(CodeOf([&] { files.WriteRecord(file, 1); }), FileSystemFailure);
  }
  files.CloseDataFiles();
  EXPECT_EQ(CodeOf([&] { files.WriteRecord(AngGrm, 1); }), FileSystemFailure);
}

// No file is opened here, since fields live in memory. A wrong file or field number is not
// reported as a failure: setting does nothing, reading gives empty text and the width is 0.
TEST_F(DataFilesTest, OutOfRangeFieldsAreEmptyAndIgnored) {
  DataFiles files(hooks_, dir_);
  files.SetField(HolAbc, 1, "keep");
  for (auto [file, field] : {std::pair{0, 1}, {12, 1}, {-3, 1}, {HolAbc, 0}, {HolAbc, 3}, {HolNed, 2}}) {
    // Puts both numbers into one for the trace, such as 1201 for file 12, field 1.
    SCOPED_TRACE(file * 100 + field);
    files.SetField(file, field, "overwrite everything here");
    EXPECT_EQ(files.Field(file, field), "");
    EXPECT_EQ(files.FieldView(file, field), "");
    EXPECT_EQ(files.FieldWidth(file, field), 0);
  }
  EXPECT_EQ(files.Field(HolAbc, 1), "keep                ");
  EXPECT_EQ(files.FieldCount(0), 0);
  EXPECT_EQ(files.FieldCount(12), 0);
  EXPECT_EQ(DataFiles::FileName(12), "");
  EXPECT_EQ(DataFiles::RecordLength(0), 0);
  EXPECT_FALSE(files.IsOpen(12));
}

// The step comes before the arguments are checked, so the two refused accesses count as well and
// take the total from 3 to 5. Setting and reading fields and closing the files add none.
TEST_F(DataFilesTest, StepBeforeEveryRecordAccess) {
  DataFiles files(hooks_, dir_);
  files.OpenDataFiles();
  EXPECT_EQ(hooks_.steps, 1);
  files.WriteRecord(HolNed, 1);
  EXPECT_EQ(hooks_.steps, 2);
  files.ReadRecord(HolNed, 1);
  EXPECT_EQ(hooks_.steps, 3);
  CodeOf([&] { files.ReadRecord(HolNed, 0); });
  CodeOf([&] { files.WriteRecord(0, 1); });
  EXPECT_EQ(hooks_.steps, 5);
  files.SetField(HolNed, 1, "x");
  (void)files.Field(HolNed, 1);
  files.CloseDataFiles();
  EXPECT_EQ(hooks_.steps, 5);
}

// Record 5 of 25 bytes starts at byte 100, so the 100 bytes before it become zeros, and record 6
// brings the file to 150. Each file has its own buffer: setting a field of slo.ned leaves the text
// for slo.abc as it was.
TEST_F(DataFilesTest, WritePastTheEndExtendsAndReadsBack) {
  {
    DataFiles files(hooks_, dir_);
    files.OpenDataFiles();
    files.SetField(SloAbc, 1, "stol");
    files.SetField(SloAbc, 2, NumberFieldText(7));
    files.SetField(SloNed, 1, "other buffer");
    files.WriteRecord(SloAbc, 5);
    files.WriteRecord(SloAbc, 6);  // the buffer keeps its contents
    EXPECT_EQ(fs::file_size(PathOf("slo.abc")), 150u);
    EXPECT_EQ(ReadBytes("slo.abc").substr(0, 100), Zeros(100));
    files.CloseDataFiles();
    // Closing twice must do no harm.
    files.CloseDataFiles();
    EXPECT_FALSE(files.IsOpen(SloAbc));
  }
  DataFiles files(hooks_, dir_);
  files.OpenDataFiles();
  for (double n : {5.0, 6.0}) {
    SCOPED_TRACE(n);
    files.ReadRecord(SloAbc, n);
    EXPECT_EQ(files.Field(SloAbc, 1), "stol                ");
    EXPECT_EQ(NumberFieldValue(files.Field(SloAbc, 2)), 7);
  }
  files.ReadRecord(SloAbc, 1);
  EXPECT_EQ(files.Field(SloAbc, 1), Zeros(20));
}

TEST_F(DataFilesTest, ClosingReleasesEveryDescriptor) {
  // Listing the folder needs a descriptor of its own. It is part of every count taken here, so it
  // cancels out in the comparisons.
  auto openCount = [] {
    return std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator());
  };
  if (!fs::exists("/proc/self/fd")) GTEST_SKIP() << "no /proc";
  auto before = openCount();
  {
    DataFiles files(hooks_, dir_);
    files.OpenDataFiles();
    EXPECT_EQ(openCount(),
              before + DataFileCount + 2);  // and the folder's lock: the folder and its lock file
    files.OpenDataFiles();                  // opening again does not leak the first descriptors
    EXPECT_EQ(openCount(), before + DataFileCount + 2);
    files.CloseDataFiles();
    EXPECT_EQ(openCount(), before);
    files.OpenDataFiles();
  }
  EXPECT_EQ(openCount(), before);  // the destructor closes
}

}  // namespace
}  // namespace verbina

namespace verbina {
namespace {

// ReadRecordNumber is stricter than NumberFieldValue: where the latter gives 0 for a field without
// a usable number, this one fails and names the record. In the last case record 2 is good, and
// record 3 starts at byte 50, the end of the file.
TEST_F(DataFilesTest, IndexRecordWithoutARecordNumberIsNamed) {
  // Record 1 is fine; record 2 holds each bad number field in turn; record 3 is past the end.
  struct Case {
    std::string field;
    double position;
  };
  for (const Case& c : {Case{" -5  ", 2}, Case{" +7  ", 2}, Case{" abc ", 2}, Case{Zeros(5), 2},
                        Case{"     ", 2}, Case{" 7   ", 3}}) {
    SCOPED_TRACE(c.field);
    WriteBytes("slo.abc", "dom" + std::string(17, ' ') + " 1   " + "pes" + std::string(17, ' ') + c.field);
    DataFiles files(hooks_, dir_);
    files.OpenDataFiles();
    EXPECT_EQ(files.ReadRecordNumber(SloAbc, 1), 1);
    EXPECT_EQ(CodeOf([&] { files.ReadRecordNumber(SloAbc, c.position); }), BadRecordNumber);
    EXPECT_EQ(hooks_.lastDetail,
              "slo.abc, record " + std::to_string(static_cast<int>(c.position)) + ": no record number");
  }
}

}  // namespace
}  // namespace verbina

namespace verbina {
namespace {

// A change puts back what it keeps unless it is committed: when it ends, when a record access
// fails (before the failure is reported) and when the files are closed.
TEST_F(DataFilesTest, ChangeIsTakenBackUnlessCommitted) {
  const std::string word = std::string(20, 'a') + std::string(20, 'b') + std::string(20, 'c');
  struct Case {
    const char* what;
    std::function<void(DataFiles&, testing::FaultyFileSystem&)> end;  // ends the open change
  };
  const std::vector<Case> cases = {
      {"ends without commit", [](DataFiles&, testing::FaultyFileSystem&) {}},
      {"a write fails",
       [](DataFiles& files, testing::FaultyFileSystem& faulty) {
         faulty.FailWrite(1);
         EXPECT_EQ(CodeOf([&] { files.WriteRecord(HolNed, 1); }), FileSystemFailure);
       }},
      {"the files are closed", [](DataFiles& files, testing::FaultyFileSystem&) { files.CloseDataFiles(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes("hol.ned", word);
    testing::FaultyFileSystem faulty;
    DataFiles files(hooks_, dir_, faulty);
    files.OpenDataFiles();
    std::string reported;
    // The hook runs while the failure is being reported and reads the file at that moment. It
    // stays unset in effect for the ends that report nothing, which leave the text empty.
    hooks_.onFail = [&] { reported = ReadBytes("hol.ned"); };
    {
      DataFiles::Change change(files);
      // The two calls cover different writes: the kept length allows the appended record to be cut
      // off again, and the kept record restores the b's that the write to record 2 replaces.
      change.KeepLength(HolNed);
      change.KeepRecord(HolNed, 2, word.substr(20, 20));
      files.SetField(HolNed, 1, "changed");
      files.WriteRecord(HolNed, 2);
      files.WriteRecord(HolNed, 4);  // appended past a gap
      c.end(files, faulty);
    }
    EXPECT_EQ(ReadBytes("hol.ned"), word);
    if (!reported.empty()) {
      EXPECT_EQ(reported, word);  // already whole when the failure was shown
    }
    EXPECT_EQ(files.RecordCount(), 3.0);
    // The hook refers to a variable of this loop pass, so it has to go before that variable does.
    hooks_.onFail = nullptr;
  }
}

// It is in the journal from its first write until it stands.
TEST_F(DataFilesTest, CommittedChangeStandsAndRaisesTheRecordCount) {
  WriteBytes("hol.ned", std::string(40, 'a'));
  DataFiles files(hooks_, dir_);
  files.OpenDataFiles();
  {
    DataFiles::Change change(files);
    change.KeepLength(HolNed);
    EXPECT_FALSE(fs::exists(PathOf(".verbina.journal")));
    files.SetField(HolNed, 1, "new");
    files.WriteRecord(HolNed, 3);
    const JournalRead journal = ReadJournal(dir_);
    ASSERT_EQ(journal.state, JournalRead::State::Whole);
    ASSERT_EQ(journal.steps.size(), 1u);
    EXPECT_EQ(journal.steps[0].offset, 40);
    // With the journal already written, nothing more can be added to what the change keeps.
    EXPECT_THROW(change.KeepLength(NemNed), std::logic_error);  // kept before the first write
    change.Commit(3);
  }
  EXPECT_FALSE(fs::exists(PathOf(".verbina.journal")));
  EXPECT_EQ(ReadBytes("hol.ned").size(), 60u);
  EXPECT_EQ(files.RecordCount(), 3.0);
  {
    DataFiles::Change change(files);
    change.Commit(1);  // a smaller count leaves it
  }
  EXPECT_EQ(files.RecordCount(), 3.0);
  // A commit without a count is valid and ends the change. Committing or keeping anything after
  // that is an error.
  DataFiles::Change change(files);
  change.Commit();
  EXPECT_THROW(change.Commit(), std::logic_error);
  EXPECT_THROW(change.KeepLength(HolNed), std::logic_error);
}

// Misuse is refused at once, before anything is written: a second change while one is open, and
// a kept record that is no whole record of its file (an empty one once meant "cut the file").
TEST_F(DataFilesTest, ChangeRefusesNestingAndRecordsOfTheWrongLength) {
  const std::string word = std::string(60, 'a');
  WriteBytes("hol.ned", word);
  DataFiles files(hooks_, dir_);
  files.OpenDataFiles();
  {
    DataFiles::Change change(files);
    EXPECT_THROW(DataFiles::Change nested(files), std::logic_error);
    EXPECT_THROW(change.KeepRecord(HolNed, 2, ""), std::logic_error);
    EXPECT_THROW(change.KeepRecord(HolNed, 2, std::string(25, 'a')), std::logic_error);
    change.KeepRecord(HolNed, 2, word.substr(20, 20));
    files.SetField(HolNed, 1, "b");
    files.WriteRecord(HolNed, 2);
  }
  EXPECT_EQ(ReadBytes("hol.ned"), word);
  DataFiles::Change again(files);  // the first one is over
  again.Commit();
}

// A record that reaches beyond the end of a word file shorter than hol.ned (a damaged folder)
// keeps the file's length too, since recovery puts records back only where the file holds them: a
// kill after the write is recovered to the byte, the record whole beyond the end or cut off there.
TEST_F(DataFilesTest, ARecordKeptBeyondTheEndOfItsFileIsKeptAsTheLength) {
  for (const std::size_t length : {20u, 30u}) {
    SCOPED_TRACE(length);
    WriteBytes("hol.ned", std::string(60, 'a'));
    WriteBytes("nem.ned", std::string(length, 'b'));
    DataFiles files(hooks_, dir_);
    files.OpenDataFiles();
    DataFiles::Change change(files);
    change.KeepRecord(NemNed, 2, (std::string(length, 'b') + std::string(20, '\0')).substr(20, 20));
    files.SetField(NemNed, 1, "new");
    files.WriteRecord(NemNed, 2);
    const JournalRead journal = ReadJournal(dir_);
    ASSERT_EQ(journal.steps.size(), length > 20 ? 2u : 1u);  // a cut-off record is put back, then cut
    EXPECT_EQ(journal.steps[0].kind, JournalStep::Kind::Length);
    EXPECT_EQ(journal.steps[0].offset, static_cast<std::int64_t>(length));
    Recovery done;  // what the next start does after a kill here
    std::string what;
    // Recovery runs while the change is still open, so the journal is the one a killed process
    // would leave. The write had made the file 40 bytes long, and it must return to its old
    // length.
    EXPECT_EQ(RecoverFolder(dir_, PosixFileSystem(), done, what), 0);
    EXPECT_EQ(ReadBytes("nem.ned"), std::string(length, 'b'));
  }
}

}  // namespace
}  // namespace verbina
