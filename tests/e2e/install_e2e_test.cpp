// What an installation holds: manual pages that mandoc finds nothing to lint in, the bash
// completion of verbina-data, and the Debian package, extracted into a folder of its own and run
// from there so that its paths are proven without installing it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/process.h"
#include "e2e/program_steps.h"
#include "e2e/test_files.h"
#include "e2e/tmux_session.h"
#include "support/temp_folder.h"

namespace verbina::e2e {
namespace {

namespace fs = std::filesystem;

const std::string Source = VERBINA_SOURCE_DIR;

TEST(ManualPagesE2E, MandocLintFindsNothing) {
  for (const char* page : {"verbina.1", "verbina-data.1"}) {
    SCOPED_TRACE(page);
    ProcessResult r = RunProcess({"mandoc", "-Tlint", Source + "/docs/man/" + page});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out + r.err, "");
  }
}

TEST(CompletionE2E, OffersCommandsOptionsLanguagesAndFolders) {
  testing::TempDir folder;
  fs::create_directories(folder.File("tables"));
  fs::create_directories(folder.File("todo"));
  std::ofstream(folder.File("tally.txt")) << "a file, not offered";
  // Completes the last word of the line as bash would on Tab and prints the candidates.
  const std::string script =
      "source /usr/share/bash-completion/bash_completion || exit 3\n"
      "source \"$1\" || exit 3\n"
      "shift\n"
      "COMP_WORDS=(\"$@\"); COMP_CWORD=$((${#COMP_WORDS[@]} - 1))\n"
      "COMP_LINE=\"${COMP_WORDS[*]}\"; COMP_POINT=${#COMP_LINE}\n"
      "complete -p verbina-data >/dev/null || exit 4\n"
      "_verbina_data verbina-data \"${COMP_WORDS[COMP_CWORD]}\" \"${COMP_WORDS[COMP_CWORD-1]}\"\n"
      "printf '%s\\n' \"${COMPREPLY[@]}\" | sort\n";
  struct Case {
    std::vector<std::string> words;  // the line, its last word the one being completed
    std::vector<std::string> offered;
  };
  const Case cases[] = {
      {{"verbina-data", ""}, {"check", "export", "help", "import", "init", "lookup", "repair"}},
      {{"verbina-data", "lookup", "--"}, {"--dir", "--help", "--json", "--lang"}},
      {{"verbina-data", "import", "--"}, {"--dir", "--fix", "--help"}},
      {{"verbina-data", "-d", "x", "re"}, {"repair"}},
      {{"verbina-data", "lookup", "--lang", ""}, {"a", "h", "n", "s"}},
      {{"verbina-data", "help", "ex"}, {"export"}},
      {{"verbina-data", "check", "-d", "t"}, {"tables", "todo"}},
      {{"verbina-data", "import", "ta"}, {"tables"}},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& word : c.words) line += word + " ";
    SCOPED_TRACE(line);
    std::vector<std::string> argv = {"bash", "--norc",   "-c",
                                     script, "complete", Source + "/packaging/verbina-data.bash-completion"};
    argv.insert(argv.end(), c.words.begin(), c.words.end());
    ProcessOptions options;
    options.directory = folder.path();
    ProcessResult r = RunProcess(argv, options);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Lines(r.out), c.offered) << r.out;
  }
}

// The package made from this build tree with CPack into a temporary folder.
class PackageE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string cpack = (fs::path(VERBINA_CMAKE).parent_path() / "cpack").string();
    ProcessResult made = RunProcess(
        {cpack, "--config", VERBINA_BUILD_DIR "/CPackConfig.cmake", "-G", "DEB", "-B", folder.File("out")});
    ASSERT_EQ(made.status, 0) << made.out << made.err;
    ProcessResult arch = RunProcess({"dpkg", "--print-architecture"});
    ASSERT_EQ(arch.status, 0);
    deb = folder.File("out/verbina_1.50_" + Lines(arch.out).at(0) + ".deb");
    ASSERT_TRUE(fs::exists(deb)) << made.out;
  }
  std::string Field(const std::string& name) const {
    return Lines(RunProcess({"dpkg-deb", "-f", deb, name}).out).at(0);
  }

  testing::TempDir folder;
  std::string deb;
};

TEST_F(PackageE2E, HoldsTheProgramsDataAndDocumentsAndRunsFromWhereverItIsUnpacked) {
  EXPECT_EQ(Field("Package"), "verbina");
  EXPECT_EQ(Field("Version"), "1.50");
  EXPECT_EQ(Field("Section"), "text");
  EXPECT_EQ(Field("Priority"), "optional");
  EXPECT_NE(Field("Depends").find("libncursesw6"), std::string::npos);  // computed from the binaries
  EXPECT_NE(Field("Description"), "");

  const std::string root = folder.File("root");
  ASSERT_EQ(RunProcess({"dpkg-deb", "-x", deb, root}).status, 0);
  std::vector<std::string> wanted = {"usr/bin/verbina",
                                     "usr/bin/verbina-data",
                                     "usr/share/man/man1/verbina.1.gz",
                                     "usr/share/man/man1/verbina-data.1.gz",
                                     "usr/share/doc/verbina/README.md",
                                     "usr/share/doc/verbina/copyright",
                                     "usr/share/doc/verbina/changelog.gz",
                                     "usr/share/bash-completion/completions/verbina-data"};
  for (const char* name : DataFileNames) wanted.push_back(std::string("usr/share/verbina/") + name);
  wanted.push_back("usr/share/verbina/verbina.version");
  for (const std::string& path : wanted) EXPECT_TRUE(fs::is_regular_file(root + "/" + path)) << path;
  EXPECT_EQ(Read(root + "/usr/share/verbina/slo.ned"), Read(VERBINA_BUILD_DIR "/share/verbina/slo.ned"));

  ProcessResult version = RunProcess({root + "/usr/bin/verbina", "--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "verbina " + Field("Version") + "\n");

  // The data tool finds the package's data beside its own folder.
  const std::string dictionary = folder.File("dictionary");
  ProcessResult init = RunProcess({root + "/usr/bin/verbina-data", "init", "-d", dictionary});
  EXPECT_EQ(init.status, 0) << init.err;
  EXPECT_NE(init.out.find(" from " + root + "/usr/share/verbina into " + dictionary), std::string::npos)
      << init.out;
  ProcessResult lookup = RunProcess({root + "/usr/bin/verbina-data", "lookup", "Haus", "-d", dictionary});
  EXPECT_EQ(lookup.status, 0) << lookup.err;
  ASSERT_GE(Lines(lookup.out).size(), 2u) << lookup.out;
  EXPECT_EQ(Lines(lookup.out)[1].substr(0, 24), "huis -n-        Haus    ") << lookup.out;

  // So does the program, seeding the user's folder on its first start.
  TmuxSession session;
  ASSERT_NO_FATAL_FAILURE(
      StartAtMainScreen(session, {"env", "-u", "VERBINA_DIR", "-u", "XDG_DATA_HOME",
                                  "HOME=" + session.Path("home"), root + "/usr/bin/verbina"}));
  QuitFromMainScreen(session);
  for (const char* name : DataFileNames)
    EXPECT_EQ(Read(session.Path("home/.local/share/verbina/") + name),
              Read(root + "/usr/share/verbina/" + name))
        << name;
  // Its base names the version installed beside the data files.
  EXPECT_TRUE(Read(session.Path("home/.local/share/verbina/verbina.base"))
                  .starts_with("verbina base 1\nversion " + Read(Source + "/data/VERSION")));
}

TEST_F(PackageE2E, LintianFindsNoError) {
  ProcessResult r = RunProcess({"lintian", "--no-tag-display-limit", deb});
  std::vector<std::string> errors;
  for (const std::string& line : Lines(r.out))
    if (line.starts_with("E: ")) errors.push_back(line);
  EXPECT_EQ(errors, std::vector<std::string>{}) << r.out << r.err;
  // 0: it ran and found no error (1 is a failure of lintian itself, 2 an error found).
  EXPECT_EQ(r.status, 0) << r.err;
}

}  // namespace
}  // namespace verbina::e2e
