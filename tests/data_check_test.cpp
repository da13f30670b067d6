// check on damaged folders names every problem; repair mends each, keeping backups, and check
// passes after it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "data_tool/commands.h"
#include "folder/base.h"
#include "store/dictionary_build.h"
#include "store/formats.h"
#include "store/journal.h"
#include "support/dictionary.h"
#include "support/faulty_files.h"
#include "support/problems.h"
#include "support/source_tables.h"

namespace verbina {
namespace {

using testing::Problems;
using testing::ReadDataFiles;
using testing::TempDir;
using Files = std::array<std::string, DataFileCount>;

// Seven entries; the German index holds two equal words (Bank) and the English one two that are
// equal but for A to Z (turkey, Turkey); the Dutch one ends with Zeeland and zon.
const std::vector<EntryWords> Seven = {
    {"huis -n-", "Haus", "dom", "house"},
    {"bank", "Bank", "lavica", "bench"},
    {"kalkoen", "Truthahn", "morka", "turkey"},
    {"bank", "Bank", "banka", "bank"},
    {"Zeeland", "T\x81rkei", "Turecko", "Turkey"},
    {"appel", "Apfel", "jablko", "apple"},
    {"zon", "Sonne", "slnko", "sun"},
};

// The files of the seven entries, changed as `edit` says.
Files Healthy(const std::function<void(std::vector<EntryWords>&)>& edit = nullptr) {
  Files files;
  std::vector<EntryWords> entries = Seven;
  if (edit) edit(entries);
  std::array<std::string, 8> words = BuildWordAndIndexFiles(entries);
  std::copy(words.begin(), words.end(), files.begin());
  files[HolGrm - 1] = std::string(48, 'g') + std::string(48, 'h');
  files[NemGrm - 1] = std::string(46, 'g');
  files[AngGrm - 1] = std::string(30, 'g') + std::string(30, 'h') + std::string(30, 'i');
  return files;
}

void WriteFiles(const TempDir& dir, const Files& files) {
  for (int file = 1; file <= DataFileCount; ++file)
    dir.Write(std::string(LayoutOf(file).name), files[FileSlot(file)]);
}

std::string& Of(Files& files, int file) { return files[FileSlot(file)]; }
std::string Record(const std::string& bytes, int file, int n) {
  const auto length = static_cast<std::size_t>(LayoutOf(file).recordLength);
  return bytes.substr(static_cast<std::size_t>(n - 1) * length, length);
}
void SetRecord(std::string& bytes, int file, int n, const std::string& record) {
  const auto length = static_cast<std::size_t>(LayoutOf(file).recordLength);
  bytes.replace(static_cast<std::size_t>(n - 1) * length, length, record);
}

struct Damage {
  const char* what;
  std::function<void(Files&)> damage;
  std::vector<std::string> problems;
  std::function<void(std::vector<EntryWords>&)> repaired;  // how the entries differ after the repair
};

const std::vector<Damage>& Damages() {
  static const std::vector<Damage> damages = {
      {"a short word file",
       [](Files& f) { Of(f, SloNed).resize(6 * 20); },
       {"slo.ned: holds 6 records, hol.ned 7"},
       [](std::vector<EntryWords>& e) { e[6][2] = EmptyWordMark; }},
      {"a short index file",
       [](Files& f) { Of(f, AngAbc).resize(5 * 25 + 10); },
       {"ang.abc, record 6: cut off: the file ends 10 bytes into this record",
        "ang.abc: holds 5 records, hol.ned 7"},
       nullptr},
      {"a missing index file",
       [](Files& f) { Of(f, SloAbc) = "<gone>"; },
       {"slo.abc: missing", "slo.abc: holds 0 records, hol.ned 7"},
       nullptr},
      {"a doubled index record (a killed exchange)",
       [](Files& f) {
         std::string& index = Of(f, NemAbc);
         SetRecord(index, NemAbc, 4, Record(index, NemAbc, 3));
       },
       {"nem.abc, record 4: record number 4 stands here and at position 3",
        "nem.abc: no index record holds record number 1"},
       nullptr},
      {"an unsorted index",
       [](Files& f) {
         std::string& index = Of(f, HolAbc);
         const std::string first = Record(index, HolAbc, 1);
         SetRecord(index, HolAbc, 1, Record(index, HolAbc, 2));
         SetRecord(index, HolAbc, 2, first);
       },
       {"hol.abc, record 2: out of order: \"appel\" after \"bank\""},
       nullptr},
      {"a capital Z sorted as if it were not folded",
       [](Files& f) {
         std::string& index = Of(f, HolAbc);
         const std::string zeeland = Record(index, HolAbc, 6);
         index = zeeland + index.substr(0, 5 * 25) + index.substr(6 * 25);
       },
       {"hol.abc, record 2: out of order: \"appel\" after \"Zeeland\""},
       nullptr},
      {"a garbage number field",
       [](Files& f) { Of(f, AngAbc).replace(2 * 25 + 20, 5, " 4x  "); },
       {"ang.abc, record 3: number field \" 4x\" holds no record number",
        "ang.abc: no index record holds record number 2"},
       nullptr},
      {"a record number past the last entry",
       [](Files& f) { Of(f, SloAbc).replace(20, 5, " 70  "); },
       {"slo.abc, record 1: record number 70 is past the last entry (7)",
        "slo.abc: no index record holds record number 4"},
       nullptr},
      {"a mismatched word",
       [](Files& f) { Of(f, AngAbc).replace(0, 20, WordFieldBytes("Apple")); },
       {"ang.abc, record 1: word \"Apple\" differs from ang.ned record 6, \"apple\""},
       nullptr},
      {"a hand-edited word file",
       [](Files& f) { SetRecord(Of(f, HolNed), HolNed, 6, WordFieldBytes("zappel")); },
       {"hol.abc, record 1: word \"appel\" differs from hol.ned record 6, \"zappel\""},
       [](std::vector<EntryWords>& e) { e[5][0] = "zappel"; }},
      {"a verb file with a partial record",
       [](Files& f) { Of(f, AngGrm) += "swim"; },
       {"ang.grm, record 4: cut off: the file ends 4 bytes into this record"},
       nullptr},
      {"a word file with a partial record",
       [](Files& f) { Of(f, NemNed) += "Mond"; },
       {"nem.ned, record 8: cut off: the file ends 4 bytes into this record"},
       [](std::vector<EntryWords>& e) {
         e.push_back(EntryWords{std::string(EmptyWordMark), "Mond", std::string(EmptyWordMark),
                                std::string(EmptyWordMark)});
       }},
      {"the last record number missing",
       [](Files& f) {
         std::string& index = Of(f, HolAbc);
         SetRecord(index, HolAbc, 7, Record(index, HolAbc, 6));
       },
       {"hol.abc, record 7: record number 5 stands here and at position 6",
        "hol.abc: no index record holds record number 7"},
       nullptr},
  };
  return damages;
}

void PrintTo(const Damage& damage, std::ostream* os) { *os << damage.what; }

class DataCheckDamage : public ::testing::TestWithParam<Damage> {};

TEST_P(DataCheckDamage, CheckNamesEachProblemAndRepairMendsIt) {
  const Damage& c = GetParam();
  TempDir dir;
  Files damaged = Healthy();
  c.damage(damaged);
  WriteFiles(dir, damaged);
  if (Of(damaged, SloAbc) == "<gone>") std::filesystem::remove(dir.File("slo.abc"));
  const Files before = ReadDataFiles(dir.path());

  EXPECT_EQ(Problems(dir.path()), c.problems);
  std::ostringstream out, err;
  EXPECT_EQ(data::Check(dir.path(), false, out, err), data::ExitProblems);
  EXPECT_EQ(ReadDataFiles(dir.path()), before);  // check changes nothing
  std::ostringstream repairOut, repairErr;
  EXPECT_EQ(data::Repair(dir.path(), repairOut, repairErr), data::ExitOk) << repairErr.str();
  EXPECT_EQ(repairErr.str(), "");
  EXPECT_EQ(Problems(dir.path()), std::vector<std::string>());
  const Files expected = Healthy(c.repaired);
  EXPECT_EQ(ReadDataFiles(dir.path()), expected) << repairOut.str();

  // Each file that changed is kept as it was.
  for (int file = 1; file <= DataFileCount; ++file) {
    const std::string name(LayoutOf(file).name);
    const std::string& old = before[FileSlot(file)];
    const bool wasThere = Of(damaged, file) != "<gone>";
    const bool changed = !wasThere || old != expected[FileSlot(file)];
    EXPECT_EQ(std::filesystem::exists(dir.File(name + ".bak")), changed && wasThere) << name;
    if (changed && wasThere) {
      EXPECT_EQ(dir.Read(name + ".bak"), old) << name;
    }
  }
  std::ostringstream again, againErr;
  EXPECT_EQ(data::Repair(dir.path(), again, againErr), data::ExitOk);
  EXPECT_EQ(again.str(), "nothing to repair in " + dir.path() + "\n");
}

INSTANTIATE_TEST_SUITE_P(Cases, DataCheckDamage, ::testing::ValuesIn(Damages()),
                         [](const ::testing::TestParamInfo<Damage>& info) {
                           std::string name;
                           for (const char* c = info.param.what; *c; ++c)
                             if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                           return name;
                         });

TEST(DataCheck, EqualWordsMayStandInAnyRecordOrder) {
  // An overwrite keeps the index position of the entry it changes, and the sort never moves equal
  // words past each other, so equal words can stand out of record order in a sound index.
  TempDir dir;
  Files files = Healthy();
  std::string& index = Of(files, NemAbc);
  SetRecord(index, NemAbc, 2, IndexRecordBytes("Bank", 4));
  SetRecord(index, NemAbc, 3, IndexRecordBytes("Bank", 2));
  WriteFiles(dir, files);
  EXPECT_EQ(Problems(dir.path()), std::vector<std::string>());
}

TEST(DataCheck, HealthyFolderPassesInTextAndJson) {
  TempDir dir;
  WriteFiles(dir, Healthy());
  std::ostringstream out, err;
  EXPECT_EQ(data::Check(dir.path(), false, out, err), data::ExitOk);
  EXPECT_EQ(out.str(), "ok: 7 entries, 2 Dutch, 1 German and 3 English verbs in " + dir.path() + "\n");
  std::ostringstream json;
  EXPECT_EQ(data::Check(dir.path(), true, json, err), data::ExitOk);
  EXPECT_EQ(json.str(), "");
}

TEST(DataCheck, JsonNamesFileAndRecord) {
  TempDir dir;
  Files files = Healthy();
  Of(files, NemAbc).replace(20, 5, "\"x\\  ");
  Of(files, HolGrm) += "g";
  WriteFiles(dir, files);
  std::ostringstream out, err;
  EXPECT_EQ(data::Check(dir.path(), true, out, err), data::ExitProblems);
  EXPECT_EQ(
      out.str(),
      "{\"file\":\"hol.grm\",\"record\":3,\"problem\":\"cut off: the file ends 1 byte into this record\"}\n"
      "{\"file\":\"nem.abc\",\"record\":1,\"problem\":\"number field \\\"\\\"x\\\\\\\" holds no record "
      "number\"}\n"
      "{\"file\":\"nem.abc\",\"record\":null,\"problem\":\"no index record holds record number 6\"}\n");
}

TEST(DataRepair, FillsShortWordFilesToTheLongest) {
  TempDir dir;
  Files files = Healthy();
  Of(files, HolNed).resize(5 * 20 + 3);  // two records short, and a cut-off one
  WriteFiles(dir, files);
  std::ostringstream out, err;
  ASSERT_EQ(data::Repair(dir.path(), out, err), data::ExitOk) << err.str();
  EXPECT_EQ(out.str(),
            "hol.ned: the cut-off record 6 (3 bytes) padded with blanks\n"
            "hol.ned: record 7 missing, filled with \"─\"\n"
            "hol.abc: rebuilt from hol.ned (2 of 7 records changed)\n"
            "the old files are kept in " +
                dir.path() + ": hol.ned.bak hol.abc.bak\n");
  EXPECT_EQ(Record(dir.Read("hol.ned"), HolNed, 6), WordFieldBytes("app"));  // of appel
  EXPECT_EQ(Record(dir.Read("hol.ned"), HolNed, 7), WordFieldBytes(EmptyWordMark));
}

TEST(DataCheck, NamesBytesNoTableCarriesAndExportNamesThemToo) {
  TempDir dir, out;
  Files files = Healthy([](std::vector<EntryWords>& e) {
    e[1][1] = std::string("Ba\0k", 4);
    e[2][3] = "tur\x7fkey";
  });
  SetRecord(Of(files, NemGrm), NemGrm, 1, std::string(45, 'g') + "\t");
  WriteFiles(dir, files);
  const std::vector<std::string> named = {
      "nem.ned, record 2: a zero byte at character 3, which no table can carry",
      "ang.ned, record 3: control code 127 at character 4, which no table can carry",
      "nem.grm, record 1: control code 9 at character 46, which no table can carry"};
  EXPECT_EQ(Problems(dir.path()), named);
  std::ostringstream exportOut, exportErr;
  EXPECT_EQ(data::Export(dir.path(), out.path(), exportOut, exportErr), data::ExitProblems);
  std::string expected;
  for (const std::string& line : named)
    expected += line + " (exported as its glyph, or a blank for code 0)\n";
  EXPECT_EQ(exportErr.str(), expected);
}

// A file longer than any dictionary's (here a sparse one of 8 GB) is named without being read
// whole; repair rebuilds an index from its first records and keeps the old file itself.
TEST(DataCheck, AFileLongerThanAnyDictionaryIsNotReadWhole) {
  TempDir dir;
  WriteFiles(dir, Healthy());
  constexpr long long Huge = 8LL << 30;
  if (::truncate(dir.File("slo.abc").c_str(), Huge) != 0) GTEST_SKIP() << "no file of 8 GB here";
  EXPECT_EQ(Problems(dir.path()),
            (std::vector<std::string>{
                "slo.abc: holds 343597383 records, more than the 9999 a dictionary can hold (only the first "
                "10000 read)",
                "slo.abc, record 343597384: cut off: the file ends 17 bytes into this record",
                "slo.abc: holds 343597383 records, hol.ned 7"}));
  std::ostringstream out, err;
  EXPECT_EQ(data::Repair(dir.path(), out, err), data::ExitOk) << err.str();
  EXPECT_EQ(out.str(),
            "slo.abc: rebuilt from slo.ned (0 of 7 records changed, the rest cut off)\n"
            "the old files are kept in " +
                dir.path() + ": slo.abc.bak\n");
  EXPECT_EQ(Problems(dir.path()), std::vector<std::string>());
  EXPECT_EQ(std::filesystem::file_size(dir.File("slo.abc.bak")), static_cast<std::uintmax_t>(Huge));

  // A word file as long: named, and repair and export refuse it, changing nothing.
  ASSERT_EQ(::truncate(dir.File("nem.ned").c_str(), Huge), 0);
  EXPECT_EQ(
      Problems(dir.path()).front(),
      "nem.ned: holds 429496729 records, more than the 9999 a dictionary can hold (only the first 10000 "
      "read)");
  EXPECT_THROW(data::Repair(dir.path(), out, err), ToolError);
  TempDir tables;
  EXPECT_THROW(data::Export(dir.path(), tables.path(), out, err), ToolError);
  EXPECT_EQ(std::filesystem::file_size(dir.File("nem.ned")), static_cast<std::uintmax_t>(Huge));
}

TEST(DataRepair, RefusesMoreEntriesThanAnIndexNumbers) {
  TempDir dir;
  Files files = Healthy();
  Of(files, SloNed) = std::string(10'000 * 20, 'x');
  WriteFiles(dir, files);
  std::ostringstream out, err;
  EXPECT_THROW(data::Repair(dir.path(), out, err), ToolError);
  EXPECT_EQ(ReadDataFiles(dir.path()), files);
}

namespace fs = std::filesystem;

// Nothing that repair, export or init create is written through a symbolic link, not even one
// planted at the names that once were fixed; an existing backup is never overwritten: the newest
// gets a new name, and the output says which.
TEST(DataRepair, NoSymbolicLinkIsFollowedAndNoBackupOverwritten) {
  TempDir dir, out, elsewhere;
  elsewhere.Write("victim", "mine");
  const std::string victim = elsewhere.File("victim");
  for (const char* name : {".hol.abc.bak.new", ".hol.abc.new", "hol.abc.bak", ".hol.grm.init"})
    fs::create_symlink(victim, dir.File(name));
  fs::create_symlink(victim, out.File(".entries.tsv.new"));

  Files files = Healthy();
  SetRecord(Of(files, HolAbc), HolAbc, 1, IndexRecordBytes("broken", 1));
  WriteFiles(dir, files);
  std::ostringstream text, err;
  ASSERT_EQ(data::Repair(dir.path(), text, err), data::ExitOk) << err.str();
  EXPECT_EQ(text.str(),
            "hol.abc: rebuilt from hol.ned (1 of 7 records changed)\n"
            "the old files are kept in " +
                dir.path() +
                ": hol.abc.2.bak\n"
                "older backups are kept as they are: hol.abc.bak\n");
  EXPECT_EQ(dir.Read("hol.abc.2.bak"), Of(files, HolAbc));
  // Once more: the next backup takes the next free name.
  Files again = Healthy();
  SetRecord(Of(again, HolAbc), HolAbc, 2, IndexRecordBytes("broken", 2));
  WriteFiles(dir, again);
  ASSERT_EQ(data::Repair(dir.path(), text, err), data::ExitOk) << err.str();
  EXPECT_EQ(dir.Read("hol.abc.3.bak"), Of(again, HolAbc));
  EXPECT_EQ(dir.Read("hol.abc.2.bak"), Of(files, HolAbc));

  EXPECT_EQ(data::Export(dir.path(), out.path(), text, err), data::ExitOk);
  fs::remove(dir.File("hol.grm"));
  TempDir shipped;
  for (int file = 1; file <= DataFileCount; ++file) shipped.Write(std::string(LayoutOf(file).name), "s");
  EXPECT_EQ(data::Init(dir.path(), shipped.path(), text, err), data::ExitOk);
  EXPECT_EQ(dir.Read("hol.grm"), "s");

  EXPECT_EQ(elsewhere.Read("victim"), "mine");
  for (const char* name : {".hol.abc.bak.new", ".hol.abc.new", "hol.abc.bak", ".hol.grm.init"})
    EXPECT_TRUE(fs::is_symlink(dir.File(name))) << name;
  EXPECT_TRUE(fs::is_symlink(out.File(".entries.tsv.new")));
}

// A file system on which no hard link can be made (as on some network and FAT file systems), or
// on which a link fails with an error.
class LinksFail : public testing::FaultyFileSystem {
 public:
  explicit LinksFail(int error) : error_(error) {}
  int Link(const std::string&, const std::string&) override { return error_; }

 private:
  int error_;
};

// A backup kept whole and linked into place, renamed into place where no hard link can be made,
// or the file itself given a second name (one too long to be read whole).
struct BackupWay {
  const char* what;
  int file;
  bool tooLong;
  int linkError;  // what every link answers, 0: links work
};
const BackupWay BackupWays[] = {
    {"a copy linked", HolAbc, false, 0},
    {"a copy renamed, no hard links", HolAbc, false, EPERM},
    {"the file linked", SloAbc, true, 0},
};

// The folder with the file damaged, too long to be read whole when the way says so.
void WriteDamaged(const TempDir& dir, const BackupWay& way) {
  Files files = Healthy();
  if (!way.tooLong) SetRecord(Of(files, way.file), way.file, 1, IndexRecordBytes("broken", 1));
  WriteFiles(dir, files);
  if (way.tooLong) {
    ASSERT_EQ(::truncate(dir.File(DataFileName(way.file)).c_str(), 300'000), 0);
  }
}

// A backup name that is taken, by a file or by a symbolic link, is never counted as placed: the
// new backup goes to the next free name, the output names it, and the older one keeps its bytes.
TEST(DataRepair, ATakenBackupNameIsNeverCountedAsPlaced) {
  for (const BackupWay& way : BackupWays) {
    for (const bool link : {false, true}) {
      SCOPED_TRACE(std::string(way.what) + (link ? ", NAME.bak a symbolic link" : ", NAME.bak a file"));
      TempDir dir, elsewhere;
      ASSERT_NO_FATAL_FAILURE(WriteDamaged(dir, way));
      const std::string name = DataFileName(way.file);
      const std::string old = dir.Read(name);
      if (link) {
        elsewhere.Write("victim", "mine");
        fs::create_symlink(elsewhere.File("victim"), dir.File(name + ".bak"));
      } else {
        dir.Write(name + ".bak", "older");
      }
      LinksFail links(way.linkError);
      testing::FaultyFileSystem plain;
      std::ostringstream out, err;
      ASSERT_EQ(data::Repair(dir.path(), out, err, way.linkError != 0 ? links : plain), data::ExitOk)
          << err.str();
      EXPECT_NE(out.str().find("the old files are kept in " + dir.path() + ": " + name +
                               ".2.bak\nolder backups are kept as they are: " + name + ".bak\n"),
                std::string::npos)
          << out.str();
      EXPECT_EQ(dir.Read(name + ".2.bak"), old);
      if (link) {
        EXPECT_TRUE(fs::is_symlink(dir.File(name + ".bak")));
        EXPECT_EQ(elsewhere.Read("victim"), "mine");
      } else {
        EXPECT_EQ(dir.Read(name + ".bak"), "older");
      }
      EXPECT_EQ(Problems(dir.path()), std::vector<std::string>());
    }
  }
}

// The names in a folder, sorted.
std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// A backup that cannot be put in place fails the repair with one line before anything changed:
// the files are as they were, and no backup of this repair is left (the one it placed before is
// taken back), nor a temporary file. hol.abc is damaged, and a later file whose backup fails.
TEST(DataRepair, ABackupThatCannotBePlacedFailsTheRepairAndChangesNothing) {
  testing::FaultyFileSystem secondLinkFails;
  secondLinkFails.FailCall(2, EIO, testing::Call::Link);
  LinksFail noHardLinks(EPERM);
  struct Case {
    BackupWay later;
    FileSystem& fileSystem;
    std::string error;  // {} the folder
  };
  const Case cases[] = {
      {{"a copy linked", AngAbc, false, EIO}, secondLinkFails, "{}/ang.abc.bak: Input/output error"},
      {{"the file linked, no hard links", SloAbc, true, EPERM},
       noHardLinks,
       "cannot keep {}/slo.abc as {}/slo.abc.bak: Operation not permitted"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.later.what);
    TempDir dir;
    ASSERT_NO_FATAL_FAILURE(WriteDamaged(dir, c.later));
    std::string index = dir.Read("hol.abc");
    SetRecord(index, HolAbc, 1, IndexRecordBytes("broken", 1));
    dir.Write("hol.abc", index);
    const Files before = ReadDataFiles(dir.path());
    std::string error = c.error;
    for (std::size_t at; (at = error.find("{}")) != std::string::npos;) error.replace(at, 2, dir.path());
    std::ostringstream out, err;
    try {
      data::Repair(dir.path(), out, err, c.fileSystem);
      ADD_FAILURE() << "repaired: " << out.str();
    } catch (const ToolError& failed) {
      EXPECT_EQ(failed.what(), error);
    }
    EXPECT_EQ(ReadDataFiles(dir.path()), before);
    std::vector<std::string> expected = {".verbina.lock"};
    for (int file = 1; file <= DataFileCount; ++file) expected.push_back(DataFileName(file));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Names(dir.path()), expected);
  }
}

// A base that no update can go by is a problem, with what to do about it; a newer shipped
// dictionary than the base's, or than a folder of entries without one, is a note after the report
// (on err with --json), and the status stays.
TEST(DataCheck, NamesABaseNoUpdateCanGoByAndNotesANewerShippedDictionary) {
  TempDir shipped, unversioned;
  shipped.Write("verbina.version", "2026.12.21\n");
  const auto baseOf = [](const std::string& version) {
    folder::Base base;
    base.version = version;
    return folder::BaseText(base);
  };
  const std::string ok = "ok: 7 entries, 2 Dutch, 1 German and 3 English verbs in {}\n";
  const std::string note =
      "a newer dictionary (2026.12.21) is shipped; 'verbina-data update' brings it in and keeps your own "
      "words";
  const std::string noBase =
      note + " (the folder names no dictionary it came from: seeded by an earlier build, or your own)";
  const std::string remove =
      "; removing it makes update treat the folder as one seeded by an earlier version";
  std::string damaged = baseOf("2026.12.9");
  damaged[damaged.size() - 2] ^= 1;
  const struct {
    const char* what;
    std::string base;     // "-": none; "/": a folder
    std::string shipped;  // "=": the folder itself
    bool json;
    int status;
    std::string out, err;  // {} stands for the folder
  } cases[] = {
      {"an older base", baseOf("2026.12.9"), shipped.path(), false, 0, ok + "note: " + note + "\n", ""},
      {"an older base, json", baseOf("2026.12.9"), shipped.path(), true, 0, "",
       "verbina-data check: note: " + note + "\n"},
      {"a base without a version", baseOf(""), shipped.path(), false, 0, ok + "note: " + note + "\n", ""},
      {"the same version", baseOf("2026.12.21"), shipped.path(), false, 0, ok, ""},
      {"a newer base", baseOf("2027.1.1"), shipped.path(), false, 0, ok, ""},
      {"no base", "-", shipped.path(), false, 0, ok + "note: " + noBase + "\n", ""},
      {"no version shipped", "-", unversioned.path(), false, 0, ok, ""},
      {"no shipped data found", "-", "", false, 0, ok, ""},
      {"the shipped folder itself", "-", "=", false, 0, ok, ""},
      {"a damaged base", damaged, shipped.path(), false, 1,
       "verbina.base: damaged: line 7: the checksum does not match: the file was changed or cut" + remove +
           "\n1 problem in {}\n",
       ""},
      {"a damaged base, json", damaged, shipped.path(), true, 1,
       "{\"file\":\"verbina.base\",\"record\":null,\"problem\":\"damaged: line 7: the checksum does not "
       "match: the file was changed or cut" +
           remove + "\"}\n",
       ""},
      {"a folder for a base", "/", shipped.path(), false, 1,
       "verbina.base: not a regular file" + remove + "\n1 problem in {}\n", ""},
      {"a base too long to be one", std::string(folder::MaxBaseFileBytes + 1, '0'), shipped.path(), false, 1,
       "verbina.base: 1048577 bytes, more than a base can be (1048576); not read" + remove +
           "\n1 problem in {}\n",
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    WriteFiles(dir, Healthy());
    if (c.base == "/") {
      fs::create_directory(dir.File("verbina.base"));
    } else if (c.base != "-") {
      dir.Write("verbina.base", c.base);
    }
    std::optional<std::string> found;
    if (c.shipped == "=") {
      dir.Write("verbina.version", "2026.12.21\n");
      found = dir.path();
    } else if (!c.shipped.empty()) {
      found = c.shipped;
    }
    auto place = [&dir](std::string text) {
      for (std::size_t at; (at = text.find("{}")) != std::string::npos;) text.replace(at, 2, dir.path());
      return text;
    };
    std::ostringstream out, err;
    EXPECT_EQ(data::Check(dir.path(), c.json, out, err, found), c.status);
    EXPECT_EQ(out.str(), place(c.out));
    EXPECT_EQ(err.str(), place(c.err));
  }
}

// check names a stopped writer's unfinished change and changes nothing; the next writer recovers it.
TEST(DataCheck, NamesAnUnfinishedChangeAndTheNextWriterRecoversIt) {
  TempDir dir;
  const Files healthy = Healthy();
  Files grown = healthy;
  for (int file = HolNed; file <= AngAbc; ++file)
    Of(grown, file) += std::string(static_cast<std::size_t>(LayoutOf(file).recordLength), 'x');
  WriteFiles(dir, grown);
  std::vector<JournalStep> steps;
  for (int file = HolNed; file <= AngAbc; ++file)
    steps.push_back(JournalStep::Length(file, static_cast<std::int64_t>(healthy[FileSlot(file)].size())));
  ASSERT_EQ(WriteJournal(dir.path(), steps), 0);
  const std::string journal = dir.Read(".verbina.journal");

  std::ostringstream out, err;
  EXPECT_EQ(data::Check(dir.path(), false, out, err), data::ExitProblems);
  EXPECT_EQ(
      out.str().substr(0, out.str().find('\n')),
      ".verbina.journal: an unfinished change of a stopped run; the next start of verbina, import, repair, "
      "init, update or merge recovers it: an unfinished new entry taken out");
  EXPECT_EQ(dir.Read(".verbina.journal"), journal);
  EXPECT_EQ(ReadDataFiles(dir.path()), grown);
  EXPECT_FALSE(fs::exists(dir.File(".verbina.lock")));  // check creates nothing

  std::ostringstream repaired, repairErr;
  EXPECT_EQ(data::Repair(dir.path(), repaired, repairErr), data::ExitOk);
  EXPECT_EQ(repairErr.str(),
            "verbina-data repair: recovered in " + dir.path() + ": an unfinished new entry taken out\n");
  EXPECT_EQ(repaired.str(), "nothing to repair in " + dir.path() + "\n");
  EXPECT_EQ(ReadDataFiles(dir.path()), healthy);
}

// A journal that fails its checksum is named damaged by check, and every writer refuses to guess
// what it records: repair stops before it changes anything, the journal and the files stay.
TEST(DataCheck, ADamagedJournalIsNamedAndNoWriterChangesAnything) {
  TempDir dir;
  Files grown = Healthy();
  Of(grown, HolNed) += std::string(20, 'x');
  WriteFiles(dir, grown);
  ASSERT_EQ(WriteJournal(dir.path(), {JournalStep::Length(HolNed, 140)}), 0);
  std::string journal = dir.Read(".verbina.journal");
  journal[journal.find("140")] = '2';
  dir.Write(".verbina.journal", journal);

  std::ostringstream out, err;
  EXPECT_EQ(data::Check(dir.path(), false, out, err), data::ExitProblems);
  EXPECT_EQ(
      out.str().substr(0, out.str().find('\n')),
      ".verbina.journal: damaged: no writer can recover the change it records (remove it, then repair)");
  try {
    data::Repair(dir.path(), out, err);
    ADD_FAILURE() << "repair went on";
  } catch (const ToolError& error) {
    EXPECT_EQ(std::string(error.what()),
              dir.File(".verbina.journal") +
                  ": Bad message; the unfinished change of a stopped run cannot be recovered");
  }
  EXPECT_EQ(dir.Read(".verbina.journal"), journal);
  EXPECT_EQ(ReadDataFiles(dir.path()), grown);
}

}  // namespace
}  // namespace verbina
