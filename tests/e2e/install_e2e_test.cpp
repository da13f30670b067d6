// What an installation holds: manual pages that render without a warning and that mandoc finds
// nothing to lint in, the bash completion of verbina-data, both as complete as the tool's help, and
// the Debian package, extracted into a folder of its own and run from there so that its paths are
// proven without installing it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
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
const std::string Completion = Source + "/packaging/verbina-data.bash-completion";
constexpr const char* Pages[] = {"verbina.1", "verbina-data.1"};

bool OnPath(const std::string& program) {
  return RunProcess({"sh", "-c", "command -v \"$1\" >/dev/null", "sh", program}).status == 0;
}

TEST(ManualPagesE2E, MandocLintFindsNothing) {
  if (!OnPath("mandoc")) GTEST_SKIP() << "mandoc is not installed (tools/setup --test installs it)";
  for (const char* page : Pages) {
    SCOPED_TRACE(page);
    ProcessResult r = RunProcess({"mandoc", "-Tlint", Source + "/docs/man/" + page});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out + r.err, "");
  }
}

// As a user reads them with man: in a UTF-8 locale, and in the POSIX locale, where groff has only
// ASCII. groff warns about nothing (a glyph it lacks, a macro it cannot take), the POSIX rendering
// is plain ASCII, and no quotation is empty or nested in another.
TEST(ManualPagesE2E, ManRendersThemWithoutWarningInUtf8AndPosixLocales) {
  if (!OnPath("man") || !OnPath("groff"))
    GTEST_SKIP() << "man or groff is not installed (tools/setup --test)";
  struct Locale {
    std::string name;
    std::vector<std::string> options;
  };
  const Locale locales[] = {{"C.UTF-8", {"-E", "UTF-8"}}, {"C", {}}};
  for (const char* page : Pages) {
    for (const Locale& locale : locales) {
      SCOPED_TRACE(std::string(page) + " in " + locale.name);
      std::vector<std::string> argv = {"man", "--warnings=w"};
      argv.insert(argv.end(), locale.options.begin(), locale.options.end());
      argv.insert(argv.end(), {"-l", "-"});
      ProcessOptions options;
      options.stdinPath = Source + "/docs/man/" + page;
      options.set = {{"LC_ALL", locale.name}, {"MANWIDTH", "80"}};
      options.unset = {"MANPAGER", "PAGER", "MANOPT", "MAN_KEEP_FORMATTING"};
      const ProcessResult r = RunProcess(argv, options);
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(r.err, "");
      ASSERT_GT(Lines(r.out).size(), 50u) << r.out;
      for (const char* quotes : {"''", "``", "\u2018\u2019", "\u2019\u2019", "\u201C\u201D"})
        EXPECT_EQ(r.out.find(quotes), std::string::npos) << quotes << "\n" << r.out;
      if (locale.name == "C") {
        EXPECT_TRUE(std::all_of(r.out.begin(), r.out.end(), [](char c) { return (c & 0x80) == 0; })) << r.out;
      } else {
        EXPECT_NE(r.out.find("\u2500"), std::string::npos) << "the line of a word left empty";
      }
      if (std::string(page) == "verbina.1") {
        EXPECT_NE(r.out.find("No help available."), std::string::npos);
      }
    }
  }
}

// Completes the last word of the line as bash would on Tab, in `folder`: the candidates, sorted.
std::vector<std::string> Offered(const std::vector<std::string>& words, const std::string& folder) {
  const std::string script =
      "source /usr/share/bash-completion/bash_completion || exit 3\n"
      "source \"$1\" || exit 3\n"
      "shift\n"
      "COMP_WORDS=(\"$@\"); COMP_CWORD=$((${#COMP_WORDS[@]} - 1))\n"
      "COMP_LINE=\"${COMP_WORDS[*]}\"; COMP_POINT=${#COMP_LINE}\n"
      "complete -p verbina-data >/dev/null || exit 4\n"
      "_verbina_data verbina-data \"${COMP_WORDS[COMP_CWORD]}\" \"${COMP_WORDS[COMP_CWORD-1]}\"\n"
      "printf '%s\\n' \"${COMPREPLY[@]}\"\n";
  std::vector<std::string> argv = {"bash", "--norc", "-c", script, "complete", Completion};
  argv.insert(argv.end(), words.begin(), words.end());
  ProcessOptions options;
  options.directory = folder;
  ProcessResult r = RunProcess(argv, options);
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<std::string> offered;
  for (const std::string& line : Lines(r.out))
    if (!line.empty()) offered.push_back(line);
  std::sort(offered.begin(), offered.end());
  return offered;
}

TEST(CompletionE2E, OffersCommandsOptionsValuesAndFoldersWhereAFolderIsMeant) {
  testing::TempDir folder;
  fs::create_directories(folder.File("tables"));
  fs::create_directories(folder.File("todo"));
  std::ofstream(folder.File("tally.txt")) << "a file, not offered";
  const std::vector<std::string> folders = {"tables", "todo"};
  struct Case {
    std::vector<std::string> words;  // the line, its last word the one being completed
    std::vector<std::string> offered;
  };
  const Case cases[] = {
      {{"verbina-data", ""},
       {"check", "export", "help", "import", "init", "lookup", "merge", "repair", "update"}},
      {{"verbina-data", "lookup", "--"}, {"--dir", "--help", "--json", "--lang"}},
      {{"verbina-data", "import", "--"}, {"--dir", "--fix", "--help", "--strict"}},
      {{"verbina-data", "export", "--"}, {"--dir", "--force", "--format", "--help", "--lang"}},
      {{"verbina-data", "export", "--format", ""}, {"dictd", "stardict", "tsv"}},
      {{"verbina-data", "export", "--format=s"}, {"stardict"}},
      {{"verbina-data", "export", "--lang", ""}, {"a", "h", "n", "s"}},
      {{"verbina-data", "lookup", "--lang", ""}, {"a", "h", "n", "s"}},
      {{"verbina-data", "check", "--lang", ""}, {}},  // check has no --lang
      {{"verbina-data", "help", "ex"}, {"export"}},
      // No option goes before the command.
      {{"verbina-data", "-d", "x", "re"}, {}},
      // Folders: -d, the tables of import, where export writes, what merge adds, update --from.
      {{"verbina-data", "check", "-d", "t"}, folders},
      {{"verbina-data", "check", "--dir=t"}, folders},
      {{"verbina-data", "import", "t"}, folders},
      {{"verbina-data", "export", "--format", "dictd", "t"}, folders},
      {{"verbina-data", "merge", "t"}, folders},
      {{"verbina-data", "update", "--from", "t"}, folders},
      // Nothing where no folder is meant: the word of lookup, a second argument, update's none.
      {{"verbina-data", "lookup", "t"}, {}},
      {{"verbina-data", "export", "tables", "t"}, {}},
      {{"verbina-data", "update", "t"}, {}},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& word : c.words) line += word + " ";
    SCOPED_TRACE(line);
    EXPECT_EQ(Offered(c.words, folder.path()), c.offered);
  }
}

ProcessResult DataTool(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {VERBINA_DATA_BINARY};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunProcess(argv);
}

// The commands that 'verbina-data --help' lists: the first word of each line of its list.
std::vector<std::string> HelpCommands() {
  const ProcessResult r = DataTool({"--help"});
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<std::string> commands;
  bool listing = false;
  for (const std::string& line : Lines(r.out)) {
    if (line == "Commands:") {
      listing = true;
    } else if (listing && line.empty()) {
      break;
    } else if (std::smatch m; listing && std::regex_search(line, m, std::regex("^  ([a-z]+)"))) {
      commands.push_back(m[1]);
    }
  }
  return commands;
}

// The options that 'verbina-data COMMAND --help' names in its usage line and its list of options.
std::set<std::string> HelpOptions(const std::string& command) {
  const ProcessResult r = DataTool({command, "--help"});
  EXPECT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> lines = Lines(r.out);
  std::string named = lines.empty() ? "" : lines[0];
  const auto list = std::find(lines.begin(), lines.end(), "Options:");
  for (auto line = list; line != lines.end(); ++line) named += "\n" + *line;
  std::set<std::string> options;
  const std::regex option("(^|[\\s\\[,(|])(--?[a-z][a-z-]*)");
  for (std::sregex_iterator it(named.begin(), named.end(), option), end; it != end; ++it)
    options.insert((*it)[2]);
  return options;
}

// Whether the text holds the option as a word of its own.
bool Names(const std::string& text, const std::string& option) {
  return std::regex_search(text, std::regex("(^|[^A-Za-z0-9-])" + option + "($|[^A-Za-z0-9-])"));
}

// Whether the text of a command's entry has an item for the option: a line that begins with it.
bool Describes(const std::string& entry, const std::string& option) {
  return std::regex_search(entry, std::regex("(^|\n) +" + option + "($|[ ,\n])"));
}

// verbina-data(1) as mandoc renders it in plain ASCII, by section: the text of SYNOPSIS, of
// COMMANDS item by item (the first word of each item's first line its key), and the whole page.
struct RenderedPage {
  std::string all, synopsis;
  std::map<std::string, std::string> commands;
};
RenderedPage RenderToolPage() {
  const ProcessResult r =
      RunProcess({"mandoc", "-Tascii", "-Owidth=80", Source + "/docs/man/verbina-data.1"});
  EXPECT_EQ(r.status, 0) << r.err;
  RenderedPage page;
  for (std::size_t i = 0; i < r.out.size(); ++i) {
    if (r.out[i] == '\b' && !page.all.empty()) {
      page.all.pop_back();  // a bold or underlined character: the second of the pair stays
    } else {
      page.all += r.out[i];
    }
  }
  std::string section, command;
  for (const std::string& line : Lines(page.all)) {
    if (!line.empty() && line[0] != ' ') {
      section = line;
      continue;
    }
    if (section == "SYNOPSIS") page.synopsis += line + "\n";
    if (section != "COMMANDS") continue;
    if (std::smatch m; std::regex_search(line, m, std::regex("^     ([a-z]+)"))) command = m[1];
    if (!command.empty()) page.commands[command] += line + "\n";
  }
  return page;
}

// Every command that the tool's help lists, and every option that a command's help names, is in
// the manual page (a command's own options as items of its entry) and in the completion, which offers just
// the long options that the help names: neither falls behind the tool.
TEST(ToolDocumentsE2E, ManualPageAndCompletionHoldEveryCommandAndOptionOfTheHelp) {
  if (!OnPath("mandoc")) GTEST_SKIP() << "mandoc is not installed (tools/setup --test installs it)";
  const std::vector<std::string> commands = HelpCommands();
  ASSERT_GE(commands.size(), 6u);
  std::map<std::string, std::set<std::string>> options;
  for (const std::string& command : commands) options[command] = HelpOptions(command);
  std::set<std::string> common = options.begin()->second;  // those of every command
  for (const auto& [command, named] : options) {
    std::set<std::string> both;
    std::set_intersection(common.begin(), common.end(), named.begin(), named.end(),
                          std::inserter(both, both.end()));
    common = both;
  }
  EXPECT_TRUE(common.contains("--dir") && common.contains("--help")) << "the help is read wrong";

  RenderedPage page = RenderToolPage();
  const std::vector<std::string> offered = Offered({"verbina-data", ""}, Source);
  for (const std::string& command : commands) {
    SCOPED_TRACE(command);
    EXPECT_TRUE(Names(page.synopsis, "verbina-data " + command)) << page.synopsis;
    EXPECT_TRUE(page.commands.contains(command)) << "no entry under COMMANDS";
    EXPECT_NE(std::find(offered.begin(), offered.end(), command), offered.end()) << "not completed";
    std::vector<std::string> longOptions;
    for (const std::string& option : options[command]) {
      SCOPED_TRACE(option);
      if (common.contains(option)) {
        EXPECT_TRUE(Names(page.all, option));
      } else {
        EXPECT_TRUE(Describes(page.commands[command], option)) << page.commands[command];
      }
      if (option.starts_with("--")) longOptions.push_back(option);
    }
    EXPECT_EQ(Offered({"verbina-data", command, "--"}, Source), longOptions);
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
                                     "usr/share/doc/verbina/docs/images/main-screen.png",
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
