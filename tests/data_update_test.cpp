// update and merge on small folders: what they write and say, the second run that has nothing to
// do, a dry run, the bound, the refusals, the backups, and a run stopped at any call.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "data_tool/cli.h"
#include "data_tool/commands.h"
#include "data_tool/merge.h"
#include "folder/base.h"
#include "folder/writers.h"
#include "store/journal.h"
#include "support/faulty_files.h"
#include "support/problems.h"
#include "support/source_tables.h"

namespace verbina {
namespace {

namespace fs = std::filesystem;
using data::ExitOk;
using data::ExitProblems;
using testing::SourceLines;
using testing::TempDir;

// Every file of a folder, by name, with its bytes.
using Files = std::map<std::string, std::string>;
// Takes in whatever regular files are there, backups and the lock file included, so two equal
// snapshots show that a run neither wrote nor left anything. Directories are skipped, which lets
// the tests that put a directory in a file's place use it too.
Files Snapshot(const TempDir& dir) {
  Files files;
  for (const auto& entry : fs::directory_iterator(dir.path()))
    if (entry.is_regular_file()) files[entry.path().filename()] = dir.Read(entry.path().filename());
  return files;
}

// The files that update and merge write: the eleven, slo.utf and verbina.base.
Files Written(const TempDir& dir) {
  // The names are fixed, so backups, the lock file and a journal do not disturb a comparison of
  // two states of the folder.
  Files files;
  for (int file = 1; file <= DataFileCount; ++file) files[DataFileName(file)] = dir.Read(DataFileName(file));
  for (std::string_view name : {SpellingFileName, folder::BaseFileName})
    files[std::string(name)] = dir.Read(std::string(name));
  return files;
}

// The data files and slo.utf that these tables give.
Files FilesOf(const SourceLines& lines) {
  // Builds the tables into a folder of their own with the same helper that makes the fixtures,
  // then reads the result back. A comparison with it therefore covers the index files as well as
  // the words.
  TempDir dir;
  testing::WriteFolder(dir, testing::SourcesOf(lines));
  Files files = Written(dir);
  // The tables do not say what a base should hold, so it is left out; a test that checks the base
  // compares it separately or adds its own.
  files.erase(std::string(folder::BaseFileName));
  return files;
}

struct ToolRun {
  int status;
  std::string out, err;
};

// Runs the tool within this process, from the parsing of the arguments on. The arguments begin
// with the command, not a program name.
ToolRun Tool(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  const int status = data::RunTool(args, out, err);
  return {status, out.str(), err.str()};
}

// The shipped dictionary the folder was seeded from, the user's folder, and the newer one.
const SourceLines Old = {
    {"huis\tHaus\tdom\thouse", "kat\tKatze\tmačka\tcat", "zon\tSonne\tslnko\tsun", "boom\tBaum\tstrom\ttree",
     "fiets\tFahrrad\tbicykel\tbicycle"},
    {"gaan\tging\tgingen\tgegaan", "zijn\twas\twaren\tgeweest"},
    {"essen\tisst\taß\tgegessen"},
    {"be\twas\tbeen"},
};
// Against Old the user changed the Slovak word of zon and added muis at the end. The verb tables
// are untouched, so whatever differs there after an update came from the shipped dictionary.
const SourceLines Mine = {
    {"huis\tHaus\tdom\thouse", "kat\tKatze\tmačka\tcat", "zon\tSonne\tslniečko\tsun",
     "boom\tBaum\tstrom\ttree", "fiets\tFahrrad\tbicykel\tbicycle", "muis\tMaus\tmyš\tmouse"},
    Old.nl,
    Old.de,
    Old.en,
};
// Against Old: huis gains its mark, zon gets another English word, boom is gone and appel is new.
// With the user's own change to zon this gives at least one entry to each of the five counts:
// added, changed, removed, kept and conflicting.
const SourceLines New = {
    {"huis -n-\tHaus\tdom\thouse", "kat\tKatze\tmačka\tcat", "zon\tSonne\tslnko\tsunshine",
     "fiets\tFahrrad\tbicykel\tbicycle", "appel\tApfel\tjablko\tapple"},
    {"gaan\tging\tgingen\tgegaan", "zijn\twas\twaren\tgeweest", "doen\tdeed\tdeden\tgedaan"},
    {"essen\tisst\taß\tgegessen", "sein\tbist\twar\tgewesen"},
    {"be\twas, were\tbeen"},
};
// What update makes of Mine over Old from New.
const SourceLines Updated = {
    {"huis -n-\tHaus\tdom\thouse", "kat\tKatze\tmačka\tcat", "zon\tSonne\tslniečko\tsun",
     "fiets\tFahrrad\tbicykel\tbicycle", "appel\tApfel\tjablko\tapple", "muis\tMaus\tmyš\tmouse"},
    New.nl,
    New.de,
    New.en,
};

// The user's folder over the base of Old, and the shipped New.
struct Fixture {
  Fixture() {
    testing::WriteFolder(dir, testing::SourcesOf(Mine));
    testing::WriteBase(dir, testing::SourcesOf(Old), "2026.01.01");
    // The lock file names the process that holds the folder: this one, whatever runs.
    dir.Write(".verbina.lock", std::to_string(::getpid()) + "\n");
    // The version has to be no older than the base's 2026.01.01, or the update would be refused
    // before any merging.
    testing::WriteShipped(shipped, testing::SourcesOf(New), "2026.12.21");
  }
  // More arguments go after the fixed ones, so a test can add an option such as --dry-run without
  // repeating the paths.
  ToolRun Update(const std::vector<std::string>& more = {}) const {
    std::vector<std::string> args = {"update", "-d", dir.path(), "--from", shipped.path()};
    args.insert(args.end(), more.begin(), more.end());
    return Tool(args);
  }
  TempDir dir, shipped;
};

// The bytes of a base recorded from these tables under this version, made in a temporary folder,
// to be compared with what an update leaves.
std::string BaseText(const SourceLines& shipped, const std::string& version) {
  TempDir dir;
  testing::WriteBase(dir, testing::SourcesOf(shipped), version);
  return dir.Read(std::string(folder::BaseFileName));
}

TEST(DataUpdate, BringsTheShippedChangesInAndKeepsTheUsersWords) {
  Fixture f;
  const Files before = Written(f.dir);
  const ToolRun run = f.Update();
  ASSERT_EQ(run.status, ExitOk) << run.err;
  EXPECT_EQ(run.err, "");
  const std::string d = f.dir.path();
  // The entry counts follow from the three tables: appel added, huis changed, boom removed, kat,
  // fiets and muis kept, zon conflicting because both sides changed it. A conflict keeps the
  // user's record whole; the shipped "sunshine" is reported but not merged into it.
  EXPECT_EQ(run.out,
            "update of " + d + " (base 2026.01.01) from " + f.shipped.path() +
                " (dictionary 2026.12.21)\n"
                "entries: 1 added, 1 changed, 1 removed, 3 kept, 1 conflicting\n"
                "Dutch verbs: 1 added, 0 changed, 0 removed, 2 kept, 0 conflicting\n"
                "German verbs: 1 added, 0 changed, 0 removed, 1 kept, 0 conflicting\n"
                "English verbs: 0 added, 1 changed, 0 removed, 0 kept, 0 conflicting\n"
                "conflict: entry 3: changed by you and in the shipped dictionary; kept as you have it\n"
                "  yours:   zon | Sonne | slniečko | sun\n"
                "  shipped: zon | Sonne | slnko | sunshine\n"
                "written in " +
                d +
                ": hol.ned nem.ned slo.ned ang.ned hol.abc nem.abc slo.abc ang.abc hol.grm nem.grm ang.grm "
                "verbina.base\n"
                "the old files are kept as hol.ned.bak nem.ned.bak slo.ned.bak ang.ned.bak hol.abc.bak "
                "nem.abc.bak slo.abc.bak ang.abc.bak hol.grm.bak nem.grm.bak ang.grm.bak verbina.base.bak\n");
  Files expected = FilesOf(Updated);
  // The new base records what was shipped, not what the folder now holds. Only so can the next
  // update tell that the zon in the folder is the user's.
  expected[std::string(folder::BaseFileName)] = BaseText(New, "2026.12.21");
  EXPECT_EQ(Written(f.dir), expected);
  // The updated folder must also pass the tool's own checks, which would show word files and
  // indexes that no longer agree.
  EXPECT_EQ(testing::Problems(d), std::vector<std::string>());
  for (const auto& [name, bytes] : before)
    if (name != SpellingFileName) {
      // The backups hold the bytes from before the update, the base's among them. slo.utf is
      // passed over because it was not written.
      EXPECT_EQ(f.dir.Read(name + ".bak"), bytes) << name;
    }
  // The words with a háček are in records 2, 3 and 6 before and after: boom leaves from place 4
  // and appel comes in at 5, so muis keeps its number and the spellings do not change.
  EXPECT_FALSE(fs::exists(f.dir.File("slo.utf.bak")));  // slo.utf stays as it was

  // A second update has nothing to do and writes nothing.
  const Files done = Snapshot(f.dir);
  const ToolRun again = f.Update();
  EXPECT_EQ(again.status, ExitOk);
  // zon is no conflict any more. The base now has the shipped "sunshine", so the shipped side has
  // not changed since, and the user's differing record simply counts as kept: six entries kept in
  // all.
  EXPECT_TRUE(
      again.out.ends_with("entries: 0 added, 0 changed, 0 removed, 6 kept, 0 conflicting\n"
                          "Dutch verbs: 0 added, 0 changed, 0 removed, 3 kept, 0 conflicting\n"
                          "German verbs: 0 added, 0 changed, 0 removed, 2 kept, 0 conflicting\n"
                          "English verbs: 0 added, 0 changed, 0 removed, 1 kept, 0 conflicting\n"
                          "nothing to update: " +
                          d + " is up to date with " + f.shipped.path() + "\n"))
      << again.out;
  // The snapshot includes the backups, so this also shows that a run with nothing to do makes no
  // further ones.
  EXPECT_EQ(Snapshot(f.dir), done);

  // A newer one again: the backups of the first stay, the new ones take the next names.
  SourceLines newer = New;
  // One more shipped entry is enough to make the third run write again.
  newer.entries.push_back("brug\tBrücke\tmost\tbridge");
  testing::WriteShipped(f.shipped, testing::SourcesOf(newer), "2027.01.01");
  const ToolRun third = f.Update();
  ASSERT_EQ(third.status, ExitOk) << third.err;
  EXPECT_NE(third.out.find("the old files are kept as hol.ned.2.bak nem.ned.2.bak"), std::string::npos)
      << third.out;
  for (const auto& [name, bytes] : before)
    if (name != SpellingFileName) {
      EXPECT_EQ(f.dir.Read(name + ".bak"), bytes) << name;
    }
  // The second backup of the base is the one the first update wrote, while the plain .bak still
  // holds the base the fixture started with.
  EXPECT_EQ(f.dir.Read("verbina.base.2.bak"), expected[std::string(folder::BaseFileName)]);
}

// A folder without a base (seeded by an earlier version): a record equal to a shipped one is
// shipped, one with its Dutch and English words is the user's in its place; the next update sees
// it as overwritten and has nothing to do.
TEST(DataUpdate, WithoutABaseEqualRecordsCountAsShipped) {
  Fixture f;
  fs::remove(f.dir.File("verbina.base"));
  // One record for each way to match without a base. huis is not equal to the shipped "huis -n-",
  // so it stays as the user's own beside it; kat shares its Dutch and English words with a shipped
  // record but differs in German; muis has no counterpart.
  const SourceLines mine = {
      {"huis\tHaus\tdom\thouse", "kat\tKater\tmačka\tcat", "muis\tMaus\tmyš\tmouse"}, Old.nl, Old.de, Old.en};
  testing::WriteFolder(f.dir, testing::SourcesOf(mine));
  const ToolRun run = f.Update();
  ASSERT_EQ(run.status, ExitOk) << run.err;
  const std::string d = f.dir.path();
  // The output is cut before the list of written files, which leaves the counts and conflicts.
  // Four entries are added (huis -n-, zon, fiets, appel), huis and muis are kept, and kat
  // conflicts. The verb be conflicts too: without a base nothing shows that the user never touched
  // it.
  EXPECT_EQ(
      run.out.substr(0, run.out.find("written")),
      "update of " + d + " (no base) from " + f.shipped.path() +
          " (dictionary 2026.12.21)\n"
          "entries: 4 added, 0 changed, 0 removed, 2 kept, 1 conflicting\n"
          "Dutch verbs: 1 added, 0 changed, 0 removed, 2 kept, 0 conflicting\n"
          "German verbs: 1 added, 0 changed, 0 removed, 1 kept, 0 conflicting\n"
          "English verbs: 0 added, 0 changed, 0 removed, 0 kept, 1 conflicting\n"
          "conflict: entry 2: shipped with other words (no base tells whose they are); kept as you have it\n"
          "  yours:   kat | Kater | mačka | cat\n"
          "  shipped: kat | Katze | mačka | cat\n"
          "conflict: English verb 1: shipped with other words (no base tells whose they are); kept as you "
          "have it\n"
          "  yours:   be | was | been\n"
          "  shipped: be | was, were | been\n");
  EXPECT_EQ(f.dir.Read("verbina.base"), BaseText(New, "2026.12.21"));
  // The shipped order comes first, with the user's Kater standing in the place of the shipped kat;
  // the user's remaining records follow at the end.
  const SourceLines result = {
      {"huis -n-\tHaus\tdom\thouse", "kat\tKater\tmačka\tcat", "zon\tSonne\tslnko\tsunshine",
       "fiets\tFahrrad\tbicykel\tbicycle", "appel\tApfel\tjablko\tapple", "huis\tHaus\tdom\thouse",
       "muis\tMaus\tmyš\tmouse"},
      New.nl,
      New.de,
      Old.en,
  };
  for (const auto& [name, bytes] : FilesOf(result)) EXPECT_EQ(f.dir.Read(name), bytes) << name;
  const Files done = Snapshot(f.dir);
  // The base written by the first run makes the difference: Kater now reads as the user's change
  // to a known shipped record, so no conflict returns.
  EXPECT_NE(f.Update().out.find("nothing to update"), std::string::npos);
  EXPECT_EQ(Snapshot(f.dir), done);
}

TEST(DataUpdate, ADryRunWritesNothing) {
  Fixture f;
  const Files before = Snapshot(f.dir);
  // A dry run does the whole merge and reports it, conflicts included, and succeeds; it only stops
  // short of writing.
  const ToolRun run = f.Update({"--dry-run"});
  EXPECT_EQ(run.status, ExitOk) << run.err;
  EXPECT_TRUE(run.out.ends_with("dry run: nothing written; update would write in " + f.dir.path() +
                                ": hol.ned nem.ned slo.ned ang.ned hol.abc nem.abc slo.abc ang.abc hol.grm "
                                "nem.grm ang.grm verbina.base\n"))
      << run.out;
  EXPECT_NE(run.out.find("conflict: entry 3"), std::string::npos);
  // Neither a new base nor a backup may appear, which the full snapshot would show.
  EXPECT_EQ(Snapshot(f.dir), before);
}

// Records 1 to n of a table of entries: "woord1  Wort1  slovo1  word1" ...
std::vector<std::string> Numbered(int first, int last) {
  // Both ends are included. No two records share a word, so a record can match only the one with
  // its own number.
  std::vector<std::string> lines;
  for (int n = first; n <= last; ++n) {
    const std::string k = std::to_string(n);
    lines.push_back("woord" + k + "\tWort" + k + "\tslovo" + k + "\tword" + k);
  }
  return lines;
}

TEST(DataUpdate, OverTheBoundNothingChangesAndWhatDoesNotFitIsNamed) {
  Fixture f;
  const SourceLines old = {Numbered(1, 9997), {}, {}, {}};
  SourceLines mine = old;
  // The two records of the user's own fill the folder to exactly 9999, so every shipped addition
  // goes over the bound.
  mine.entries.insert(mine.entries.end(), {"mijn\tmein\tmoj\tmine", "ons\tunser\tnas\tours"});
  testing::WriteFolder(f.dir, testing::SourcesOf(mine));
  testing::WriteBase(f.dir, testing::SourcesOf(old), "1");
  // The newer dictionary is itself within the bound with 9999 records. Its last two are new, and
  // 9999 + 2 gives the 10001 of the message.
  testing::WriteShipped(f.shipped, testing::SourcesOf({Numbered(1, 9999), {}, {}, {}}), "2");
  const Files before = Snapshot(f.dir);
  // The dry run must give the same refusal and status as the real one, or it would promise an
  // update that cannot be done.
  for (bool dryRun : {false, true}) {
    const ToolRun run = f.Update(dryRun ? std::vector<std::string>{"--dry-run"} : std::vector<std::string>{});
    EXPECT_EQ(run.status, ExitProblems);
    // The counts are still printed on standard output before the refusal. All 9999 records of the
    // folder are kept: 9997 shipped ones and the user's two.
    EXPECT_NE(run.out.find("entries: 2 added, 0 changed, 0 removed, 9999 kept, 0 conflicting\n"),
              std::string::npos);
    EXPECT_EQ(
        run.err,
        "verbina-data update: 10001 entries would be more than the 9999 a dictionary holds; these do not fit "
        "(2 records to be added):\n"
        "  woord9998 | Wort9998 | slovo9998 | word9998\n"
        "  woord9999 | Wort9999 | slovo9999 | word9999\n"
        "verbina-data update: nothing updated\n");
    EXPECT_EQ(Snapshot(f.dir), before);
  }
}

// What update and merge refuse, saying why; nothing changes.
TEST(DataUpdate, RefusesAFolderItCannotMergeSafely) {
  // Each case spoils one thing in a fresh fixture and gives the full message. In the case of the
  // disagreeing word files, dropping the first 20 bytes of nem.ned leaves 5 records against the 6
  // of hol.ned.
  const struct {
    const char* name;
    std::function<void(const TempDir&)> spoil;
    std::string said;  // after "verbina-data update: "; {} is the folder
  } cases[] = {
      {"damaged base",
       [](const TempDir& dir) { dir.Write("verbina.base", "verbina base 1\nversion 1\nentries x\n"); },
       "{}/verbina.base: damaged: line 3: not a count of records (0 to 9999, or -); remove it to update {} "
       "as a "
       "folder without a base; nothing updated"},
      {"a base that is no file",
       [](const TempDir& dir) {
         // The file has to go first, since a directory cannot be created under a name that is
         // taken.
         fs::remove(dir.File("verbina.base"));
         fs::create_directory(dir.File("verbina.base"));
       },
       "{}/verbina.base: not a regular file; remove it to update {} as a folder without a base; nothing "
       "updated"},
      {"word files that disagree",
       [](const TempDir& dir) { dir.Write("nem.ned", dir.Read("nem.ned").substr(20)); },
       "{}: nem.ned holds 5 records, hol.ned 6 (repair mends it); nothing updated"},
      {"a cut-off verb record", [](const TempDir& dir) { dir.Write("ang.grm", dir.Read("ang.grm") + "x"); },
       "{}: ang.grm ends in a cut-off record (repair mends it); nothing updated"},
      {"an older shipped dictionary",
       [](const TempDir& dir) { testing::WriteBase(dir, testing::SourcesOf(Old), "2027.1.1"); },
       "{shipped}: its dictionary 2026.12.21 is older than 2027.1.1, which {} was seeded or last updated "
       "from; nothing updated"},
      {"a data file that is no file",
       [](const TempDir& dir) {
         fs::remove(dir.File("hol.abc"));
         fs::create_directory(dir.File("hol.abc"));
       },
       "{}/hol.abc: Is a directory; nothing updated"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    c.spoil(f.dir);
    const Files before = Snapshot(f.dir);
    const ToolRun run = f.Update();
    EXPECT_EQ(run.status, ExitProblems);
    std::string said = c.said;
    // The search starts again from the front after each replacement, so placeholders that occur
    // more than once are all filled in; it ends because the path put in holds no placeholder.
    for (std::size_t at; (at = said.find("{shipped}")) != std::string::npos;)
      said.replace(at, 9, f.shipped.path());
    for (std::size_t at; (at = said.find("{}")) != std::string::npos;) said.replace(at, 2, f.dir.path());
    EXPECT_EQ(run.err, "verbina-data update: " + said + "\n");
    // These refusals come before any report: unlike the bound, they leave standard output empty.
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(Snapshot(f.dir), before);
  }
}

// The tables merged into Mine: a row it holds, a possible correction (twice), one with a spelling,
// a repeated one, and verbs.
const SourceLines Other = {
    {"huis\tHaus\tdom\thouse", "kat\tKater\tmačka\tcat", "thee\tTee\tčaj\ttea", "kat\tKater\tmačka\tcat",
     "appel\tApfel\tjablko\tapple", "appel\tApfel\tjablko\tapple"},
    {"zijn\twas\twaren\tgeweest", "gaan\tgong\tgongen\tgegaan", "doen\tdeed\tdeden\tgedaan"},
    {},
    {"go\twent\tgone"},
};

// From the tables and from the dictionary folder they make: the same records appended, the same
// possible corrections listed, the base left as it is.
TEST(DataMerge, AppendsWhatTheFolderLacksFromTablesOrAFolder) {
  TempDir tables, dictionary;
  testing::WriteSources(tables, Other);
  testing::WriteFolder(dictionary, testing::SourcesOf(Other));
  // The same records in two forms. Tables and a dictionary folder have to be recognised for what
  // they are and lead to the same result, with only the first line of the report telling them
  // apart.
  for (const TempDir* source : {&tables, &dictionary}) {
    Fixture f;
    const std::string base = f.dir.Read("verbina.base");
    const ToolRun run = Tool({"merge", "-d", f.dir.path(), source->path()});
    ASSERT_EQ(run.status, ExitOk) << run.err;
    EXPECT_EQ(run.err, "");
    const std::string d = f.dir.path();
    // The six entries of the source add up as 2 + 3 + 1. thee and appel are added and the first
    // Kater is a possible correction; huis, the second Kater and the second appel count as already
    // there. The numbers in the corrections are those of the folder's records: gaan is second in
    // the source but Dutch verb 1 here. nem.grm is not written because no German verb was added,
    // while slo.utf is, for the spelling of čaj.
    EXPECT_EQ(
        run.out,
        "merge of the " + std::string(source == &tables ? "tables" : "dictionary") + " in " + source->path() +
            " into " + d +
            "\n"
            "entries: 2 added, 3 already there, 1 possible correction\n"
            "Dutch verbs: 1 added, 1 already there, 1 possible correction\n"
            "German verbs: 0 added, 0 already there, 0 possible corrections\n"
            "English verbs: 1 added, 0 already there, 0 possible corrections\n"
            "possible correction: entry 2: the source has it with other words; not applied\n"
            "  yours:   kat | Katze | mačka | cat\n"
            "  source:  kat | Kater | mačka | cat\n"
            "possible correction: Dutch verb 1: the source has it with other words; not applied\n"
            "  yours:   gaan | ging | gingen | gegaan\n"
            "  source:  gaan | gong | gongen | gegaan\n"
            "written in " +
            d +
            ": hol.ned nem.ned slo.ned ang.ned hol.abc nem.abc slo.abc ang.abc hol.grm ang.grm slo.utf\n"
            "the old files are kept as hol.ned.bak nem.ned.bak slo.ned.bak ang.ned.bak hol.abc.bak "
            "nem.abc.bak slo.abc.bak ang.abc.bak hol.grm.bak ang.grm.bak slo.utf.bak\n");
    SourceLines merged = Mine;
    // Additions go to the end in the order of the source, so the records the folder had keep their
    // numbers.
    merged.entries.insert(merged.entries.end(), {"thee\tTee\tčaj\ttea", "appel\tApfel\tjablko\tapple"});
    merged.nl.push_back("doen\tdeed\tdeden\tgedaan");
    merged.en.push_back("go\twent\tgone");
    for (const auto& [name, bytes] : FilesOf(merged)) EXPECT_EQ(f.dir.Read(name), bytes) << name;
    // A merge brings in records that were not shipped. Leaving the base alone lets a later update
    // still treat them as the user's own.
    EXPECT_EQ(f.dir.Read("verbina.base"), base);

    const Files done = Snapshot(f.dir);
    // The source now has nothing to add. Its possible corrections are still not applied, and they
    // alone do not count as something to merge.
    const ToolRun again = Tool({"merge", "-d", d, "--dry-run", source->path()});
    EXPECT_TRUE(again.out.ends_with("nothing to merge: no record of " + source->path() +
                                    " is to be added to " + d + "\n"))
        << again.out;
    EXPECT_EQ(Snapshot(f.dir), done);
  }
}

TEST(DataMerge, RefusesTablesWithProblemsAndRecordsPastTheBound) {
  Fixture f;
  TempDir source;
  SourceLines bad = Other;
  bad.entries.push_back("x\ty");
  testing::WriteSources(source, bad);
  const Files before = Snapshot(f.dir);
  ToolRun run = Tool({"merge", "-d", f.dir.path(), source.path()});
  EXPECT_EQ(run.status, ExitProblems);
  EXPECT_EQ(run.err, source.File("entries.tsv") + ":8:3: slovak is missing\n" + source.File("entries.tsv") +
                         ":8:4: english is missing\nverbina-data merge: 2 problems, nothing merged\n");
  // One bad row holds back the good ones as well: a merge takes the whole source or none of it.
  EXPECT_EQ(Snapshot(f.dir), before);

  // The folder holds 6 entries, so 9993 more would fit. The records past that, 9994 and 9995, are
  // the ones named.
  testing::WriteSources(source, {Numbered(1, 9995), {}, {}, {}});
  run = Tool({"merge", "-d", f.dir.path(), source.path()});
  EXPECT_EQ(run.status, ExitProblems);
  EXPECT_EQ(
      run.err,
      "verbina-data merge: 10001 entries would be more than the 9999 a dictionary holds; these do not fit (2 "
      "records to be added):\n"
      "  woord9994 | Wort9994 | slovo9994 | word9994\n"
      "  woord9995 | Wort9995 | slovo9995 | word9995\n"
      "verbina-data merge: nothing merged\n");
  EXPECT_EQ(Snapshot(f.dir), before);
}

TEST(DataUpdate, UsageAndAFolderInUse) {
  Fixture f;
  const std::string d = f.dir.path();
  // These calls are wrong in themselves: a missing source, an option without its value, a stray
  // argument, and an option that merge is not given. None of them may reach the folder.
  EXPECT_EQ(Tool({"merge", "-d", d}).err,
            "verbina-data merge: missing SOURCE ('verbina-data merge --help' shows the usage)\n");
  EXPECT_EQ(Tool({"update", "-d", d, "--from"}).status, data::ExitUsage);
  EXPECT_EQ(Tool({"update", "-d", d, "extra"}).status, data::ExitUsage);
  EXPECT_EQ(Tool({"merge", "-d", d, "--from", f.shipped.path(), f.shipped.path()}).status, data::ExitUsage);
  const Files before = Snapshot(f.dir);
  {
    // The lock is held by this same process, and the tool must still be turned away. The block
    // ends the hold before the folder is compared.
    FolderLock writer;
    // An empty text means the lock was taken; without it the refusals below would prove nothing.
    ASSERT_EQ(writer.Take(d), "");
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"update", "-d", d, "--from", f.shipped.path()},
          std::vector<std::string>{"merge", "-d", d, f.shipped.path()}}) {
      const ToolRun run = Tool(args);
      // A folder in use gives the usage status, not the one for problems in the data.
      EXPECT_EQ(run.status, data::ExitUsage);
      EXPECT_EQ(run.err,
                "verbina-data " + args[0] + ": " + FolderInUseText(d, ::getpid()) + "; nothing changed\n");
    }
  }
  EXPECT_EQ(Snapshot(f.dir), before);
}

// update and merge stopped at each of their file calls, killed or failed there: the folder holds
// its old files, or (with a journal) the new ones once the next writer has run; the base goes
// with the data files.
TEST(DataUpdate, StoppedAtAnyCallUpdateAndMergeLeaveTheOldFilesOrTheNew) {
  TempDir tables;
  testing::WriteSources(tables, Other);
  struct Writer {
    const char* name;
    // The functions behind the commands are called directly because they take the file system to
    // work through, which is where the faults are put in. Their status is ignored: the test judges
    // the folder, not the answer.
    std::function<void(const Fixture&, FileSystem&)> run;
  };
  const Writer writers[] = {
      {"update",
       [](const Fixture& f, FileSystem& fileSystem) {
         std::ostringstream out, err;
         data::Update(f.dir.path(), f.shipped.path(), false, out, err, fileSystem);
       }},
      {"merge",
       [&tables](const Fixture& f, FileSystem& fileSystem) {
         std::ostringstream out, err;
         data::Merge(f.dir.path(), tables.path(), false, out, err, fileSystem);
       }},
  };
  for (const Writer& writer : writers) {
    Files old, fresh;
    long calls = 0;
    {
      // An undisturbed run first. It gives the two states a stopped run may end in, and the number
      // of file calls, which is the number of places to stop at.
      Fixture f;
      old = Written(f.dir);
      testing::FaultyFileSystem counting;
      writer.run(f, counting);
      calls = counting.calls;
      fresh = Written(f.dir);
      // If the writer changed nothing, old and new would be the same and the checks below would
      // pass whatever happened.
      ASSERT_NE(old, fresh);
    }
    // The two ways to stop differ in what can still run: after a failed call the writer gets an
    // error and can tidy up, after a kill it can do nothing more.
    for (const bool kill : {false, true}) {
      std::array<long, 2> outcomes{};  // old, new
      for (long n = 1; n <= calls; ++n) {
        SCOPED_TRACE(std::string(writer.name) + (kill ? " killed" : " failed") + " at call " +
                     std::to_string(n) + " of " + std::to_string(calls));
        // Each stop starts from a new fixture, since the one before may have been left changed.
        Fixture f;
        if (kill) {
          ASSERT_TRUE(testing::KilledAtCall(n, [&](FileSystem& faulty) { writer.run(f, faulty); }));
        } else {
          testing::FaultyFileSystem faulty;
          faulty.FailCall(n, EIO);
          // A failed call may surface as a ToolError or be dealt with inside the writer; both are
          // accepted, as only the state of the folder counts.
          try {
            writer.run(f, faulty);
          } catch (const ToolError&) {
          }
        }
        // This has to be looked at before the next writer takes the folder, because that writer
        // finishes what a journal describes.
        const bool journal = fs::exists(f.dir.File(std::string(JournalFileName)));
        if (!journal) {
          const Files stopped = Written(f.dir);
          // Without a journal nothing will mend the folder later, so it must already be entirely
          // old or entirely new. With one, a mixture is allowed at this point and is not checked.
          EXPECT_TRUE(stopped == old || stopped == fresh);
        }
        std::ostringstream said;
        // Stands for the next writer of any kind: taking the folder for writing is what completes
        // an interrupted run.
        folder::LockForWriting(f.dir.path(), "update", said);
        const Files now = Written(f.dir);
        EXPECT_TRUE(now == old || now == fresh);
        if (journal) {
          // A journal means the new files were ready, so the run is carried forward to them and
          // not taken back.
          EXPECT_EQ(now, fresh);
        }
        ++outcomes[now == fresh ? 1 : 0];
        // No file with a leading dot may be left behind except the lock file, which rules out
        // leftovers under such names once the next writer has been.
        for (const auto& entry : fs::directory_iterator(f.dir.path()))
          EXPECT_FALSE(entry.path().filename().string().starts_with(".") &&
                       entry.path().filename() != ".verbina.lock")
              << entry.path().filename();
      }
      // Both outcomes must have occurred over all the stops. If one were missing, the loop would
      // not have covered both sides of the moment when the new files take over.
      EXPECT_GT(outcomes[0], 0);
      EXPECT_GT(outcomes[1], 0);
    }
  }
}

}  // namespace
}  // namespace verbina
