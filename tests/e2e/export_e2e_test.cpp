// The StarDict and dictd exports of the real verbina-data, read by the real programs: sdcv on the
// StarDict files, a dictd server on a loopback port queried with dict.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/process.h"
#include "e2e/test_files.h"
#include "store/dictionary_build.h"
#include "store/folder_image.h"
#include "support/temp_folder.h"

namespace verbina::e2e {
namespace {

namespace fs = std::filesystem;

// Code page 437, as stored: every word mark, two German entries with one headword, and words with
// letters beyond ASCII in each language.
const std::vector<EntryWords> Entries = {
    {"huis -n-", "Haus", "dom", "house"},
    {"op/bellen", "an/rufen", "zavolat", "call up"},
    {"cadeau, kado -n-", "Geschenk, Pr\x84sent", "darcek, dar", "present, gift"},
    {"straat",
     "Stra\xE1"
     "e",
     "ulica", "street"},
    {"weg",
     "Stra\xE1"
     "e",
     "cesta", "road, way"},
    {"caf\x82 -n-", "Caf\x82", "kavi\xA0ren", "caf\x82"},
    {"appel", "Apfel", "jablko", "apple"},
    {"meisje -n-",
     "M\x84"
     "dchen",
     "dievca", "girl"},
};

// A dictionary folder of the entries (no verbs).
void WriteFolder(const std::string& folder, const std::vector<EntryWords>& entries) {
  fs::create_directory(folder);
  WriteDictionary(folder, entries);
  for (int file = HolGrm; file <= AngGrm; ++file) std::ofstream(PathIn(folder, LayoutOf(file).name));
}

// The folder of the entries, readable by the server's user.
struct Dictionary {
  explicit Dictionary(const std::vector<EntryWords>& entries = Entries) {
    fs::permissions(temp.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                     fs::perms::others_read | fs::perms::others_exec);
    WriteFolder(folder, entries);
  }
  testing::TempDir temp;
  std::string folder = temp.File("dictionary");
  std::string out = temp.File("out");
};

ProcessResult Tool(std::vector<std::string> args) {
  args.insert(args.begin(), VERBINA_DATA_BINARY);
  return RunProcess(args);
}

// One lookup in each dictionary: the word typed, and what the answer holds (its headword and a
// part of its text); nothing for a word that is not there.
struct Query {
  std::string word, headword, text;
};
struct Case {
  std::string name, bookName;
  long articles, synonyms;
  std::vector<Query> queries;  // exact, with a mark, a second form, typed plain, missing
};
const std::vector<Case> Cases = {
    {"verbina-nl",
     "Verbina Dutch \xE2\x86\x92 German, Slovak, English",
     8,
     2,
     {{"appel", "appel", "de: Apfel / sk: jablko / en: apple"},
      {"huis", "huis", "het huis\nde: Haus / sk: dom / en: house"},
      {"opbellen", "opbellen", "de: anrufen / sk: zavolat / en: call up"},
      {"kado", "cadeau", "het cadeau, het kado\nde: Geschenk, Pr\xC3\xA4sent"},
      {"cafe", "caf\xC3\xA9", "het caf\xC3\xA9\nde: Caf\xC3\xA9"},
      {"fiets", "", ""}}},
    {"verbina-de",
     "Verbina German \xE2\x86\x92 Dutch, Slovak, English",
     7,
     7,
     {{"Apfel", "Apfel", "nl: appel / sk: jablko / en: apple"},
      {"anrufen", "anrufen", "nl: opbellen"},
      {"Pr\xC3\xA4sent", "Geschenk", "nl: het cadeau, het kado / sk: darcek, dar / en: present, gift"},
      {"strasse",
       "Stra\xC3\x9F"
       "e",
       "1. Stra\xC3\x9F"
       "e\n   nl: straat / sk: ulica / en: street\n2. Stra\xC3\x9F"
       "e\n   nl: weg"},
      {"Maedchen",
       "M\xC3\xA4"
       "dchen",
       "nl: het meisje / sk: dievca / en: girl"},
      {"Fahrrad", "", ""}}},
    {"verbina-sk",
     "Verbina Slovak \xE2\x86\x92 Dutch, German, English",
     8,
     2,
     {{"jablko", "jablko", "nl: appel / de: Apfel / en: apple"},
      {"darcek", "darcek", "darcek, dar\nnl: het cadeau, het kado"},
      {"dar", "darcek", "en: present, gift"},
      {"kaviaren", "kavi\xC3\xA1ren", "nl: het caf\xC3\xA9"},
      {"bicykel", "", ""}}},
    {"verbina-en",
     "Verbina English \xE2\x86\x92 Dutch, German, Slovak",
     8,
     3,
     {{"apple", "apple", "nl: appel / de: Apfel / sk: jablko"},
      {"present", "present", "present, gift\nnl: het cadeau"},
      {"way", "road",
       "nl: weg / de: Stra\xC3\x9F"
       "e / sk: cesta"},
      {"cafe", "caf\xC3\xA9", "sk: kavi\xC3\xA1ren"},
      {"bicycle", "", ""}}},
};

// The text between `"key":"` and the next quote of sdcv's JSON, for each object.
std::vector<std::string> JsonValues(const std::string& json, const std::string& key) {
  std::vector<std::string> values;
  const std::string start = "\"" + key + "\":";
  for (std::size_t at = json.find(start); at != std::string::npos; at = json.find(start, at + 1)) {
    std::size_t from = json.find('"', at + start.size()) + 1;
    std::string value;
    for (std::size_t i = from; i < json.size() && json[i] != '"'; ++i) {
      if (json[i] == '\\' && i + 1 < json.size()) {
        ++i;
        value += json[i] == 'n' ? '\n' : json[i];
      } else {
        value += json[i];
      }
    }
    values.push_back(value);
  }
  return values;
}

// sdcv reading only the dictionaries of a folder, without prompts, in UTF-8.
ProcessResult Sdcv(const std::string& folder, const std::string& home, std::vector<std::string> args) {
  args.insert(args.begin(), {"sdcv", "-x", "--data-dir", folder, "-n", "--utf8-input", "--utf8-output"});
  ProcessOptions options;
  options.set = {{"HOME", home}, {"LC_ALL", "C.UTF-8"}};
  return RunProcess(args, options);
}

// The headwords of a StarDict .idx file, in their order.
std::vector<std::string> IdxHeadwords(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string idx((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> words;
  for (std::size_t at = 0; at < idx.size();) {
    const std::size_t end = idx.find('\0', at);
    words.push_back(idx.substr(at, end - at));
    at = end + 9;
  }
  return words;
}

// The headwords of a dictionary that sdcv's exact lookup does not answer with their own article.
// sdcv takes '?' and '*' as wildcards: such a word is found when its article is among the answers.
std::vector<std::string> Unreached(const std::string& folder, const std::string& home, const Case& c) {
  const std::vector<std::string> headwords = IdxHeadwords(PathIn(folder, c.name + ".idx"));
  std::vector<std::string> args = {"-j", "-e", "-u", c.bookName, "--"};
  args.insert(args.end(), headwords.begin(), headwords.end());
  const ProcessResult r = Sdcv(folder, home, args);
  if (r.status != 0) return {"sdcv failed: " + r.err};
  std::vector<std::string> unreached;
  std::istringstream answers(r.out);
  std::string line;
  for (const std::string& headword : headwords) {
    std::getline(answers, line);
    const std::vector<std::string> found = JsonValues(line, "word");
    const bool reached = headword.find_first_of("?*") == std::string::npos
                             ? found == std::vector<std::string>{headword}
                             : std::find(found.begin(), found.end(), headword) != found.end();
    if (!reached) unreached.push_back(headword + " (" + line + ")");
  }
  return unreached;
}

TEST(ExportE2E, SdcvFindsEachKindOfHeadwordInTheStarDictExport) {
  Dictionary dictionary;
  ProcessResult exported = Tool({"export", "--format", "stardict", "-d", dictionary.folder, dictionary.out});
  ASSERT_EQ(exported.status, 0) << exported.err;
  ProcessOptions home;
  home.set = {{"HOME", dictionary.temp.path()}};
  auto sdcv = [&](std::vector<std::string> args) {
    args.insert(args.begin(),
                {"sdcv", "-x", "--data-dir", dictionary.out, "-n", "--utf8-input", "--utf8-output"});
    return RunProcess(args, home);
  };

  const ProcessResult listed = sdcv({"-l"});
  ASSERT_EQ(listed.status, 0) << listed.err;
  for (const Case& c : Cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NE(exported.out.find(c.name + ": " + std::to_string(Entries.size()) + " entries, " +
                                std::to_string(c.articles) + " articles, " + std::to_string(c.articles) +
                                " headwords and " + std::to_string(c.synonyms) + " synonyms\n"),
              std::string::npos)
        << exported.out;
    EXPECT_NE(listed.out.find(c.bookName + "    " + std::to_string(c.articles) + "\n"), std::string::npos)
        << listed.out;
    for (const Query& query : c.queries) {
      SCOPED_TRACE(query.word);
      const ProcessResult r = sdcv({"-j", "-e", "-u", c.bookName, query.word});
      ASSERT_EQ(r.status, 0) << r.err;
      const std::vector<std::string> words = JsonValues(r.out, "word");
      const std::vector<std::string> texts = JsonValues(r.out, "definition");
      if (query.headword.empty()) {
        EXPECT_EQ(r.out, "[]\n");
        continue;
      }
      ASSERT_EQ(words, std::vector<std::string>{query.headword}) << r.out;
      ASSERT_EQ(texts.size(), 1u);
      EXPECT_NE(texts[0].find(query.text), std::string::npos) << texts[0];
    }
  }
}

// A port nobody listens on now.
int SparePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    if (fd >= 0) ::close(fd);
    throw std::runtime_error("no spare port");
  }
  ::close(fd);
  return ntohs(address.sin_port);
}

// A dictd server on 127.0.0.1 serving the databases of a folder, stopped by the pid in its pid
// file when the guard goes, on every path out of the test.
class DictdServer {
 public:
  DictdServer(const std::string& folder, const std::vector<std::string>& names) : port_(SparePort()) {
    const std::string config = PathIn(folder, "dictd.conf");
    pidFile_ = PathIn(folder, "dictd.pid");
    {
      std::ofstream out(config);
      out << "global {\n  listen_to 127.0.0.1\n  port " << port_ << "\n  pid_file " << pidFile_ << "\n}\n"
          << "access { allow * }\n";
      for (const std::string& name : names)
        out << "database " << name << " {\n  data \"" << PathIn(folder, name + ".dict") << "\"\n  index \""
            << PathIn(folder, name + ".index") << "\"\n}\n";
    }
    fs::permissions(config, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                fs::perms::others_read);
    started_ = RunProcess({"dictd", "-c", config});
    try {
      // The server answers once it has read its databases.
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (started_.status == 0 && std::chrono::steady_clock::now() < deadline) {
        if (Dict({"-D"}).status == 0) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
    } catch (...) {
      Stop();
      throw;
    }
  }
  ~DictdServer() { Stop(); }
  DictdServer(const DictdServer&) = delete;
  DictdServer& operator=(const DictdServer&) = delete;

  ProcessResult Dict(std::vector<std::string> args) const {
    args.insert(args.begin(), {"dict", "-h", "127.0.0.1", "-p", std::to_string(port_)});
    return RunProcess(args);
  }
  const ProcessResult& started() const { return started_; }

 private:
  void Stop() {
    // The pid file may come a moment after the start.
    for (int tries = 0; tries < 100; ++tries) {
      std::ifstream in(pidFile_);
      pid_t pid = 0;
      if (in >> pid && pid > 0) {
        ::kill(pid, SIGTERM);
        for (int wait = 0; wait < 100 && ::kill(pid, 0) == 0; ++wait)
          std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (::kill(pid, 0) == 0) ::kill(pid, SIGKILL);
        return;
      }
      if (started_.status != 0) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

  int port_;
  std::string pidFile_;
  ProcessResult started_;
};

// The headword count of a database in the table of dict -I: "  NAME   COUNT   ...".
long ServedHeadwords(const std::string& serverInfo, const std::string& name) {
  const std::size_t row = serverInfo.find("\n  " + name + " ");
  if (row == std::string::npos) return -1;
  return std::stol(serverInfo.substr(row + 3 + name.size()));
}

TEST(ExportE2E, DictdServesEachKindOfHeadwordOfTheDictdExport) {
  Dictionary dictionary;
  ProcessResult exported = Tool({"export", "--format", "dictd", "-d", dictionary.folder, dictionary.out});
  ASSERT_EQ(exported.status, 0) << exported.err;
  std::vector<std::string> names;
  for (const Case& c : Cases) names.push_back(c.name);
  const DictdServer server(dictionary.out, names);
  ASSERT_EQ(server.started().status, 0) << server.started().err;

  const ProcessResult info = server.Dict({"-I"});
  ASSERT_EQ(info.status, 0) << info.err;
  const ProcessResult databases = server.Dict({"-D"});
  for (const Case& c : Cases) {
    SCOPED_TRACE(c.name);
    // Every headword and synonym, and the database's own six entries.
    const long headwords = c.articles + c.synonyms + 6;
    EXPECT_NE(exported.out.find(c.name + ": " + std::to_string(Entries.size()) + " entries, " +
                                std::to_string(c.articles) + " articles, " + std::to_string(headwords) +
                                " headwords in the index\n"),
              std::string::npos)
        << exported.out;
    EXPECT_EQ(ServedHeadwords(info.out, c.name), headwords) << info.out;
    EXPECT_NE(databases.out.find(" " + c.name + " " + c.bookName + "\n"), std::string::npos) << databases.out;
    for (const Query& query : c.queries) {
      SCOPED_TRACE(query.word);
      const ProcessResult r = server.Dict({"-d", c.name, query.word});
      if (query.headword.empty()) {
        EXPECT_EQ(r.status, 20) << r.out;  // no match
        EXPECT_EQ(r.out, "");
        continue;
      }
      ASSERT_EQ(r.status, 0) << r.err;
      EXPECT_NE(r.out.find("1 definition found\n\nFrom " + c.bookName + " [" + c.name + "]:\n"),
                std::string::npos)
          << r.out;
      // dict indents each line of the article.
      std::string indented;
      for (char ch : query.text) {
        indented += ch;
        if (ch == '\n') indented += "    ";
      }
      EXPECT_NE(r.out.find(indented), std::string::npos) << r.out;
    }
  }
}

// The names in a folder, sorted.
std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(ExportE2E, TheShippedDictionaryExportsWhole) {
  // Every headword of the full dictionary reaches each program's count.
  testing::TempDir temp;
  const std::string shipped = VERBINA_BUILD_DIR "/share/verbina";
  const ProcessResult stardict = Tool({"export", "--format", "stardict", "-d", shipped, temp.File("sd")});
  ASSERT_EQ(stardict.status, 0) << stardict.err;
  ProcessOptions home;
  home.set = {{"HOME", temp.path()}};
  const ProcessResult listed = RunProcess({"sdcv", "-x", "--data-dir", temp.File("sd"), "-n", "-l"}, home);
  for (const Case& c : Cases) {
    const std::size_t at = stardict.out.find(c.name + ": ");
    ASSERT_NE(at, std::string::npos) << stardict.out;
    const std::size_t articles = stardict.out.find(" entries, ", at) + 10;
    const long count = std::stol(stardict.out.substr(articles));
    EXPECT_NE(listed.out.find(c.bookName + "    " + std::to_string(count) + "\n"), std::string::npos)
        << listed.out;
    EXPECT_GT(count, 5000);
    EXPECT_EQ(Unreached(temp.File("sd"), temp.path(), c), std::vector<std::string>{}) << c.name;
  }
}

// The shipped Slovak words are spelled in the dictionaries: byť and byt are two headwords, and
// the plain "dieta", which no headword is, leads to dieťa and to diéta (the diet) in one article.
TEST(ExportE2E, SdcvAndDictFindTheSpelledSlovakWords) {
  testing::TempDir temp;
  const std::string shipped = VERBINA_BUILD_DIR "/share/verbina";
  ASSERT_EQ(Tool({"export", "--format", "stardict", "-d", shipped, temp.File("sd")}).status, 0);
  const std::string book = Cases[2].bookName;
  for (const auto& [word, text] : std::vector<std::pair<std::string, std::string>>{
           {"byť", "1. byť\n   nl: zijn / de: sein / en: be"},
           {"byt", "1. byt\n   nl: het appartement / de: Wohnung / en: flat"},
           {"dieťa", "dieťa\nnl: het kind / de: Kind / en: child"},
           {"dieta",
            "diéta\nnl: het dieet / de: Diät / en: diet\ndieťa\nnl: het kind / de: Kind / en: child"}}) {
    SCOPED_TRACE(word);
    const ProcessResult r = Sdcv(temp.File("sd"), temp.path(), {"-j", "-e", "-u", book, word});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(JsonValues(r.out, "word"), std::vector<std::string>{word}) << r.out;
    const std::vector<std::string> texts = JsonValues(r.out, "definition");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NE(texts[0].find(text), std::string::npos) << texts[0];
  }
  // The other dictionaries' articles spell it too.
  const ProcessResult zijn =
      Sdcv(temp.File("sd"), temp.path(), {"-j", "-e", "-u", Cases[0].bookName, "zijn"});
  EXPECT_NE(zijn.out.find("sk: byť"), std::string::npos) << zijn.out;

  fs::permissions(temp.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                   fs::perms::others_read | fs::perms::others_exec);
  const std::string dictd = temp.File("dictd");
  ASSERT_EQ(Tool({"export", "--format", "dictd", "--lang", "s", "-d", shipped, dictd}).status, 0);
  const DictdServer server(dictd, {"verbina-sk"});
  ASSERT_EQ(server.started().status, 0) << server.started().err;
  for (const auto& [word, article] :
       std::vector<std::pair<std::string, std::string>>{{"byť", "1. byť\n       nl: zijn"},
                                                        {"dieťa", "dieťa\n    nl: het kind"},
                                                        {"dieta", "dieťa\n    nl: het kind"}}) {
    SCOPED_TRACE(word);
    const ProcessResult found = server.Dict({"-d", "verbina-sk", word});
    ASSERT_EQ(found.status, 0) << found.err;
    EXPECT_NE(found.out.find(article), std::string::npos) << found.out;
  }
}

// Words that differ only in case, diacritics or length: a plain spelling that is also a headword
// ("schon" of "schön", "een" of "één", "rose" of "rosé", "ärger" matching the second form
// "Ärger" without case), and neighbours whose order sdcv's binary search relies on ("zu", "Zug",
// "Zuge", "alt", "Alter").
const std::vector<EntryWords> CloseWords = {
    {"al", "schon", "uz", "already"},
    {"mooi", "sch\x94n", "pekny", "beautiful"},
    {"leeftijd", "Alter", "vek", "age"},
    {"ouder", "\x84lter", "starsi", "older"},
    {"oud", "alt", "stary", "old"},
    {"naar", "zu", "k", "to"},
    {"trein", "Zug", "vlak", "train"},
    {"in de loop", "Zuge", "v priebehu", "in the course"},
    {"toegeven", "zugeben", "priznat", "admit"},
    {"suiker", "Zucker", "cukor", "sugar"},
    {"getal", "Zahl", "cislo", "number"},
    {"betalen", "zahlen", "platit", "pay"},
    {"tellen", "z\x84hlen", "pocitat", "count"},
    {"tijd", "Zeit", "cas", "time"},
    {"een", "ein", "nejaky", "a"},
    {"\x82\x82n", "eins", "jeden", "one"},
    {"roos", "Rose", "ruza", "rose"},
    {"ros\x82", "Ros\x82", "ruzove", "ros\x82"},
    {"ergernis", "Verdruss, \x8Erger", "zlost", "annoyance"},
    {"erger", "\x84rger", "horsi", "worse"},
    {"voet", "Fuss, Fu\xE1", "noha", "foot"},
};

TEST(ExportE2E, EveryHeadwordIsFoundByItsExactSpelling) {
  Dictionary dictionary(CloseWords);
  const std::string home = dictionary.temp.path();
  ProcessResult exported = Tool({"export", "--format", "stardict", "-d", dictionary.folder, dictionary.out});
  ASSERT_EQ(exported.status, 0) << exported.err;
  for (const Case& c : Cases) EXPECT_EQ(Unreached(dictionary.out, home, c), std::vector<std::string>{});

  // A plain spelling that is no headword still leads to its word.
  const ProcessResult r =
      Sdcv(dictionary.out, home, {"-j", "-e", "-u", Cases[1].bookName, "schoen", "aelter"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(JsonValues(r.out, "word"), (std::vector<std::string>{"sch\xC3\xB6n", "\xC3\xA4lter"})) << r.out;

  // dict answers with every article a word leads to: "schon" with both, "fuss" (the headword and
  // the plain spelling of its second form) with its one article once.
  const std::string dictd = dictionary.temp.File("dictd");
  exported = Tool({"export", "--format", "dictd", "--lang", "n", "-d", dictionary.folder, dictd});
  ASSERT_EQ(exported.status, 0) << exported.err;
  const DictdServer server(dictd, {"verbina-de"});
  ASSERT_EQ(server.started().status, 0) << server.started().err;
  ProcessResult found = server.Dict({"-d", "verbina-de", "schon"});
  ASSERT_EQ(found.status, 0) << found.err;
  EXPECT_NE(found.out.find("2 definitions found"), std::string::npos) << found.out;
  EXPECT_NE(found.out.find("schon\n    nl: al / sk: uz / en: already"), std::string::npos) << found.out;
  EXPECT_NE(found.out.find("sch\xC3\xB6n\n    nl: mooi"), std::string::npos) << found.out;
  found = server.Dict({"-d", "verbina-de", "fuss"});
  ASSERT_EQ(found.status, 0) << found.err;
  EXPECT_NE(found.out.find("1 definition found"), std::string::npos) << found.out;
  // 21 articles, 13 other forms and spellings (each once: "Fuss" is not a second time the plain
  // "Fuß"), the database's own 6 entries.
  EXPECT_NE(exported.out.find("verbina-de: 21 entries, 21 articles, 40 headwords in the index\n"),
            std::string::npos)
      << exported.out;
  EXPECT_EQ(ServedHeadwords(server.Dict({"-I"}).out, "verbina-de"), 40);
}

// The whole folder and the bytes of each file, for telling that an export changed nothing.
std::vector<std::pair<std::string, std::string>> Snapshot(const std::string& folder) {
  std::vector<std::pair<std::string, std::string>> files;
  for (const std::string& name : Names(folder)) files.emplace_back(name, Read(PathIn(folder, name)));
  return files;
}

TEST(ExportE2E, AnExportWithoutSynonymsLeavesNoOlderSynBehind) {
  Dictionary dictionary;
  const std::string home = dictionary.temp.path();
  ASSERT_EQ(Tool({"export", "--format", "stardict", "-d", dictionary.folder, dictionary.out}).status, 0);
  ASSERT_TRUE(fs::exists(PathIn(dictionary.out, "verbina-nl.syn")));
  const std::string plain = dictionary.temp.File("plain");
  WriteFolder(plain, {{"fiets", "Fahrrad", "bicykel", "bicycle"}, {"huis -n-", "Haus", "dom", "house"}});

  const ProcessResult r = Tool({"export", "--format", "stardict", "-d", plain, dictionary.out});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("verbina-nl: 2 entries, 2 articles, 2 headwords and 0 synonyms\n"), std::string::npos)
      << r.out;
  for (const Case& c : Cases) {
    SCOPED_TRACE(c.name);
    for (const char* ending : {".dict", ".idx", ".ifo"})
      EXPECT_TRUE(fs::exists(PathIn(dictionary.out, c.name + ending))) << ending;
    EXPECT_FALSE(fs::exists(PathIn(dictionary.out, c.name + ".syn")));
    EXPECT_EQ(Unreached(dictionary.out, home, c), std::vector<std::string>{});
  }
  // "kado" was a synonym of the older export.
  const ProcessResult kado = Sdcv(dictionary.out, home, {"-j", "-e", "-u", Cases[0].bookName, "kado"});
  EXPECT_EQ(kado.out, "[]\n");
}

TEST(ExportE2E, AFailingDictfmtFailsTheExportAndChangesNothing) {
  Dictionary dictionary;
  ASSERT_EQ(Tool({"export", "--format", "dictd", "-d", dictionary.folder, dictionary.out}).status, 0);
  const auto before = Snapshot(dictionary.out);

  // A dictfmt that writes its files and then fails.
  const std::string bin = dictionary.temp.File("bin");
  fs::create_directory(bin);
  const std::string fake = PathIn(bin, "dictfmt");
  std::ofstream(fake) << "#!/bin/sh\n"
                         "for base; do :; done\n"
                         "printf 'huis\\tA\\tB\\n' > \"$base.index\"\n"
                         "printf 'huis' > \"$base.dict\"\n"
                         "echo 'dictfmt: cannot sort the index'\n"
                         "exit 3\n";
  fs::permissions(fake, fs::perms::owner_all);
  ProcessOptions failing;
  failing.set = {{"PATH", bin + ":" + std::getenv("PATH")}};
  const ProcessResult r = RunProcess(
      {VERBINA_DATA_BINARY, "export", "--format", "dictd", "-d", dictionary.folder, dictionary.out}, failing);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "verbina-data export: dictfmt failed (status 3): dictfmt: cannot sort the index\n");
  EXPECT_EQ(Snapshot(dictionary.out), before);
}

TEST(ExportE2E, BadInputIsRefusedAndNothingIsLost) {
  Dictionary dictionary;
  const std::string out = dictionary.out;
  auto exportTo = [&](const std::string& target, std::vector<std::string> more = {}) {
    std::vector<std::string> args = {"export", "--format", "dictd", "-d", dictionary.folder};
    args.insert(args.end(), more.begin(), more.end());
    args.push_back(target);
    return Tool(args);
  };

  // A folder that holds other files: refused, and written beside them with --force.
  fs::create_directory(out);
  std::ofstream(PathIn(out, "notes.txt")) << "mine";
  ProcessResult r = exportTo(out);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "verbina-data export: " + out +
                       " holds 1 other file (notes.txt); nothing exported (--force writes beside them, "
                       "deleting none)\n");
  EXPECT_EQ(Names(out), std::vector<std::string>{"notes.txt"});
  r = exportTo(out, {"--force", "--lang", "h", "--lang", "n"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Names(out), (std::vector<std::string>{"notes.txt", "verbina-de.dict", "verbina-de.index",
                                                  "verbina-nl.dict", "verbina-nl.index"}));
  EXPECT_EQ(Read(PathIn(out, "notes.txt")), "mine");

  // Its own files only: written again; the copies made from the old ones go.
  const std::string sd = dictionary.temp.File("sd");
  ASSERT_EQ(Tool({"export", "--format", "stardict", "-d", dictionary.folder, sd}).status, 0);
  std::ofstream(PathIn(sd, "verbina-sk.idx.oft")) << "cache";
  std::ofstream(PathIn(sd, "verbina-sk.dict.dz")) << "old";
  ASSERT_EQ(Tool({"export", "--format", "stardict", "-d", dictionary.folder, sd}).status, 0);
  EXPECT_FALSE(fs::exists(PathIn(sd, "verbina-sk.idx.oft")));
  EXPECT_FALSE(fs::exists(PathIn(sd, "verbina-sk.dict.dz")));
  EXPECT_EQ(Names(sd).size(), 16u);

  // The work folder of a stopped export is no other file, and the next export removes it.
  const std::string stopped = PathIn(sd, ".work.verbina-Ab12Cd");
  fs::create_directory(stopped);
  std::ofstream(PathIn(stopped, "verbina-sk.idx")) << "half";
  ASSERT_EQ(Tool({"export", "--format", "stardict", "-d", dictionary.folder, sd}).status, 0);
  EXPECT_FALSE(fs::exists(stopped));
  EXPECT_EQ(Names(sd).size(), 16u);

  // No folder to write into.
  const std::string file = PathIn(out, "notes.txt");
  r = exportTo(file);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "verbina-data export: " + file + ": not a folder; nothing exported\n");
  r = exportTo(PathIn(file, "sub"));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "verbina-data export: " + PathIn(file, "sub") + ": Not a directory; nothing exported\n");
  EXPECT_EQ(Read(file), "mine");

  // Without dictfmt the dictd export says what is missing and writes nothing.
  ProcessOptions noPath;
  noPath.set = {{"PATH", dictionary.temp.path()}};
  const std::string fresh = dictionary.temp.File("fresh");
  r = RunProcess({VERBINA_DATA_BINARY, "export", "--format", "dictd", "-d", dictionary.folder, fresh},
                 noPath);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(
      r.err,
      "verbina-data export: dictfmt is not installed (Debian package dictfmt); it builds the dictd export\n");
  EXPECT_EQ(Names(fresh), std::vector<std::string>{});

  // A damaged folder: what check says, and nothing written.
  const std::string index = PathIn(dictionary.folder, "nem.abc");
  fs::resize_file(index, fs::file_size(index) - 25);
  r = exportTo(fresh);
  EXPECT_EQ(r.status, 1);
  const ProcessResult check = Tool({"check", "-d", dictionary.folder});
  const std::string firstProblem = check.out.substr(0, check.out.find('\n') + 1);
  EXPECT_TRUE(r.err.starts_with(firstProblem)) << r.err;
  EXPECT_NE(r.err.find("verbina-data export: "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("nothing exported ('verbina-data repair' rebuilds the indexes)\n"), std::string::npos);
  EXPECT_EQ(Names(fresh), std::vector<std::string>{});

  // Usage errors.
  r = Tool({"export", "--format", "xml", out});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("--format takes tsv, stardict or dictd, not \"xml\""), std::string::npos) << r.err;
  r = Tool({"export", "--lang", "h", out});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("--lang is for --format stardict or dictd"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace verbina::e2e
