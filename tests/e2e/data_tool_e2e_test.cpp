// The real verbina-data binary: help, usage errors, a whole round of its commands, its default
// folder, and init finding the shipped data in the build tree and in an install prefix.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/process.h"
#include "e2e/test_files.h"
#include "e2e/tmux_session.h"

namespace verbina::e2e {
namespace {

namespace fs = std::filesystem;

// The macros must expand to string literals, since the path is joined by literal concatenation.
// Most tests below compare a folder's data files with the ones here.
const std::string ShippedInBuild = VERBINA_BUILD_DIR "/share/verbina";
const std::string Sources = VERBINA_SOURCE_DIR "/data";

// Takes the arguments by value because the program's path is inserted in front of them; an empty
// list therefore runs the tool with no command at all.
ProcessResult Tool(std::vector<std::string> args, const ProcessOptions& options = {}) {
  args.insert(args.begin(), VERBINA_DATA_BINARY);
  return RunProcess(args, options);
}

// A folder of the test's own.
struct Folder {
  // Must stay declared before path: members are initialised in declaration order, and path is read
  // from temp.
  testing::TempDir temp;
  std::string path = temp.path();
  std::string File(const std::string& name) const { return path + "/" + name; }
};

TEST(DataToolE2E, HelpForTheToolAndEachCommand) {
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"--help"}, {"-h"}, {"help"}}) {
    ProcessResult r = Tool(args);
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.out.starts_with("Usage: verbina-data COMMAND")) << r.out;
    EXPECT_EQ(r.err, "");
  }
  for (const char* command : {"import", "export", "check", "repair", "lookup", "init", "update", "merge"}) {
    SCOPED_TRACE(command);
    for (const char* help : {"--help", "-h"}) {
      ProcessResult r = Tool({command, help});
      EXPECT_EQ(r.status, 0);
      EXPECT_TRUE(r.out.starts_with("Usage: verbina-data " + std::string(command) + " [-d DIR]")) << r.out;
      EXPECT_NE(r.out.find("-d DIR, --dir DIR"), std::string::npos);
      EXPECT_EQ(r.err, "");
    }
    // Both spellings must print the same text, so the help of a command has one wording to keep up
    // to date.
    EXPECT_EQ(Tool({"help", command}).out, Tool({command, "--help"}).out);
  }
}

// Status 2 is kept for a command line the tool cannot accept; a well-formed command that fails
// ends with 1, as the next test checks. Comparing the whole of stderr, newline included, also
// catches a second line of output.
TEST(DataToolE2E, UsageErrorsAreOneLineAndStatusTwo) {
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  // A missing value and an empty one are different errors: a closing -d "needs a value", while -d
  // followed by an empty string "needs a folder".
  const Case cases[] = {
      {{}, "verbina-data: no command given ('verbina-data --help' lists the commands)"},
      {{"sort"}, "verbina-data: unknown command \"sort\" ('verbina-data --help' lists the commands)"},
      {{"import"}, "verbina-data import: missing SOURCES ('verbina-data import --help' shows the usage)"},
      {{"export", "a", "b"},
       "verbina-data export: unexpected argument \"b\" ('verbina-data export --help' shows the usage)"},
      {{"check", "--fix"},
       "verbina-data check: unknown option \"--fix\" ('verbina-data check --help' shows the usage)"},
      {{"repair", "--json"},
       "verbina-data repair: unknown option \"--json\" ('verbina-data repair --help' shows the usage)"},
      {{"lookup", "--lang", "x", "huis"},
       "verbina-data lookup: --lang takes h (Dutch), n (German), s (Slovak) or a (English), not \"x\" "
       "('verbina-data lookup --help' shows the usage)"},
      {{"lookup", "huis", "-d"},
       "verbina-data lookup: -d needs a value ('verbina-data lookup --help' shows the usage)"},
      {{"init", "-d", ""},
       "verbina-data init: -d needs a folder ('verbina-data init --help' shows the usage)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.err);
    ProcessResult r = Tool(c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err + "\n");
  }
}

TEST(DataToolE2E, FailuresAreOneLineAndStatusOne) {
  Folder folder;
  // The temporary stream is closed at the end of the statement, so the text is on disk before the
  // tool runs.
  std::ofstream(folder.File("plain")) << "not a folder";
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  // The paths are chosen to reach different failures: none does not exist, plain is a regular file
  // where a folder is expected, plain/x cannot be created beneath a regular file, and folder.path
  // exists but has no data files in it.
  const Case cases[] = {
      {{"check", "-d", folder.File("none")},
       "verbina-data check: " + folder.File("none") + ": No such file or directory"},
      {{"lookup", "-d", folder.File("plain"), "huis"},
       "verbina-data lookup: " + folder.File("plain") + ": not a folder"},
      {{"import", "-d", folder.File("plain") + "/x", Sources},
       "verbina-data import: " + folder.File("plain") + "/x: cannot create the folder: Not a directory"},
      {{"export", "-d", folder.path, folder.File("out")},
       "verbina-data export: " + folder.path + " holds no data files"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.err);
    ProcessResult r = Tool(c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err + "\n");
  }
}

// A FIFO at a data file's name is named, never waited on for a writer that never comes: the
// program ends before it touches the terminal, and each command of the tool ends naming it
// (`timeout` ends one that waits, with status 124). Nothing is changed.
TEST(DataToolE2E, AFifoAtADataFileIsNamedNotWaitedOn) {
  TmuxSession session;
  const std::string& dir = session.Directory();
  WriteEntries(dir);
  // Taken while the data is still whole: it supplies the text that replaces the FIFO at the end
  // and the state to compare with.
  const std::vector<std::string> before = DataFiles(dir);
  // mkfifo fails on a name that exists, so the regular file has to go first.
  fs::remove(session.Path("slo.ned"));
  ASSERT_EQ(::mkfifo(session.Path("slo.ned").c_str(), 0644), 0);

  session.Start({VERBINA_BINARY, dir});
  const std::optional<int> status = session.WaitForExit();
  ASSERT_TRUE(status) << session.Screen();
  EXPECT_EQ(*status, 2);
  EXPECT_TRUE(session.Screen().Contains("verbina: " + dir + "/slo.ned: not a regular file"))
      << session.Screen();
  EXPECT_EQ(session.TerminalRestoreProblems(), "");

  Folder out;
  struct Case {
    std::vector<std::string> args;
    std::string out, err;  // out: how it starts
  };
  const std::string named = dir + "/slo.ned: not a regular file";
  const Case cases[] = {
      {{"check", "-d", dir}, "slo.ned: not a regular file\n", ""},
      {{"lookup", "-d", dir, "huis"}, "", "verbina-data lookup: " + named + "\n"},
      {{"export", "-d", dir, out.path}, "", "verbina-data export: " + named + "\n"},
      {{"repair", "-d", dir}, "", "verbina-data repair: " + named + "\n"},
      {{"import", "-d", dir, Sources}, "", "verbina-data import: " + named + "; nothing imported\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front());
    // timeout passes on the status of a command that ends by itself, so the expected 1 comes from
    // the tool.
    std::vector<std::string> args = {"timeout", "20", VERBINA_DATA_BINARY};
    args.insert(args.end(), c.args.begin(), c.args.end());
    ProcessResult r = RunProcess(args);
    EXPECT_EQ(r.status, 1);
    // Every string starts with an empty one, so the second half is needed: a case that expects no
    // output must also get none.
    EXPECT_TRUE(r.out.starts_with(c.out) && r.out.empty() == c.out.empty()) << r.out;
    EXPECT_EQ(r.err, c.err);
  }
  // Still a FIFO, so neither repair nor import has put a regular file in its place.
  EXPECT_TRUE(fs::is_fifo(session.Path("slo.ned")));
  // Opening a FIFO for writing blocks until there is a reader, so it is removed before the file is
  // written again.
  fs::remove(session.Path("slo.ned"));
  // Element 2 holds the contents of slo.ned. With it back in place, the comparison shows whether
  // the other data files were left as they were.
  session.WriteFile("slo.ned", before[2]);
  EXPECT_EQ(DataFiles(dir), before);
  EXPECT_TRUE(fs::is_empty(out.path));
}

// The number of entries in the shipped sources: the lines of entries.tsv after its header.
long SourceEntries() {
  std::ifstream in(std::string(Sources) + "/entries.tsv");
  long lines = 0;
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) ++lines;
  // A header, five entries and a blank last line count as 6, giving 5. A file that cannot be
  // opened gives -1.
  return lines - 1;
}

TEST(DataToolE2E, ImportCheckLookupExportRepair) {
  Folder folder;
  const std::string dir = folder.File("dictionary");
  // The folder does not exist yet, since File just builds a path; import has to create it.
  ProcessResult imported = Tool({"import", "-d", dir, Sources});
  ASSERT_EQ(imported.status, 0) << imported.err;
  EXPECT_TRUE(imported.out.starts_with("imported ")) << imported.out;
  EXPECT_EQ(DataFiles(dir), DataFiles(ShippedInBuild));

  ProcessResult checked = Tool({"check", "-d", dir});
  EXPECT_EQ(checked.status, 0) << checked.out;
  EXPECT_TRUE(checked.out.starts_with("ok: ")) << checked.out;

  ProcessResult found = Tool({"lookup", "-d", dir, "--json", "--lang", "s", "dáždnik"});
  EXPECT_EQ(found.status, 0) << found.err;
  EXPECT_NE(found.out.find("\"slovak\":\"dáždnik\""), std::string::npos) << found.out;
  EXPECT_EQ(Lines(found.out).size(), 1u);
  // Spells the folder option as --dir=DIR, and the next lookup but one as -dDIR, so the joined
  // forms are covered beside -d DIR. The word strasse has to find Straße, so ß matches ss and case
  // is ignored.
  ProcessResult table = Tool({"lookup", "--dir=" + dir, "strasse"});
  EXPECT_EQ(table.status, 0);
  EXPECT_EQ(Lines(table.out).front().substr(0, 5), "Dutch");
  EXPECT_NE(table.out.find("Straße"), std::string::npos);
  // After -- the word -zzz is no longer an option. Status 1 means it was looked up and not found;
  // taken as an option it would be a usage error with status 2.
  EXPECT_EQ(Tool({"lookup", "-d" + dir, "--", "-zzz"}).status, 1);
  ProcessResult near = Tool({"lookup", "-d", dir, "hiuse"});
  EXPECT_EQ(near.status, 1);
  EXPECT_EQ(near.out, "");
  // The comma after house means that at least one more suggestion follows; the rest of the list is
  // left open.
  EXPECT_TRUE(
      near.err.starts_with("verbina-data lookup: nothing found for \"hiuse\"\n"
                           "verbina-data lookup: did you mean: house, "))
      << near.err;

  const std::string exported = folder.File("exported");
  ASSERT_EQ(Tool({"export", "-d", dir, exported}).status, 0);
  ASSERT_EQ(Tool({"import", "-d", folder.File("again"), exported}).status, 0);
  // Export loses nothing that import needs: going out to source files and back in gives the same
  // data files.
  EXPECT_EQ(DataFiles(folder.File("again")), DataFiles(dir));

  // Two index records exchanged by hand: check names them, repair mends them.
  std::string index = Read(dir + "/nem.abc");
  // Records are 25 bytes long, so the first is bytes 0 to 24 and the second bytes 25 to 49. The
  // first is copied before it is overwritten, and the file keeps its length, so the order is the
  // one thing wrong with it.
  std::string first = index.substr(0, 25);
  index.replace(0, 25, index.substr(25, 25));
  index.replace(25, 25, first);
  std::ofstream(dir + "/nem.abc", std::ios::binary | std::ios::trunc) << index;
  ProcessResult damaged = Tool({"check", "-d", dir});
  EXPECT_EQ(damaged.status, 1);
  // The damage shows at record 2, the first one that can be compared with a record before it.
  EXPECT_TRUE(damaged.out.starts_with("nem.abc, record 2: out of order: ")) << damaged.out;
  ProcessResult repaired = Tool({"repair", "-d", dir});
  EXPECT_EQ(repaired.status, 0) << repaired.err;
  // Exchanging two records puts both in the wrong place, hence 2 changed out of as many records as
  // the sources have entries.
  EXPECT_EQ(Lines(repaired.out),
            (std::vector<std::string>{"nem.abc: rebuilt from nem.ned (2 of " +
                                          std::to_string(SourceEntries()) + " records changed)",
                                      "the old files are kept in " + dir + ": nem.abc.bak"}));
  EXPECT_EQ(Tool({"check", "-d", dir}).status, 0);
  EXPECT_EQ(DataFiles(dir), DataFiles(ShippedInBuild));
  // The backup is the damaged index as repair found it, not the rebuilt one.
  EXPECT_EQ(Read(dir + "/nem.abc.bak"), index);
}

TEST(DataToolE2E, DefaultFolderIsTheProgramsFolder) {
  Folder folder;
  ProcessOptions own;
  // Both variables are set, so this shows that VERBINA_DIR wins. Its folder is used as it is,
  // while the folders taken from XDG_DATA_HOME and HOME get verbina added below.
  own.set = {{"VERBINA_DIR", folder.File("own")}, {"XDG_DATA_HOME", folder.File("data")}};
  ProcessResult r = Tool({"init"}, own);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(DataFiles(folder.File("own")), DataFiles(ShippedInBuild));
  EXPECT_FALSE(fs::exists(folder.File("data")));

  ProcessOptions xdg;
  // An empty VERBINA_DIR counts as not set, so the choice falls to XDG_DATA_HOME, ahead of HOME.
  xdg.set = {{"VERBINA_DIR", ""}, {"XDG_DATA_HOME", folder.File("data")}, {"HOME", folder.File("home")}};
  r = Tool({"init"}, xdg);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(DataFiles(folder.File("data/verbina")), DataFiles(ShippedInBuild));

  ProcessOptions home;  // an XDG_DATA_HOME that is not an absolute path is ignored
  home.set = {{"XDG_DATA_HOME", "relative"}, {"HOME", folder.File("home")}};
  home.unset = {"VERBINA_DIR"};
  // Running inside the test's folder means that a relative path, if it were used, would end up
  // where the check for relative looks.
  home.directory = folder.path;
  r = Tool({"init"}, home);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(DataFiles(folder.File("home/.local/share/verbina")), DataFiles(ShippedInBuild));
  EXPECT_FALSE(fs::exists(folder.File("relative")));
  // check without -d finds what init has just written, so the two commands agree on the default
  // folder.
  EXPECT_EQ(Tool({"check"}, home).status, 0);

  ProcessOptions none;
  // Unset explicitly, because the environment the tests run in may well have HOME and the others.
  none.unset = {"VERBINA_DIR", "XDG_DATA_HOME", "HOME"};
  r = Tool({"check"}, none);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "verbina-data check: HOME is not set: give the folder with -d DIR\n");
}

TEST(DataToolE2E, InitFindsTheShippedFilesInTheBuildTree) {
  Folder folder;
  ProcessResult r = Tool({"init", "-d", folder.path});
  EXPECT_EQ(r.status, 0) << r.err;
  // The whole line is compared, so the order of the names and both folders are part of what is
  // expected.
  EXPECT_EQ(r.out,
            "copied hol.ned nem.ned slo.ned ang.ned hol.abc nem.abc slo.abc ang.abc hol.grm nem.grm ang.grm "
            "slo.utf "
            "from " +
                ShippedInBuild + " into " + folder.path + "\n");
  EXPECT_EQ(DataFiles(folder.path), DataFiles(ShippedInBuild));
}

// Over the file size limit init fails in one line and copies nothing, rather than being killed by
// SIGXFSZ part way; the next init copies all eleven files.
TEST(DataToolE2E, InitOverTheFileSizeLimitCopiesNothing) {
  Folder folder;
  const std::string dir = folder.File("d");
  // The shell sets the limit and exec replaces it with the tool, which keeps the limit and hands
  // its own status back. The tool and the folder arrive as $0 and $1, so their paths need no
  // quoting inside the script.
  ProcessResult r =
      RunProcess({"/bin/sh", "-c", "ulimit -f 200; exec \"$0\" init -d \"$1\"", VERBINA_DATA_BINARY, dir});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  // The name in the message is a hidden one derived from hol.abc: the data is written to a
  // temporary file beside its final place.
  EXPECT_TRUE(r.err.starts_with("verbina-data init: " + dir + "/.hol.abc.verbina-")) << r.err;
  EXPECT_TRUE(r.err.ends_with(": File too large\n")) << r.err;
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  // The lock file is all that may remain: no temporary file, and none of the .ned files that init
  // names ahead of hol.abc.
  EXPECT_EQ(names, std::vector<std::string>{".verbina.lock"});

  // Runs in the same folder, so the lock file left there must not stop a later init.
  r = Tool({"init", "-d", dir});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.out.starts_with("copied hol.ned nem.ned slo.ned ang.ned hol.abc")) << r.out;
  EXPECT_EQ(DataFiles(dir), DataFiles(ShippedInBuild));
  EXPECT_EQ(Tool({"check", "-d", dir}).status, 0);
}

TEST(DataToolE2E, InstallPutsProgramToolAndDataInPlaceAndInitFindsThem) {
  Folder folder;
  const std::string prefix = folder.File("prefix");
  ProcessResult install = RunProcess({VERBINA_CMAKE, "--install", VERBINA_BUILD_DIR, "--prefix", prefix});
  ASSERT_EQ(install.status, 0) << install.out << install.err;
  EXPECT_TRUE(fs::exists(prefix + "/bin/verbina"));
  // Fatal, unlike the check before it, because the rest of the test runs this binary.
  ASSERT_TRUE(fs::exists(prefix + "/bin/verbina-data"));
  EXPECT_EQ(DataFiles(prefix + "/share/verbina"), DataFiles(ShippedInBuild));

  const std::string dir = folder.File("dictionary");
  ProcessResult r = RunProcess({prefix + "/bin/verbina-data", "init", "-d", dir});
  EXPECT_EQ(r.status, 0) << r.err;
  // The installed data equals the data in the build tree, so comparing files cannot tell which of
  // them init used. The folder it prints can.
  EXPECT_NE(r.out.find(" from " + prefix + "/share/verbina into "), std::string::npos) << r.out;
  EXPECT_EQ(DataFiles(dir), DataFiles(ShippedInBuild));
}

}  // namespace
}  // namespace verbina::e2e
