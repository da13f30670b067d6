// A newer dictionary as a user meets it: the package of today's dictionary installed, its folder
// seeded and written to in the program; then a package of the same program with a newer
// dictionary over it, the note that says so, and verbina-data update bringing it in while the
// user's words stay. Both packages are made with tools/package in a build folder that repeated
// runs reuse, so that only the first run builds the program.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "e2e/process.h"
#include "e2e/program_steps.h"
#include "e2e/test_files.h"
#include "e2e/tmux_session.h"
#include "support/temp_folder.h"

namespace verbina::e2e {
namespace {

namespace fs = std::filesystem;
using testing::Trim;

const std::string Source = VERBINA_SOURCE_DIR;
constexpr char NewVersion[] = "2027.3.14";
// The first build of the program takes a minute and a half on two cores; one that cannot go on
// (a package to be installed with no network) ends with a message, not at the test's time limit.
constexpr char PackageTimeLimit[] = "900";

std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// The last lines of a long output, for a failure message.
std::string Tail(const std::string& text, std::size_t count = 30) {
  const std::vector<std::string> lines = Lines(text);
  std::string tail;
  for (std::size_t line = lines.size() - std::min(count, lines.size()); line < lines.size(); ++line)
    tail += lines[line] + "\n";
  return tail;
}

// How the second version of the shipped tables differs from data/: a row (found by its first
// cell) with one cell changed, a row removed, a row added after another one or at the end.
struct TableChange {
  std::string file, key;  // the row whose first cell is `key`; "" for the end of the file
  enum Kind { Change, Remove, AddAfter } kind;
  int column = 0;    // Change: the cell (from 0)
  std::string text;  // Change: the new cell; AddAfter: the new row
};

const TableChange Changes[] = {
    {"entries.tsv", "garnaal", TableChange::Change, 3, "shrimp"},
    {"entries.tsv", "kajuit", TableChange::Change, 1, "Kajüte"},
    {"entries.tsv", "duivel", TableChange::Change, 2, "čert"},
    {"entries.tsv", "vlieg", TableChange::Change, 1, "Stubenfliege"},  // the user overwrites it too
    {"entries.tsv", "accommodatie", TableChange::Remove, 0, ""},
    {"entries.tsv", "vergunning", TableChange::Remove, 0, ""},
    {"entries.tsv", "vulkaan", TableChange::AddAfter, 0, "ijsvogel\tEisvogel\trybárik\tkingfisher\tanimals"},
    {"entries.tsv", "", TableChange::AddAfter, 0, "lynx\tLuchs\trys\tlynx\tanimals"},
    {"verbs-en.tsv", "get", TableChange::Change, 2, "gotten"},
};

std::vector<std::string> Cells(const std::string& row) {
  std::vector<std::string> cells;
  std::size_t start = 0;
  for (std::size_t tab; (tab = row.find('\t', start)) != std::string::npos; start = tab + 1)
    cells.push_back(row.substr(start, tab - start));
  cells.push_back(row.substr(start));
  return cells;
}

std::string Row(const std::vector<std::string>& cells) {
  std::string row;
  for (const std::string& cell : cells) row += (row.empty() ? "" : "\t") + cell;
  return row;
}

// data/ with the changes and a later VERSION, in `folder`.
void WriteSecondVersion(const std::string& folder) {
  fs::create_directories(folder);
  for (const char* name : {"entries.tsv", "verbs-nl.tsv", "verbs-de.tsv", "verbs-en.tsv"}) {
    std::vector<std::string> rows = Lines(Read(Source + "/data/" + name));
    for (const TableChange& change : Changes) {
      if (change.file != name) continue;
      auto row = change.key.empty() ? rows.end() - 1 : std::find_if(rows.begin(), rows.end(), [&](auto& r) {
        return Cells(r)[0] == change.key;
      });
      ASSERT_NE(row, rows.end()) << change.key << " in " << name;
      if (change.kind == TableChange::Change) {
        std::vector<std::string> cells = Cells(*row);
        cells.at(static_cast<std::size_t>(change.column)) = change.text;
        *row = Row(cells);
      } else if (change.kind == TableChange::Remove) {
        rows.erase(row);
      } else {
        rows.insert(row + 1, change.text);
      }
    }
    std::ofstream out(folder + "/" + name, std::ios::binary);
    for (const std::string& row : rows) out << row << '\n';
  }
  std::ofstream(folder + "/VERSION", std::ios::binary) << NewVersion << '\n';
}

// The package tools/package makes, with the dictionary of `data` when given, into `out`.
std::string MakePackage(const std::string& out, const std::string& data = "") {
  std::vector<std::string> argv = {"timeout", "-k", "10", PackageTimeLimit, Source + "/tools/package"};
  if (!data.empty()) argv.insert(argv.end(), {"--data", data});
  argv.push_back(out);
  ProcessOptions options;
  options.set = {{"VERBINA_BUILD_ROOT", VERBINA_PACKAGE_ROOT}};
  const ProcessResult made = RunProcess(argv, options);
  std::smatch deb;
  const std::string said = made.out;
  if (made.status == 0 && std::regex_search(said, deb, std::regex("package: made (\\S+\\.deb)")))
    return deb[1];
  ADD_FAILURE() << "tools/package cannot make the package in " VERBINA_PACKAGE_ROOT "/package"
                << (made.status == 124 ? std::string(" within ") + PackageTimeLimit + " s"
                                       : " (status " + std::to_string(made.status) + ")")
                << "; it needs what 'tools/setup --package' installs. It said:\n"
                << Tail(made.out) << Tail(made.err);
  return {};
}

// The user: a home of their own, the programs of the package unpacked in `root`.
struct User {
  std::string root, home;
  std::string Folder() const { return home + "/.local/share/verbina"; }
  std::vector<std::string> Env() const {
    return {"env", "-u", "VERBINA_DIR", "-u", "XDG_DATA_HOME", "HOME=" + home};
  }
  std::vector<std::string> Program() const {
    std::vector<std::string> command = Env();
    command.push_back(root + "/usr/bin/verbina");
    return command;
  }
  ProcessResult Tool(const std::vector<std::string>& args) const {
    std::vector<std::string> argv = Env();
    argv.push_back(root + "/usr/bin/verbina-data");
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProcess(argv);
  }
  // The entries whose Dutch word is `dutch`, as "dutch | german | slovak | english".
  std::vector<std::string> Entries(const std::string& dutch) const {
    const ProcessResult r = Tool({"lookup", "--json", "--lang", "h", dutch});
    EXPECT_TRUE(r.status == 0 || (r.status == 1 && r.err.find("nothing found") != std::string::npos))
        << r.err;
    std::vector<std::string> found;
    const std::regex entry(
        "\"dutch\":\"([^\"]*)\",\"german\":\"([^\"]*)\",\"slovak\":\"([^\"]*)\",\"english\":\"([^\"]*)\"");
    for (const std::string& line : Lines(r.out))
      if (std::smatch m; std::regex_search(line, m, entry) && m[1] == dutch)
        found.push_back(std::string(m[1]) + " | " + std::string(m[2]) + " | " + std::string(m[3]) + " | " +
                        std::string(m[4]));
    return found;
  }
};

// Every file of the folder but its lock, with its bytes.
std::map<std::string, std::string> FolderBytes(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const auto& file : fs::directory_iterator(folder))
    if (file.path().filename() != ".verbina.lock")
      files[file.path().filename().string()] = Read(file.path().string());
  return files;
}

// The four words of the table's middle row, as "dutch | german | slovak | english".
std::string MiddleEntry(const ScreenShot& s) {
  std::string entry;
  for (const auto& [first, last] : {std::pair(2, 20), {22, 40}, {42, 60}, {62, 78}})
    entry += (first > 2 ? " | " : "") + Trim(s.Columns(11, first, last));
  return entry;
}

// On the main screen: `v`, the Slovak word and Enter; the entry found becomes the middle row.
::testing::AssertionResult Search(TmuxSession& session, const std::string& slovak, const std::string& entry) {
  session.Type("v");
  session.Type(slovak);
  session.Press("Enter");
  return session.WaitUntil({[&entry](const ScreenShot& s) { return MiddleEntry(s) == entry; }, entry});
}

// Word entry: `key` (`p` on the main screen, `a` after an entry for another one), then `p` to
// overwrite the middle row's entry or `n` for a new one, and the four words (an empty one leaves
// an overwritten word alone). The next key typed is the next command.
void Enter(TmuxSession& session, const char* key, const char* how, const std::vector<std::string>& words) {
  session.Type(key);
  ASSERT_TRUE(session.WaitUntil(TextAt(23, 1, "Chces to slovo prepisat, ci napisat nove ? (P/N)")));
  session.Type(how);
  for (const std::string& word : words) {
    if (!word.empty()) session.Type(word);
    session.Press("Enter");
  }
  ASSERT_TRUE(session.WaitUntil(TextAt(12, 62, words.back())));
}

// One run of the program from the main screen to its end; the screen after it as one text.
std::string RunOnce(const User& user, const std::function<void(TmuxSession&)>& steps) {
  TmuxSession session;
  StartAtMainScreen(session, user.Program());
  if (::testing::Test::HasFatalFailure()) return {};
  steps(session);
  if (::testing::Test::HasFatalFailure()) return {};
  QuitFromMainScreen(session);
  return Trim(Joined(session.Screen()));
}

// What the entries are: after the first run in the program, and after the update.
struct EntryState {
  std::string dutch, before, after;  // "" for none
};
const EntryState States[] = {
    // Changed in the shipped dictionary, left alone by the user: the new words.
    {"garnaal", "garnaal | Garnele | kreveta | prawn", "garnaal | Garnele | kreveta | shrimp"},
    {"kajuit", "kajuit | Kabine | kajuta | cabin", "kajuit | Kajüte | kajuta | cabin"},
    {"duivel", "duivel | Teufel | diabol | devil", "duivel | Teufel | čert | devil"},
    // Removed, added.
    {"accommodatie", "accommodatie | Unterkunft | ubytovanie | accommodation", ""},
    {"vergunning", "vergunning | Genehmigung | povolenie | permit", ""},
    {"ijsvogel", "", "ijsvogel | Eisvogel | rybárik | kingfisher"},
    {"lynx", "", "lynx | Luchs | rys | lynx"},
    // The user's: a new entry, one overwritten that the shipped dictionary left alone, and one
    // overwritten that it changed (the conflict).
    {"kwartel", "kwartel | Wachtel | prepelica | quail", "kwartel | Wachtel | prepelica | quail"},
    {"bever", "bever | Biber | bobor | Eurasian beaver", "bever | Biber | bobor | Eurasian beaver"},
    {"vlieg", "vlieg | Fliege | mucha | housefly", "vlieg | Fliege | mucha | housefly"},
};

void ExpectEntries(const User& user, bool updated) {
  for (const EntryState& state : States) {
    const std::string& words = updated ? state.after : state.before;
    EXPECT_EQ(user.Entries(state.dutch), words.empty() ? std::vector<std::string>{} : std::vector{words})
        << state.dutch << (updated ? " after the update" : " before the update");
  }
}

// The English verbs of the folder, as verbina-data export writes them.
std::string EnglishVerbs(const User& user, const std::string& out) {
  const ProcessResult exported = user.Tool({"export", out});
  EXPECT_EQ(exported.status, 0) << exported.err;
  return Read(out + "/verbs-en.tsv");
}

// The records of a table of `data`: its rows but the header.
long Records(const std::string& data, const std::string& table) {
  return static_cast<long>(Lines(Read(data + "/" + table)).size()) - 1;
}

// What update says of the folder as the first run in the program leaves it, before the list of
// files: the tables' counts and the conflict.
std::string UpdateReport(const std::string& folder, const std::string& shipped, const std::string& newData) {
  const std::string data = Source + "/data";
  auto counts = [](const char* table, long added, long changed, long removed, long kept, long conflicting) {
    return std::string(table) + ": " + std::to_string(added) + " added, " + std::to_string(changed) +
           " changed, " + std::to_string(removed) + " removed, " + std::to_string(kept) + " kept, " +
           std::to_string(conflicting) + " conflicting\n";
  };
  // Every record of the folder, the user's new one too, is changed, removed, kept or conflicting.
  const long entries = Records(data, "entries.tsv") + 1;
  const std::vector<std::string> rows = Lines(Read(newData + "/entries.tsv"));
  const auto conflict =
      std::find_if(rows.begin(), rows.end(), [](auto& row) { return row.starts_with("vlieg\t"); });
  return "update of " + folder + " (base " + FirstLine(Read(data + "/VERSION")) + ") from " + shipped +
         " (dictionary " + NewVersion + ")\n" + counts("entries", 2, 3, 2, entries - 3 - 2 - 1, 1) +
         counts("Dutch verbs", 0, 0, 0, Records(data, "verbs-nl.tsv"), 0) +
         counts("German verbs", 0, 0, 0, Records(data, "verbs-de.tsv"), 0) +
         counts("English verbs", 0, 1, 0, Records(data, "verbs-en.tsv") - 1, 0) + "conflict: entry " +
         std::to_string(conflict - rows.begin()) +
         ": changed by you and in the shipped dictionary; kept as you have it\n"
         "  yours:   vlieg | Fliege | mucha | housefly\n"
         "  shipped: vlieg | Stubenfliege | mucha | fly\n";
}

TEST(UpdateE2E, ANewerPackageIsNotedAndUpdateBringsItsDictionaryInKeepingTheUsersWords) {
  testing::TempDir temp;
  ASSERT_NO_FATAL_FAILURE(WriteSecondVersion(temp.File("data-2")));
  const std::string first = MakePackage(temp.File("first"));
  ASSERT_FALSE(first.empty());
  const std::string second = MakePackage(temp.File("second"), temp.File("data-2"));
  ASSERT_FALSE(second.empty());
  EXPECT_EQ(fs::path(first).filename(), fs::path(second).filename()) << "the program's version is one";

  const User user{temp.File("root"), temp.File("home")};
  const std::string folder = user.Folder(), shipped = user.root + "/usr/share/verbina";
  ASSERT_EQ(RunProcess({"dpkg-deb", "-x", first, user.root}).status, 0);

  // The first start seeds the folder; the user adds an entry and overwrites two.
  const std::string firstRun = RunOnce(user, [](TmuxSession& session) {
    ASSERT_TRUE(Search(session, "bobor", "bever | Biber | bobor | beaver"));
    ASSERT_NO_FATAL_FAILURE(Enter(session, "p", "p", {"", "", "", "Eurasian beaver"}));
    ASSERT_TRUE(Search(session, "mucha", "vlieg | Fliege | mucha | fly"));
    ASSERT_NO_FATAL_FAILURE(Enter(session, "p", "p", {"", "", "", "housefly"}));
    ASSERT_NO_FATAL_FAILURE(Enter(session, "a", "n", {"kwartel", "Wachtel", "prepelica", "quail"}));
    ASSERT_TRUE(Search(session, "prepelica", "kwartel | Wachtel | prepelica | quail"));
  });
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_NE(firstRun.find("verbina: a new dictionary in " + folder + ", copied from " + shipped),
            std::string::npos)
      << firstRun;
  EXPECT_EQ(firstRun.find("newer"), std::string::npos) << firstRun;
  ExpectEntries(user, false);

  // The second package over the first, as an upgrade puts it: the program and check say that a
  // newer dictionary is shipped.
  ASSERT_EQ(RunProcess({"dpkg-deb", "-x", second, user.root}).status, 0);
  ASSERT_EQ(FirstLine(Read(shipped + "/verbina.version")), NewVersion);
  const std::string note = std::string("a newer dictionary (") + NewVersion +
                           ") is shipped; 'verbina-data update' brings it in and keeps your own words";
  EXPECT_EQ(RunOnce(user, [](TmuxSession&) {}), "verbina: " + note);
  const ProcessResult noted = user.Tool({"check"});
  EXPECT_EQ(noted.status, 0) << noted.err;
  EXPECT_NE((noted.out + noted.err).find(note), std::string::npos) << noted.out << noted.err;

  // What update will do, and does: a dry run changes nothing.
  const std::string report = UpdateReport(folder, shipped, temp.File("data-2"));
  // The files that change, and their backups: the old bytes.
  const std::vector<std::string> changing = {"hol.ned", "nem.ned", "slo.ned",     "ang.ned",
                                             "hol.abc", "nem.abc", "slo.abc",     "ang.abc",
                                             "ang.grm", "slo.utf", "verbina.base"};
  std::string written, backups;
  for (const std::string& name : changing) {
    written += " " + name;
    backups += " " + name + ".bak";
  }
  const std::map<std::string, std::string> before = FolderBytes(folder);
  const ProcessResult dry = user.Tool({"update", "--dry-run"});
  EXPECT_EQ(dry.status, 0) << dry.err;
  EXPECT_EQ(dry.err, "");
  EXPECT_EQ(dry.out,
            report + "dry run: nothing written; update would write in " + folder + ":" + written + "\n");
  EXPECT_EQ(FolderBytes(folder), before);

  const ProcessResult update = user.Tool({"update"});
  EXPECT_EQ(update.status, 0) << update.err;
  EXPECT_EQ(update.err, "");
  EXPECT_EQ(update.out,
            report + "written in " + folder + ":" + written + "\nthe old files are kept as" + backups + "\n");
  for (const std::string& name : changing)
    EXPECT_EQ(Read(folder + "/" + name + ".bak"), before.at(name)) << name;
  ExpectEntries(user, true);
  const std::string exported = EnglishVerbs(user, temp.File("export"));
  EXPECT_NE(exported.find("\nget\tgot\tgotten\n"), std::string::npos) << exported;
  const ProcessResult check = user.Tool({"check"});
  EXPECT_EQ(check.status, 0) << check.out << check.err;
  EXPECT_EQ(check.err, "");
  EXPECT_TRUE(check.out.starts_with("ok: " + std::to_string(Records(Source + "/data", "entries.tsv") + 1) +
                                    " entries"))
      << check.out;
  EXPECT_EQ(check.out.find("newer"), std::string::npos) << check.out;
  const std::map<std::string, std::string> updated = FolderBytes(folder);
  const ProcessResult again = user.Tool({"update"});
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_TRUE(again.out.ends_with("nothing to update: " + folder + " is up to date with " + shipped + "\n"))
      << again.out;
  EXPECT_EQ(FolderBytes(folder), updated);

  // The program finds the user's word and a new shipped one, and says nothing of a newer dictionary.
  const std::string lastRun = RunOnce(user, [](TmuxSession& session) {
    ASSERT_TRUE(Search(session, "prepelica", "kwartel | Wachtel | prepelica | quail"));
    ASSERT_TRUE(Search(session, "rybarik", "ijsvogel | Eisvogel | rybarik | kingfisher"));
  });
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(lastRun, "");
}

}  // namespace
}  // namespace verbina::e2e
