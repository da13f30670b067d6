#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cp437/cp437_text.h"
#include "entry/entry.h"
#include "store/dictionary_build.h"
#include "store/spelling.h"
#include "support/dictionary.h"
#include "support/faulty_files.h"
#include "support/problems.h"
#include "support/session_rig.h"

namespace verbina {
namespace {

using testing::Entry;
using testing::ProgramRun;
using testing::TempDir;

// Slovak order: dom jablko macka; the first entry in Slovak is record 1.
const std::vector<Entry> Three = {
    {"huis", "Haus", "dom", "house"},
    {"kat", "Katze", "macka", "cat"},
    {"appel", "Apfel", "jablko", "apple"},
};

using testing::Trim;

class WordEntryTest : public ::testing::Test {
 protected:
  // Runs the program: the title takes one key, then the script.
  void Run(const std::function<void(ScriptedBackend&)>& script, const std::vector<Entry>& entries = Three,
           FileSystem& fileSystem = PosixFileSystem()) {
    testing::WriteDictionary(dir, entries);
    run = std::make_unique<ProgramRun>(dir, fileSystem);
    run->backend.onWait = [this](const Screen& screen) { waits.push_back(Utf8Text(screen.Row(23, 1, 80))); };
    run->backend.Type("x");
    script(run->backend);
    end = run->Run();
    run->files.CloseDataFiles();  // as the end of the process would
  }
  // The words of record n (from 1) of the four word files, "|"-joined and trimmed, as UTF-8.
  std::string Record(long n) const {
    std::string text;
    for (const char* name : {"hol.ned", "nem.ned", "slo.ned", "ang.ned"}) {
      std::string bytes = dir.Read(name);
      std::string word =
          bytes.size() >= static_cast<std::size_t>(n) * 20 ? bytes.substr((n - 1) * 20, 20) : "";
      text += (text.empty() ? "" : "|") + Trim(Utf8Text(word));
    }
    return text;
  }
  std::string Problems() const {
    std::string text;
    for (const std::string& problem : testing::Problems(dir.path())) text += problem + "\n";
    return text;
  }
  bool Waited(const std::string& row23) const {
    for (const std::string& w : waits)
      if (w.rfind(row23, 0) == 0) return true;
    return false;
  }

  TempDir dir;
  std::unique_ptr<ProgramRun> run;
  std::optional<ProgramEnd> end;
  std::vector<std::string> waits;  // row 23 at every wait
};

TEST_F(WordEntryTest, TheAnswerChoosesTheMode) {
  struct Case {
    std::string what;
    std::function<void(ScriptedBackend&)> answer;
    bool overwrite;
  };
  const Case cases[] = {
      {"p", [](ScriptedBackend& b) { b.Type("p"); }, true},
      {"P", [](ScriptedBackend& b) { b.Type("P"); }, false},
      {"n", [](ScriptedBackend& b) { b.Type("n"); }, false},
      {"N", [](ScriptedBackend& b) { b.Type("N"); }, false},
      {"F2", [](ScriptedBackend& b) { b.Press(KeyName::F2); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    waits.clear();
    Run([&](ScriptedBackend& b) {
      b.Type("p");
      c.answer(b);
      b.Type("een\rzwei\rtri\rfour\rx");
    });
    EXPECT_FALSE(end);
    EXPECT_TRUE(Waited("Chces to slovo prepisat, ci napisat nove ? (P/N)"));
    if (c.overwrite) {
      EXPECT_EQ(Record(1), "een|zwei|tri|four");
      EXPECT_EQ(dir.Read("hol.ned").size(), 60u);
    } else {
      EXPECT_EQ(Record(1), "huis|Haus|dom|house");
      EXPECT_EQ(Record(4), "een|zwei|tri|four");
    }
    EXPECT_EQ(Problems(), "");
    // The question is erased (48 blanks, green on blue) before the words are typed.
    EXPECT_EQ(waits.size() > 3 ? Trim(waits[3]) : "?", "");
    EXPECT_EQ(Trim(run->Row(23)), "");  // and the sort's messages are cleared at the end
  }
}

TEST_F(WordEntryTest, NewEntryWithEmptyLinesLongWordsAndOverwriteWithEmptyLines) {
  // Four empty lines: "─" in every language, in all eight files.
  Run([](ScriptedBackend& b) { b.Type("pn\r\r\r\rx"); });
  EXPECT_EQ(Record(4), "─|─|─|─");
  EXPECT_EQ(run->files.RecordCount(), 4);
  EXPECT_EQ(Problems(), "");
  EXPECT_NE(dir.Read("slo.abc").find(Cp437Text("─") + std::string(19, ' ') + " 4   "), std::string::npos);

  // A word of 175 characters is cut to 20 in the word file and the index alike; the screen is
  // redrawn whole at the next key, so nothing of it stays on rows 12 to 14, where it wrapped.
  Run([](ScriptedBackend& b) {
    b.Type("pnabcdefghijklmnopqrstuvwxy" + std::string(150, 'z') + "\rb\rc\rd\rx ");
  });
  EXPECT_EQ(Record(4), "abcdefghijklmnopqrst|b|c|d");
  EXPECT_EQ(Problems(), "");
  for (int row = 12; row <= 14; ++row) EXPECT_EQ(run->Row(row).find("zzz"), std::string::npos) << row;

  // Overwrite with empty lines: only German changes, and still the indexes are sorted.
  Run([](ScriptedBackend& b) { b.Type("pp\rAaa\r\r\rx"); });
  EXPECT_EQ(Record(1), "huis|Aaa|dom|house");
  EXPECT_EQ(dir.Read("nem.abc").substr(0, 25), testing::IndexRecord("Aaa", 1));
  EXPECT_EQ(Problems(), "");
}

TEST_F(WordEntryTest, SeveralEntriesClosedWithAAndOneSort) {
  Run([](ScriptedBackend& b) { b.Type("pnzon\rSonne\rslnko\rsun\ranboom\rBaum\rstrom\rtree\rx"); });
  EXPECT_EQ(Record(4), "zon|Sonne|slnko|sun");
  EXPECT_EQ(Record(5), "boom|Baum|strom|tree");
  EXPECT_EQ(Problems(), "");
  int sorts = 0;
  bool questionAgain = false;
  for (std::size_t i = 0; i < waits.size(); ++i) {
    if (waits[i].rfind("Usporiadam", 0) == 0) ++sorts;
    // After "a" the question is back at once, before the next words are typed.
    if (i > 5 && waits[i].rfind("Chces to slovo", 0) == 0) questionAgain = true;
  }
  EXPECT_TRUE(questionAgain);
  EXPECT_EQ(sorts, 0);  // the sort runs without waiting, and its message is gone at the end
  EXPECT_EQ(Trim(run->Row(23)), "");
}

TEST_F(WordEntryTest, TheClosingKeyIsTheNextCommand) {
  // Closed with "v": the search runs after the sort and finds the new word.
  Run([](ScriptedBackend& b) { b.Type("pnbaum\rBaum\rstrom\rtree\rvstrom\r"); });
  EXPECT_FALSE(end);
  EXPECT_EQ(Trim(run->Row(11, 42, 60)), "strom");
  EXPECT_EQ(Trim(run->Row(11, 2, 20)), "baum");
  // Closed with a capital A: an ordinary key, so the indexes are sorted and no question comes back.
  waits.clear();
  Run([](ScriptedBackend& b) { b.Type("pnaa\rbb\rcc\rdd\rA"); });
  EXPECT_EQ(Problems(), "");
  EXPECT_EQ(std::count_if(waits.begin(), waits.end(),
                          [](const std::string& row23) { return row23.rfind("Chces to slovo", 0) == 0; }),
            1);  // not asked again
  EXPECT_EQ(Record(4), "aa|bb|cc|dd");
  // Closed with "q": the quit question comes after the sort.
  Run([](ScriptedBackend& b) { b.Type("pnaa\rbb\rcc\rdd\rqa"); });
  ASSERT_TRUE(end);
  EXPECT_EQ(end->status, 0);
  EXPECT_EQ(Problems(), "");
}

TEST_F(WordEntryTest, SlovakIsTypedInPlainLettersTheOtherLanguagesAsTyped) {
  // "été", "Mädchen", "útulnô ä" (ý reaches the line as y) and "café"; closed with the search,
  // in Slovak, for "útul".
  const auto letter = [](int code) { return Key::Char(static_cast<std::uint8_t>(code)); };
  Run([&](ScriptedBackend& b) {
    b.Type("pn").Press(letter(130)).Type("t").Press(letter(130)).Type("\rM").Press(letter(132));
    b.Type("dchen\r").Press(letter(163)).Type("tuln").Press(letter(147)).Type(" ").Press(letter(132));
    b.Type("\rcaf").Press(letter(130)).Type("\rv").Press(letter(163)).Type("tul\r");
  });
  EXPECT_EQ(Record(4), "été|Mädchen|utulno a|café");
  EXPECT_EQ(Problems(), "");
  EXPECT_EQ(Trim(run->Row(11, 42, 60)), "utulno a");  // found
}

TEST_F(WordEntryTest, HotkeysAtTheQuestionAndTheClosingStepDoNotAnswer) {
  Run([](ScriptedBackend& b) {
    b.Type("p").Press(KeyName::F1).Press(KeyName::Up).Type("n");
    b.Type("a\rb\rc\rd\r").Press(KeyName::F10).Type("n").Press(KeyName::Down).Type("x");
  });
  EXPECT_FALSE(end);
  EXPECT_TRUE(Waited("No help available."));
  EXPECT_EQ(Record(4), "a|b|c|d");
  EXPECT_EQ(Problems(), "");
}

TEST_F(WordEntryTest, NoEntryToOverwriteAndAFullDictionaryWriteNothing) {
  Run([](ScriptedBackend& b) { b.Type("ppx"); }, {});
  EXPECT_TRUE(Waited("Slovnik je prazdny: nie je co prepisat."));
  EXPECT_EQ(dir.Read("hol.ned"), "");
  EXPECT_EQ(Problems(), "");

  // 9,998 entries: the 9,999th fits.
  std::vector<Entry> full(9998, Entry{"w", "w", "w", "w"});
  testing::WriteDictionary(dir, full);
  run = std::make_unique<ProgramRun>(dir);
  run->backend.Type("xpnw\rw\rw\rw\rx");
  end = run->Run();
  run->files.CloseDataFiles();
  EXPECT_EQ(dir.Read("hol.ned").size(), 9999u * 20);
  EXPECT_EQ(dir.Read("ang.abc").substr(9998 * 25), testing::IndexRecord("w", 9999));

  // 9,999 entries: the 10,000th does not fit the number field.
  full.push_back(Entry{"w", "w", "w", "w"});
  testing::WriteDictionary(dir, full);
  const std::string before = dir.Read("ang.abc");
  run = std::make_unique<ProgramRun>(dir);
  run->backend.onWait = [this](const Screen& screen) { waits.push_back(Utf8Text(screen.Row(23, 1, 80))); };
  run->backend.Type("xpn");
  waits.clear();
  end = run->Run();
  run->files.CloseDataFiles();
  EXPECT_TRUE(Waited("Slovnik je plny: 9999 slov, nove nezapisem.")) << (waits.empty() ? "" : waits.back());
  EXPECT_EQ(dir.Read("ang.abc"), before);
  EXPECT_EQ(dir.Read("hol.ned").size(), 9999u * 20);
}

TEST_F(WordEntryTest, OverwriteOfAnEntryMissingFromAnIndexLeavesThatIndexAlone) {
  // slo.abc lost record 1's index record: record 3 stands there twice.
  testing::WriteDictionary(dir, Three);
  std::string damaged = testing::IndexRecord("jablko", 3) + testing::IndexRecord("jablko", 3) +
                        testing::IndexRecord("macka", 2);
  // Browse in Dutch, where record 1 (huis) is the last entry: c3.
  auto script = [](ScriptedBackend& b) { b.Type("hc2\rppnieuw\rneu\rnovy\rnew\rx"); };
  testing::WriteDictionary(dir, Three);
  dir.Write("slo.abc", damaged);
  run = std::make_unique<ProgramRun>(dir);
  run->backend.Type("x");
  script(run->backend);
  end = run->Run();
  run->files.CloseDataFiles();
  EXPECT_EQ(Record(1), "nieuw|neu|novy|new");
  std::string slo = dir.Read("slo.abc");
  EXPECT_EQ(slo, damaged);  // no other entry lost its index record
  EXPECT_NE(dir.Read("hol.abc").find(testing::IndexRecord("nieuw", 1)), std::string::npos);
}

TEST_F(WordEntryTest, CutOffDutchFileGetsAWholeRecordInItsPlace) {
  // 3 bytes, and 15: more than half a record, which rounding RecordCount + 1 would skip past.
  for (const std::string cut : {"xyz", "abcdefghijklmno"}) {
    SCOPED_TRACE(cut);
    testing::WriteDictionary(dir, Three);
    dir.Write("hol.ned", dir.Read("hol.ned") + cut);
    run = std::make_unique<ProgramRun>(dir);
    run->backend.Type("xpna\rb\rc\rd\rx");
    end = run->Run();
    run->files.CloseDataFiles();
    EXPECT_EQ(dir.Read("hol.ned").size(), 80u);
    EXPECT_EQ(Record(4), "a|b|c|d");
    EXPECT_EQ(Problems(), "");
  }
}

struct Failed {
  int code;
  std::string detail;
};

// Word entry alone on a console whose failure handler throws, over files whose Nth write fails.
struct EntryBench : testing::SessionRig<> {
  EntryBench(const TempDir& dir, FileSystem& fileSystem)
      : SessionRig(dir.path(), fileSystem,
                   [](int code, const std::string& detail) {
                     throw Failed{code, detail};
                   }),
        s(session) {
    s.LanguageLetter = "s";
    s.LanguageNumber = Slovak;
    s.RowRecords[2] = 2;  // the current entry, for an overwrite
  }
  Session& s;
};

// Types the keys one by one; "~" is a letter that code page 437 lacks, which reaches the line as
// its plain letter.
void TypeSpelled(ScriptedBackend& b, const std::string& keys, char32_t letter = U'ť', char plain = 't') {
  for (char c : keys) {
    if (c == '~') {
      b.Press(Key::Typed(letter, static_cast<std::uint8_t>(plain)));
    } else {
      b.Type(std::string(1, c));
    }
  }
}

TEST_F(WordEntryTest, TheSlovakWordIsSpelledAsTypedAndAnOverwriteDropsTheOldSpelling) {
  // "útulný": ú is a code page 437 letter, ý reaches the line as y.
  Run([](ScriptedBackend& b) {
    b.Type("pna\rb\r").Press(Key::Char(163)).Type("tuln").Press(Key::Typed(U'ý', 'y')).Type("\rd\rx");
  });
  EXPECT_EQ(Record(4), "a|b|utulny|d");
  EXPECT_EQ(dir.Read("slo.utf"), "4\tútulný\n");
  // Record 2 overwritten: spelled; its German word alone; then plain again.
  for (const auto& [keys, spelling] :
       {std::pair("p\r\rma~ka\r\rx", "2\tmaťka\n4\tútulný\n"),
        std::pair("p\rKatz\r\r\rx", "2\tmaťka\n4\tútulný\n"), std::pair("p\r\rmacka\r\rx", "4\tútulný\n")}) {
    SCOPED_TRACE(keys);
    testing::FaultyFileSystem counting;
    {
      EntryBench bench(dir, counting);
      TypeSpelled(bench.backend, keys);
      WordEntry(bench.s);
    }
    EXPECT_EQ(dir.Read("slo.utf"), spelling);
    EXPECT_EQ(CheckSpellings(ReadSpellingFile(dir.path()), dir.Read("slo.ned"), 4).size(), 0u);
    EXPECT_EQ(Problems(), "");
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
      EXPECT_FALSE(entry.path().filename().string().starts_with(".slo.utf.")) << entry.path();
  }
}

// Every write of an entry and its sort made to fail in turn, storing nothing or part of its
// bytes: the dictionary stays whole.
class WordEntryFaultTest : public WordEntryTest, public ::testing::WithParamInterface<testing::WriteFault> {};

std::string FaultName(const ::testing::TestParamInfo<testing::WriteFault>& info) {
  return info.param == testing::WriteFault::PartStored ? "PartStored" : "NothingStored";
}

INSTANTIATE_TEST_SUITE_P(Faults, WordEntryFaultTest,
                         ::testing::Values(testing::WriteFault::NothingStored,
                                           testing::WriteFault::PartStored),
                         FaultName);

TEST_P(WordEntryFaultTest, AFailedWriteAtAnyPointLeavesTheDictionaryWhole) {
  const std::vector<Entry> two = {{"kat", "Katze", "macka", "cat"}, {"zon", "Sonne", "slnko", "sun"}};
  struct Case {
    std::string keys;
    std::string written;  // record 2 or 3 once all is written
  };
  // A new entry that sorts first, and an overwrite of record 2 with words that sort first:
  // exchanges in every index.
  for (const Case& c : {Case{"naap\rApfel\rjablko\rapple\rx", "aap|Apfel|jablko|apple"},
                        Case{"paap\rApfel\rjablko\rapple\rx", "aap|Apfel|jablko|apple"}}) {
    const bool overwrite = c.keys[0] == 'p';
    long writes = 0;
    {
      testing::FaultyFileSystem counting;
      testing::WriteDictionary(dir, two);
      EntryBench bench(dir, counting);
      bench.backend.Type(c.keys);
      WordEntry(bench.s);
      writes = counting.writes;
      ASSERT_GT(writes, 8);
    }
    for (long n = 1; n <= writes; ++n) {
      SCOPED_TRACE(c.keys + ", write " + std::to_string(n));
      testing::WriteDictionary(dir, two);
      testing::FaultyFileSystem faulty;
      faulty.FailWrite(n, ENOSPC, GetParam());
      {
        EntryBench bench(dir, faulty);
        bench.backend.Type(c.keys);
        try {
          WordEntry(bench.s);
          ADD_FAILURE() << "no failure";
        } catch (const Failed& failed) {
          EXPECT_EQ(failed.code, 51);
          // The ninth write is the sort's first, and German is sorted first.
          if (n == 9) {
            EXPECT_NE(failed.detail.find("nem.abc"), std::string::npos) << failed.detail;
          }
        }
        EXPECT_EQ(bench.s.RecordCount(), overwrite || n > 8 ? (overwrite ? 2 : 3) : 2);
      }
      // Equal counts, every index a permutation with the right words; only the order may be left
      // unfinished by a sort that was broken off.
      std::string problems;
      for (const std::string& problem : testing::Problems(dir.path()))
        if (problem.find(": out of order: ") == std::string::npos) problems += problem + "\n";
      EXPECT_EQ(problems, "");
      const std::size_t length = dir.Read("hol.ned").size();
      if (!overwrite) {
        // A new entry is there whole once its eight records are written, or not at all.
        EXPECT_EQ(length, n > 8 ? 60u : 40u);
        if (n > 8) {
          EXPECT_EQ(Record(3), c.written);
        }
      } else {
        // An overwrite keeps the languages written before the failure, each whole.
        EXPECT_EQ(length, 40u);
        const long languagesDone = std::min<long>(4, (n - 1) / 2);
        std::string expected;
        const char* old[] = {"zon", "Sonne", "slnko", "sun"};
        const char* fresh[] = {"aap", "Apfel", "jablko", "apple"};
        for (int l = 0; l < 4; ++l)
          expected += std::string(l ? "|" : "") + (l < languagesDone ? fresh[l] : old[l]);
        EXPECT_EQ(Record(2), expected);
      }
    }
  }
}

// A kill at every write and flush of a new entry, an overwrite and their sort (a forked child is
// killed there, so nothing of its own undo runs), then a fresh start: the dictionary is whole and
// sorted, a new entry is there whole or not at all, each overwritten language old or new.
class WordEntryKillTest : public WordEntryTest, public ::testing::WithParamInterface<testing::WriteFault> {};

INSTANTIATE_TEST_SUITE_P(Kills, WordEntryKillTest,
                         ::testing::Values(testing::WriteFault::NothingStored,
                                           testing::WriteFault::PartStored),
                         FaultName);

TEST_P(WordEntryKillTest, TheNextStartRecoversAKillAtAnyPoint) {
  const std::vector<Entry> two = {{"kat", "Katze", "macka", "cat"}, {"zon", "Sonne", "slnko", "sun"}};
  const char* old[] = {"zon", "Sonne", "slnko", "sun"};
  const char* fresh[] = {"aap", "Apfel", "jablko", "apple"};
  // Record 1 is spelled: the spelling file holds it before and after.
  const std::string spelledBefore = "1\tmačka\n";
  // Two entries in a row (closed with "a") so that the sort is owed between them, then an overwrite;
  // the same with "jabľko" typed (~ is ľ), killed at every call of the file system, the spelling
  // file's too.
  for (const std::string keys :
       {"naap\rApfel\rjablko\rapple\ranbb\rcc\rdd\ree\rx", "paap\rApfel\rjablko\rapple\rx",
        "naap\rApfel\rjab~ko\rapple\ranbb\rcc\rdd\ree\rx", "paap\rApfel\rjab~ko\rapple\rx"}) {
    const bool overwrite = keys[0] == 'p';
    const bool spelled = keys.find('~') != std::string::npos;
    auto type = [&keys](ScriptedBackend& b) { TypeSpelled(b, keys, U'ľ', 'l'); };
    auto start = [&] {
      testing::WriteDictionary(dir, two);
      std::remove(dir.File(".verbina.journal").c_str());
      dir.Write("slo.utf", spelledBefore);
    };
    long points = 0;
    {
      testing::FaultyFileSystem counting;
      start();
      EntryBench bench(dir, counting);
      type(bench.backend);
      WordEntry(bench.s);
      points = spelled ? counting.calls : counting.writes + counting.syncs;
    }
    const std::string spelledAfter = spelledBefore + (overwrite ? "2\tjabľko\n" : "3\tjabľko\n");
    for (long n = 1; n <= points + 1; ++n) {
      SCOPED_TRACE(keys.substr(0, 2) + (spelled ? " spelled" : "") + ", killed at " + std::to_string(n) +
                   " of " + std::to_string(points));
      start();
      const pid_t child = ::fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        testing::FaultyFileSystem faulty;
        if (spelled) {
          faulty.KillAtCall(n, std::nullopt, GetParam());
        } else {
          faulty.KillAt(n, GetParam());
        }
        EntryBench bench(dir, faulty);
        type(bench.backend);
        WordEntry(bench.s);
        ::_exit(0);  // past the last point: ends without any undo of its own
      }
      int status = 0;
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      EXPECT_EQ(n <= points, WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

      testing::SessionRig<> restart(dir.path());  // recovers
      EXPECT_FALSE(std::filesystem::exists(dir.File(".verbina.journal")));
      EXPECT_EQ(Problems(), "");
      const std::size_t length = dir.Read("hol.ned").size();
      // The entry and its spelling are there whole, or both absent.
      const bool slovakWritten = overwrite ? Record(2).find("jablko") != std::string::npos : length >= 60;
      EXPECT_EQ(dir.Read("slo.utf"), spelled && slovakWritten ? spelledAfter : spelledBefore);
      if (!overwrite) {
        EXPECT_TRUE(length == 40 || length == 60 || length == 80) << length;
        if (length >= 60) {
          EXPECT_EQ(Record(3), "aap|Apfel|jablko|apple");
        }
        if (length == 80) {
          EXPECT_EQ(Record(4), "bb|cc|dd|ee");
        }
      } else {
        EXPECT_EQ(length, 40u);
        const std::string record = Record(2);
        // The languages are written in order: the first ones new, the rest old.
        bool whole = false;
        for (int done = 0; done <= 4; ++done) {
          std::string candidate;
          for (int l = 0; l < 4; ++l) candidate += std::string(l ? "|" : "") + (l < done ? fresh[l] : old[l]);
          whole = whole || candidate == record;
        }
        EXPECT_TRUE(whole) << record;
      }
    }
  }
}

TEST_F(WordEntryTest, EndingTheProgramInTheMiddleOfANewEntryLeavesEveryFileAtItsOldLength) {
  // F10 while the German word is typed is served once the line ends, before its word is written.
  Run([](ScriptedBackend& b) { b.Type("pnaap\rApf").Press(KeyName::F10).Type("\ra"); });
  ASSERT_TRUE(end);
  EXPECT_EQ(end->status, 0);
  for (int file = HolNed; file <= AngAbc; ++file)
    EXPECT_EQ(dir.Read(std::string(DataFiles::FileName(file))).size(), 3u * DataFiles::RecordLength(file))
        << DataFiles::FileName(file);
  EXPECT_FALSE(std::filesystem::exists(dir.File(".verbina.journal")));
  EXPECT_EQ(Problems(), "");
}

}  // namespace
}  // namespace verbina
